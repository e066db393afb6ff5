#pragma once
// The reader of compiled grammar table files (format "GOLD Parser Tables/v1.0"), in three
// layers: a field (GoldData), a record of fields (GoldEntry) and the file of records
// (GoldFile). Field and record types are described by the descriptors of GoldDataTypes and
// GoldEntryTypes, looked up by their one-letter codes and compared by identity.
//
// File layout, all numbers little-endian:
//   header   UTF-16 string "GOLD Parser Tables/v1.0" ended by a zero unit
//   records  up to the end of the file, each: 'M', int16 N, then N fields of which the first
//            is a Byte holding the record-type letter
//   field    a type-code byte and its value: E (nothing), b (byte), B (byte 0 or 1),
//            I (int16), S (UTF-16 units up to a zero unit)

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pellory/base.h"
#include "pellory/bytereader.h"

namespace pellory {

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

/// The type of a record, with the types of the fixed fields that follow its record-type field.
class GoldEntryType : public GoldType {
 public:
  static constexpr size_t kMaxFixedFields = 6;

  /// `fixedFieldCodes` are field-type codes, one letter per fixed field.
  constexpr GoldEntryType(char code, std::string_view name, std::string_view fixedFieldCodes)
      : GoldType(code, name), fixedFieldCount_(fixedFieldCodes.size()) {
    if (fixedFieldCodes.size() > kMaxFixedFields) throw "too many fixed fields";
    for (size_t i = 0; i < fixedFieldCodes.size(); ++i) {
      fixedFieldTypes_[i] = dataTypeOf(fixedFieldCodes[i]);
    }
  }

  /// How many fixed fields a record of this type has.
  constexpr size_t fixedFieldCount() const { return fixedFieldCount_; }
  /// The type of fixed field `index` (< fixedFieldCount()).
  constexpr const GoldDataType& fixedFieldType(size_t index) const {
    return *fixedFieldTypes_[index];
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
  std::array<const GoldDataType*, kMaxFixedFields> fixedFieldTypes_{};  // their types
};

/// The eight record types, in family order.
struct GoldEntryTypes {
  static constexpr std::string_view kFamilyName = "GoldEntryType";
  static constexpr GoldEntryType Parameters{'P', "Parameters", "SSSSBI"};
  static constexpr GoldEntryType TableCounts{'T', "TableCounts", "IIIII"};
  static constexpr GoldEntryType CharacterSetTable{'C', "CharacterSetTable", "IS"};
  static constexpr GoldEntryType Symbols{'S', "Symbols", "ISI"};
  static constexpr GoldEntryType Rules{'R', "Rules", "IIE"};
  static constexpr GoldEntryType InitialStates{'I', "InitialStates", "II"};
  static constexpr GoldEntryType DFAStates{'D', "DFAStates", "IBIE"};
  static constexpr GoldEntryType LALRStates{'L', "LALRStates", "IE"};
  static constexpr std::array<const GoldEntryType*, 8> kAll = {
      &Parameters, &TableCounts,   &CharacterSetTable, &Symbols,
      &Rules,      &InitialStates, &DFAStates,         &LALRStates};

  /// The first record type with `code`; throws zorvik::Error
  /// "GoldEntryType for code #N 'c' doesn't exist" when there is none.
  static const GoldEntryType& byCode(uint8_t code);
};

/// One field: its type and its value.
class GoldData {
 public:
  /// Reads a field of any type. Throws zorvik::Error on an unknown type code or a Boolean
  /// other than 0 or 1, zorvik::IoError when the data ends inside the field.
  static GoldData read(ByteReader& in);
  /// Reads a field as read(in) does and throws zorvik::Error unless its type is `expected`.
  static GoldData read(ByteReader& in, const GoldDataType& expected);

  /// The field's type.
  const GoldDataType& type() const { return *type_; }

  /// The value of a Byte field; throws zorvik::Error "Type is X, not Byte" otherwise.
  uint8_t asByte() const;
  /// The value of a Boolean field; throws zorvik::Error "Type is X, not Boolean" otherwise.
  bool asBoolean() const;
  /// The value of an Integer field; throws zorvik::Error "Type is X, not Integer" otherwise.
  int16_t asInteger() const;
  /// A copy of a String field's units; throws zorvik::Error "Type is X, not String" otherwise.
  std::u16string asString() const;

 private:
  using Value = std::variant<std::monostate, uint8_t, bool, int16_t, std::u16string>;
  GoldData(const GoldDataType& type, Value value) : type_(&type), value_(std::move(value)) {}

  const GoldDataType* type_;  // one of GoldDataTypes
  Value value_;               // held in the width of the type; monostate for Empty
};

/// One record: its type and its fields after the record-type field, in file order.
class GoldEntry {
 public:
  /// Reads a record: 'M', the field count N, the record-type field, the type's fixed fields
  /// (always, even when N says fewer) and then further fields up to N - 1 in all. Throws
  /// zorvik::Error on a bad marker, code or field type, zorvik::IoError at the end of data.
  static GoldEntry read(ByteReader& in);

  /// The record's type.
  const GoldEntryType& type() const { return *type_; }
  /// Fields held, never fewer than the type's fixed fields.
  size_t fieldCount() const { return fields_.size(); }
  /// Field `index`, 0 being the first after the record-type field; throws std::out_of_range.
  const GoldData& field(size_t index) const { return fields_.at(index); }

 private:
  GoldEntry(const GoldEntryType& type, std::vector<GoldData> fields)
      : type_(&type), fields_(std::move(fields)) {}

  const GoldEntryType* type_;     // one of GoldEntryTypes
  std::vector<GoldData> fields_;  // fields after the record-type field
};

/// The parameters and tables of one compiled grammar table file.
class GoldFile {
 public:
  /// The header every file starts with.
  static constexpr std::u16string_view kHeader = u"GOLD Parser Tables/v1.0";
  /// The message of every load failure; the failure itself is its cause.
  static constexpr const char* kLoadErrorMessage = "Problem loading GOLD .cgt file";

  /// Empty tables, to be filled by hand (tests, tables built in memory).
  GoldFile() = default;
  /// Reads the whole table file at `filename` with one read, then checks the tables with
  /// validateTables (validator.h): a file that loads is a table the engine can run. Each
  /// entry the counts announce must come from exactly one record. Every failure, including
  /// opening the file and a file larger than 64 MB, throws zorvik::Error(kLoadErrorMessage)
  /// whose cause is the failure.
  explicit GoldFile(const std::string& filename);
  /// Reads and checks a table file already held in memory; fails as the constructor does.
  static GoldFile fromBytes(const std::vector<uint8_t>& bytes);

  std::u16string name;                         // grammar name
  std::u16string ver;                          // grammar version text
  std::u16string author;                       // grammar author
  std::u16string about;                        // grammar description
  bool caseSensitive = false;                  // the grammar's case-sensitivity setting
  int32_t startSymbolIndex = 0;                // symbolTable index of the start symbol
  int32_t initialDFAState = 0;                 // dfaTable index where tokenising starts
  int32_t initialLALRState = 0;                // lalrTable index where parsing starts
  std::vector<GoldSymbol> symbolTable;         // symbols by index
  std::vector<GoldCharSet> characterSetTable;  // character sets by index
  std::vector<GoldRule> ruleTable;             // rules by index
  std::vector<GoldDFAState> dfaTable;          // DFA states by index
  std::vector<GoldLALRState> lalrTable;        // LALR states by index

 private:
  void readTables(ByteReader& in);
};

}  // namespace pellory
