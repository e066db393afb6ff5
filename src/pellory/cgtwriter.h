#pragma once
// Writes table files field by field, in the layout cgtformat.h describes: the one writer of
// the grammar compiler and of the test fixtures (which also write malformed files on
// purpose, hence the raw forms).

#include <cstdint>
#include <string>
#include <string_view>

#include "pellory/cgtformat.h"

namespace pellory {

class GoldWriter {
 public:
  /// Appends to `out`, which must outlive the writer.
  explicit GoldWriter(std::string& out) : out_(out) {}

  /// A zero-terminated UTF-16LE string without a type code: the header.
  void header(std::u16string_view text = kCgtHeader) { units(text); }

  /// Starts a record of `type` holding `storedCount` fields, its record-type field included
  /// (GoldEntryType::storedFieldCount gives it for a well-formed record).
  void record(const GoldEntryType& type, size_t storedCount) {
    rawRecord(static_cast<int32_t>(storedCount), static_cast<uint8_t>(type.code()));
  }
  /// Starts a record with any stored count and record-type code.
  void rawRecord(int32_t storedCount, uint8_t typeCode) {
    rawByte(kRecordMarker);
    rawInt16(storedCount);
    byte(typeCode);
  }

  /// The fields, each its type code and its value.
  void empty() { code(GoldDataTypes::Empty); }
  void byte(uint8_t value) {
    code(GoldDataTypes::Byte);
    rawByte(value);
  }
  void boolean(bool value) { rawBoolean(value ? 1 : 0); }
  /// A Boolean field holding any byte (only 0 and 1 are valid).
  void rawBoolean(uint8_t value) {
    code(GoldDataTypes::Boolean);
    rawByte(value);
  }
  /// An Integer field; only the low 16 bits of `value` are kept (0xFFFF reads as -1).
  void integer(int32_t value) {
    code(GoldDataTypes::Integer);
    rawInt16(value);
  }
  /// A String field; `text` must hold no zero unit.
  void string(std::u16string_view text) {
    code(GoldDataTypes::String);
    units(text);
  }

  /// Bytes as they are, for the header, markers and malformed files.
  void rawByte(uint8_t value) { out_ += static_cast<char>(value); }
  void rawInt16(int32_t value) {
    rawByte(static_cast<uint8_t>(value & 0xFF));
    rawByte(static_cast<uint8_t>((value >> 8) & 0xFF));
  }

 private:
  void code(const GoldDataType& type) { rawByte(static_cast<uint8_t>(type.code())); }
  void units(std::u16string_view text) {
    for (char16_t unit : text) rawInt16(unit);
    rawInt16(0);
  }

  std::string& out_;
};

}  // namespace pellory
