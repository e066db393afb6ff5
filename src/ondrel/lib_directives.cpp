// Directives: the word after '#', the condition after #if and #elseif, and what each does
// to the open blocks (block_stack.h), which decide what source text is selected. Every
// character of a directive comes out as a blank, except whitespace inside and after a
// condition.

#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ondrel/condition/condition.h"
#include "ondrel/condition/condition_value.h"
#include "ondrel/lib.h"
#include "ondrel/scan/charclass.h"
#include "zorvik/error.h"
#include "zorvik/format.h"
#include "zorvik/text.h"

namespace ondrel {

namespace {

enum class Directive { None, If, Elseif, Else, End, Error, Line };

// The directive a word names, decided by its length and one compare.
Directive directiveOf(std::string_view word) {
  auto is = [word](std::string_view name) { return word == name; };
  switch (word.size()) {
    case 3: return is("#if") ? Directive::If : Directive::None;
    case 4: return is("#end") ? Directive::End : Directive::None;
    case 5: return is("#else") ? Directive::Else : is("#line") ? Directive::Line : Directive::None;
    case 6: return is("#error") ? Directive::Error : Directive::None;
    case 7: return is("#elseif") ? Directive::Elseif : Directive::None;
    default: return Directive::None;
  }
}

}  // namespace

// The character after '#' always joins the word, which then runs on through ASCII letters,
// digits and '_', as haxe reads it ("#ifA", "#end_" are no directives); the word is judged
// at its last character by looking one ahead.
void Ondrel::handlePreprocessorDirective(char c) {
  put(' ');
  directiveText += c;
  int after = peekNext();
  if (after >= 0 && isWordChar(static_cast<char>(after))) return;
  if (directiveOf(directiveText) == Directive::None) {
    throw InvalidDirectiveException(*this, directiveText);
  }
  handleDirective(directiveText);
}

void Ondrel::handleDirective(std::string_view word) {
  Directive directive = directiveOf(word);
  if (directive == Directive::If || directive == Directive::Elseif) {
    if (directive == Directive::Elseif) requireFit(blocks_.continuable(blockFloor()), word);
    readingElseif_ = directive == Directive::Elseif;
    state = State::ConditionStart;
    directiveText.clear();
  } else if (directive == Directive::Else) {
    requireFit(blocks_.continuable(blockFloor()), word);
    blocks_.applyElse();
    state = State::HaxeSource;
  } else if (directive == Directive::End) {
    requireFit(blocks_.closable(blockFloor()), word);
    blocks_.applyEnd();
    state = State::HaxeSource;
  } else if (directive == Directive::Error) {
    // Only an #error that stands in selected text stops the run, with its message.
    if (allActive()) {
      errorAt_ = position();
      state = State::ErrorMessageStart;
      return;
    }
    state = State::HaxeSource;
  } else if (directive == Directive::Line) {
    state = State::HaxeSource;  // unselected: haxe skips it (in selected text see below)
  } else {
    throw InternalPreprocessException(*this, zorvik::format("Unexpected directive '{}'", word));
  }
}

// The block stack tells why a directive does not fit; the error is raised here, where the
// position is known.
void Ondrel::requireFit(BlockStack::Fit fit, std::string_view word) const {
  if (fit == BlockStack::Fit::Fits) return;
  throw NoMatchingIfException(*this, std::string(word), fit == BlockStack::Fit::InsideElse);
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
    throw ConditionalExpressionException(*this, directiveText,
                                         std::make_exception_ptr(zorvik::Error(zorvik::format(
                                             "Unexpected '{}'", zorvik::escapeControls(junk)))));
  }
  bareToken_ = startBareToken(c);
}

