#include "ondrel/remembered_conditions.h"

#include <exception>

namespace ondrel {

// note [remembered conditions]
// The defines do not change during a run, so a condition text has the same value wherever
// it stands; most inputs repeat a few conditions many times. The value of a text the fast
// path evaluated without an error is remembered (ConditionCache, bounded in size) and
// taken from there the next time. Every other text, and every error, goes the whole way
// each time, so each error is reported where it stands and with its own message. The
// directive reader also remembers, for the line a condition stands on, where the condition
// ends in it (note [condition lines] in lib_directives.cpp). What was remembered holds for
// the tables of one initialiseConditions() and one define table: new tables
// (conditionTablesTaken() moves on), or another define table, forget it.

void RememberedConditions::readDefines(const DefineTable& table) {
  table_ = &table;
  forget(0);
}

void RememberedConditions::dropDefines() {
  table_ = nullptr;
  forget(0);
}

// Owner 0 matches no tables: the first lookup after it finds the memory empty.
void RememberedConditions::forget(uint64_t owner) {
  texts_.reset(owner);
  lines_.reset(owner);
}

RememberedConditions::Answer RememberedConditions::truth(std::string_view text, bool& truth) {
  const ConditionEngine* engine;
  try {
    engine = &conditionEngine();
  } catch (const std::exception&) {
    return Answer::Unknown;  // the caller meets the error again where it reports it
  }
  if (!engine->fastPath || table_ == nullptr) return Answer::Unknown;
  const uint64_t tables = conditionTablesTaken().load(std::memory_order_relaxed);
  if (!texts_.matches(tables)) forget(tables);
  const ConditionCache::Value known = texts_.find(text);
  if (known != ConditionCache::Value::Unknown) {
    truth = known == ConditionCache::Value::True;
    return Answer::Known;
  }
  ConditionWorkspace& workspace = conditionWorkspace();
  using Outcome = FastConditionPath::Outcome;
  const Outcome outcome = engine->fastPath->run(text, *table_, workspace.machine, workspace.states);
  if (outcome == Outcome::True || outcome == Outcome::False) {
    truth = outcome == Outcome::True;
    texts_.remember(text, truth);
    return Answer::Known;
  }
  return outcome == Outcome::EvaluationError ? Answer::EvaluationError : Answer::Unknown;
}

RememberedConditions::Answer RememberedConditions::value(std::string_view text, bool evaluate,
                                                         bool& value) {
  bool found = false;
  const Answer answer = truth(text, found);
  if (answer == Answer::Unknown) return answer;
  value = evaluate && found;
  return answer == Answer::EvaluationError && !evaluate ? Answer::Known : answer;
}

}  // namespace ondrel
