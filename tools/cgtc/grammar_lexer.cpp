#include "cgtc/grammar_lexer.h"

#include "zorvik/format.h"

namespace cgtc {

namespace {

bool isWordStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c >= 0x80;
}

bool isWordPart(unsigned char c) { return isWordStart(c) || c == '-' || c == '.'; }

// The token of a one-byte operator, or End for any other byte.
GrammarTokenKind operatorKind(unsigned char c) {
  switch (c) {
    case '=': return GrammarTokenKind::Equals;
    case '|': return GrammarTokenKind::Pipe;
    case '+': return GrammarTokenKind::Plus;
    case '-': return GrammarTokenKind::Minus;
    case '*': return GrammarTokenKind::Star;
    case '?': return GrammarTokenKind::Question;
    case '(': return GrammarTokenKind::LParen;
    case ')': return GrammarTokenKind::RParen;
    default: return GrammarTokenKind::End;
  }
}

// How a byte of the grammar text is shown in a message: itself when printable, else {#n}.
std::string showByte(unsigned char c) {
  if (c >= 33 && c <= 126) return zorvik::format("'{}'", static_cast<char>(c));
  return zorvik::format("{{#{}}", static_cast<int>(c));
}

class GrammarLexer {
 public:
  GrammarLexer(std::string_view text, Diagnostics& diags) : text_(text), diags_(diags) {}

  std::vector<GrammarToken> run() {
    while (pos_ < text_.size()) step();
    add(GrammarTokenKind::End, "", here());
    return std::move(tokens_);
  }

 private:
  SourcePos here() const { return {line_, static_cast<int>(pos_ - lineStart_) + 1}; }
  unsigned char peek(size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? static_cast<unsigned char>(text_[pos_ + ahead]) : 0;
  }
  bool atLineEnd() const { return pos_ >= text_.size() || peek() == '\n' || peek() == '\r'; }
  void add(GrammarTokenKind kind, std::string text, SourcePos pos) {
    tokens_.push_back({kind, std::move(text), pos});
  }
  // Reports a malformed piece; its Invalid token lets the parser drop the declaration
  // quietly instead of adding a second message about the same place.
  void invalid(SourcePos pos, std::string message) {
    diags_.error(pos, std::move(message));
    add(GrammarTokenKind::Invalid, "", pos);
  }

  // Consumes one line end (CR LF, LF or CR) at the cursor.
  void takeLineEnd() {
    if (peek() == '\r' && peek(1) == '\n') ++pos_;
    ++pos_;
    ++line_;
    lineStart_ = pos_;
  }

  void step() {
    SourcePos start = here();
    unsigned char c = peek();
    switch (c) {
      case '\n':
      case '\r':
        takeLineEnd();
        add(GrammarTokenKind::Newline, "", start);
        return;
      case ' ':
      case '\t':
      case '\f':
      case '\v': ++pos_; return;
      case '!': skipComment(start); return;
      case '"': delimited('"', GrammarTokenKind::ParamName, "parameter name", start); return;
      case '<': delimited('>', GrammarTokenKind::Nonterminal, "nonterminal name", start); return;
      case '{': delimited('}', GrammarTokenKind::SetName, "set name", start); return;
      case '[': setLiteral(start); return;
      case '\'': literal(start); return;
      default: break;
    }
    if (GrammarTokenKind kind = operatorKind(c); kind != GrammarTokenKind::End) {
      ++pos_;
      add(kind, "", start);
    } else if (c == ':' && peek(1) == ':' && peek(2) == '=') {
      pos_ += 3;
      add(GrammarTokenKind::Define, "", start);
    } else if (isWordStart(c)) {
      size_t from = pos_;
      while (pos_ < text_.size() && isWordPart(peek())) ++pos_;
      add(GrammarTokenKind::Identifier, std::string(text_.substr(from, pos_ - from)), start);
    } else {
      ++pos_;
      invalid(start, zorvik::format("unexpected character {}", showByte(c)));
    }
  }