Ondrel::BareToken Ondrel::startBareToken(char c) {
  return c == '0'                                 ? BareToken::Zero
         : isDigit(static_cast<unsigned char>(c)) ? BareToken::Integer
         : c == '.'                               ? BareToken::LeadingFraction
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
bool Ondrel::continuesBareToken(BareToken& token, const char* at, const char* heldEnd) {
  // The byte `n` after `at` as 0..255, or -1 when the input ends before it.
  auto peekAhead = [at, heldEnd](size_t n) {
    return heldEnd - at > static_cast<std::ptrdiff_t>(n) ? static_cast<unsigned char>(at[n]) : -1;
  };
  const int c = static_cast<unsigned char>(*at);
  const int next = peekAhead(1);
  // An exponent `offset` bytes after `at`: [eE] [+-]? digit.
  auto exponentAt = [&peekAhead](size_t offset) {
    int e = peekAhead(offset), sign = peekAhead(offset + 1);
    return (e == 'e' || e == 'E') &&
           (isDigit(sign) || ((sign == '+' || sign == '-') && isDigit(peekAhead(offset + 2))));
  };
  switch (token) {
    case BareToken::Name: return continuesName(c) || (c == '.' && startsName(next));
    case BareToken::Zero:
    case BareToken::Integer:
      if (token == BareToken::Zero && c == 'x' && isHexDigit(next)) {
        token = BareToken::Hex;
        return true;
      }
      if (token == BareToken::Integer && isDigit(c)) return true;
      if (c == '.') {
        if (isDigit(next)) return token = BareToken::Fraction, true;
        if (exponentAt(1)) return token = BareToken::Fraction, true;
        if (next == '.' || startsName(next)) return false;  // 1...5, 1.b: the number is 1
        return token = BareToken::Done, true;               // "1."
      }
      if (exponentAt(0)) return token = BareToken::Exponent, true;
      return false;
    case BareToken::Fraction:
      if (isDigit(c)) return true;
      if (exponentAt(0)) return token = BareToken::Exponent, true;
      return false;
    case BareToken::LeadingFraction: return isDigit(c);  // .5 takes no exponent
    case BareToken::Hex: return isHexDigit(c);
    case BareToken::Exponent:  // after the e
      if (c == '+' || c == '-') return true;
      return token = BareToken::ExponentDigits, isDigit(c);
    case BareToken::ExponentDigits: return isDigit(c);
    case BareToken::Done: return false;
  }
  return false;
}

void Ondrel::handleConditionIdentifier(char c) {
  if (continuesBareToken(bareToken_, cur_, heldEnd_)) {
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
      enterConditionConstruct(c == '"' ? State::ConditionDoubleQuote : State::ConditionSingleQuote);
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

// note [directives in place]
// Byte by byte, a directive costs its states' handlers at every byte and its word and
// condition copied into directiveText. Most directives lie whole in the reader's window, so
// the run loop hands each '#' of source text to readDirectiveInPlace first, which reads the
// word and the condition where they stand, as views, and does what the handlers would have
// done at their last byte: the block stack changed and the scanner back in source text
// with nothing to look back at. Its bytes are left as they are, for the run loop to blank
// (note [blanks deferred] in run_loop.cpp). It takes only what it can decide without an
// error and without leaving the stretch: #if, #elseif, #else and #end whose checks pass,
// and conditions without strings of code, comments or anything else the handlers would
// have to judge (see conditionEndInPlace), whose value is known (note [remembered
// conditions] in remembered_conditions.cpp, note [condition lines] below). Everything else
// (#error, #line, a word or condition that runs past the stretch, the text where a "#!"
// line may stand, any error) it leaves as it found it, and the handlers read it byte by
// byte, with every message and position as before.

// The end of the condition that begins at `from`, read as the condition states would read
// it, when it lies whole before `end` and holds only what is decided here: prefix
// operators and blanks, then a parenthesised condition whose strings hold no '$' and which
// has no '/', or a bare name or number; null for anything else.
const char* Ondrel::conditionEndInPlace(const char* from, const char* end) const {
  const char* q = from;
  for (;; ++q) {
    if (q >= end) return nullptr;
    const char c = *q;
    if (isWhitespace(c) || c == '!' || c == '~') continue;
    if (c != '+' && c != '-') break;
    if (q + 1 >= end || q[1] != c) return nullptr;  // only ++ and -- go before a condition
    ++q;
  }
  const char first = *q;
  if (first == '(') return parenthesizedEnd(q + 1, end);
  const int u = static_cast<unsigned char>(first);
  if (!startsName(u) && !isDigit(u) && first != '.') return nullptr;
  BareToken token = startBareToken(first);
  for (++q; q < end; ++q) {
    if (!continuesBareToken(token, q, heldEnd_)) return q;
  }
  return nullptr;
}

// The end of a parenthesised condition whose '(' stands before `q`, as above. Sixteen bytes
// at a time, its parentheses are taken in order from the masks of a vector, up to the
// first quote or slash; a string is read byte by byte.
const char* Ondrel::parenthesizedEnd(const char* q, const char* end) {
  int64_t depth = 1;
  while (q < end) {
#if defined(__SSE2__)
    if (end - q >= 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      auto lanesOf = [x](char c) {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(c))));
      };
      const unsigned open = lanesOf('(');
      const unsigned other = lanesOf('"') | lanesOf('\'') | lanesOf('/');
      // The parentheses before the first other stop, in order.
      unsigned parens = (open | lanesOf(')')) & (other == 0 ? 0xFFFFu : (other & -other) - 1);
      for (; parens != 0; parens &= parens - 1) {
        const int lane = __builtin_ctz(parens);
        if ((open >> lane) & 1) {
          ++depth;
        } else if (--depth == 0) {
          return q + lane + 1;
        }
      }
      if (other == 0) {
        q += 16;
        continue;
      }
      q += __builtin_ctz(other);
    }
#endif
    switch (*q) {
      case '(': ++depth; break;
      case ')':
        if (--depth == 0) return q + 1;
        break;
      case '"':
      case '\'':
        for (const char quote = *q++;; ++q) {
          if (q >= end) return nullptr;
          if (*q == '\\') {
            if (++q >= end) return nullptr;
          } else if (*q == quote) {
            break;
          } else if (*q == '$' && quote == '\'') {
            return nullptr;  // may open code
          }
        }
        break;
      case '/': return nullptr;  // may open a comment
      default: break;
    }
    ++q;
  }
  return nullptr;
}

