#pragma once
// An independent, byte-at-a-time model of what the preprocessor must make of each input
// byte, for the preprocessor's fuzz target. It follows the lexical rules (comments, string
// and regular-expression literals, directive words, bare and parenthesised conditions) and
// the #if stack, evaluating only the conditions whose value does not depend on the details
// of the condition language: identifiers, `!`, `&&`, `||` and parentheses.
//
// Each byte gets a verdict: Kept (selected text, copied), Blanked (a directive byte or
// unselected text: a blank unless it is whitespace) or Unknown (the model does not claim
// anything). Whenever the model meets something it does not describe exactly (a condition
// with other tokens, a byte above 127 in a directive, a quote or slash inside a condition,
// an unbalanced directive), it gives up for the rest of the text or the block concerned
// rather than guess, so every verdict it does give is one the preprocessor must meet.
// It describes successful runs only: the caller checks it against an output, never an error.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzmodel {

enum class Verdict : uint8_t { Kept, Blanked, Unknown };

enum class Tri : uint8_t { No, Yes, Unknown };

inline Tri triNot(Tri a) {
  return a == Tri::Unknown ? Tri::Unknown : (a == Tri::Yes ? Tri::No : Tri::Yes);
}
inline Tri triAnd(Tri a, Tri b) {
  if (a == Tri::No || b == Tri::No) return Tri::No;
  return a == Tri::Yes && b == Tri::Yes ? Tri::Yes : Tri::Unknown;
}
inline Tri triOr(Tri a, Tri b) {
  if (a == Tri::Yes || b == Tri::Yes) return Tri::Yes;
  return a == Tri::No && b == Tri::No ? Tri::No : Tri::Unknown;
}

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool isAsciiIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
inline bool isHigh(char c) { return static_cast<unsigned char>(c) >= 0x80; }

/// The defined names of a define list: each entry "NAME" or "NAME=VALUE", a '-' in the name
/// read as '_'. A defined name is true whatever its value ("", "0" and "false" included, as
/// haxe 4.2.5 has it), an undefined one false.
struct Defines {
  std::vector<std::string> names;

  explicit Defines(const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
      std::string name = entry.substr(0, entry.find('='));
      for (char& c : name)
        if (c == '-') c = '_';
      names.push_back(name);
    }
  }

  Tri valueOf(std::string_view ident) const {
    // Names the condition language may give a meaning of its own.
    for (const char* word : {"true", "false", "null", "version"})
      if (ident == word) return Tri::Unknown;
    for (const std::string& n : names)
      if (n == ident) return Tri::Yes;
    return Tri::No;
  }
};

/// The value of a condition text (the whole text after the directive word) made only of
/// identifiers (letters, digits, '_', single dots between them, not starting with a digit),
/// `!`, `&&`, `||`, parentheses and whitespace; Unknown for anything else. Precedence: `!`,
/// then `&&`, then `||`. Evaluated with explicit stacks, so any depth is fine.
inline Tri evaluateBoolean(std::string_view text, const Defines& defines) {
  // Shunting-yard over the operators; operands are Tri values.
  enum Op : char { Not = '!', And = '&', Or = '|', Open = '(' };
  std::vector<Tri> values;
  std::vector<char> ops;
  auto precedence = [](char op) { return op == Not ? 3 : op == And ? 2 : op == Or ? 1 : 0; };
  auto apply = [&](char op) {
    if (op == Not) {
      if (values.empty()) return false;
      values.back() = triNot(values.back());
      return true;
    }
    if (values.size() < 2) return false;
    Tri b = values.back();
    values.pop_back();
    values.back() = op == And ? triAnd(values.back(), b) : triOr(values.back(), b);
    return true;
  };
  bool expectOperand = true;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (isSpace(c)) {
      ++i;
    } else if (expectOperand && c == '!') {
      ops.push_back(Not);
      ++i;
    } else if (expectOperand && c == '(') {
      ops.push_back(Open);
      ++i;
    } else if (expectOperand && isAsciiIdentChar(c) && !(c >= '0' && c <= '9')) {
      size_t start = i;
      while (i < text.size()) {
        if (isAsciiIdentChar(text[i])) {
          ++i;
        } else if (text[i] == '.' && i + 1 < text.size() && isAsciiIdentChar(text[i + 1])) {
          ++i;
        } else {
          break;
        }
      }
      values.push_back(defines.valueOf(text.substr(start, i - start)));
      while (!ops.empty() && ops.back() == Not) {
        apply(Not);
        ops.pop_back();
      }
      expectOperand = false;
    } else if (!expectOperand && c == ')') {
      while (!ops.empty() && ops.back() != Open) {
        if (!apply(ops.back())) return Tri::Unknown;
        ops.pop_back();
      }
      if (ops.empty()) return Tri::Unknown;
      ops.pop_back();
      while (!ops.empty() && ops.back() == Not) {
        apply(Not);
        ops.pop_back();
      }
      ++i;
    } else if (!expectOperand && i + 1 < text.size() && (c == '&' || c == '|') &&
               text[i + 1] == c) {
      char op = c == '&' ? And : Or;
      while (!ops.empty() && ops.back() != Open && precedence(ops.back()) >= precedence(op)) {
        if (!apply(ops.back())) return Tri::Unknown;
        ops.pop_back();
      }
      ops.push_back(op);
      expectOperand = true;
      i += 2;
    } else {
      return Tri::Unknown;
    }
  }
  if (expectOperand) return Tri::Unknown;
  while (!ops.empty()) {
    if (ops.back() == Open || !apply(ops.back())) return Tri::Unknown;
    ops.pop_back();
  }
  return values.size() == 1 ? values.back() : Tri::Unknown;
}

