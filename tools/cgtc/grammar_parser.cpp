/*
 * Turns grammar text into a GrammarText in two passes: the lexer first makes the complete token
 * list, then a cursor walks it one declaration at a time. The first token of a declaration selects
 * the method that reads it, and that method adds its result only as its last step, so a
 * declaration dropped halfway leaves nothing behind. Syntax errors travel as exceptions to the
 * main loop, which records them and skips to the line end that closes the broken declaration.
 * Names are only copied here; whether a set or symbol exists is not checked.
 */
#include "cgtc/grammar_parser.h"

#include <initializer_list>

#include "cgtc/grammar_lexer.h"
#include "zorvik/format.h"
#include "zorvik/text.h"

namespace cgtc {

namespace {

using K = GrammarTokenKind;

// Thrown inside one declaration; the declaration is dropped and parsing resumes after it.
struct SyntaxError {
  SourcePos pos;
  // Empty when the lexer has already reported the place; run() then records nothing more.
  std::string message;
};

std::string describeToken(const GrammarToken& t) {
  switch (t.kind) {
    case K::Identifier: return zorvik::format("the name '{}'", t.text);
    case K::Nonterminal: return zorvik::format("the nonterminal <{}>", t.text);
    // The doubled brace prints one brace and the last one stands for itself, so Digit gives "the
    // set {Digit}".
    case K::SetName: return zorvik::format("the set {{{}}", t.text);
    case K::ParamName: return zorvik::format("the parameter \"{}\"", t.text);
    default: return describeTokenKind(t.kind);
  }
}

// Reads "#65" (decimal) or "&41" (hexadecimal) at `pos` in `text`, skipping blanks before it.
bool readNumberedByte(std::string_view text, size_t& pos, long& value) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos >= text.size() || (text[pos] != '#' && text[pos] != '&')) return false;
  int base = text[pos] == '#' ? 10 : 16;
  size_t start = ++pos;
  value = 0;
  while (pos < text.size()) {
    char c = text[pos];
    // Letters count as digits only in base 16: &4F is 4 * 16 + 15 = 79, while #4F stops after the
    // 4 and leaves the F for the caller to reject.
    int digit = c >= '0' && c <= '9'                 ? c - '0'
                : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
    if (digit < 0) break;
    // From 100000 on, further digits are passed over but not added, so value stays below 1600000
    // and cannot overflow however many digits follow.
    if (value < 100000) value = value * base + digit;  // large enough to be reported as too big
    ++pos;
  }
  // At least one digit is required: for "#x" pos still equals start, and the result is false.
  return pos > start;
}

class GrammarParser {
 public:
  // The token list must end with an End token, which is what stops the cursor and the scans below
  // inside the vector.
  GrammarParser(std::vector<GrammarToken> tokens, Diagnostics& diags)
      : tokens_(std::move(tokens)), diags_(diags) {}

  // Meant for one call, since the result is moved out. Each round consumes at least one token,
  // also after an error, so the loop ends.
  GrammarText run() {
    while (cur().kind != K::End) {
      if (cur().kind == K::Newline) {
        ++index_;
        continue;
      }
      try {
        declaration();
      } catch (const SyntaxError& e) {
        if (!e.message.empty()) diags_.error(e.pos, e.message);
        skipDeclaration();
      }
    }
    return std::move(result_);
  }

 private:
  const GrammarToken& cur() const { return tokens_[index_]; }
  // The current token; the cursor moves on unless it stands on the final End token.
  const GrammarToken& take() {
    // The reference stays valid after the cursor moves, because tokens_ does not change after
    // construction; callers keep it to read the text and place later.
    const GrammarToken& t = tokens_[index_];
    if (t.kind != K::End) ++index_;
    return t;
  }
  // An Invalid token was reported by the lexer already: the declaration is dropped quietly.
  [[noreturn]] void fail(const GrammarToken& at, const std::string& message) {
    throw SyntaxError{at.pos, at.kind == K::Invalid ? "" : message};
  }
  const GrammarToken& expect(K kind, const char* context) {
    // On a mismatch the cursor stays on the unexpected token. If that is a Newline,
    // skipDeclaration() must still see it, or the next declaration would be dropped too.
    if (cur().kind != kind)
      fail(cur(), zorvik::format("expected {} {}, found {}", describeTokenKind(kind), context,
                                 describeToken(cur())));
    return take();
  }

  // At a line end: true (and the cursor moved to it) when the next line that is not empty
  // starts with one of `continuations`, which carries the declaration on.
  bool continuesOnNextLine(std::initializer_list<K> continuations) {
    if (cur().kind != K::Newline) return false;
    // Scans with a copy of the cursor, so a false result leaves the cursor on the line end. End
    // stops the scan, as it is not a Newline.
    size_t next = index_;
    while (tokens_[next].kind == K::Newline) ++next;
    for (K k : continuations) {
      if (tokens_[next].kind == k) {
        index_ = next;
        return true;
      }
    }
    return false;
  }

