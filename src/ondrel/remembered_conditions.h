#pragma once
// RememberedConditions: the values of a run's conditions, found by the condition engine's
// fast path (condition/condition.h) against one define table and remembered, by text and
// by the line a condition stands on, for as long as they hold (note [remembered
// conditions] in remembered_conditions.cpp). Errors are never remembered: the processor
// finds them again on its tree path, with their messages and positions.

#include <cstdint>
#include <string_view>

#include "ondrel/condition/condition.h"
#include "ondrel/condition/condition_cache.h"
#include "ondrel/condition/defines.h"

namespace ondrel {

class RememberedConditions {
 public:
  /// What the fast path and the memory tell of a condition.
  enum class Answer : uint8_t {
    Known,            // its value is known
    EvaluationError,  // its evaluation fails; the calling thread's machine holds the message
    Unknown,          // only the tree path can tell (a syntax error, a text the fast path
                      // does not take, an engine that fails to build, no define table)
  };

  /// Conditions are read against `table` from now on (it must outlive that use); what was
  /// remembered is forgotten.
  void readDefines(const DefineTable& table);
  /// No define table until the next readDefines(); what was remembered is forgotten.
  void dropDefines();
  /// The table conditions are read against; null before readDefines() and after
  /// dropDefines().
  const DefineTable* defines() const { return table_; }

  /// The value of the condition `text` in `truth`: Known, also from memory; EvaluationError
  /// or Unknown as above. Never throws.
  Answer truth(std::string_view text, bool& truth);
  /// As truth(), for a condition evaluated only when `evaluate` is set: one that is not has
  /// the value false and is Known, also when its evaluation would fail.
  Answer value(std::string_view text, bool evaluate, bool& value);

  /// What is remembered for the line `line` (note [condition lines] in
  /// lib_directives.cpp): its condition's value and where the condition ends in it, or
  /// Value::Unknown.
  ConditionCache::Known findLine(const ConditionCache::Key& line) const {
    if (table_ == nullptr ||
        !lines_.matches(conditionTablesTaken().load(std::memory_order_relaxed))) {
      return ConditionCache::Known{};
    }
    return lines_.find(line);
  }
  /// Remembers for `line` the value `truth` of the condition that ends `extent` bytes into
  /// it, which truth() has just told.
  void rememberLine(const ConditionCache::Key& line, bool truth, uint8_t extent) {
    lines_.remember(line, truth, extent);
  }
  /// Asks the memory for the lines' entries once per stretch, the stretch beginning at
  /// input character `stretchStart` (note [warm entries] in condition_cache.cpp).
  void warmLines(uint64_t stretchStart) {
    if (warmedStretch_ == stretchStart + 1) return;
    warmedStretch_ = stretchStart + 1;
    lines_.warm();
  }

  /// The texts and the lines remembered.
  size_t textsKept() const { return texts_.size(); }
  size_t linesKept() const { return lines_.size(); }

 private:
  void forget(uint64_t owner);

  ConditionCache texts_;                // the values of the condition texts read so far
  ConditionCache lines_;                // their lines' values, and where the condition ends in each
  uint64_t warmedStretch_ = 0;          // one more than the stretch whose directive warmed lines_
  const DefineTable* table_ = nullptr;  // the table the values were found with
};

}  // namespace ondrel
