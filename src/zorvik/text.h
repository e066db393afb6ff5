#pragma once
// Small text helpers shared by the command-line parser and the loaders.

#include <string>
#include <string_view>

namespace zorvik {

/// True for blank, tab, carriage return, line feed, form feed and vertical tab.
constexpr bool isTrimSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

/// `s` without leading and trailing isTrimSpace characters.
std::string trim(std::string_view s);

/// `text` as a message quotes it, so that the message stays one line and nothing in it is
/// cut short: unchanged when it holds no line break or control byte; otherwise written as a
/// string literal writes it, each backslash doubled, line feed, carriage return and tab as
/// \n, \r and \t, every other control byte (below 0x20, and 0x7F) as \xNN, and the
/// Unicode line breaks U+0085, U+2028 and U+2029 as \uNNNN. Other bytes stay as they are.
std::string escapeControls(std::string_view text);

/// True when `s` ends with `suffix`.
constexpr bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace zorvik
