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

std::string reservedDefineProblem(std::string_view entry) {
  std::string name = splitDefine(entry).name;
  if (name != "true" && name != "false" && name != "null") return {};
  return "`" + name + "` is a reserved compiler flag and cannot be defined from the command line.";
}

// note [converted values]
// A condition such as `haxe_ver >= 4` reads its define's value as a number every time it
// is evaluated, and `haxe >= version("4.2.0")` reads it as a version. Each value is read
// both ways once, here, with the very functions a comparison would call on its text, so the
// evaluator takes the stored answer (through CondValue::define) and stays exact: a value
// that reads as neither is still compared, and described in messages, by its text.
void DefineTable::assign(const std::vector<std::string>& entries) {
  entries_.clear();
  entries_.reserve(entries.size() + 1);          // no reallocation: the slots and versions point in
  entries_.push_back(DefineEntry{"true", "1"});  // haxe always defines it
  for (const std::string& entry : entries) entries_.push_back(splitDefine(entry));
  size_t capacity = 2;
  while (capacity < 2 * entries_.size()) capacity *= 2;
  slots_.assign(capacity, Slot{});
  mask_ = capacity - 1;
  size_ = 0;
  for (DefineEntry& entry : entries_) {
    uint64_t hash = hashOf(entry.name);
    size_t slot = hash & mask_;
    while (slots_[slot].entry != nullptr && slots_[slot].entry->name != entry.name) {
      slot = (slot + 1) & mask_;
    }
    if (slots_[slot].entry == nullptr) ++size_;
    slots_[slot] = Slot{hash, &entry};  // a later entry for the name replaces the earlier
  }
  // Only the entries that count are read, where they stay: a version views its value.
  versions_.clear();
  for (Slot& slot : slots_) {
    if (slot.entry == nullptr) continue;
    DefineEntry& entry = *slot.entry;
    entry.isNumber = stringToNumber(entry.value, entry.number);
    SemVersion version;
    entry.version = parseVersion(entry.value, version) ? &versions_.emplace_back(version) : nullptr;
  }
}

void SharedDefines::build() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (built_.load(std::memory_order_relaxed)) return;
  table_.assign(entries_);
  built_.store(true, std::memory_order_release);
}

}  // namespace ondrel
