/*
 * Turns the parsed declarations of a grammar into a numbered Grammar: symbols, regex patterns for
 * the token-making ones, productions as lists of symbol indices, and a start symbol.
 * analyseGrammar() sends the declarations once through a GrammarAnalyser, whose steps fill name
 * maps that later steps look names up in, so the order of the steps matters. A mistake is recorded
 * in the Diagnostics and the work goes on, so that one run can report several; callers must check
 * for errors before they use the Grammar. The display functions turn symbol indices back into
 * grammar notation.
 */
#include <map>

#include "cgtc/grammar.h"
#include "zorvik/format.h"

namespace cgtc {

namespace {

// ASCII-case-insensitive equality, for parameter names, True/False and the special terminals.
bool sameWord(std::string_view a, std::string_view b) { return setNameKey(a) == setNameKey(b); }

// The special names match in any letter case; every other name is an ordinary terminal.
SymbolKind kindOfTerminalName(std::string_view name) {
  if (sameWord(name, "Whitespace")) return SymbolKind::Whitespace;
  if (sameWord(name, "Comment Start")) return SymbolKind::CommentStart;
  if (sameWord(name, "Comment End")) return SymbolKind::CommentEnd;
  if (sameWord(name, "Comment Line")) return SymbolKind::CommentLine;
  return SymbolKind::Terminal;
}

// declareTokenSymbols() adds these two symbols itself, so neither a declaration nor a rule may use
// the names, in any letter case.
bool isReservedName(std::string_view name) {
  return sameWord(name, "EOF") || sameWord(name, "Error");
}

// Good for one run() only, which moves the result out. It keeps references to the text and the
// diagnostics, so both must outlive it.
class GrammarAnalyser {
 public:
  GrammarAnalyser(const GrammarText& text, Diagnostics& diags) : text_(text), diags_(diags) {}

  // Sets come first because the token patterns copy their bytes. Tokens and nonterminals must both
  // be numbered before the productions and the start symbol can refer to them. The warnings index
  // by the start symbol, which is certain to be set only when no error was reported.
  Grammar run() {
    readParameters();
    evaluateSets();
    declareTokenSymbols();
    declareNonterminals();
    buildProductions();
    chooseStartSymbol();
    if (!diags_.hasErrors()) warnAboutUnusedSymbols();
    return std::move(g_);
  }

 private:
  // Returns the new symbol's index, which is also its number in productions and patterns. The
  // order of the calls therefore fixes the numbering, and a symbol must not be moved or removed
  // later.
  int addSymbol(std::string name, SymbolKind kind, SourcePos pos, bool literal = false) {
    g_.symbols.push_back({std::move(name), kind, pos, literal});
    return static_cast<int>(g_.symbols.size()) - 1;
  }

  // Parameter names are compared by their folded key, so "start symbol" repeats "Start Symbol".
  // The first value stays and the repeat is an error, even for a name that is otherwise unknown.
  void readParameters() {
    std::map<std::string, SourcePos> seen;
    for (const ParamDecl& p : text_.params) {
      std::string key = setNameKey(p.name);
      auto [it, fresh] = seen.emplace(key, p.pos);
      if (!fresh) {
        diags_.error(p.pos, zorvik::format("parameter \"{}\" is given twice (first on line {})",
                                           p.name, it->second.line));
        continue;
      }
      // Null means that the parameter is not one of the four plain texts and is handled by the
      // branches below.
      std::string* text = key == "name"      ? &g_.name
                          : key == "version" ? &g_.version
                          : key == "author"  ? &g_.author
                          : key == "about"   ? &g_.about
                                             : nullptr;
      if (text) {
        if (p.kind == ParamValueKind::Nonterminal)
          diags_.error(p.valuePos,
                       zorvik::format("parameter \"{}\" takes 'text', not a nonterminal", p.name));
        *text = p.value;
      } else if (key == "case sensitive") {
        // Only a bare word counts, in any letter case; anything else leaves the default in place.
        if (p.kind == ParamValueKind::Word &&
            (sameWord(p.value, "True") || sameWord(p.value, "False")))
          g_.caseSensitive = sameWord(p.value, "True");
        else
          diags_.error(p.valuePos, "parameter \"Case Sensitive\" must be True or False");
      } else if (key == "start symbol") {
        // Set before the value is checked, so that a value of the wrong kind does not also bring
        // the "no Start Symbol" error from chooseStartSymbol().
        startGiven_ = true;
        if (p.kind == ParamValueKind::Nonterminal) {
          startName_ = p.value;
          startPos_ = p.valuePos;
        } else {
          diags_.error(p.valuePos,
                       "parameter \"Start Symbol\" must be a nonterminal such as <Program>");
        }
      } else {
        // Only a warning, so the grammar still counts as usable and the check for unused symbols
        // still runs.
        diags_.warning(p.pos, zorvik::format("unknown parameter \"{}\" is ignored", p.name));
      }
    }
  }

