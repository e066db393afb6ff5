// The run over the reader's window, a stretch at a time, and the source scanner: which
// lexical context each character is in, so that a '#' starts a directive only in plain
// source text. Each handler puts exactly one character; the loop over a stretch, which
// takes most bytes without them, is in run_loop.cpp.

#include <algorithm>

#include "ondrel/lib.h"
#include "ondrel/scan/charclass.h"
#include "ondrel/scan/scan.h"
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
    case Ondrel::State::ConditionDoubleQuote: return "Double Quote";
    case Ondrel::State::ConditionSingleQuote: return "Single Quote";
    case Ondrel::State::ConditionBlockComment: return "Block Comment";
    // A line comment ends with the input; the condition around it is what is left open.
    case Ondrel::State::ConditionLineComment: return "Conditional Expression";
    case Ondrel::State::ErrorMessageStart: return "Preprocessor Directive";
    case Ondrel::State::ErrorMessageDoubleQuote: return "Double Quote";
    case Ondrel::State::ErrorMessageSingleQuote: return "Single Quote";
    case Ondrel::State::LineDirective:
    case Ondrel::State::LineNumberStart:
    case Ondrel::State::LineNumber: return "Preprocessor Directive";
  }
  return zorvik::format("{{unknown: #{}}", static_cast<int32_t>(state));
}

std::string Ondrel::preprocess(bool toOutputStream_) {
  state = State::HaxeSource;
  charIndex = 0;
  resetPositions();
  directiveText.clear();
  outputText.clear();
  blocks_.clear();
  charsWritten = 0;
  parenDepth = 0;
  escapePending_ = false;
  starPending_ = false;
  sourcePrev_ = 0;
  readingElseif_ = false;
  codeFrames_.clear();
  dollarTaken_ = false;
  runsOn_ = plainRuns;
  toOutputStream = toOutputStream_;
  shebangAt_ = startsWithByteOrderMark() ? 3 : 0;

  // The reader's window a stretch at a time, turned into output in place and written out
  // from there (note [reader window]).
  while (!buffer.atEnd()) {
    size_t size = std::min(buffer.aheadSize(), kMaxStretch);
    char* begin = buffer.aheadData();
    heldEnd_ = buffer.heldEnd();
    beginStretch(begin, begin + size);
    try {
      runStretch(begin, begin + size);
    } catch (...) {
      // What was put before the error goes out, as it would have byte by byte.
      emit(begin, static_cast<size_t>(cur_ - begin) + (charsWritten > 0 ? 1 : 0));
      throw;
    }
    charIndex = stretchIndex_ + size;
    finishStretch();
    emit(begin, size);
    buffer.consume(size);
  }
  checkEndOfInput();
  if (outputInWindow_) outputText = buffer.takeWindow();
  return std::move(outputText);
}

void Ondrel::emit(const char* p, size_t n) {
  if (n == 0 || outputInWindow_) return;
  if (toOutputStream) {
    output->write(p, n);
  } else {
    outputText.append(p, n);
  }
}

