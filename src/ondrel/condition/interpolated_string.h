#pragma once
// InterpolatedString: follows a string literal byte by byte as haxe's lexer reads it (note
// [interpolated strings] in condition_value.cpp): a backslash escapes the byte after it, and
// in a single-quoted string "${" opens code that runs to its matching '}', in which braces
// nest and strings and comments are read as such. What it is inside is kept on a stack, so
// any depth is followed without recursion.

#include <cstdint>
#include <vector>

namespace ondrel {

class InterpolatedString {
 public:
  /// What a byte is to the literal.
  enum class Part : uint8_t {
    Text,     // the text of the literal or of a string in its code, escapes included
    Code,     // code of ${…}: "${", '}', braces, the quotes of its strings, the rest
    Comment,  // a comment in the code, its delimiters included
    Closed,   // the quote that closes the literal
  };

  /// Starts a literal opened by `quote` ('"' or '\''), with the byte after that quote.
  void start(char quote) {
    doubleQuoted_ = quote == '"';
    nesting_.clear();
    escape_ = false;
    pending_ = false;
  }
  /// Takes the literal's next byte `c`; `next` is the byte after it, or -1 when none is
  /// known (the end of the text). Returns what `c` is to the literal; after Closed, start()
  /// again before feeding more.
  Part feed(char c, int next);
  /// True while the byte last fed was inside ${…} code.
  bool inCode() const { return !nesting_.empty(); }

 private:
  enum class Inside : uint8_t { Single, Double, Code, BlockComment, LineComment };

  std::vector<Inside> nesting_;    // what the byte is inside, beyond the literal itself
  Part pendingPart_ = Part::Text;  // the part of the second byte of "${", "/*", "//", "*/"
  bool doubleQuoted_ = false;      // the literal itself is in double quotes
  bool escape_ = false;            // the byte before was an escaping backslash
  bool pending_ = false;           // the next byte is the second of a two-byte token
};

}  // namespace ondrel
