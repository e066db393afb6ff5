#pragma once
// Reading a whole file into memory, for the inputs small enough to hold at once (grammar
// tables, grammar sources, define lists).

#include <cstdint>
#include <string>

namespace zorvik {

/// The whole content of the file at `path`. A regular file is read with one call where the
/// system allows (its size is known beforehand); a pipe or device is read until its end.
/// Throws IoError naming the file when it is missing or cannot be opened ("Cannot open file
/// 'PATH': REASON"), is a directory, cannot be read, or holds more than `maxBytes` bytes
/// ("Cannot read file 'PATH': REASON"); nothing beyond maxBytes + 1 bytes is ever held.
std::string readWholeFile(const std::string& path, uint64_t maxBytes);

}  // namespace zorvik