  // The bytes of an operand; an unknown name is reported and stands for the empty set.
  ByteSet resolveOperand(const SetOperand& op) {
    if (!op.named) return op.bytes;
    // The grammar's own sets are looked up first and so hide predefined ones of the same name. The
    // value read here is final only because evaluateSets() handles a set after those it uses.
    auto user = setIndexByKey_.find(setNameKey(op.name));
    if (user != setIndexByKey_.end()) return setValues_[user->second];
    if (const PredefinedSet* predefined = findPredefinedSet(op.name)) return predefined->members;
    diags_.error(op.pos, zorvik::format("undefined character set {{{}}", op.name));
    return {};
  }

  // The expression is in postfix order, so an operator needs two operands on the stack before it.
  // For example aeiou, 01, union, 0, difference gives aeiou01 and then aeiou1. An empty expression
  // gives the empty set.
  ByteSet evaluateSetExpression(const std::vector<SetOp>& expr) {
    std::vector<ByteSet> stack;
    for (const SetOp& op : expr) {
      if (op.kind == SetOpKind::Operand) {
        stack.push_back(resolveOperand(op.operand));
        continue;
      }
      // The right operand was pushed last; the left one stays on the stack and is overwritten with
      // the result. The order matters for the difference.
      ByteSet right = stack.back();
      stack.pop_back();
      if (op.kind == SetOpKind::Union)
        stack.back() |= right;
      else
        stack.back() &= ~right;
    }
    return stack.empty() ? ByteSet{} : stack.back();
  }

  // A set may use sets declared after it, so the declarations are evaluated in dependency
  // order (Kahn's topological sort); what is left over lies on a cycle.
  void evaluateSets() {
    const auto& decls = text_.sets;
    setValues_.assign(decls.size(), ByteSet{});
    // emplace() keeps the first declaration of a name, so all references lead to that one and a
    // later duplicate is only reported.
    for (size_t i = 0; i < decls.size(); ++i) {
      auto [it, fresh] = setIndexByKey_.emplace(setNameKey(decls[i].name), i);
      if (!fresh)
        diags_.error(decls[i].pos,
                     zorvik::format("character set {{{}} is declared twice (first on line {})",
                                    decls[i].name, decls[it->second].pos.line));
    }
    // waitingOn[i] counts the references in set i to declared sets that are not evaluated yet, and
    // users[d] lists the sets to tell once d is done. A set named twice is counted twice and
    // listed twice, so {A} = {B} + {B} starts at 2 and drops to 0 when {B} is done.
    std::vector<int> waitingOn(decls.size(), 0);
    std::vector<std::vector<size_t>> users(decls.size());
    for (size_t i = 0; i < decls.size(); ++i) {
      for (const SetOp& op : decls[i].expr) {
        if (op.kind != SetOpKind::Operand || !op.operand.named) continue;
        auto dep = setIndexByKey_.find(setNameKey(op.operand.name));
        // Predefined and undefined names have nothing to wait for; resolveOperand() sorts them out
        // during evaluation.
        if (dep == setIndexByKey_.end()) continue;
        ++waitingOn[i];
        users[dep->second].push_back(i);
      }
    }
    std::vector<size_t> ready;
    // Filled from the last set to the first, because the loop below takes from the back and so
    // starts with the earliest declaration.
    for (size_t i = decls.size(); i-- > 0;)
      if (waitingOn[i] == 0) ready.push_back(i);
    std::vector<bool> done(decls.size(), false);
    while (!ready.empty()) {
      size_t i = ready.back();
      ready.pop_back();
      // A duplicate declaration is not evaluated but still marked done; otherwise it would be
      // reported as part of a cycle as well.
      if (setIndexByKey_.at(setNameKey(decls[i].name)) == i)
        setValues_[i] = evaluateSetExpression(decls[i].expr);
      done[i] = true;
      for (size_t user : users[i])
        if (--waitingOn[user] == 0) ready.push_back(user);
    }
    // With {A} = {B}, {B} = {A} and {C} = {B}, all three are left over, although {C} only depends
    // on the cycle. Their values stay empty, so patterns that use them cause no further message.
    for (size_t i = 0; i < decls.size(); ++i)
      if (!done[i])
        diags_.error(decls[i].pos,
                     zorvik::format("character set {{{}} is part of, or depends on, a cycle of set "
                                    "definitions",
                                    decls[i].name));
  }

