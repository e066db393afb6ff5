#pragma once
// Define entries as the command line gives them ("NAME" or "NAME=VALUE") and the hashed
// lookup of their values that every condition of a run uses, built once per run.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ondrel/condition/condition_value.h"

namespace ondrel {

/// One define entry, split.
struct DefineEntry {
  std::string name;   // the text before the first '=', each '-' read as '_'
  std::string value;  // the text after the first '='; "1" when there is none

  // The value as conditions compare it, read once when a DefineTable holds the entry (see
  // note [converted values]); unset in an entry splitDefine() returns.
  bool isNumber = false;  // stringToNumber read `value`, into `number`
  double number = 0;
  const SemVersion* version = nullptr;  // parseVersion's reading of `value`, when it has one
};

/// Splits `entry`: the name runs to the first '=' (the whole entry when there is none) with
/// every '-' in it read as '_', as haxe reads -D my-flag; the value is the rest after that
/// '=', or "1" without one. "a=b=c" is a with the value "b=c"; "a=" is a with "".
DefineEntry splitDefine(std::string_view entry);

/// haxe's refusal of an entry whose name it reserves for the condition language (`true`,
/// `false` and `null`, with or without a value): "`true` is a reserved compiler flag and
/// cannot be defined from the command line."; empty for every other entry.
std::string reservedDefineProblem(std::string_view entry);

/// The values of a list of define entries, looked up by exact, case-sensitive name in
/// constant time. Of several entries for one name, the later one counts. As for haxe, `true`
/// is always defined, with the value "1"; `false` is not. Once built it is only read, so
/// any number of threads may share it.
class DefineTable {
 public:
  DefineTable() = default;
  explicit DefineTable(const std::vector<std::string>& entries) { assign(entries); }
  DefineTable(const DefineTable&) = delete;
  DefineTable& operator=(const DefineTable&) = delete;

  /// Replaces the table with the entries of `entries`, in order.
  void assign(const std::vector<std::string>& entries);
  /// The entry that defines `name`, or nullptr when it is not defined. The pointer stays
  /// valid until the next assign().
  const DefineEntry* entry(std::string_view name) const {
    uint64_t hash = hashOf(name);
    for (size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
      const Slot& s = slots_[slot];
      if (s.entry == nullptr) return nullptr;
      if (s.hash == hash && s.entry->name == name) return s.entry;
    }
  }
  /// The value of `name`, or nullptr when it is not defined; valid as entry() is.
  const std::string* find(std::string_view name) const {
    const DefineEntry* found = entry(name);
    return found == nullptr ? nullptr : &found->value;
  }
  /// The number of distinct names.
  size_t size() const { return size_; }

 private:
  // Open addressing with linear probing in a table at most half full: a lookup hashes the
  // name once (FNV-1a) and usually compares one entry.
  struct Slot {
    uint64_t hash = 0;
    DefineEntry* entry = nullptr;  // null: empty
  };
  static uint64_t hashOf(std::string_view name) {
    uint64_t hash = 1469598103934665603ull;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
  }

  std::vector<DefineEntry> entries_;  // the split entries, in order; never moved once built
  std::deque<SemVersion> versions_;   // the values that read as versions (they view entries_)
  std::vector<Slot> slots_ = std::vector<Slot>(1);  // a power of two; never full
  size_t mask_ = 0;
  size_t size_ = 0;
};

/// The defines of one run, shared read-only by every file and thread of it: the table is
/// built once, at the first condition that needs it, by whichever thread gets there first,
/// so that a run whose files hold no condition never builds it.
class SharedDefines {
 public:
  explicit SharedDefines(std::vector<std::string> entries) : entries_(std::move(entries)) {}
  SharedDefines(const SharedDefines&) = delete;
  SharedDefines& operator=(const SharedDefines&) = delete;

  /// The table of the entries; safe to call from any number of threads at once.
  const DefineTable& table() const {
    if (!built_.load(std::memory_order_acquire)) build();
    return table_;
  }
  /// The entries, as given.
  const std::vector<std::string>& entries() const { return entries_; }

 private:
  void build() const;

  std::vector<std::string> entries_;
  mutable std::mutex mutex_;
  mutable std::atomic<bool> built_{false};
  mutable DefineTable table_;
};

}  // namespace ondrel
