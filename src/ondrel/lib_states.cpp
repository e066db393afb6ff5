// The run loop and the source scanner: which lexical context each character is in, so that
// a '#' starts a directive only in plain source text. Each handler puts exactly one
// character. The loop and the handlers share this file so that the compiler can inline the
// dispatch and the source handler into the loop.

#include <array>
#include <initializer_list>

#include "ondrel/charclass.h"
#include "ondrel/lib.h"
#include "zorvik/format.h"

namespace ondrel {

std::string stateName(Ondrel::State state) {
  switch (state) {
    case Ondrel::State::HaxeSource: return "Haxe Source";
    case Ondrel::State::PreprocessorDirective: return "Preprocessor Directive";
    case Ondrel::State::LineComment: return "Line Comment";
    case Ondrel::State::BlockComment: return "Block Comment";
    case Ondrel::State::SingleQuote: return "Single Quote";
    case Ondrel::State::DoubleQuote: return "Double Quote";
    case Ondrel::State::RegularExpression: return "Regular Expression";
    case Ondrel::State::ConditionStart:
    case Ondrel::State::ConditionIdentifier:
    case Ondrel::State::ConditionParenthesized: return "Conditional Expression";
  }
  return zorvik::format("{{unknown: #{}}", static_cast<int32_t>(state));
}

std::string Ondrel::preprocess(bool toOutputStream_) {
  state = State::HaxeSource;
  charIndex = 0;
  line = 0;
  lineStarts = std::make_shared<LineStarts>(1, 0);
  directiveText.clear();
  outputText.clear();
  ifStack.clear();
  unselectedBlocks = 0;
  charsWritten = 0;
  parenDepth = 0;
  escapePending_ = false;
  starPending_ = false;
  sourcePrev_ = 0;
  readingElseif_ = false;
  toOutputStream = toOutputStream_;

  // The hot loop: one character in, exactly one character out; runs of plain bytes in one
  // go (note [plain runs]).
  while (!buffer.atEnd()) {
    copyPlainRun();
    char c = currentChar = buffer.current();
    if (c == '\n') {
      ++line;
      lineStarts->push_back(charIndex);
    }
    handleCurrent(c);
    if (charsWritten != 1) {
      throw InternalPreprocessException(
          *this, zorvik::format("Wrong number of bytes generated (expected 1, got {})",
                                charsWritten));
    }
    charsWritten = 0;
    ++charIndex;
    buffer.advance();
  }
  checkEndOfInput();
  return std::move(outputText);
}

namespace {

using ByteTable = std::array<bool, 256>;

constexpr ByteTable bytesOf(std::initializer_list<unsigned char> special) {
  ByteTable table{};
  for (unsigned char c : special) table[c] = true;
  return table;
}

// For each state whose handler may treat runs of bytes alike, the bytes it does something
// special with; every other byte is plain there.
constexpr ByteTable kSourceSpecial = bytesOf({'#', '/', '*', '\'', '"'});
constexpr ByteTable kLineCommentSpecial = bytesOf({'\n', '\r'});
constexpr ByteTable kBlockCommentSpecial = bytesOf({'/'});
constexpr ByteTable kSingleQuoteSpecial = bytesOf({'\'', '\\'});
constexpr ByteTable kDoubleQuoteSpecial = bytesOf({'"', '\\'});
constexpr ByteTable kRegularExpressionSpecial = bytesOf({'/', '\\'});

}  // namespace

// note [plain runs]
// Most bytes are plain: the handler puts them unchanged in selected text and as a blank
// (whitespace excepted) elsewhere, and nothing changes state. A run of them, up to the last one before the next special
// byte, is handled here in one go, exactly as the loop would one by one: same output, same
// line marks, same position. The run stays inside what the reader holds, so no read is
// skipped; the run's last byte and everything special still go through the loop and its
// handlers, and so does the byte after an escaping backslash.
void Ondrel::copyPlainRun() {
  const ByteTable* special;
  switch (state) {
    case State::HaxeSource: special = &kSourceSpecial; break;
    case State::LineComment: special = &kLineCommentSpecial; break;
    case State::BlockComment: special = &kBlockCommentSpecial; break;
    case State::SingleQuote: special = &kSingleQuoteSpecial; break;
    case State::DoubleQuote: special = &kDoubleQuoteSpecial; break;
    case State::RegularExpression: special = &kRegularExpressionSpecial; break;
    default: return;
  }
  if (escapePending_) return;
  std::string_view ahead = buffer.ahead();
  size_t n = 0;
  while (n < ahead.size() && !(*special)[static_cast<unsigned char>(ahead[n])]) ++n;
  if (n < 2) return;
  std::string_view run = ahead.substr(0, n - 1);
  for (size_t i = 0; i < run.size(); ++i) {
    if (run[i] == '\n') {
      ++line;
      lineStarts->push_back(charIndex + i);
    }
  }
  if (allActive()) {
    putRunToStreamOrText(run);
  } else {
    for (char c : run) putToStreamOrText(isWhitespace(c) ? c : ' ');
  }
  charIndex += run.size();
  buffer.skip(run.size());
}

// A line comment may end the input.
void Ondrel::checkEndOfInput() {
  if (state != State::HaxeSource && state != State::LineComment) throw UnexpectedEOFException(*this, stateName(state));
  if (!ifStack.empty()) throw UnterminatedIfException(*this);
}

void Ondrel::handleCurrent(char c) {
  switch (state) {
    case State::HaxeSource: return handleHaxeSource(c);
    case State::LineComment: return handleLineComment(c);
    case State::BlockComment: return handleBlockComment(c);
    case State::SingleQuote: return handleQuoted(c, '\'');
    case State::DoubleQuote: return handleQuoted(c, '"');
    case State::RegularExpression: return handleQuoted(c, '/');
    case State::PreprocessorDirective: return handlePreprocessorDirective(c);
    case State::ConditionStart: return handleConditionStart(c);
    case State::ConditionIdentifier: return handleConditionIdentifier(c);
    case State::ConditionParenthesized: return handleConditionParenthesized(c);
    default:
      throw InternalPreprocessException(
          *this, zorvik::format("Unknown state '{}'", static_cast<int32_t>(state)));
  }
}

// note [one construct per byte]
// Constructs are recognised at their second character by looking one character back: "//"
// at its second slash, "~/" at the slash, "/*" at the star. The byte looked back at is
// `sourcePrev_`, the previous byte only when it was plain source text: a byte belongs to
// one construct only, so the slash that closes a block comment or a regular expression
// opens no comment ("8 /**//2" is a division, "/* c */* 2" a multiplication), and the star
// that opens a block comment does not close it ("/*/ x */" is one comment).
void Ondrel::handleHaxeSource(char c) {
  char before = sourcePrev_;
  sourcePrev_ = c;
  switch (c) {
    case '#':
      state = State::PreprocessorDirective;
      directiveText = "#";
      sourcePrev_ = 0;
      return put(' ');
    case '/':
      if (before == '/') {
        state = State::LineComment;
      } else if (before == '~') {
        state = State::RegularExpression;
        escapePending_ = false;
      }
      break;
    case '*':
      if (before == '/') {
        state = State::BlockComment;
        starPending_ = false;
      }
      break;
    case '\'':
      state = State::SingleQuote;
      escapePending_ = false;
      break;
    case '"':
      state = State::DoubleQuote;
      escapePending_ = false;
      break;
    default:
      break;
  }
  putSource(c);
}

// A line feed or a carriage return ends the comment.
void Ondrel::handleLineComment(char c) {
  putSource(c);
  if (c == '\n' || c == '\r') leaveConstruct();
}

// Closes at a slash right after a star of the comment's own text.
void Ondrel::handleBlockComment(char c) {
  putSource(c);
  if (c == '/' && starPending_) leaveConstruct();
  starPending_ = c == '*';
}

// A backslash escapes the one character after it, whatever it is, so "\\" closes at its
// last quote.
void Ondrel::handleQuoted(char c, char closing) {
  putSource(c);
  if (escapePending_) {
    escapePending_ = false;
  } else if (c == '\\') {
    escapePending_ = true;
  } else if (c == closing) {
    leaveConstruct();
  }
}

}  // namespace ondrel
