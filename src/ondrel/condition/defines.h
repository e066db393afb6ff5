#pragma once
// Define entries as the command line gives them ("NAME" or "NAME=VALUE") and the hashed
// lookup of their values that every condition of a run uses.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel {

/// One define entry, split.
struct DefineEntry {
  std::string name;   // the text before the first '=', each '-' read as '_'
  std::string value;  // the text after the first '='; "1" when there is none
};

/// Splits `entry`: the name runs to the first '=' (the whole entry when there is none) with
/// every '-' in it read as '_', as haxe reads -D my-flag; the value is the rest after that
/// '=', or "1" without one. "a=b=c" is a with the value "b=c"; "a=" is a with "".
DefineEntry splitDefine(std::string_view entry);

/// The values of a list of define entries, looked up by exact, case-sensitive name in
/// constant time. Of several entries for one name, the later one counts. As for haxe, `true`
/// is always defined, with the value "1"; `false` is not.
class DefineTable {
 public:
  DefineTable() = default;
  explicit DefineTable(const std::vector<std::string>& entries) { assign(entries); }
  DefineTable(const DefineTable&) = delete;
  DefineTable& operator=(const DefineTable&) = delete;

  /// Replaces the table with the entries of `entries`, in order.
  void assign(const std::vector<std::string>& entries);
  /// The value of `name`, or nullptr when it is not defined. The pointer stays valid until
  /// the next assign().
  const std::string* find(std::string_view name) const {
    uint64_t hash = hashOf(name);
    for (size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
      const Slot& s = slots_[slot];
      if (s.entry == nullptr) return nullptr;
      if (s.hash == hash && s.entry->name == name) return &s.entry->value;
    }
  }
  /// The number of distinct names.
  size_t size() const { return size_; }

 private:
  // Open addressing with linear probing in a table at most half full: a lookup hashes the
  // name once (FNV-1a) and usually compares one entry.
  struct Slot {
    uint64_t hash = 0;
    const DefineEntry* entry = nullptr;  // null: empty
  };
  static uint64_t hashOf(std::string_view name) {
    uint64_t hash = 1469598103934665603ull;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
  }

  std::vector<DefineEntry> entries_;  // the split entries, in order
  std::vector<Slot> slots_ = std::vector<Slot>(1);  // a power of two; never full
  size_t mask_ = 0;
  size_t size_ = 0;
};

}  // namespace ondrel
