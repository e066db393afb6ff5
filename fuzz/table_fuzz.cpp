// Any bytes as a compiled grammar table. Loading either gives a language or throws the
// load error, and never holds more memory than the file's size justifies (counted through
// the sanitizer allocator's hooks); a table that loads is then run: the tokeniser and the parser on
// a few texts, which may fail with an error but must not crash.

#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "pellory/file.h"
#include "pellory/lang.h"
#include "pellory/lexer.h"
#include "pellory/parser.h"
#include "zorvik/error.h"

namespace {

// Heap bytes in use and their peak while `counting` is set, from the sanitizer
// allocator's hooks (the fuzz build always has AddressSanitizer).
bool counting = false;
size_t liveBytes = 0;
size_t peakBytes = 0;

void onMalloc(const volatile void*, size_t size) {
  if (!counting) return;
  liveBytes += size;
  if (liveBytes > peakBytes) peakBytes = liveBytes;
}

void onFree(const volatile void* p) {
  if (!counting || p == nullptr) return;
  size_t size = __sanitizer_get_allocated_size(const_cast<const void*>(p));
  liveBytes = size > liveBytes ? 0 : liveBytes - size;
}

// What a table file of `size` bytes may make the loader hold: every byte of it can become
// a few records' worth of memory (a DFA state's byte row is 1 KB for a record of some 20
// bytes), plus the tables its counts announce, which the reader sizes before it reads
// them (at most 32,767 entries in each of five tables).
size_t memoryJustifiedBy(size_t size) { return 256 * size + (16u << 20); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  liveBytes = peakBytes = 0;
  counting = true;
  try {
    pellory::GoldLanguage lang("fuzz.cgt", pellory::GoldFile::fromBytes(bytes));
    counting = false;
    pellory::GoldLexer lexer;
    pellory::GoldParser parser;
    for (const char* text : {"", " (AB && !CD) || x.y ", "a\r\n/* b */ // c\n$",
                             "(version(\"4.1.0\") <= haxe_ver) == -1.5e3 'q'"}) {
      try {
        parser.parse(lexer.lex(text, lang, ""), lang, "", &lexer);
      } catch (const zorvik::Error&) {
      }
    }
  } catch (const zorvik::Error&) {
  }
  counting = false;
  if (peakBytes > memoryJustifiedBy(size)) {
    std::fprintf(stderr, "loading %zu bytes held %zu bytes of memory\n", size, peakBytes);
    std::abort();
  }
  return 0;
}
