/*
 * Splits define entries and indexes them by name. assign() stores every split entry before it
 * builds the map, because the map's keys and pointers refer into that vector.
 */
#include "ondrel/defines.h"

#include <algorithm>

namespace ondrel {

DefineEntry splitDefine(std::string_view entry) {
  size_t equals = entry.find('=');
  DefineEntry split;
  // Without '=' the length is npos, which takes the whole entry.
  split.name = std::string(entry.substr(0, equals));
  std::replace(split.name.begin(), split.name.end(), '-', '_');
  split.value = equals == std::string_view::npos ? "1" : std::string(entry.substr(equals + 1));
  return split;
}

void DefineTable::assign(const std::vector<std::string>& entries) {
  // Cleared before entries_, whose names its keys view.
  values_.clear();
  entries_.clear();
  entries_.reserve(entries.size() + 1);  // no reallocation: the keys view these names
  entries_.push_back(DefineEntry{"true", "1"});  // haxe always defines it
  for (const std::string& entry : entries) entries_.push_back(splitDefine(entry));
  values_.reserve(entries_.size());
  for (const DefineEntry& entry : entries_) values_[entry.name] = &entry;  // later wins
}

}  // namespace ondrel