  // "! ..." runs to the line end (which stays, as a Newline token); "!* ... *!" may span
  // lines and then counts as one line end, so that it never joins two declarations.
  void skipComment(SourcePos start) {
    if (peek(1) != '*') {
      while (!atLineEnd()) ++pos_;
      return;
    }
    pos_ += 2;
    bool spansLines = false;
    while (pos_ < text_.size() && !(peek() == '*' && peek(1) == '!')) {
      if (peek() == '\n' || peek() == '\r') {
        takeLineEnd();
        spansLines = true;
      } else {
        ++pos_;
      }
    }
    if (pos_ >= text_.size()) {
      invalid(start, "block comment '!*' is not closed by '*!'");
      return;
    }
    pos_ += 2;
    if (spansLines) add(GrammarTokenKind::Newline, "", start);
  }

  // "..." <...> {...}: the text up to the closing byte, which must come before the line end.
  void delimited(char close, GrammarTokenKind kind, const char* what, SourcePos start) {
    ++pos_;
    size_t from = pos_;
    while (!atLineEnd() && peek() != static_cast<unsigned char>(close)) ++pos_;
    if (atLineEnd()) {
      invalid(start, zorvik::format("{} is not closed by '{}' before the line end", what, close));
      return;
    }
    std::string text(text_.substr(from, pos_ - from));
    ++pos_;
    // An empty name is reported but still makes its token, so that it causes no more errors.
    if (text.empty()) diags_.error(start, zorvik::format("empty {}", what));
    add(kind, std::move(text), start);
  }

  // 'text'; the empty literal '' stands for one single quote.
  void literal(SourcePos start) {
    ++pos_;
    size_t from = pos_;
    while (!atLineEnd() && peek() != '\'') ++pos_;
    if (atLineEnd()) {
      invalid(start, "quoted text is not closed by ' before the line end");
      return;
    }
    std::string text(text_.substr(from, pos_ - from));
    ++pos_;
    add(GrammarTokenKind::Literal, text.empty() ? "'" : text, start);
  }

  // [abc]: inside, a quote starts a quoted run in which ] is a member; '' is one quote.
  void setLiteral(SourcePos start) {
    ++pos_;
    std::string members;
    bool quoted = false;
    while (!atLineEnd()) {
      char c = static_cast<char>(peek());
      if (c == '\'') {
        if (!quoted && peek(1) == '\'') {
          members += '\'';
          pos_ += 2;
          continue;
        }
        quoted = !quoted;
        ++pos_;
        continue;
      }
      if (c == ']' && !quoted) break;
      members += c;
      ++pos_;
    }
    if (atLineEnd()) {
      invalid(start, "character set '[' is not closed by ']' before the line end");
      return;
    }
    ++pos_;
    add(GrammarTokenKind::SetLiteral, std::move(members), start);
  }

  std::string_view text_;
  Diagnostics& diags_;
  std::vector<GrammarToken> tokens_;
  size_t pos_ = 0;
  size_t lineStart_ = 0;
  int line_ = 1;
};

}  // namespace

std::vector<GrammarToken> lexGrammar(std::string_view text, Diagnostics& diags) {
  return GrammarLexer(text, diags).run();
}

const char* describeTokenKind(GrammarTokenKind kind) {
  switch (kind) {
    case GrammarTokenKind::Newline: return "a line end";
    case GrammarTokenKind::ParamName: return "a parameter name";
    case GrammarTokenKind::Nonterminal: return "a nonterminal";
    case GrammarTokenKind::SetName: return "a set name";
    case GrammarTokenKind::SetLiteral: return "a character set";
    case GrammarTokenKind::Literal: return "quoted text";
    case GrammarTokenKind::Identifier: return "a name";
    case GrammarTokenKind::Define: return "'::='";
    case GrammarTokenKind::Equals: return "'='";
    case GrammarTokenKind::Pipe: return "'|'";
    case GrammarTokenKind::Plus: return "'+'";
    case GrammarTokenKind::Minus: return "'-'";
    case GrammarTokenKind::Star: return "'*'";
    case GrammarTokenKind::Question: return "'?'";
    case GrammarTokenKind::LParen: return "'('";
    case GrammarTokenKind::RParen: return "')'";
    case GrammarTokenKind::Invalid: return "a malformed token";
    case GrammarTokenKind::End: return "the end of the file";
  }
  return "a token";
}

}  // namespace cgtc
