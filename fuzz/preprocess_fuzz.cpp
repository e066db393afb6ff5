// Any bytes through the preprocessor: it may reject them with a preprocessing error, but
// never crash, and every output keeps the input's length and its whitespace in place.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ondrel/condition.h"
#include "ondrel/lib.h"
#include "ondrel/shape.h"
#include "pellory/pellory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool loaded = [] {
    pellory::Pellory::langDir() = ONDREL_LANG_DIR;
    ondrel::initialiseConditions();
    return true;
  }();
  (void)loaded;
  if (size == 0) return 0;
  // The first byte chooses the defined identifiers.
  std::vector<std::string> defines;
  const char* names[] = {"A", "B", "C", "target.sys", "_x"};
  for (int bit = 0; bit < 5; ++bit)
    if (data[0] & (1 << bit)) defines.push_back(names[bit]);
  std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string output;
  try {
    output = ondrel::Ondrel::preprocessString(input, defines);
  } catch (const ondrel::PreprocessException&) {
    return 0;
  }
  if (ondrel::firstMisplacedByte(input, output) != std::string_view::npos) std::abort();
  return 0;
}
