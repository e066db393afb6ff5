#pragma once
// UTF-16 code-unit strings, as grammar tables store them, turned into 8-bit text for output.

#include <cstdint>
#include <string>
#include <string_view>

namespace pellory {

/// `text` as UTF-8. A surrogate that is not part of a pair is written as U+FFFD, so any
/// sequence of code units gives valid UTF-8.
std::string utf16ToUtf8(std::u16string_view text);

/// Appends the code point `cp` (at most 0x10FFFF) to `out` in UTF-8.
void appendUtf8(std::string& out, uint32_t cp);

}  // namespace pellory