// note [condition lines]
// Most conditions stand alone on their line, and an input repeats a few such lines many
// times. So what the directive reader found for a condition is also kept under the line it
// stands on (RememberedConditions::findLine): the bytes after the directive word up to the first
// line break and with it, when they are at most ConditionCache::kMaxText. For a line whose
// condition ends before the break and was evaluated without an error, it keeps the value
// and where the condition ends. A line met again is taken from there in the same few steps
// whatever its length and form: read again, its condition would end at the same byte and
// have the same value, since where a bare condition ends is decided by bytes up to the
// first one that cannot continue it, and no line break can.

namespace {

#if defined(__SSE2__)
// 64 set bytes, then 64 clear ones: the 16 bytes from kPrefix + 64 - n + 16 * k are set in
// the lanes that lie before byte n of a 64-byte span, in its k-th vector.
alignas(64) constexpr char kPrefix[128] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

inline __m128i prefixLanes(size_t n, int k) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPrefix + 64 - n + 16 * k));
}
#endif

// The key of the line that begins at `from` as note [condition lines] has it, or false
// when its first line break lies further on; the reader holds 64 bytes from `from`.
bool lineKeyAt(const char* from, ConditionCache::Key& key) {
  constexpr size_t kMax = ConditionCache::kMaxText;
#if defined(__SSE2__)
  __m128i part[4];
  uint64_t breaks = 0;
  for (int k = 0; k < 4; ++k) {
    part[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * k));
    const __m128i found = _mm_or_si128(_mm_cmpeq_epi8(part[k], _mm_set1_epi8('\n')),
                                       _mm_cmpeq_epi8(part[k], _mm_set1_epi8('\r')));
    breaks |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(found))) << (16 * k);
  }
  if (breaks == 0) return false;
  const size_t length = static_cast<size_t>(__builtin_ctzll(breaks)) + 1;
  if (length > kMax) return false;
  for (int k = 0; k < 4; ++k) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(key.words + 2 * k),
                     _mm_and_si128(part[k], prefixLanes(length, k)));
  }
