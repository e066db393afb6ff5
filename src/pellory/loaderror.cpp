/*
 * Turns each defect into one zorvik::Error with a finished message. Every public function formats
 * its arguments and hands the text to fail, which throws, so control never comes back to the
 * caller and no state is kept between calls.
 */
#include "pellory/loaderror.h"

#include "pellory/file.h"
#include "pellory/utf16.h"
#include "zorvik/error.h"
#include "zorvik/format.h"

namespace pellory::loaderror {

namespace {

// The single throw of this file. Being [[noreturn]] itself, it lets the functions below end on a
// call to it and still keep their own [[noreturn]] promise.
[[noreturn]] void fail(const std::string& message) { throw zorvik::Error(message); }

// A code byte as a character for messages. Unprintable bytes are shown as '?' so that the
// message stays one line of valid text (and a zero byte does not cut it short).
char printable(uint8_t code) { return code >= 0x20 && code < 0x7F ? static_cast<char>(code) : '?'; }

}  // namespace

void unknownCode(std::string_view family, uint8_t code) {
  fail(zorvik::format("{} for code #{} '{}' doesn't exist", family, code, printable(code)));
}

// The value is widened to int32_t before 256 is taken off, so 127 stays 127 and 128 shows as -128.
void badBoolean(uint8_t value) {
  // Written as a signed 8-bit number: 255 shows as -1.
  fail(zorvik::format("Expected a GoldDataTypes.Boolean (0 or 1) but got {}",
                      value < 0x80 ? int32_t{value} : int32_t{value} - 0x100));
}

void wrongFieldType(const GoldDataType& expected, const GoldDataType& found) {
  // Each code goes in twice: cast to int32_t for the number after '#', and uncast between the
  // quotes.
  fail(zorvik::format("Expected a field of type #{} '{}' ({}) but found #{} '{}'",
                      static_cast<int32_t>(expected.code()), expected.code(), expected.name(),
                      static_cast<int32_t>(found.code()), found.code()));
}

void wrongAccessor(const GoldDataType& found, std::string_view wanted) {
  fail(zorvik::format("Type is {}, not {}", found.name(), wanted));
}

void badMarker(uint8_t marker) {
  fail(zorvik::format("Expected record type 'M' (Multitype) but found #{} '{}'", marker,
                      printable(marker)));
}

// Only the found text is escaped: it comes from the input, and a line break in it would spoil the
// three-line layout.
void badHeader(std::u16string_view found) {
  fail(zorvik::format("Unexpected filetype field\nExpected: \"{}\"\nFound:    \"{}\"",
                      utf16ToUtf8(GoldFile::kHeader), zorvik::escapeControls(utf16ToUtf8(found))));
}

void duplicateRecord(const GoldEntryType& type) {
  fail(zorvik::format("Multiple {} entries", type.name()));
}

void missingRecord(std::string_view what) { fail(zorvik::format("{} entry missing", what)); }

void countsNotYetFound(const GoldEntryType& type) {
  fail(zorvik::format("TableCounts entry not yet found when trying to read {} entry", type.name()));
}

// tableSize is an exclusive bound: with 5 entries, index 5 gives "Found 5, expected < 5". The
// index stays signed, so a negative one is shown as it was read.
void badIndex(const GoldEntryType& type, int32_t index, size_t tableSize) {
  fail(zorvik::format("Invalid {} index. Found {}, expected < {}", type.name(), index, tableSize));
}

void negativeCount(const GoldEntryType& table, int32_t count) {
  fail(zorvik::format("Invalid TableCounts entry: the {} count must be 0 or more but is {}",
                      table.name(), count));
}

void badEntry(const GoldEntryType& table, size_t index, std::string_view defect) {
  fail(zorvik::format("{} entry #{}: {}", table.name(), index, defect));
}

void badRecord(const GoldEntryType& type, std::string_view defect) {
  fail(zorvik::format("{} entry: {}", type.name(), defect));
}

}  // namespace pellory::loaderror
