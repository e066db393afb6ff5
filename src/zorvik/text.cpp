/*
 * Trims text and escapes it for use in one-line messages. escapeControls first looks for anything
 * that needs an escape and returns a plain copy if there is nothing; otherwise it rebuilds the
 * text from the start. Both passes ask escapedLength, so they agree on what counts.
 */
#include "zorvik/text.h"

namespace zorvik {

// For blank text the first loop moves begin up to end, the second does nothing, and the result is
// empty.
std::string trim(std::string_view s) {
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end && isTrimSpace(s[begin])) ++begin;
  while (end > begin && isTrimSpace(s[end - 1])) --end;
  return std::string(s.substr(begin, end - begin));
}

namespace {

// The length of the line break that starts at `i` and needs an escape, 0 for none: a
// control byte, or the UTF-8 form of U+0085, U+2028 or U+2029.
size_t escapedLength(std::string_view s, size_t i) {
  // Where char is signed, bytes from 0x80 up would be negative and pass the test for control bytes
  // below 0x20.
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x20 || c == 0x7F) return 1;
  if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) return 2;
  if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80) {
    unsigned char last = static_cast<unsigned char>(s[i + 2]);
    if (last == 0xA8 || last == 0xA9) return 3;
  }
  return 0;
}

}  // namespace

std::string escapeControls(std::string_view text) {
  size_t first = 0;
  while (first < text.size() && escapedLength(text, first) == 0) ++first;
  if (first == text.size()) return std::string(text);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = escapedLength(text, i);
    if (length == 0) {
      // Reached only when something in the text is escaped, so the doubling keeps original
      // backslashes distinct from added ones.
      if (c == '\\') out += '\\';
      out += static_cast<char>(c);
      continue;
    }
    out += '\\';
    if (length > 1) {
      out += length == 2                                       ? "u0085"
             : static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "u2028"
                                                               : "u2029";
      // The loop's own ++i skips the last byte of the sequence.
      i += length - 1;
    } else if (c == '\n') {
      out += 'n';
    } else if (c == '\r') {
      out += 'r';
    } else if (c == '\t') {
      out += 't';
    } else {
      out += 'x';
      // High four bits first: 0x1b gives '1', then 'b'.
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace zorvik