#else
  size_t length = 0;
  while (length < kMax && from[length] != '\n' && from[length] != '\r') ++length;
  if (length == kMax) return false;
  ++length;
  std::memset(key.words, 0, sizeof key.words);
  std::memcpy(key.words, from, length);
#endif
  key.length = static_cast<uint32_t>(length);
  ConditionCache::seal(key);
  return true;
}

}  // namespace

// The end of the condition that begins at `from` when the directive reader takes it (see
// conditionEndInPlace), with its value in `value`: false when it is not evaluated; null when
// the handlers are to read it.
const char* Ondrel::conditionInPlace(const char* from, const char* end, bool evaluate,
                                     bool& value) {
  ConditionCache::Key line;
  const bool keyed = heldEnd_ - from >= 64 && lineKeyAt(from, line);
  if (keyed) {
    const ConditionCache::Known known = remembered_.findLine(line);
    if (known.value != ConditionCache::Value::Unknown && from + known.extent < end) {
      value = evaluate && known.value == ConditionCache::Value::True;
      // Nearly every condition ends where its line does. Saying so with a branch lets the
      // run go on from there before the entry has come from memory.
      if (known.extent + size_t{1} == line.length) return from + (line.length - 1);
      return from + known.extent;
    }
  }
  const char* conditionEnd = conditionEndInPlace(from, end);
  if (conditionEnd == nullptr) return nullptr;
  const auto extent = static_cast<size_t>(conditionEnd - from);
  bool truth = false;
  defineTable();
  switch (remembered_.truth(std::string_view(from, extent), truth)) {
    case RememberedConditions::Answer::Known:
      if (keyed && extent < line.length) {
        remembered_.rememberLine(line, truth, static_cast<uint8_t>(extent));
      }
      value = evaluate && truth;
      return conditionEnd;
    case RememberedConditions::Answer::EvaluationError:
      value = false;
      return evaluate ? nullptr : conditionEnd;
    case RememberedConditions::Answer::Unknown: break;
  }
  return nullptr;
}

// Returns where the run loop goes on, the directive's bytes before it still to be blanked,
// or null when the handlers are to read the directive.
char* Ondrel::readDirectiveInPlace(char* at, char* end) {
  remembered_.warmLines(stretchIndex_);
  if (stretchIndex_ + static_cast<uint64_t>(at - stretch_) == shebangAt_) return nullptr;
  // The four words taken here, told apart by their first bytes; the word ends at the first
  // byte that cannot continue it, which the window holds when eight bytes follow the '#'.
  if (heldEnd_ - at < 8) return nullptr;
  Directive directive;
  char* wordEnd;
  if (std::memcmp(at, "#if", 3) == 0) {
    directive = Directive::If;
    wordEnd = at + 3;
  } else if (std::memcmp(at, "#end", 4) == 0) {
    directive = Directive::End;
    wordEnd = at + 4;
  } else if (std::memcmp(at, "#else", 5) == 0) {
    const bool elseif = std::memcmp(at + 5, "if", 2) == 0;
    directive = elseif ? Directive::Elseif : Directive::Else;
    wordEnd = at + (elseif ? 7 : 5);
  } else {
    return nullptr;
  }
  if (isWordChar(*wordEnd) || wordEnd > end) return nullptr;
  char* resume = wordEnd;
  switch (directive) {
    case Directive::Else:
      if (blocks_.continuable(blockFloor()) != BlockStack::Fit::Fits) return nullptr;
      blocks_.applyElse();
      break;
    case Directive::End:
      if (blocks_.closable(blockFloor()) != BlockStack::Fit::Fits) return nullptr;
      blocks_.applyEnd();
      break;
    case Directive::If:
    case Directive::Elseif: {
      const bool elseif = directive == Directive::Elseif;
      if (elseif && blocks_.continuable(blockFloor()) != BlockStack::Fit::Fits) return nullptr;
      bool value = false;
      const char* conditionEnd = conditionInPlace(wordEnd, end, blocks_.evaluates(elseif), value);
      if (conditionEnd == nullptr) return nullptr;
      blocks_.applyCondition(elseif, value);
      resume = wordEnd + (conditionEnd - wordEnd);
      break;
    }
    default: return nullptr;
  }
  sourcePrev_ = 0;
  return resume;
}

