// Directives: the word after '#', the condition after #if and #elseif, and the stack of open
// blocks that decides which source text is selected. Every character of a directive comes
// out as a blank, except whitespace inside and after a condition.

#include "ondrel/charclass.h"
#include "ondrel/lib.h"
#include "zorvik/error.h"
#include "zorvik/format.h"
#include "zorvik/text.h"

namespace ondrel {

namespace {

enum class Directive { None, If, Elseif, Else, End, Error };

// The directive a word names, decided by its length and one compare.
Directive directiveOf(const std::string& word) {
  auto is = [&word](const char* name) { return word.compare(0, word.size(), name) == 0; };
  switch (word.size()) {
    case 3: return is("#if") ? Directive::If : Directive::None;
    case 4: return is("#end") ? Directive::End : Directive::None;
    case 5: return is("#else") ? Directive::Else : Directive::None;
    case 6: return is("#error") ? Directive::Error : Directive::None;
    case 7: return is("#elseif") ? Directive::Elseif : Directive::None;
    default: return Directive::None;
  }
}


}  // namespace

void Ondrel::setSelected(IfState& block, bool selected) {
  if (block.selected != selected) {
    if (selected) {
      --unselectedBlocks;
    } else {
      ++unselectedBlocks;
    }
  }
  block.selected = selected;
}

// The character after '#' always joins the word, which then runs on through lowercase
// letters; the word is judged at its last character by looking one ahead.
void Ondrel::handlePreprocessorDirective(char c) {
  put(' ');
  directiveText += c;
  int after = peekNext();
  if (after >= 0 && isLowercaseLetter(static_cast<char>(after))) return;
  if (directiveOf(directiveText) == Directive::None) {
    throw InvalidDirectiveException(*this, directiveText);
  }
  handleDirective(directiveText);
}

void Ondrel::handleDirective(const std::string& word) {
  Directive directive = directiveOf(word);
  if (directive == Directive::If || directive == Directive::Elseif) {
    if (directive == Directive::Elseif) {
      if (ifStack.empty()) throw NoMatchingIfException(*this, word, false);
      if (ifStack.back().inElse) throw NoMatchingIfException(*this, word, true);
    }
    readingElseif_ = directive == Directive::Elseif;
    state = State::ConditionStart;
    directiveText.clear();
  } else if (directive == Directive::Else) {
    if (ifStack.empty()) throw NoMatchingIfException(*this, word, false);
    IfState& block = ifStack.back();
    if (block.inElse) throw NoMatchingIfException(*this, word, true);
    block.inElse = true;
    setSelected(block, !block.branchTaken);
    block.branchTaken = true;
    state = State::HaxeSource;
  } else if (directive == Directive::End) {
    if (ifStack.empty()) throw NoMatchingIfException(*this, word, false);
    if (!ifStack.back().selected) --unselectedBlocks;
    ifStack.pop_back();
    state = State::HaxeSource;
  } else if (directive == Directive::Error) {
    // Only an #error that stands in selected text stops the run.
    if (allActive()) throw ErrorDirectiveException(*this);
    state = State::HaxeSource;
  } else {
    throw InternalPreprocessException(*this,
                                      zorvik::format("Unexpected directive '{}'", word));
  }
}

// note [condition text]
// A condition is read as haxe reads it: its strings (either quote, with backslash escapes)
// and comments are tokens of their own, so a parenthesis inside them does not count. Their
// bytes join the condition text and come out blank, whitespace excepted, in states of
// their own that return to the condition state they stand in (`conditionOuter_`), so that
// a string or block comment left open at the end of the input is reported as in source
// text. To the condition grammar a block comment is whitespace, as to haxe ("#if /* c */ a",
// "#if (a /* ) */ || b)"); haxe rejects a line comment inside a condition, and so does the
// grammar, but the scanner still reads it as one, to the end of its line, so that the
// condition ends at the ')' haxe ends it at. As in source text, "//" and "/*" are seen at
// their second byte by looking back at `sourcePrev_`, which leaving a string or comment
// clears: a byte belongs to one construct only.

namespace {

bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isHexDigit(int c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool startsName(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool continuesName(int c) { return startsName(c) || isDigit(c); }

}  // namespace

// The bare condition haxe reads: prefix operators (!, ~, ++, --) and, between them,
// whitespace and block comments, then one token: a parenthesised condition, a string, a
// number or a name (note [bare conditions]).
void Ondrel::handleConditionStart(char c) {
  directiveText += c;
  char before = sourcePrev_;
  sourcePrev_ = c;
  if (isWhitespace(c)) return put(c);
  put(' ');
  if (c == '!' || c == '~') return;
  if ((c == '+' || c == '-') && before == c) {
    sourcePrev_ = 0;  // the second half of ++ or --
    return;
  }
  if ((c == '+' || c == '-') && peekNext() == c) return;
  if (c == '/' && peekNext() == '*') return;  // its star opens a comment
  if (c == '*' && before == '/') {
    enterConditionConstruct(State::ConditionBlockComment);
    starPending_ = false;
    return;
  }
  if (c == '(') {
    state = State::ConditionParenthesized;
    parenDepth = 1;
    return;
  }
  state = State::ConditionIdentifier;
  if (c == '"' || c == '\'') {
    // The string is the condition: it is complete at its closing quote.
    enterConditionConstruct(c == '"' ? State::ConditionDoubleQuote : State::ConditionSingleQuote);
    conditionString_.start(c);
    return;
  }
  const int u = static_cast<unsigned char>(c);
  if (!startsName(u) && !isDigit(u) && c != '.') {
    // No token haxe reads here begins so. The message names the whole UTF-8 character.
    std::string junk(1, c);
    for (size_t k = 1; (u & 0xC0) == 0xC0 && k < 4 && (peekAhead(k) & 0xC0) == 0x80; ++k) {
      junk += static_cast<char>(peekAhead(k));
    }
    throw ConditionalExpressionException(
        *this, directiveText, std::make_exception_ptr(zorvik::Error(zorvik::format(
                                 "Unexpected '{}'", zorvik::escapeControls(junk)))));
  }
  bareToken_ = c == '0'      ? BareToken::Zero
               : isDigit(u)  ? BareToken::Integer
               : c == '.'    ? BareToken::LeadingFraction
                             : BareToken::Name;
}

// note [bare conditions]
// A bare condition ends where haxe's lexer ends its token, and the byte after it is source
// text and is scanned as such: "#if A;" keeps the ';', "#if A//c" its comment and "#if
// A#end" closes the block. A name is ASCII letters, digits and '_', and a '.' joins the name
// after it only when that name follows at once (target.sys; "#if A.1" tests A). A number
// is read as haxe reads it: no leading zero ("#if 010" tests 0), a lowercase 0x, and a dot
// that is no fraction, before a name or another dot, ends it ("#if 1.e" tests 1). Any other
// first byte ('-', '$', ')') begins no condition: an error at once.
bool Ondrel::continuesBareToken(char ch) {
  const int c = static_cast<unsigned char>(ch);
  const int next = peekAhead(1);
  // An exponent at `at`: [eE] [+-]? digit.
  auto exponentAt = [this](size_t at) {
    int e = peekAhead(at), sign = peekAhead(at + 1);
    return (e == 'e' || e == 'E') &&
           (isDigit(sign) || ((sign == '+' || sign == '-') && isDigit(peekAhead(at + 2))));
  };
  switch (bareToken_) {
    case BareToken::Name:
      return continuesName(c) || (c == '.' && startsName(next));
    case BareToken::Zero:
    case BareToken::Integer:
      if (bareToken_ == BareToken::Zero && c == 'x' && isHexDigit(next)) {
        bareToken_ = BareToken::Hex;
        return true;
      }
      if (bareToken_ == BareToken::Integer && isDigit(c)) return true;
      if (c == '.') {
        if (isDigit(next)) return bareToken_ = BareToken::Fraction, true;
        if (exponentAt(1)) return bareToken_ = BareToken::Fraction, true;
        if (next == '.' || startsName(next)) return false;  // 1...5, 1.b: the number is 1
        return bareToken_ = BareToken::Done, true;           // "1."
      }
      if (exponentAt(0)) return bareToken_ = BareToken::Exponent, true;
      return false;
    case BareToken::Fraction:
      if (isDigit(c)) return true;
      if (exponentAt(0)) return bareToken_ = BareToken::Exponent, true;
      return false;
    case BareToken::LeadingFraction:
      return isDigit(c);  // .5 takes no exponent
    case BareToken::Hex:
      return isHexDigit(c);
    case BareToken::Exponent:  // after the e
      if (c == '+' || c == '-') return true;
      return bareToken_ = BareToken::ExponentDigits, isDigit(c);
    case BareToken::ExponentDigits:
      return isDigit(c);
    case BareToken::Done:
      return false;
  }
  return false;
}

void Ondrel::handleConditionIdentifier(char c) {
  if (continuesBareToken(c)) {
    directiveText += c;
    return put(' ');
  }
  completeCondition();
  handleHaxeSource(c);
}

void Ondrel::handleConditionParenthesized(char c) {
  directiveText += c;
  char before = sourcePrev_;
  sourcePrev_ = c;
  if (isWhitespace(c)) return put(c);
  put(' ');
  switch (c) {
    case '(': ++parenDepth; break;
    case ')':
      if (--parenDepth == 0) completeCondition();
      break;
    case '"':
    case '\'':
      enterConditionConstruct(c == '"' ? State::ConditionDoubleQuote
                                       : State::ConditionSingleQuote);
      conditionString_.start(c);
      break;
    case '/':
      if (before == '/') enterConditionConstruct(State::ConditionLineComment);
      break;
    case '*':
      if (before == '/') {
        enterConditionConstruct(State::ConditionBlockComment);
        starPending_ = false;
      }
      break;
    default: break;
  }
}

// A string in a condition, read as haxe reads it (note [interpolated strings] in
// condition_value.cpp); a bare string completes the condition at its closing quote.
void Ondrel::handleConditionQuoted(char c) {
  putConditionByte(c);
  if (conditionString_.feed(c, peekNext()) != InterpolatedString::Part::Closed) return;
  leaveConditionConstruct();
  if (state == State::ConditionIdentifier) completeCondition();
}

void Ondrel::handleConditionBlockComment(char c) {
  putConditionByte(c);
  if (c == '/' && starPending_) leaveConditionConstruct();
  starPending_ = c == '*';
}

// A line feed or a carriage return ends it, as in source text.
void Ondrel::handleConditionLineComment(char c) {
  putConditionByte(c);
  if (c == '\n' || c == '\r') leaveConditionConstruct();
}

}  // namespace ondrel
