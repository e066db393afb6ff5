// Any bytes as a compiled grammar table: loading may fail with the load error, and a table
// that loads may make the tokeniser or parser fail with an error, but nothing may crash.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "pellory/file.h"
#include "pellory/lang.h"
#include "pellory/lexer.h"
#include "pellory/parser.h"
#include "zorvik/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  try {
    pellory::GoldLanguage lang("fuzz.cgt", pellory::GoldFile::fromBytes(bytes));
    pellory::GoldLexer lexer;
    pellory::GoldParser parser;
    for (const char* text : {"", " (AB && !CD) || x.y ", "a\r\n/* b */ // c\n$"}) {
      try {
        parser.parse(lexer.lex(text, lang, ""), lang, "", &lexer);
      } catch (const zorvik::Error&) {
      } catch (const std::out_of_range&) {  // a table index outside its table
      }
    }
  } catch (const zorvik::Error&) {
  }
  return 0;
}
