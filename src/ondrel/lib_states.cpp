// The source scanner: which lexical context each character is in, so that a '#' starts a
// directive only in plain source text. Each handler puts exactly one character.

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

// Constructs are recognised at their second character by looking one character back:
// "//" at its second slash, "~/" at the slash, "/*" at the star.
void Ondrel::handleHaxeSource(char c) {
  switch (c) {
    case '#':
      state = State::PreprocessorDirective;
      directiveText = "#";
      return put(' ');
    case '/': {
      int before = buffer.peekPrev();
      if (before == '/') {
        state = State::LineComment;
      } else if (before == '~') {
        state = State::RegularExpression;
        escapePending_ = false;
      }
      return put(c);
    }
    case '*':
      if (buffer.peekPrev() == '/') state = State::BlockComment;
      return put(c);
    case '\'':
      state = State::SingleQuote;
      escapePending_ = false;
      return put(c);
    case '"':
      state = State::DoubleQuote;
      escapePending_ = false;
      return put(c);
    default:
      return put(allActive() || isWhitespace(c) ? c : ' ');
  }
}

void Ondrel::handleLineComment(char c) {
  put(c);
  if (c == '\n') state = State::HaxeSource;
}

// The star of the opening may close the comment too: "/*/" is a whole comment.
void Ondrel::handleBlockComment(char c) {
  put(c);
  if (c == '/' && buffer.peekPrev() == '*') state = State::HaxeSource;
}

// A backslash escapes the one character after it, whatever it is, so "\\" closes at its
// last quote. Every character of the literal is copied unchanged.
void Ondrel::handleQuoted(char c, char closing) {
  put(c);
  if (escapePending_) {
    escapePending_ = false;
  } else if (c == '\\') {
    escapePending_ = true;
  } else if (c == closing) {
    state = State::HaxeSource;
  }
}

}  // namespace ondrel