  // Skips the rest of a broken declaration, its continuation lines included.
  void skipDeclaration() {
    while (cur().kind != K::End) {
      // The kind of the broken declaration is not known here, so all three continuation tokens
      // count. On a continuation the cursor stands on the operator and the increment below passes
      // it; otherwise the Newline is left for run().
      if (cur().kind == K::Newline && !continuesOnNextLine({K::Pipe, K::Plus, K::Minus})) return;
      ++index_;
    }
  }

  void declaration() {
    switch (cur().kind) {
      case K::ParamName: parameter(); return;
      case K::SetName: setDeclaration(); return;
      case K::Identifier: terminalDeclaration(); return;
      case K::Nonterminal: ruleDeclaration(); return;
      default:
        fail(cur(), zorvik::format("expected a declaration (a parameter, set, terminal or rule), "
                                   "found {}",
                                   describeToken(cur())));
    }
  }

  // Leaves the line end unread. Only parameter() needs this check, because the other readers loop
  // until they meet the line end themselves.
  void expectDeclarationEnd(const char* what) {
    if (cur().kind != K::Newline && cur().kind != K::End)
      fail(cur(),
           zorvik::format("expected a line end after {}, found {}", what, describeToken(cur())));
  }

  void parameter() {
    ParamDecl decl;
    const GrammarToken& name = take();
    decl.name = name.text;
    decl.pos = name.pos;
    expect(K::Equals, "after the parameter name");
    // Looked at but not taken until its kind is known, so a missing value leaves the cursor on the
    // line end for the recovery.
    const GrammarToken& value = cur();
    if (value.kind == K::Literal) {
      decl.kind = ParamValueKind::Text;
    } else if (value.kind == K::Identifier) {
      decl.kind = ParamValueKind::Word;
    } else if (value.kind == K::Nonterminal) {
      decl.kind = ParamValueKind::Nonterminal;
    } else {
      fail(value, zorvik::format("expected a parameter value ('text', a word or <Name>), found {}",
                                 describeToken(value)));
    }
    decl.value = value.text;
    decl.valuePos = value.pos;
    take();
    expectDeclarationEnd("the parameter value");
    result_.params.push_back(std::move(decl));
  }

  SetOperand setOperand(const GrammarToken& t) {
    SetOperand op;
    op.pos = t.pos;
    if (t.kind == K::SetLiteral) {
      // Without the cast a byte above 127 would be negative where char is signed, and so a wrong
      // index.
      for (char c : t.text) op.bytes.set(static_cast<unsigned char>(c));
      return op;
    }
    // Set declarations trim their names in the same way, so { Digit } and {Digit} mean one set.
    std::string content = zorvik::trim(t.text);
    if (content.empty()) fail(t, "empty set name");
    if (content[0] != '#' && content[0] != '&') {
      op.named = true;
      op.name = content;
      return op;
    }
    // {#65}, {&41} or a range {#48 .. #57}
    size_t pos = 0;
    long first = 0, last = 0;
    bool ok = readNumberedByte(content, pos, first);
    // A single character is a range of one: {#65} ends with first and last both 65.
    last = first;
    while (ok && pos < content.size() && content[pos] == ' ') ++pos;
    // pos is at most content.size() here, which compare() accepts; at the very end it compares an
    // empty piece and finds no range.
    if (ok && content.compare(pos, 2, "..") == 0) {
      pos += 2;
      ok = readNumberedByte(content, pos, last);
      while (ok && pos < content.size() && content[pos] == ' ') ++pos;
    }
    // Leftover text is malformed too: in {#65 x} the number reads well, but pos stops at the x.
    if (!ok || pos != content.size())
      fail(t, zorvik::format("malformed numbered character {{{}}: write {{#65}, {{&41} or "
                             "{{#48 .. #57}",
                             t.text));
    if (first > 255 || last > 255)
      fail(t, zorvik::format("character {{{}} is outside the bytes 0 to 255", t.text));
    if (first > last) fail(t, zorvik::format("range {{{}} runs backwards", t.text));
    op.bytes = byteRange(static_cast<int>(first), static_cast<int>(last));
    return op;
  }

  // note [infix to postfix]
  // Set and regular expressions are turned into postfix order with the shunting-yard
  // method: operands go straight to the output, binary operators wait on an explicit stack
  // until an operator of lower or equal precedence (or a closing parenthesis) arrives, and
  // postfix operators (* + ?) bind tightest, so they go to the output at once and apply to
  // the operand just completed. Parentheses nest on the same explicit stack, so a text of
  // any nesting depth is read in constant stack space; the passes that follow evaluate the
  // postfix steps with a stack of their own.

