/*
 * Fills the placeholders of a pattern in one pass from arguments already turned into text. Plain
 * characters are copied, "{{" gives one brace, and a placeholder is read as index, comma and
 * width, then its closing brace. A malformed one throws, so no partly filled text is returned.
 */
#include "zorvik/format.h"

#include <cstdlib>

#include "zorvik/error.h"

namespace zorvik {

namespace {

[[noreturn]] void badPattern(std::string_view pattern) {
  throw Error("Internal Error: malformed format pattern \"" + std::string(pattern) + "\"");
}

// Reads a run of decimal digits at `pos`; returns false when there is none.
bool readNumber(std::string_view s, size_t& pos, size_t& value) {
  size_t start = pos;
  value = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    value = value * 10 + static_cast<size_t>(s[pos] - '0');
    // The limit also keeps the value from overflowing. The digit stays unread, so the caller then
    // finds no '}' and rejects the pattern.
    if (value > 100000) return false;  // no field or index is ever that large
    ++pos;
  }
  return pos > start;
}

}  // namespace

std::string formatTexts(std::string_view pattern, const std::string* args, size_t count) {
  std::string out;
  out.reserve(pattern.size() + 16 * count);
  size_t next = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c != '{') {
      out += c;
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '{') {
      out += '{';
      ++i;
      continue;
    }
    size_t pos = i + 1;
    size_t index = 0;
    bool hasIndex = readNumber(pattern, pos, index);
    bool leftAlign = false;
    size_t width = 0;
    if (pos < pattern.size() && pattern[pos] == ',') {
      ++pos;
      if (pos < pattern.size() && pattern[pos] == '-') {
        leftAlign = true;
        ++pos;
      }
      if (!readNumber(pattern, pos, width)) badPattern(pattern);
    }
    if (pos >= pattern.size() || pattern[pos] != '}') badPattern(pattern);
    // An explicit index leaves next alone: "{1}{0}{}" with a and b gives "baa".
    if (!hasIndex) index = next++;
    if (index >= count) badPattern(pattern);
    const std::string& arg = args[index];
    // Width counts bytes, and a longer text gets no padding.
    size_t pad = width > arg.size() ? width - arg.size() : 0;
    if (!leftAlign) out.append(pad, ' ');
    out += arg;
    if (leftAlign) out.append(pad, ' ');
    i = pos;
  }
  return out;
}

}  // namespace zorvik