  // Works on its own copy, so the parsed text stays unchanged. Named sets are replaced by their
  // bytes, and a pattern then no longer depends on the set tables.
  std::vector<RegexOp> resolveRegex(std::vector<RegexOp> regex) {
    for (RegexOp& op : regex) {
      if (op.kind != RegexOpKind::Set) continue;
      op.set.bytes = resolveOperand(op.set);
      op.set.named = false;
    }
    return regex;
  }

  // Whitespace, the comment markers, the declared terminals, then the literal terminals
  // that only the rules name, each group in the order the grammar first writes them.
  void declareTokenSymbols() {
    // These two go in first and so take indices 0 and 1.
    addSymbol("EOF", SymbolKind::Eof, {});
    addSymbol("Error", SymbolKind::Error, {});
    std::map<std::string, const TerminalDecl*> declared;
    for (const TerminalDecl& t : text_.terminals) {
      if (isReservedName(t.name)) {
        diags_.error(t.pos,
                     zorvik::format("the name {} is reserved for the table's own symbol", t.name));
        continue;
      }
      // The special terminals count as one name whatever their spelling of case.
      SymbolKind kind = kindOfTerminalName(t.name);
      // Ordinary terminals keep their case, so Id and ID are two names. The \x01 prefix keeps the
      // folded key of a special terminal apart from the ordinary names.
      std::string key = kind == SymbolKind::Terminal ? t.name : "\x01" + setNameKey(t.name);
      auto [it, fresh] = declared.emplace(key, &t);
      if (!fresh)
        diags_.error(t.pos, zorvik::format("terminal {} is declared twice (first on line {})",
                                           t.name, it->second->pos.line));
    }
    const SymbolKind order[] = {SymbolKind::Whitespace, SymbolKind::CommentStart,
                                SymbolKind::CommentEnd, SymbolKind::CommentLine,
                                SymbolKind::Terminal};
    for (SymbolKind kind : order) {
      bool found = false;
      for (const TerminalDecl& t : text_.terminals) {
        // Reserved names were not entered in the map, so they must be skipped before the at()
        // below, which would throw for them.
        if (kindOfTerminalName(t.name) != kind || isReservedName(t.name)) continue;
        std::string key = kind == SymbolKind::Terminal ? t.name : "\x01" + setNameKey(t.name);
        // Only the first declaration gets a symbol and a pattern; later ones with the same key
        // were reported above.
        if (declared.at(key) != &t) continue;
        found = true;
        int symbol = addSymbol(t.name, kind, t.pos);
        tokenByName_[t.name] = symbol;
        g_.patterns.push_back({symbol, resolveRegex(t.regex)});
      }
      if (kind == SymbolKind::Whitespace && !found) {
        // Like the notation's other builders: without a Whitespace terminal, the
        // predefined whitespace separates tokens.
        int symbol = addSymbol("Whitespace", SymbolKind::Whitespace, {});
        tokenByName_["Whitespace"] = symbol;
        RegexOp set{RegexOpKind::Set, {}, {}, {}};
        set.set.bytes = findPredefinedSet("Whitespace")->members;
        // The regex is in postfix order too: the set, then Plus, for one or more whitespace bytes.
        g_.patterns.push_back({symbol, {set, RegexOp{RegexOpKind::Plus, {}, {}, {}}}});
      }
      // Both comment markers have their symbols by now, if they were declared at all.
      if (kind == SymbolKind::CommentEnd) checkCommentPair();
    }
    for (const RuleDecl& rule : text_.rules)
      for (const RuleAlternative& alt : rule.alternatives)
        for (const RuleSymbolRef& ref : alt.symbols) {
          // A name becomes a literal at its first mention, and its text is its own pattern. Later
          // mentions find it in the map and reuse the symbol.
          if (ref.nonterminal || tokenByName_.count(ref.name)) continue;
          if (isReservedName(ref.name)) continue;  // reported with the productions
          int symbol = addSymbol(ref.name, SymbolKind::Terminal, ref.pos, true);
          tokenByName_[ref.name] = symbol;
          g_.patterns.push_back({symbol, {RegexOp{RegexOpKind::Literal, {}, ref.name, ref.pos}}});
        }
  }

