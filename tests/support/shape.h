#pragma once
// The one rule every preprocessor output keeps: as many bytes as the input, each one the
// input's byte or a blank, and every whitespace byte in its place.

#include <cstddef>
#include <string_view>

#include "ondrel/scan/charclass.h"

namespace ondrel {

/// The index of the first byte of `output` that breaks the rule for `input` (the shorter
/// length when the sizes differ), or std::string_view::npos when it keeps it.
inline size_t firstMisplacedByte(std::string_view input, std::string_view output) {
  size_t common = input.size() < output.size() ? input.size() : output.size();
  for (size_t i = 0; i < common; ++i) {
    bool kept = output[i] == input[i];
    if (isWhitespace(input[i]) ? !kept : !(kept || output[i] == ' ')) return i;
  }
  return input.size() == output.size() ? std::string_view::npos : common;
}

}  // namespace ondrel
