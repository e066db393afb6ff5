#pragma once
// Define entries as the command line gives them ("NAME" or "NAME=VALUE") and the hashed
// lookup of their values that every condition of a run uses.

#include <string>
#include <string_view>
#include <unordered_map>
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
    auto found = values_.find(name);
    return found == values_.end() ? nullptr : &found->second->value;
  }
  /// The number of distinct names.
  size_t size() const { return values_.size(); }

 private:
  std::vector<DefineEntry> entries_;  // the split entries; the map's keys view their names
  std::unordered_map<std::string_view, const DefineEntry*> values_;  // name → latest entry
};

}  // namespace ondrel