// A line comment may end the input, unless it stands in the code of an open string; so may
// the word #error and the number of a #line.
void Ondrel::checkEndOfInput() {
  if (state == State::ErrorMessageStart) {
    throw ErrorDirectiveException(*this, errorAt_, ErrorDirectiveException::kBareText);
  }
  if (state == State::LineNumber) completeLineNumber();
  if (state != State::HaxeSource && state != State::LineComment) {
    throw UnexpectedEOFException(*this, stateName(state));
  }
  if (!codeFrames_.empty()) throw UnexpectedEOFException(*this, stateName(State::SingleQuote));
  if (!blocks_.empty()) throw UnterminatedIfException(*this);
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
    case State::ConditionDoubleQuote:
    case State::ConditionSingleQuote: return handleConditionQuoted(c);
    case State::ConditionBlockComment: return handleConditionBlockComment(c);
    case State::ConditionLineComment: return handleConditionLineComment(c);
    case State::ErrorMessageStart: return handleErrorMessageStart(c);
    case State::ErrorMessageDoubleQuote: return handleErrorMessage(c, '"');
    case State::ErrorMessageSingleQuote: return handleErrorMessage(c, '\'');
    case State::LineDirective: return handleLineDirective(c);
    case State::LineNumberStart: return handleLineNumberStart(c);
    case State::LineNumber: return handleLineNumber(c);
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
  bool inCode = !codeFrames_.empty();  // note [string code]
  char before = sourcePrev_;
  sourcePrev_ = c;
  switch (c) {
    case '#':
      if (inCode && !codeFrames_.back().directives) break;
      sourcePrev_ = 0;
      // "#!" opening the text, after a byte order mark too, is a line haxe skips.
      if (charIndex == shebangAt_ && peekNext() == '!') {
        state = State::LineComment;
        return put(c);
      }
      return beginDirective();
    case '/':
      if (before == '/') {
        state = State::LineComment;
      } else if (before == '~' && !inCode) {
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
      if (inCode) break;
      state = State::DoubleQuote;
      escapePending_ = false;
      break;
    case '{':
      if (inCode) ++codeFrames_.back().braces;
      break;
    case '}':
      if (inCode) closeStringCode();
      break;
    default: break;
  }
  putSource(c);
}

// At a '#' of source text. "#line" in selected text is source (note [error and line] in
// lib_directives.cpp); every other '#' begins a directive word.
void Ondrel::beginDirective() {
  if (allActive() && lineDirectiveAhead()) {
    state = State::LineDirective;
    directiveText.assign(1, '#');
    return put('#');
  }
  state = State::PreprocessorDirective;
  directiveText.assign(1, '#');
  put(' ');
}

// note [string code]
// In a single-quoted string "${" opens code that runs to its matching '}', and "$$" is a
// '$' that opens nothing. haxe's lexer reads that code with a reader of its own: braces
// nest, single-quoted strings (with code of their own) and comments are followed, and a
// double quote, a '~/' or any other byte is plain text. Later the code is parsed on its
// own, directives included, so a '#' in it starts a directive that is applied there: its
// blocks must close inside the code, and it cannot close or continue a block opened
// outside. Each open piece of code is a frame (an explicit stack: strings nest in code
// without limit); its bytes go through the source handler, one at a time. In
// unselected text haxe never parses the code, and every byte of it is blank anyway, so a
// '#' there starts nothing.
void Ondrel::openStringCode() {
  codeFrames_.push_back(CodeFrame{0, blocks_.depth(), allActive()});
  runsOn_ = false;
  state = State::HaxeSource;
  sourcePrev_ = 0;
}

// A '}' of the code: the code's own closes it, back in its string.
void Ondrel::closeStringCode() {
  CodeFrame& frame = codeFrames_.back();
  if (--frame.braces > 0) return;
  if (blocks_.depth() > frame.ifDepth) throw UnterminatedIfException(*this);
  codeFrames_.pop_back();
  runsOn_ = plainRuns && codeFrames_.empty();
  state = State::SingleQuote;
  escapePending_ = false;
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
// last quote. In a single-quoted string "${" opens code (note [string code]); the '$' goes
// to this handler, the '{' to the code's.
void Ondrel::handleQuoted(char c, char closing) {
  putSource(c);
  if (escapePending_) {
    escapePending_ = false;
  } else if (c == '\\') {
    escapePending_ = true;
  } else if (c == closing) {
    leaveConstruct();
  } else if (c == '$' && closing == '\'') {
    if (dollarTaken_) {
      dollarTaken_ = false;  // the second '$' of "$$"
    } else if (peekNext() == '$') {
      dollarTaken_ = true;
    } else if (peekNext() == '{') {
      openStringCode();
    }
  }
}

}  // namespace ondrel