  // Duplicates got no symbol, so there is at most one of each marker. Comment Line stands alone
  // and needs no partner.
  void checkCommentPair() {
    const Symbol* start = nullptr;
    const Symbol* end = nullptr;
    for (const Symbol& s : g_.symbols) {
      if (s.kind == SymbolKind::CommentStart) start = &s;
      if (s.kind == SymbolKind::CommentEnd) end = &s;
    }
    if (start && !end) diags_.error(start->pos, "Comment Start needs a Comment End terminal");
    if (end && !start) diags_.error(end->pos, "Comment End needs a Comment Start terminal");
  }

  // Numbers all rule heads before any body is resolved, so a rule may use a nonterminal defined
  // further down. Several rules with one head share a symbol, placed at the first of them.
  void declareNonterminals() {
    for (const RuleDecl& rule : text_.rules)
      if (!nonterminalByName_.count(rule.head))
        nonterminalByName_[rule.head] = addSymbol(rule.head, SymbolKind::NonTerminal, rule.pos);
  }

  void buildProductions() {
    for (const RuleDecl& rule : text_.rules) {
      for (const RuleAlternative& alt : rule.alternatives) {
        // An alternative without symbols becomes a production with an empty body.
        Production p{nonterminalByName_.at(rule.head), {}, alt.pos};
        for (const RuleSymbolRef& ref : alt.symbols) p.body.push_back(resolveRuleSymbol(ref));
        g_.productions.push_back(std::move(p));
      }
    }
  }

  // After an error it still returns an index, so the body keeps its length and the remaining
  // references are checked too.
  int resolveRuleSymbol(const RuleSymbolRef& ref) {
    if (ref.nonterminal) {
      auto it = nonterminalByName_.find(ref.name);
      if (it != nonterminalByName_.end()) return it->second;
      diags_.error(ref.pos,
                   zorvik::format("undefined nonterminal <{}>: it has no rules", ref.name));
      return kErrorSymbol;
    }
    if (isReservedName(ref.name)) {
      diags_.error(ref.pos,
                   zorvik::format("the name {} is reserved for the table's own symbol", ref.name));
      return kErrorSymbol;
    }
    // at() finds the name because declareTokenSymbols() entered all terminals that rules mention,
    // except the reserved ones handled above.
    int symbol = tokenByName_.at(ref.name);
    if (g_.symbols[symbol].kind != SymbolKind::Terminal)
      diags_.error(
          ref.pos,
          zorvik::format("{} is skipped between tokens and cannot be used in a rule", ref.name));
    return symbol;
  }

