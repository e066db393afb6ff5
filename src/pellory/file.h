#pragma once
// The reader of compiled grammar table files (format "GOLD Parser Tables/v1.0"), in three
// layers: a field (GoldData), a record of fields (GoldEntry) and the file of records
// (GoldFile). The format itself — field and record types, their codes and layouts — is
// described once, in cgtformat.h.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pellory/base.h"
#include "pellory/bytereader.h"
#include "pellory/cgtformat.h"

namespace pellory {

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
  static constexpr std::u16string_view kHeader = kCgtHeader;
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
  /// The constructor in two steps: readBytes reads the file (failing as the constructor
  /// does when it cannot be read or is too large), fromBytes reads and checks the tables of
  /// a file already held in memory (failing as the constructor does on a damaged table).
  static std::string readBytes(const std::string& filename);
  static GoldFile fromBytes(const std::vector<uint8_t>& bytes);
  static GoldFile fromBytes(const std::string& bytes);
  static GoldFile fromBytes(const uint8_t* data, size_t size);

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
