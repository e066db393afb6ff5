/*
 * Lower-cases UTF-8 in one pass, decoding sequences up to U+00FF and copying other bytes.
 */
#include "zorvik/unicode.h"

namespace zorvik {

std::string toLowerUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(toLowerCodePoint(c));
      continue;
    }
    // U+0080..U+00FF are the two-byte sequences C2 xx and C3 xx.
    if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
      auto d = static_cast<unsigned char>(text[i + 1]);
      if ((d & 0xC0) == 0x80) {
        // C3 89 gives 0xC9, lowered to 0xE9 and written as C3 A9. Two bytes stay two, so the
        // reserved size is enough.
        uint32_t cp = toLowerCodePoint(((c & 0x1Fu) << 6) | (d & 0x3Fu));
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
        ++i;
        continue;
      }
    }
    out += static_cast<char>(c);
  }
  return out;
}

}  // namespace zorvik