  void chooseStartSymbol() {
    // Without rules no start symbol could be valid, so this is the only message about it.
    if (text_.rules.empty()) {
      diags_.error({}, "the grammar has no rules");
      return;
    }
    if (startName_.empty()) {
      if (startGiven_) return;  // its value was reported already
      diags_.error({},
                   "no \"Start Symbol\" parameter: name the start nonterminal, e.g. "
                   "\"Start Symbol\" = <Program>");
      return;
    }
    auto it = nonterminalByName_.find(startName_);
    if (it == nonterminalByName_.end()) {
      diags_.error(startPos_, zorvik::format("the start symbol <{}> has no rules", startName_));
      return;
    }
    g_.startSymbol = it->second;
  }

  // Needs a valid start symbol, so run() calls it only when there are no errors.
  void warnAboutUnusedSymbols() {
    size_t n = g_.symbols.size();
    std::vector<bool> used(n, false), reached(n, false), productive(n, false);
    for (const Production& p : g_.productions)
      for (int s : p.body) used[s] = true;
    // Literals exist only because a rule names them, and whitespace and comment terminals are of
    // other kinds, so neither can be unused here.
    for (size_t s = 0; s < n; ++s)
      if (g_.symbols[s].kind == SymbolKind::Terminal && !g_.symbols[s].literal && !used[s])
        diags_.warning(g_.symbols[s].pos,
                       zorvik::format("terminal {} is not used in any rule", g_.symbols[s].name));
    // Reachability from the start symbol and productivity, both as fixed points over the
    // productions (no recursion).
    reached[g_.startSymbol] = true;
    // A further pass runs only if the last one set a new flag. Flags are not cleared, so the loop
    // ends.
    for (bool changed = true; changed;) {
      changed = false;
      for (const Production& p : g_.productions) {
        if (reached[p.head])
          for (int s : p.body)
            if (!reached[s]) reached[s] = changed = true;
        // Stays true for an empty body, which derives the empty text. Terminals count as
        // productive from the start.
        bool allProductive = true;
        for (int s : p.body)
          allProductive =
              allProductive && (g_.symbols[s].kind != SymbolKind::NonTerminal || productive[s]);
        if (allProductive && !productive[p.head]) productive[p.head] = changed = true;
      }
    }
    for (size_t s = 0; s < n; ++s) {
      if (g_.symbols[s].kind != SymbolKind::NonTerminal) continue;
      // An unreachable nonterminal gets this warning alone, even if it is unproductive too.
      if (!reached[s])
        diags_.warning(
            g_.symbols[s].pos,
            zorvik::format("<{}> cannot be reached from the start symbol", g_.symbols[s].name));
      else if (!productive[s])
        diags_.warning(
            g_.symbols[s].pos,
            zorvik::format("<{}> never derives a text of terminals only", g_.symbols[s].name));
    }
  }

  const GrammarText& text_;
  Diagnostics& diags_;
  Grammar g_;
  // Folded set name to the index of its first declaration; setValues_ runs parallel to text_.sets.
  std::map<std::string, size_t> setIndexByKey_;
  std::vector<ByteSet> setValues_;
  // Tokens and nonterminals have separate maps, so a terminal S and a nonterminal <S> can exist
  // side by side.
  std::map<std::string, int> tokenByName_;
  std::map<std::string, int> nonterminalByName_;
  std::string startName_;
  SourcePos startPos_;
  bool startGiven_ = false;
};

}  // namespace

Grammar analyseGrammar(const GrammarText& text, Diagnostics& diags) {
  return GrammarAnalyser(text, diags).run();
}

std::string displaySymbol(const Grammar& grammar, int symbol) {
  // at() throws for an index out of range; a negative one becomes a huge size_t and throws too.
  const Symbol& s = grammar.symbols.at(static_cast<size_t>(symbol));
  if (s.kind == SymbolKind::NonTerminal) return "<" + s.name + ">";
  if (s.literal) return "'" + s.name + "'";
  return s.name;
}

std::string displayProduction(const Grammar& grammar, int production) {
  const Production& p = grammar.productions.at(static_cast<size_t>(production));
  std::string out = displaySymbol(grammar, p.head) + " ::=";
  // Each symbol brings its own leading space, so an empty body ends right after "::=".
  for (int s : p.body) out += " " + displaySymbol(grammar, s);
  return out;
}

}  // namespace cgtc