  void setDeclaration() {
    SetDecl decl;
    const GrammarToken& name = take();
    decl.name = zorvik::trim(name.text);
    decl.pos = name.pos;
    if (decl.name.empty()) fail(name, "empty set name");
    // setOperand() reads such names as characters, so a set declared under one could never be
    // referred to.
    if (decl.name[0] == '#' || decl.name[0] == '&')
      fail(name,
           zorvik::format("a numbered character {{{}} cannot be declared as a set", decl.name));
    expect(K::Equals, "after the set name");
    struct Pending {
      SetOpKind kind;  // Union or Difference, or Operand standing for an open parenthesis
      SourcePos pos;
    };
    std::vector<Pending> stack;
    // True right after a complete operand, where an operator, ')' or the end may follow; false
    // where an operand or '(' must come.
    bool afterOperand = false;
    auto popOperator = [&] {
      decl.expr.push_back({stack.back().kind, {}, stack.back().pos});
      stack.pop_back();
    };
    for (;;) {
      const GrammarToken& t = cur();
      if (t.kind == K::SetName || t.kind == K::SetLiteral) {
        if (afterOperand) fail(t, "expected '+' or '-' between two sets");
        decl.expr.push_back({SetOpKind::Operand, setOperand(t), t.pos});
        afterOperand = true;
      } else if (t.kind == K::Plus || t.kind == K::Minus) {
        if (!afterOperand)
          fail(t, zorvik::format("{} needs a set on its left", describeTokenKind(t.kind)));
        while (!stack.empty() && stack.back().kind != SetOpKind::Operand) popOperator();
        // Waiting operators of this level were popped just before, so + and - group to the left:
        // [a] - [b] + [c] becomes [a] [b] - [c] +.
        stack.push_back({t.kind == K::Plus ? SetOpKind::Union : SetOpKind::Difference, t.pos});
        afterOperand = false;
      } else if (t.kind == K::LParen) {
        if (afterOperand) fail(t, "expected '+' or '-' before '('");
        stack.push_back({SetOpKind::Operand, t.pos});
      } else if (t.kind == K::RParen) {
        if (!afterOperand) fail(t, "expected a set before ')'");
        while (!stack.empty() && stack.back().kind != SetOpKind::Operand) popOperator();
        if (stack.empty()) fail(t, "')' has no matching '('");
        // Drops the parenthesis without an output step. afterOperand stays true, because the whole
        // group now counts as one operand.
        stack.pop_back();
      } else if ((t.kind == K::Newline || t.kind == K::End) &&
                 !continuesOnNextLine({K::Plus, K::Minus})) {
        break;
      } else if (t.kind != K::Newline) {
        fail(t, zorvik::format("expected a set, '+' or '-', found {}", describeToken(t)));
      } else {
        // Skips the take() below, which would swallow that operator unread; t still refers to the
        // Newline that was passed.
        continue;  // the cursor now stands on the continuing '+' or '-'
      }
      take();
    }
    if (!afterOperand) fail(cur(), "expected a set before the line end");
    while (!stack.empty()) {
      if (stack.back().kind == SetOpKind::Operand)
        throw SyntaxError{stack.back().pos, "'(' is not closed"};
      popOperator();
    }
    result_.sets.push_back(std::move(decl));
  }

