#include "cgtc/dfa_edges.h"

#include <map>

namespace cgtc {

DfaTables groupDfaEdges(const Dfa& dfa) {
  DfaTables out;
  std::map<std::string, int> setIndexByKey;
  for (const DfaState& state : dfa.states) {
    CgtDfaState row;
    row.accept = state.acceptSymbol >= 0;
    row.acceptSymbol = state.acceptSymbol;
    // Targets in order of the lowest byte leading to them.
    std::vector<int> targets;
    std::map<int, ByteSet> bytesByTarget;
    for (int b = 0; b < 256; ++b) {
      int t = state.next[dfa.byteClass[b]];
      if (t < 0) continue;
      auto [it, fresh] = bytesByTarget.emplace(t, ByteSet{});
      if (fresh) targets.push_back(t);
      it->second.set(static_cast<size_t>(b));
    }
    for (int t : targets) {
      const ByteSet& bytes = bytesByTarget[t];
      auto [it, fresh] =
          setIndexByKey.emplace(bytes.to_string(), static_cast<int>(out.charSets.size()));
      if (fresh) out.charSets.push_back(bytes);
      row.edges.push_back({it->second, t});
    }
    out.states.push_back(std::move(row));
  }
  return out;
}

}  // namespace cgtc
