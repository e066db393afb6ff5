#pragma once
// The compiled grammar table format, "GOLD Parser Tables/v1.0", described once: the reader
// (file.h), the grammar compiler's writer (cgtc), the test fixtures and cgtc's checks all
// take the field types, record types, their codes and their layouts from here. The symbol
// kinds and action kinds the records hold are GoldSymbolType and GoldLALRAction::Type
// (base.h).
//
// File layout, all numbers little-endian:
//   header   UTF-16 string "GOLD Parser Tables/v1.0" ended by a zero unit
//   records  up to the end of the file, each: 'M', int16 N, then N fields of which the first
//            is a Byte holding the record-type letter, then the record type's fixed fields,
//            then (Rules, DFAStates, LALRStates) repeated groups of fields
//   field    a type-code byte and its value: E (nothing), b (byte), B (byte 0 or 1),
//            I (int16), S (UTF-16 units up to a zero unit)

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pellory {

/// The header every table file starts with.
inline constexpr std::u16string_view kCgtHeader = u"GOLD Parser Tables/v1.0";

/// The largest count a table file can hold: every count, index and field count is a signed
/// 16-bit number.
inline constexpr size_t kCgtMaxCount = 32767;

/// The marker byte that starts every record ('M', multitype).
inline constexpr uint8_t kRecordMarker = 'M';

/// A field type or record type: its code in the file and its name for messages.
class GoldType {
 public:
  constexpr GoldType(char code, std::string_view name) : code_(code), name_(name) {}
  GoldType(const GoldType&) = delete;  // descriptors are compared by identity
  GoldType& operator=(const GoldType&) = delete;

  /// The one-letter code.
  constexpr char code() const { return code_; }
  /// The name ("Integer", "Symbols").
  constexpr std::string_view name() const { return name_; }

 private:
  char code_;              // the code letter as stored in the file
  std::string_view name_;  // the name used in messages
};

/// The type of a field.
class GoldDataType : public GoldType {
 public:
  using GoldType::GoldType;
};

/// The five field types, in family order.
struct GoldDataTypes {
  static constexpr std::string_view kFamilyName = "GoldDataType";
  static constexpr GoldDataType Empty{'E', "Empty"};
  static constexpr GoldDataType Byte{'b', "Byte"};
  static constexpr GoldDataType Boolean{'B', "Boolean"};
  static constexpr GoldDataType Integer{'I', "Integer"};
  static constexpr GoldDataType String{'S', "String"};
  static constexpr std::array<const GoldDataType*, 5> kAll = {&Empty, &Byte, &Boolean, &Integer,
                                                              &String};

  /// The first field type with `code`; throws zorvik::Error
  /// "GoldDataType for code #N 'c' doesn't exist" when there is none.
  static const GoldDataType& byCode(uint8_t code);
};

/// The type of a record: the types of the fixed fields that follow its record-type field,
/// and of the group of fields repeated after them (none for most record types). An Empty
/// field of a group is reserved: written as Empty, and passed over unexamined when read.
class GoldEntryType : public GoldType {
 public:
  static constexpr size_t kMaxFixedFields = 6;
  static constexpr size_t kMaxGroupFields = 4;

  /// `fixedFieldCodes` and `groupFieldCodes` are field-type codes, one letter per field.
  constexpr GoldEntryType(char code, std::string_view name, std::string_view fixedFieldCodes,
                          std::string_view groupFieldCodes = {})
      : GoldType(code, name),
        fixedFieldCount_(fixedFieldCodes.size()),
        groupFieldCount_(groupFieldCodes.size()) {
    if (fixedFieldCodes.size() > kMaxFixedFields) throw "too many fixed fields";
    if (groupFieldCodes.size() > kMaxGroupFields) throw "too many group fields";
    for (size_t i = 0; i < fixedFieldCodes.size(); ++i) {
      fixedFieldTypes_[i] = dataTypeOf(fixedFieldCodes[i]);
    }
    for (size_t i = 0; i < groupFieldCodes.size(); ++i) {
      groupFieldTypes_[i] = dataTypeOf(groupFieldCodes[i]);
    }
  }

  /// How many fixed fields a record of this type has.
  constexpr size_t fixedFieldCount() const { return fixedFieldCount_; }
  /// The type of fixed field `index` (< fixedFieldCount()).
  constexpr const GoldDataType& fixedFieldType(size_t index) const {
    return *fixedFieldTypes_[index];
  }
  /// How many fields one repeated group has; 0 when the record type has no groups.
  constexpr size_t groupFieldCount() const { return groupFieldCount_; }
  /// The type of field `index` of a group (< groupFieldCount()).
  constexpr const GoldDataType& groupFieldType(size_t index) const {
    return *groupFieldTypes_[index];
  }
  /// The field count stored in a record of this type with `groups` repeated groups,
  /// the record-type field included.
  constexpr size_t storedFieldCount(size_t groups = 0) const {
    return 1 + fixedFieldCount_ + groups * groupFieldCount_;
  }

 private:
  // Resolved while the descriptor is built at compile time; an unknown letter stops the build.
  static constexpr const GoldDataType* dataTypeOf(char code) {
    for (const GoldDataType* type : GoldDataTypes::kAll) {
      if (type->code() == code) return type;
    }
    throw "unknown field-type code";
  }

  size_t fixedFieldCount_;                                              // fixed fields
  size_t groupFieldCount_;                                              // fields per group
  std::array<const GoldDataType*, kMaxFixedFields> fixedFieldTypes_{};  // their types
  std::array<const GoldDataType*, kMaxGroupFields> groupFieldTypes_{};  // a group's types
};

/// The eight record types, in family order, with their layouts:
///   P  name, version, author, about, case-sensitive flag, start symbol
///   T  the counts of symbols, character sets, rules, DFA states, LALR states
///   C  index, the set's characters
///   S  index, name, kind (a GoldSymbolType number)
///   R  index, head symbol, reserved; then per right-hand-side symbol its index
///   I  initial DFA state, initial LALR state
///   D  index, accepts, accepted symbol, reserved; then per edge: character set, target
///      state, reserved
///   L  index, reserved; then per action: symbol, kind (a GoldLALRAction::Type number),
///      target, reserved
struct GoldEntryTypes {
  static constexpr std::string_view kFamilyName = "GoldEntryType";
  static constexpr GoldEntryType Parameters{'P', "Parameters", "SSSSBI"};
  static constexpr GoldEntryType TableCounts{'T', "TableCounts", "IIIII"};
  static constexpr GoldEntryType CharacterSetTable{'C', "CharacterSetTable", "IS"};
  static constexpr GoldEntryType Symbols{'S', "Symbols", "ISI"};
  static constexpr GoldEntryType Rules{'R', "Rules", "IIE", "I"};
  static constexpr GoldEntryType InitialStates{'I', "InitialStates", "II"};
  static constexpr GoldEntryType DFAStates{'D', "DFAStates", "IBIE", "IIE"};
  static constexpr GoldEntryType LALRStates{'L', "LALRStates", "IE", "IIIE"};
  static constexpr std::array<const GoldEntryType*, 8> kAll = {
      &Parameters, &TableCounts,   &CharacterSetTable, &Symbols,
      &Rules,      &InitialStates, &DFAStates,         &LALRStates};

  /// The first record type with `code`; throws zorvik::Error
  /// "GoldEntryType for code #N 'c' doesn't exist" when there is none.
  static const GoldEntryType& byCode(uint8_t code);
};

}  // namespace pellory