  // See note [infix to postfix].
  void terminalDeclaration() {
    TerminalDecl decl;
    decl.pos = cur().pos;
    // declaration() comes here only on an Identifier, so the name gets at least one word.
    while (cur().kind == K::Identifier) {
      if (!decl.name.empty()) decl.name += ' ';
      decl.name += take().text;
    }
    expect(K::Equals, "after the terminal name");
    struct Pending {
      RegexOpKind kind;  // Concat or Alternate, or Set standing for an open parenthesis
      SourcePos pos;
    };
    std::vector<Pending> stack;
    bool afterOperand = false;
    auto precedence = [](RegexOpKind k) { return k == RegexOpKind::Concat ? 2 : 1; };
    // Moves waiting operators that bind at least as tightly to the output, then lets the new one
    // wait. In a b | c the '|' (1) pops the Concat (2), giving a b . c |; in a | b c the Concat
    // leaves the '|' waiting, giving a b c . |.
    auto pushOperator = [&](RegexOpKind kind, SourcePos pos) {
      while (!stack.empty() && stack.back().kind != RegexOpKind::Set &&
             precedence(stack.back().kind) >= precedence(kind)) {
        decl.regex.push_back({stack.back().kind, {}, {}, stack.back().pos});
        stack.pop_back();
      }
      stack.push_back({kind, pos});
    };
    for (;;) {
      const GrammarToken& t = cur();
      switch (t.kind) {
        case K::SetName:
        case K::SetLiteral:
        case K::Literal:
        case K::Identifier: {
          // Concatenation has no token of its own: an operand directly after another implies it,
          // and it is placed at the right one.
          if (afterOperand) pushOperator(RegexOpKind::Concat, t.pos);
          // A bare word matches its own text, just as quoted text does; it is not a reference to
          // another terminal.
          RegexOp op{RegexOpKind::Literal, {}, t.text, t.pos};
          if (t.kind == K::SetName || t.kind == K::SetLiteral) {
            op.kind = RegexOpKind::Set;
            op.set = setOperand(t);
            op.literal.clear();
          }
          decl.regex.push_back(std::move(op));
          afterOperand = true;
          break;
        }
        case K::LParen:
          if (afterOperand) pushOperator(RegexOpKind::Concat, t.pos);
          stack.push_back({RegexOpKind::Set, t.pos});
          afterOperand = false;
          break;
        case K::RParen:
          if (!afterOperand) fail(t, "expected an expression before ')'");
          while (!stack.empty() && stack.back().kind != RegexOpKind::Set) {
            decl.regex.push_back({stack.back().kind, {}, {}, stack.back().pos});
            stack.pop_back();
          }
          if (stack.empty()) fail(t, "')' has no matching '('");
          stack.pop_back();
          break;
        case K::Pipe:
          if (!afterOperand) fail(t, "expected an expression before '|'");
          pushOperator(RegexOpKind::Alternate, t.pos);
          afterOperand = false;
          break;
        case K::Star:
        case K::Plus:
        case K::Question:
          if (!afterOperand)
            fail(t, zorvik::format("{} has nothing to repeat", describeTokenKind(t.kind)));
          // Applies to the step just finished, so the stack is not touched and afterOperand stays
          // true, which lets a+? stack two operators.
          decl.regex.push_back({t.kind == K::Star   ? RegexOpKind::Star
                                : t.kind == K::Plus ? RegexOpKind::Plus
                                                    : RegexOpKind::Optional,
                                {},
                                {},
                                t.pos});
          break;
        case K::Newline:
        case K::End:
          // The continue restarts the for loop on the '|'. A leading '+' does not carry a terminal
          // on as it does a set.
          if (continuesOnNextLine({K::Pipe})) continue;
          if (!afterOperand) fail(t, "expected an expression before the line end");
          while (!stack.empty()) {
            // The top of the stack is reached first, so with several open parentheses the
            // innermost one is reported.
            if (stack.back().kind == RegexOpKind::Set)
              throw SyntaxError{stack.back().pos, "'(' is not closed"};
            decl.regex.push_back({stack.back().kind, {}, {}, stack.back().pos});
            stack.pop_back();
          }
          result_.terminals.push_back(std::move(decl));
          return;
        default:
          fail(t, zorvik::format("expected a set, quoted text or an operator in a terminal "
                                 "definition, found {}",
                                 describeToken(t)));
      }
      take();
    }
  }

  void ruleDeclaration() {
    RuleDecl decl;
    const GrammarToken& head = take();
    decl.head = head.text;
    decl.pos = head.pos;
    const GrammarToken& define = expect(K::Define, "after the rule's nonterminal");
    RuleAlternative alt;
    // Kept as the place only while the alternative is empty; the first symbol replaces it.
    alt.pos = define.pos;
    for (;;) {
      const GrammarToken& t = cur();
      if (t.kind == K::Nonterminal || t.kind == K::Identifier || t.kind == K::Literal) {
        if (alt.symbols.empty()) alt.pos = t.pos;
        alt.symbols.push_back({t.kind == K::Nonterminal, t.text, t.pos});
      } else if (t.kind == K::Pipe) {
        decl.alternatives.push_back(std::move(alt));
        alt = RuleAlternative{};
        alt.pos = t.pos;
      } else if (t.kind == K::Newline || t.kind == K::End) {
        if (continuesOnNextLine({K::Pipe})) continue;
        break;
      } else {
        fail(t, zorvik::format("expected a symbol, '|' or a line end in a rule, found {}",
                               describeToken(t)));
      }
      take();
    }
    // The last alternative has no '|' after it, so it is added here. A rule with nothing after
    // '::=' therefore gets one empty alternative.
    decl.alternatives.push_back(std::move(alt));
    result_.rules.push_back(std::move(decl));
  }

  std::vector<GrammarToken> tokens_;
  size_t index_ = 0;
  Diagnostics& diags_;
  GrammarText result_;
};

}  // namespace

// The whole text is lexed before parsing starts, so the lexer's messages enter diags ahead of the
// parser's.
GrammarText parseGrammar(std::string_view text, Diagnostics& diags) {
  return GrammarParser(lexGrammar(text, diags), diags).run();
}

}  // namespace cgtc
