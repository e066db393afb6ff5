#pragma once
// The check a table passes before anything runs it. The reader calls it on every file it
// reads (GoldFile(filename), GoldFile::fromBytes), so every language loaded from a file or
// from bytes has passed it; tables built by hand and given to GoldLanguage directly have not
// (tests build inconsistent ones on purpose) unless their maker calls validateTables.
//
// note [what a loaded table guarantees]
// The reader itself guarantees that the counts record came before every indexed record and
// that each table holds exactly the entries the counts announce, each read from exactly one
// record. validateTables adds, for the tokeniser and the parser:
//   Symbols    every kind is one of 0..7 and every id is its own index; there is a symbol of
//              kind EOF and one of kind Error (eofSymbolIndex and errorSymbolIndex exist).
//   Parameters the start symbol is a symbol of kind NonTerminal.
//   DFA        the initial state and every edge's character set and target lie inside their
//              tables; an accepting state accepts a symbol inside the table whose kind is
//              neither NonTerminal nor EOF (a token is never a nonterminal, and the only
//              end-of-input token is the one the tokeniser adds at the end).
//   Rules      the head is a symbol of kind NonTerminal and every right-hand-side index lies
//              inside the symbol table; no nonterminal reaches itself through rules with a
//              one-symbol right-hand side (A ::= A; A ::= B with B ::= A), so no chain of
//              unit reductions repeats.
//   LALR       the initial state lies inside the table; every action has a symbol inside
//              the symbol table, a kind of 1..4 and at most one action per symbol in a state;
//              Shift is on a Terminal to a state, Reduce on a Terminal or EOF by a rule,
//              Accept on EOF, Goto on a NonTerminal to a state (targets inside their tables).
//              No action leads back to the initial state, and every Shift and Goto into one
//              state carries the same symbol, the state's entry symbol.
//   Reductions for each Reduce by A ::= X1 .. Xn in state s, every path of n Shift/Goto steps
//              that ends in s carries X1 .. Xn, does not pass through the initial state
//              before its first step, and starts in a state that has a Goto on A. So a
//              reduction always finds n entries on the stack, with exactly the symbols of the
//              rule, and finds its goto afterwards.
//   Accept     only in a state entered by the start symbol and only from the initial state:
//              on Accept the stack holds one node, for the start symbol.
// So the engine may index every table with what it finds in another without a bounds check,
// and needs none of the "Internal Error" checks of the reduction and acceptance for these
// tables. Not guaranteed: that a run of reductions by empty rules ends (the parser bounds the
// reductions between two shifts), anything about the units of a character set (one that is
// no byte matches nothing), and that the grammar is the one a caller expects (symbol names).

#include "pellory/file.h"

namespace pellory {

/// Checks `tables` as the note above describes. Throws zorvik::Error naming the record, the
/// entry and the defect ("LALRStates entry #4: action 2 (Shift) leads to state #40, expected
/// < 12").
/// The reader wraps that error in the load error; a caller checking tables of its own gets
/// it unwrapped.
void validateTables(const GoldFile& tables);

}  // namespace pellory