// note [error and line]
// An #error in selected text reports the string that follows it, after whitespace only, as
// haxe does: its text with the escapes read as in a condition's string; a bare #error, or
// one followed by anything else, reports the fixed text. The error is raised once the
// string or the other byte is seen, at the position of the word's last letter.
//
// "#line N" is no block directive: haxe reads it in selected text and numbers the line
// after the one that holds N as line N in its messages, and so does ondrel. Its text is
// source and comes out unchanged, so that haxe numbers the output's lines the same way.
// It is recognised at its '#' by looking ahead in the window; in unselected text it is
// read as a directive word that does nothing, and its number as source text.

void Ondrel::handleErrorMessageStart(char c) {
  if (isWhitespace(c)) return put(c);
  if (c != '"' && c != '\'') {
    throw ErrorDirectiveException(*this, errorAt_, ErrorDirectiveException::kBareText);
  }
  put(' ');
  directiveText.clear();
  escapePending_ = false;
  state = c == '"' ? State::ErrorMessageDoubleQuote : State::ErrorMessageSingleQuote;
}

void Ondrel::handleErrorMessage(char c, char closing) {
  put(' ');
  if (escapePending_ || c != closing) {
    escapePending_ = !escapePending_ && c == '\\';
    directiveText += c;
    return;
  }
  // The message is one line: a line break or other control byte is shown escaped.
  std::string text, badEscape;
  if (unescapeLiteral(directiveText, text, badEscape)) {
    text = zorvik::escapeControls(text);
  } else {
    text = "Invalid escape sequence \\" + zorvik::escapeControls(badEscape.substr(1));
  }
  throw ErrorDirectiveException(*this, errorAt_, text);
}

bool Ondrel::lineDirectiveAhead() const {
  ptrdiff_t held = heldEnd_ - cur_;
  if (held < 5 || std::memcmp(cur_ + 1, "line", 4) != 0) return false;
  return held == 5 || !isWordChar(cur_[5]);
}

void Ondrel::handleLineDirective(char c) {
  put(c);
  directiveText += c;
  if (directiveText.size() == 5) state = State::LineNumberStart;
}

void Ondrel::handleLineNumberStart(char c) {
  if (isWhitespace(c)) return put(c);
  if (!isWordChar(c)) throw LineDirectiveException(*this, std::string(1, c));
  put(c);
  directiveText.assign(1, c);
  state = State::LineNumber;
}

// The number ends at the first byte that cannot belong to a word; that byte is source text.
void Ondrel::handleLineNumber(char c) {
  if (isWordChar(c)) {
    put(c);
    directiveText += c;
    return;
  }
  completeLineNumber();
  handleHaxeSource(c);
}

// A decimal number or, as haxe writes it, "0x" and hexadecimal digits.
void Ondrel::completeLineNumber() {
  const std::string& text = directiveText;
  bool hex = text.size() > 2 && text[0] == '0' && text[1] == 'x';
  uint64_t number = 0;
  const uint64_t limit = std::numeric_limits<int64_t>::max() / 32;  // no overflow below
  for (size_t i = hex ? 2 : 0; i < text.size(); ++i) {
    char d = text[i];
    int digit = d >= '0' && d <= '9'   ? d - '0'
                : !hex                 ? -1
                : d >= 'a' && d <= 'f' ? d - 'a' + 10
                : d >= 'A' && d <= 'F' ? d - 'A' + 10
                                       : -1;
    if (digit < 0 || number > limit) throw LineDirectiveException(*this, text);
    number = number * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
  }
  // The byte that ended the number stands on the number's line.
  auto actual = static_cast<uint64_t>(actualPosition().line);
  renumberedBefore_ = actual >= renumberFrom_ ? renumberBy_ : renumberedBefore_;
  renumberFrom_ = actual + 1;
  renumberBy_ = static_cast<int64_t>(number) - 1 - static_cast<int64_t>(renumberFrom_);
  state = State::HaxeSource;
}

}  // namespace ondrel
