#pragma once
// The messages of a table that does not load. The reader and the table check build every one
// of them here and throw it; GoldFile wraps each in the load error "Problem loading GOLD .cgt
// file", so these are the causes a user sees under it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pellory {

class GoldDataType;
class GoldEntryType;

namespace loaderror {

// Of the reader: the file's bytes are not a table file.

/// "GoldDataType for code #N 'c' doesn't exist" (or GoldEntryType, after `family`).
[[noreturn]] void unknownCode(std::string_view family, uint8_t code);
/// "Expected a GoldDataTypes.Boolean (0 or 1) but got N", N as a signed 8-bit number.
[[noreturn]] void badBoolean(uint8_t value);
/// A field of a record whose type is not the one its place requires.
[[noreturn]] void wrongFieldType(const GoldDataType& expected, const GoldDataType& found);
/// "Type is X, not Integer": an accessor asked for another type than the field has.
[[noreturn]] void wrongAccessor(const GoldDataType& found, std::string_view wanted);
/// "Expected record type 'M' (Multitype) but found #N 'c'".
[[noreturn]] void badMarker(uint8_t marker);
/// The three-line header error, with the header found.
[[noreturn]] void badHeader(std::u16string_view found);
/// "Multiple Parameters entries" and the like.
[[noreturn]] void duplicateRecord(const GoldEntryType& type);
/// "`what` entry missing" (the established spelling "Paramaters" is the caller's).
[[noreturn]] void missingRecord(std::string_view what);
/// "TableCounts entry not yet found when trying to read Symbols entry".
[[noreturn]] void countsNotYetFound(const GoldEntryType& type);
/// "Invalid Symbols index. Found N, expected < M".
[[noreturn]] void badIndex(const GoldEntryType& type, int32_t index, size_t tableSize);
/// A negative count in the counts record.
[[noreturn]] void negativeCount(const GoldEntryType& table, int32_t count);

// Of the table check: the records are well formed but do not make a table that can run.

/// "Symbols entry #3: DEFECT" — something wrong with one entry of a table.
[[noreturn]] void badEntry(const GoldEntryType& table, size_t index, std::string_view defect);
/// "InitialStates entry: DEFECT" — something wrong with a record that has no index, or with
/// a table as a whole.
[[noreturn]] void badRecord(const GoldEntryType& type, std::string_view defect);

}  // namespace loaderror
}  // namespace pellory
