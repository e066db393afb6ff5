/*
 * Renders a grammar and the tables built from it as plain text for a person to read. The sections
 * go from symbols, rules and character sets to the two automata that refer to them by number, so a
 * number met in a state can be looked up further up. Names and rule texts come from the grammar,
 * while the LALR construction supplies the items, look-aheads and conflicts. The three arguments
 * must therefore stem from the same compilation, as indices from one are used in another without a
 * check.
 */
#include "cgtc/report.h"

#include "zorvik/format.h"

namespace cgtc {

namespace {

// Space, control bytes and bytes from 127 up are shown by number, since they would be invisible or
// unclear in the text.
std::string showByte(int b) {
  if (b > 32 && b < 127) return std::string(1, static_cast<char>(b));
  return zorvik::format("{{#{}}", b);
}

std::string showItem(const Grammar& g, const LalrTables& lalr, const LalrItem& item) {
  std::vector<int> body;
  std::string out;
  // The added production is not in Grammar::productions, so its index must not be used there; its
  // body is the start symbol alone.
  if (item.production == lalr.augmentedProduction) {
    out = "<S'> ::=";
    body = {g.startSymbol};
  } else {
    const Production& p = g.productions[static_cast<size_t>(item.production)];
    out = displaySymbol(g, p.head) + " ::=";
    body = p.body;
  }
  // Goes one step past the last symbol so that a dot at the end is printed too: a body of three
  // symbols with dot 3 ends in " .".
  for (size_t i = 0; i <= body.size(); ++i) {
    if (static_cast<int>(i) == item.dot) out += " .";
    if (i < body.size()) out += " " + displaySymbol(g, body[i]);
  }
  return out;
}

// The target is a state number for shift and goto but a rule number for reduce.
std::string showAction(const Grammar& g, const CgtAction& a) {
  switch (a.kind) {
    case ActionKind::Shift: return zorvik::format("shift, go to state {}", a.target);
    case ActionKind::Goto: return zorvik::format("go to state {}", a.target);
    case ActionKind::Accept: return "accept";
    case ActionKind::Reduce:
      return zorvik::format("reduce rule {}: {}", a.target, displayProduction(g, a.target));
  }
  return "?";
}

}  // namespace

// Writes runs of neighbouring bytes in short form: a, b, c, d gives "a-d", while a run of two is
// written without the dash, as "ab". An empty set gives an empty string.
std::string describeByteSet(const ByteSet& set) {
  std::string out;
  for (int b = 0; b < 256; ++b) {
    if (!set.test(static_cast<size_t>(b))) continue;
    int last = b;
    while (last < 255 && set.test(static_cast<size_t>(last) + 1)) ++last;
    out += showByte(b);
    if (last > b + 1) out += "-";
    if (last > b) out += showByte(last);
    // The loop's own increment then moves on to the first byte after the run.
    b = last;
  }
  return out;
}

std::string writeReport(const Grammar& g, const LalrTables& lalr, const CgtTables& t) {
  std::string out = zorvik::format("Grammar \"{}\" version \"{}\", case sensitive: {}\n", t.name,
                                   t.version, t.caseSensitive);
  out += zorvik::format("Start symbol: {}\n", displaySymbol(g, t.startSymbol));

  out += "\nSymbols\n";
  for (size_t i = 0; i < t.symbols.size(); ++i)
    out += zorvik::format("  {,4} {,-12} {}\n", i, pellory::symbolTypeName(t.symbols[i].kind),
                          displaySymbol(g, static_cast<int>(i)));

  out += "\nRules\n";
  // Rule i of the table is taken to be production i of the grammar, so both must keep the same
  // order.
  for (size_t i = 0; i < t.rules.size(); ++i)
    out += zorvik::format("  {,4} {}   (line {})\n", i, displayProduction(g, static_cast<int>(i)),
                          g.productions[i].pos.line);

  out += "\nCharacter sets\n";
  for (size_t i = 0; i < t.charSets.size(); ++i)
    out += zorvik::format("  {,4} {}\n", i, describeByteSet(t.charSets[i]));

  out += "\nDFA states\n";
  for (size_t i = 0; i < t.dfaStates.size(); ++i) {
    const CgtDfaState& s = t.dfaStates[i];
    out += zorvik::format("  State {}", i);
    if (s.accept) out += zorvik::format(", accepts {}", displaySymbol(g, s.acceptSymbol));
    out += "\n";
    for (const CgtDfaEdge& e : s.edges)
      out += zorvik::format("    set {,-4} go to state {,-4} {}\n", e.charSet, e.target,
                            describeByteSet(t.charSets[static_cast<size_t>(e.charSet)]));
  }

  out += "\nLALR states\n";
  for (size_t i = 0; i < lalr.states.size(); ++i) {
    const LalrState& s = lalr.states[i];
    out += zorvik::format("  State {}\n", i);
    for (size_t k = 0; k < s.items.size(); ++k) {
      out += "    " + showItem(g, lalr, s.items[k]);
      // Look-aheads are stored for kernel items alone, which come first in `items`; indexing with
      // a closure item would run past the vector.
      if (k < s.kernelSize) {
        std::vector<std::string> lookaheads;
        s.lookaheads[k].forEach(
            [&](size_t a) { lookaheads.push_back(displaySymbol(g, static_cast<int>(a))); });
        out += "   " + zorvik::toText(lookaheads);
      }
      out += "\n";
    }
    out += "\n";
    for (const CgtAction& a : s.actions)
      out += zorvik::format("    {,-16} {}\n", displaySymbol(g, a.symbol), showAction(g, a));
    // Conflicts are kept in one list for all states, so each state picks out its own. The kept
    // action already stands in the list above, so the line names just the reduce that lost.
    for (const LalrConflict& c : lalr.conflicts) {
      if (c.state != static_cast<int>(i)) continue;
      const char* kind = c.kind == ConflictKind::ShiftReduce    ? "shift-reduce"
                         : c.kind == ConflictKind::AcceptReduce ? "accept-reduce"
                                                                : "reduce-reduce";
      out += zorvik::format("    ** {} conflict on {}: reduce rule {} lost\n", kind,
                            displaySymbol(g, c.symbol), c.rejected);
    }
  }
  return out;
}

}  // namespace cgtc
