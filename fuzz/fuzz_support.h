#pragma once
// What several fuzz targets share: the condition grammar loaded once per process, and a
// section of the fuzzer's bytes read as lines.

#include <string>
#include <string_view>
#include <vector>

#include "ondrel/condition/condition.h"
#include "pellory/pellory.h"

namespace fuzzsupport {

/// Loads the condition grammar of this build (ONDREL_LANG_DIR) on the first call.
inline void loadConditionGrammar() {
  static bool loaded = [] {
    pellory::Pellory::langDir() = ONDREL_LANG_DIR;
    ondrel::initialiseConditions();
    return true;
  }();
  (void)loaded;
}

/// The non-empty lines of `section`, split at line feeds (define entries, for instance).
inline std::vector<std::string> splitLines(std::string_view section) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < section.size()) {
    size_t end = section.find('\n', start);
    if (end == std::string_view::npos) end = section.size();
    if (end > start) lines.emplace_back(section.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace fuzzsupport