/// The verdict for every byte of `text` under `defines` (see the file comment).
inline std::vector<Verdict> modelVerdicts(std::string_view text, const Defines& defines) {
  std::vector<Verdict> verdicts(text.size(), Verdict::Unknown);

  struct Block {
    Tri selected;  // the branch being read is selected by this block
    Tri taken;     // some earlier branch (or this one) was selected
  };
  std::vector<Block> blocks;
  auto selection = [&]() {
    Tri all = Tri::Yes;
    for (const Block& b : blocks) all = triAnd(all, b.selected);
    return all;
  };
  auto sourceVerdict = [&]() {
    Tri s = selection();
    return s == Tri::Yes ? Verdict::Kept : s == Tri::No ? Verdict::Blanked : Verdict::Unknown;
  };

  enum class Lex { Code, LineComment, BlockComment, Single, Double, Regex };
  Lex lex = Lex::Code;
  bool slashFree = false;  // the byte before is a '/' that may open a comment
  bool starFree = false;   // in a block comment: the byte before is a '*' that may close it
  bool escape = false;

  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (lex != Lex::Code) {
      verdicts[i] = sourceVerdict();
      switch (lex) {
        case Lex::LineComment:
          if (c == '\n' || c == '\r') lex = Lex::Code;
          break;
        case Lex::BlockComment:
          if (c == '/' && starFree) lex = Lex::Code;
          starFree = c == '*';
          break;
        default: {
          char closing = lex == Lex::Single ? '\'' : lex == Lex::Double ? '"' : '/';
          if (escape) {
            escape = false;
          } else if (c == '\\') {
            escape = true;
          } else if (c == closing) {
            lex = Lex::Code;
          } else if (lex == Lex::Single && c == '$' && i + 1 < text.size() &&
                     (text[i + 1] == '{' || text[i + 1] == '$')) {
            return verdicts;  // code inside the string, or "$$"
          }
        }
      }
      slashFree = false;
      ++i;
      continue;
    }

    if (c != '#') {
      verdicts[i] = sourceVerdict();
      bool opensSlash = false;
      if (c == '/' && slashFree) {
        lex = Lex::LineComment;
      } else if (c == '*' && slashFree) {
        lex = Lex::BlockComment;
        starFree = false;
      } else if (c == '/' && i > 0 && text[i - 1] == '~') {
        lex = Lex::Regex;
        escape = false;
      } else if (c == '\'' || c == '"') {
        lex = c == '\'' ? Lex::Single : Lex::Double;
        escape = false;
      } else if (c == '/') {
        opensSlash = true;
      }
      slashFree = opensSlash;
      ++i;
      continue;
    }

    // "#!" first in the text, or after a byte order mark, is a line comment.
    if (i == (text.substr(0, 3) == "\xEF\xBB\xBF" ? 3u : 0u) && i + 1 < text.size() &&
        text[i + 1] == '!') {
      verdicts[i] = sourceVerdict();
      lex = Lex::LineComment;
      ++i;
      continue;
    }

    // A directive: '#', the byte after it, then ASCII letters, digits and '_'. A byte above
    // 127 right after the word could extend it; the model leaves that to the preprocessor.
    size_t wordEnd = i + 2;
    if (wordEnd > text.size()) return verdicts;
    while (wordEnd < text.size() && isAsciiIdentChar(text[wordEnd])) ++wordEnd;
    if (wordEnd < text.size() && isHigh(text[wordEnd])) return verdicts;
    std::string_view word = text.substr(i, wordEnd - i);
    // "#line N" stays in selected text, so that haxe numbers the output's lines as the
    // input's; the model leaves it and what follows to the preprocessor.
    if (word == "#line") return verdicts;
    for (size_t k = i; k < wordEnd; ++k) verdicts[k] = Verdict::Blanked;
    i = wordEnd;
    slashFree = false;

    if (word == "#else") {
      if (blocks.empty()) return verdicts;
      Block& b = blocks.back();
      b.selected = triNot(b.taken);
      b.taken = Tri::Yes;
      continue;
    }
    if (word == "#end") {
      if (blocks.empty()) return verdicts;
      blocks.pop_back();
      continue;
    }
    if (word == "#error") {
      if (selection() != Tri::No) return verdicts;  // stops the run, or may
      continue;
    }
    if (word != "#if" && word != "#elseif") return verdicts;
    if (word == "#elseif" && blocks.empty()) return verdicts;

    // The condition: whitespace and '!'s, then a parenthesised group (through the ')'
    // that closes it) or a bare name (up to the first byte that cannot continue it, which
    // is source text again). A bare number or string is left to the preprocessor.
    size_t start = i;
    while (i < text.size() && (isSpace(text[i]) || text[i] == '!')) ++i;
    if (i == text.size()) return verdicts;
    size_t end;
    if (text[i] == '(') {
      size_t depth = 0;
      end = i;
      for (; end < text.size(); ++end) {
        char d = text[end];
        if (isHigh(d) || d == '"' || d == '\'' || d == '/' || d == '#') return verdicts;
        if (d == '(') ++depth;
        if (d == ')' && --depth == 0) break;
      }
      if (end == text.size()) return verdicts;
      ++end;
    } else if (isAsciiIdentChar(text[i]) && !(text[i] >= '0' && text[i] <= '9')) {
      // A name: a '.' joins the name right after it (a number ends otherwise).
      end = i;
      while (end < text.size()) {
        if (isAsciiIdentChar(text[end])) {
          ++end;
        } else if (text[end] == '.' && end + 1 < text.size() && isAsciiIdentChar(text[end + 1]) &&
                   !(text[end + 1] >= '0' && text[end + 1] <= '9')) {
          ++end;
        } else {
          break;
        }
      }
      if (end < text.size() && (isHigh(text[end]) || text[end] == '.')) return verdicts;
    } else {
      return verdicts;
    }
    for (size_t k = start; k < end; ++k)
      verdicts[k] = isSpace(text[k]) ? Verdict::Kept : Verdict::Blanked;
    Tri value = evaluateBoolean(text.substr(start, end - start), defines);
    if (word == "#if") {
      blocks.push_back(Block{value, value});
    } else {
      Block& b = blocks.back();
      b.selected = triAnd(triNot(b.taken), value);
      b.taken = triOr(b.taken, value);
    }
    i = end;
  }
  return verdicts;
}

/// The index of the first byte of `output` that breaks a verdict for `input`, or
/// std::string_view::npos. Whitespace is never replaced, whatever the verdict.
inline size_t firstWrongByte(std::string_view input, std::string_view output,
                             const std::vector<Verdict>& verdicts) {
  for (size_t k = 0; k < input.size() && k < output.size(); ++k) {
    char want;
    switch (verdicts[k]) {
      case Verdict::Kept: want = input[k]; break;
      case Verdict::Blanked: want = isSpace(input[k]) ? input[k] : ' '; break;
      default: continue;
    }
    if (output[k] != want) return k;
  }
  return std::string_view::npos;
}

}  // namespace fuzzmodel
