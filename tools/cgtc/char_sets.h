#pragma once
// Character sets of a grammar: sets of bytes 0..255, each byte being the Latin-1 code point
// of the same number, and the predefined sets a grammar may name.

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace cgtc {

/// A set of bytes; bit b is set when byte b is a member.
using ByteSet = std::bitset<256>;

/// The bytes first..last (inclusive); empty when first > last.
ByteSet byteRange(int first, int last);

/// `set` with the other Latin-1 case of every letter in it added (A and a, À and à ...).
ByteSet withBothCases(const ByteSet& set);

struct PredefinedSet {
  const char* name;         // the name as written between braces, e.g. "Letter Extended"
  const char* description;  // one line for the help text
  ByteSet members;          // the bytes of the set
};

/// Every predefined set, in the order the help lists them.
const std::vector<PredefinedSet>& predefinedSets();

/// The predefined set called `name` (compared without regard to ASCII case), or null.
const PredefinedSet* findPredefinedSet(std::string_view name);

/// Set names are compared without regard to ASCII case: this is the key they are compared by.
std::string setNameKey(std::string_view name);

}  // namespace cgtc
