#include "ondrel/condition/defines.h"

#include <algorithm>
#include <string>

namespace ondrel {

DefineEntry splitDefine(std::string_view entry) {
  size_t equals = entry.find('=');
  DefineEntry split;
  split.name = std::string(entry.substr(0, equals));
  std::replace(split.name.begin(), split.name.end(), '-', '_');
  split.value = equals == std::string_view::npos ? "1" : std::string(entry.substr(equals + 1));
  return split;
}

void DefineTable::assign(const std::vector<std::string>& entries) {
  entries_.clear();
  entries_.reserve(entries.size() + 1);  // no reallocation: the slots point at these
  entries_.push_back(DefineEntry{"true", "1"});  // haxe always defines it
  for (const std::string& entry : entries) entries_.push_back(splitDefine(entry));
  size_t capacity = 2;
  while (capacity < 2 * entries_.size()) capacity *= 2;
  slots_.assign(capacity, Slot{});
  mask_ = capacity - 1;
  size_ = 0;
  for (const DefineEntry& entry : entries_) {
    uint64_t hash = hashOf(entry.name);
    size_t slot = hash & mask_;
    while (slots_[slot].entry != nullptr && slots_[slot].entry->name != entry.name) {
      slot = (slot + 1) & mask_;
    }
    if (slots_[slot].entry == nullptr) ++size_;
    slots_[slot] = Slot{hash, &entry};  // a later entry for the name replaces the earlier
  }
}

}  // namespace ondrel
