#pragma once
// The `{}` formatter used for every message, help line and diagnostic.
//
//   {}        the next argument
//   {0} {1}   an argument by index (does not move the "next" cursor)
//   {,-25}    the next argument left-aligned in a field of 25 (padded on the right, never cut)
//   {,25}     right-aligned likewise; an index may precede the comma: {1,-8}
//   {{        an opening brace
//
// Numbers are written in decimal, booleans as "true"/"false", lists as "[a, b]".

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zorvik {

inline std::string toText(const std::string& s) { return s; }
inline std::string toText(std::string_view s) { return std::string(s); }
inline std::string toText(const char* s) { return s; }
inline std::string toText(char c) { return std::string(1, c); }
inline std::string toText(bool b) { return b ? "true" : "false"; }

template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                        !std::is_same_v<T, char>,
                                    int> = 0>
std::string toText(T n) {
  return std::to_string(n);
}

template <class T>
std::string toText(const std::vector<T>& list) {
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out += ", ";
    out += toText(static_cast<const T&>(list[i]));
  }
  out += "]";
  return out;
}

/// Fills `pattern` from the already converted `args`; throws zorvik::Error on a malformed
/// placeholder or an index past the arguments (a fault of the caller, not of the input).
std::string formatTexts(std::string_view pattern, const std::string* args, size_t count);

/// Formats `pattern` with `args` by the rules at the top of this header.
template <class... A>
std::string format(std::string_view pattern, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    return formatTexts(pattern, nullptr, 0);
  } else {
    const std::string texts[] = {toText(args)...};
    return formatTexts(pattern, texts, sizeof...(A));
  }
}

}  // namespace zorvik
