/*
 * Builds the byte sets that grammars use and looks up the predefined ones by name. byteRange is
 * the base of nearly every set; only the extended letters come from Unicode categories instead.
 * The predefined list is built on first use and then shared, and findPredefinedSet hands out
 * pointers into it.
 */
#include "cgtc/char_sets.h"

#include "zorvik/unicode.h"

namespace cgtc {

ByteSet byteRange(int first, int last) {
  ByteSet set;
  // Bounds outside 0..255 are clipped, so byteRange(-5, 300) gives all 256 bytes and never reaches
  // bitset::set with a bad position.
  for (int b = first < 0 ? 0 : first; b <= last && b <= 255; ++b) set.set(static_cast<size_t>(b));
  return set;
}

ByteSet withBothCases(const ByteSet& set) {
  ByteSet out = set;
  for (int b = 0; b < 256; ++b) {
    // Membership is tested on the input and additions go to the copy, so an added letter is not
    // processed again.
    if (!set.test(static_cast<size_t>(b))) continue;
    auto lower = zorvik::toLowerCodePoint(static_cast<uint32_t>(b));
    if (lower != static_cast<uint32_t>(b)) {
      // An upper-case letter adds its lower case: 'A' (65) adds 97. The other branch handles the
      // reverse, so 0xE0 adds 0xC0. 0xF7 is left out there because it is the division sign, and 32
      // below it lies the multiplication sign.
      out.set(lower);
    } else if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7)) {
      // The upper case of these lies 32 below; the other Latin-1 lower-case letters
      // (ß, µ, ÿ) have no upper case inside 0..255.
      out.set(static_cast<size_t>(b - 32));
    }
  }
  return out;
}

namespace {

ByteSet byCategory(int first, int last, bool (*wanted)(zorvik::GeneralCategory)) {
  ByteSet set;
  for (int b = first; b <= last; ++b)
    if (wanted(zorvik::generalCategory(static_cast<unsigned char>(b))))
      set.set(static_cast<size_t>(b));
  return set;
}

// The five letter categories together; symbols such as the multiplication sign (0xD7) fall outside
// them.
bool isLetterCategory(zorvik::GeneralCategory c) {
  using zorvik::GeneralCategory;
  return c == GeneralCategory::Lu || c == GeneralCategory::Ll || c == GeneralCategory::Lt ||
         c == GeneralCategory::Lm || c == GeneralCategory::Lo;
}

ByteSet one(int b) { return byteRange(b, b); }

std::vector<PredefinedSet> makePredefinedSets() {
  ByteSet letter = byteRange('A', 'Z') | byteRange('a', 'z');
  ByteSet digit = byteRange('0', '9');
  // Byte 0 is in no predefined set: a table file cannot store it in a character set.
  return {
      {"HT", "horizontal tab, byte 9", one(9)},
      {"LF", "line feed, byte 10", one(10)},
      {"VT", "vertical tab, byte 11", one(11)},
      {"FF", "form feed, byte 12", one(12)},
      {"CR", "carriage return, byte 13", one(13)},
      {"Space", "blank, byte 32", one(32)},
      {"NBSP", "no-break space, byte 160", one(160)},
      {"Digit", "0 to 9", digit},
      {"Letter", "A to Z and a to z", letter},
      {"AlphaNumeric", "{Letter} and {Digit}", letter | digit},
      {"Printable", "bytes 32 to 126", byteRange(32, 126)},
      {"Whitespace", "bytes 9 to 13, 32 and 160", byteRange(9, 13) | one(32) | one(160)},
      {"Control Codes", "bytes 1 to 31 and 127", byteRange(1, 31) | one(127)},
      {"Letter Extended", "the Latin-1 letters above 127 (categories Lu Ll Lt Lm Lo)",
       byCategory(128, 255, isLetterCategory)},
      {"Printable Extended", "bytes 160 to 255", byteRange(160, 255)},
  };
}

}  // namespace

const std::vector<PredefinedSet>& predefinedSets() {
  // Built once and never changed, so pointers from findPredefinedSet stay valid while the program
  // runs.
  static const std::vector<PredefinedSet> sets = makePredefinedSets();
  return sets;
}

std::string setNameKey(std::string_view name) {
  std::string key(name);
  // Only A to Z are folded, whatever the locale; a byte above 127 must match exactly.
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

// Both names go through setNameKey, so "letter EXTENDED" finds "Letter Extended". Blanks count:
// "LetterExtended" finds nothing.
const PredefinedSet* findPredefinedSet(std::string_view name) {
  std::string key = setNameKey(name);
  for (const PredefinedSet& set : predefinedSets())
    if (setNameKey(set.name) == key) return &set;
  return nullptr;
}

}  // namespace cgtc
