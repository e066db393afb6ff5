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

/// True when `s` ends with `suffix`.
constexpr bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace zorvik
