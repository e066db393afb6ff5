#include "pellory/file.h"

#include <algorithm>

#include "pellory/loaderror.h"
#include "pellory/validator.h"
#include "zorvik/error.h"
#include "zorvik/format.h"
#include "zorvik/readfile.h"

namespace pellory {

namespace {

template <size_t N, class Descriptor>
const Descriptor& findByCode(const std::array<const Descriptor*, N>& family,
                             std::string_view familyName, uint8_t code) {
  for (const Descriptor* type : family) {
    if (static_cast<uint8_t>(type->code()) == code) return *type;
  }
  loaderror::unknownCode(familyName, code);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Descriptors, fields and records.

const GoldDataType& GoldDataTypes::byCode(uint8_t code) {
  return findByCode(kAll, kFamilyName, code);
}

const GoldEntryType& GoldEntryTypes::byCode(uint8_t code) {
  return findByCode(kAll, kFamilyName, code);
}

GoldData GoldData::read(ByteReader& in) {
  const GoldDataType& type = GoldDataTypes::byCode(in.readByte());
  if (&type == &GoldDataTypes::Byte) {
    return GoldData(type, Value(std::in_place_type<uint8_t>, in.readByte()));
  }
  if (&type == &GoldDataTypes::Boolean) {
    uint8_t value = in.readByte();
    if (value > 1) loaderror::badBoolean(value);
    return GoldData(type, Value(std::in_place_type<bool>, value == 1));
  }
  if (&type == &GoldDataTypes::Integer) {
    return GoldData(type, Value(std::in_place_type<int16_t>, in.readInt16()));
  }
  if (&type == &GoldDataTypes::String) {
    return GoldData(type, Value(std::in_place_type<std::u16string>, in.readZeroTerminatedUtf16()));
  }
  return GoldData(type, Value());
}

GoldData GoldData::read(ByteReader& in, const GoldDataType& expected) {
  GoldData data = read(in);
  if (data.type_ != &expected) loaderror::wrongFieldType(expected, *data.type_);
  return data;
}

uint8_t GoldData::asByte() const {
  if (type_ != &GoldDataTypes::Byte) loaderror::wrongAccessor(*type_, "Byte");
  return std::get<uint8_t>(value_);
}

bool GoldData::asBoolean() const {
  if (type_ != &GoldDataTypes::Boolean) loaderror::wrongAccessor(*type_, "Boolean");
  return std::get<bool>(value_);
}

int16_t GoldData::asInteger() const {
  if (type_ != &GoldDataTypes::Integer) loaderror::wrongAccessor(*type_, "Integer");
  return std::get<int16_t>(value_);
}

std::u16string GoldData::asString() const {
  if (type_ != &GoldDataTypes::String) loaderror::wrongAccessor(*type_, "String");
  return std::get<std::u16string>(value_);
}

GoldEntry GoldEntry::read(ByteReader& in) {
  uint8_t marker = in.readByte();
  if (marker != 'M') loaderror::badMarker(marker);
  // The stored count includes the record-type field, which is not kept.
  int32_t wanted = int32_t{in.readInt16()} - 1;
  const GoldEntryType& type =
      GoldEntryTypes::byCode(GoldData::read(in, GoldDataTypes::Byte).asByte());

  std::vector<GoldData> fields;
  // Every field takes at least one byte, so a count larger than the data cannot be real.
  size_t expected = wanted > 0 ? static_cast<size_t>(wanted) : 0;
  fields.reserve(std::max(type.fixedFieldCount(), std::min(expected, in.remaining())));
  for (size_t i = 0; i < type.fixedFieldCount(); ++i) {
    fields.push_back(GoldData::read(in, type.fixedFieldType(i)));
  }
  while (fields.size() < expected) fields.push_back(GoldData::read(in));
  return GoldEntry(type, std::move(fields));
}

// ---------------------------------------------------------------------------------------------
// The file.

namespace {

// The largest file taken for a table. Every count of a table is a 16-bit number, so real
// tables stay far below this; a larger file is refused before it is read.
constexpr uint64_t kMaxTableFileBytes = uint64_t{64} << 20;

// note [reading records in place]
// GoldEntry holds a record as a list of fields; the file reader needs no such list. It takes
// each field as it comes and puts its value where it belongs (a row of a table, a parameter),
// so a table is read with no allocation beyond the rows themselves. The checks are the same
// as GoldEntry's: fixed fields against their fixed types, further fields read whatever their
// type and then taken as Integers where a number is needed.
class RecordReader {
 public:
  // Reads the marker, the field count and the record-type field.
  explicit RecordReader(ByteReader& in) : in_(in) {
    uint8_t marker = in.readByte();
    if (marker != 'M') loaderror::badMarker(marker);
    // The stored count includes the record-type field.
    int32_t wanted = int32_t{in.readInt16()} - 1;
    const GoldDataType& code = readCode();
    if (&code != &GoldDataTypes::Byte) loaderror::wrongFieldType(GoldDataTypes::Byte, code);
    type_ = &GoldEntryTypes::byCode(in.readByte());
    auto fixed = static_cast<int32_t>(type_->fixedFieldCount());
    further_ = wanted > fixed ? static_cast<size_t>(wanted - fixed) : 0;
  }

  const GoldEntryType& type() const { return *type_; }

  // The fixed fields, in the order of the record type.
  int16_t integer() {
    fixedField();
    return in_.readInt16();
  }
  bool boolean() {
    fixedField();
    return readBoolean();
  }
  void string(std::u16string& into) {
    fixedField();
    in_.readZeroTerminatedUtf16(into);
  }
  void empty() { fixedField(); }

  // The further fields that follow the fixed ones.
  size_t further() const { return further_; }
  int16_t furtherInteger() {
    --further_;
    const GoldDataType& type = readCode();
    if (&type != &GoldDataTypes::Integer) {
      skipValue(type);
      loaderror::wrongAccessor(type, "Integer");
    }
    return in_.readInt16();
  }
  void skipFurther() {
    --further_;
    skipValue(readCode());
  }
  void skipRest() {
    while (further_ > 0) skipFurther();
  }

 private:
  // The common codes without the family lookup, which also gives the error for the rest.
  const GoldDataType& readCode() {
    uint8_t code = in_.readByte();
    switch (code) {
      case 'I': return GoldDataTypes::Integer;
      case 'E': return GoldDataTypes::Empty;
      case 'S': return GoldDataTypes::String;
      default: return GoldDataTypes::byCode(code);
    }
  }

  void fixedField() {
    const GoldDataType& expected = type_->fixedFieldType(fixed_++);
    const GoldDataType& found = readCode();
    if (&found != &expected) loaderror::wrongFieldType(expected, found);
  }

  bool readBoolean() {
    uint8_t value = in_.readByte();
    if (value > 1) loaderror::badBoolean(value);
    return value == 1;
  }

  void skipValue(const GoldDataType& type) {
    if (&type == &GoldDataTypes::Byte) in_.readByte();
    if (&type == &GoldDataTypes::Boolean) readBoolean();
    if (&type == &GoldDataTypes::Integer) in_.readInt16();
    if (&type == &GoldDataTypes::String) in_.skipZeroTerminatedUtf16();
  }

  ByteReader& in_;
  const GoldEntryType* type_ = nullptr;  // the record's type
  size_t fixed_ = 0;                     // fixed fields read so far
  size_t further_ = 0;                   // further fields still to read
};

int32_t checkedCount(RecordReader& record, const GoldEntryType& table) {
  int32_t count = record.integer();
  if (count < 0) loaderror::negativeCount(table, count);
  return count;
}

// note [rows as they arrive]
// The counts record announces up to 32,767 entries per table before any row is read, so a
// small file could make the reader hold megabytes of empty rows if the tables were sized
// from it. Instead each table keeps its rows in the order their records come, with the
// index each names, and places them only once the whole file is read and every entry has
// been found exactly once. A file with its records in index order (as every compiled table
// is) needs no placing: the rows are the table. What the reader holds beyond the rows is
// one byte per announced entry, to find a second record for an entry when it comes.
constexpr size_t kMinIndexedRecordBytes = 8;  // marker, field count, record type, index
constexpr size_t kMinIntegerFieldBytes = 3;   // code and 16-bit value

// The rows of one table as their records arrive, with what each record filled.
template <class Row>
class ArrivingRows {
 public:
  // `count` entries are announced; `left` bytes of the file could hold some of them.
  void announce(size_t count, size_t left) {
    seen_.assign(count, 0);
    size_t room = std::min(count, left / kMinIndexedRecordBytes);
    rows_.reserve(room);
    indices_.reserve(room);
  }

  // A new row for entry `index`, which no record has filled yet.
  Row& add(const GoldEntryType& type, int32_t index) {
    // Compared unsigned, so a negative index fails the same check.
    if (static_cast<uint32_t>(index) >= seen_.size())
      loaderror::badIndex(type, index, seen_.size());
    auto at = static_cast<size_t>(index);
    if (seen_[at]) loaderror::badEntry(type, at, "a second record gives it");
    seen_[at] = 1;
    inOrder_ = inOrder_ && at == rows_.size();
    indices_.push_back(static_cast<uint32_t>(at));
    return rows_.emplace_back();
  }

  void checkComplete(const GoldEntryType& type) const {
    for (size_t i = 0; i < seen_.size(); ++i) {
      if (!seen_[i]) {
        loaderror::badEntry(
            type, i,
            zorvik::format("no record gives it (the TableCounts entry announces {})",
                           seen_.size()));
      }
    }
  }

  // After checkComplete: every entry has exactly one row, which goes to its index.
  void placeInto(std::vector<Row>& table) {
    if (inOrder_) {
      table = std::move(rows_);
      return;
    }
    table.clear();
    table.resize(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) table[indices_[i]] = std::move(rows_[i]);
  }

 private:
  std::vector<Row> rows_;          // the rows in arrival order
  std::vector<uint32_t> indices_;  // per row, the entry its record names
  std::vector<uint8_t> seen_;      // per announced entry: a record has filled it
  bool inOrder_ = true;            // every row so far came at its own index
};

// How many further fields a record can still have: each takes at least an Integer's bytes
// where numbers are wanted, so a larger field count than the data left cannot be real.
size_t plausibleFields(size_t further, const ByteReader& in) {
  return std::min(further, in.remaining() / kMinIntegerFieldBytes);
}

}  // namespace

GoldFile::GoldFile(const std::string& filename) : GoldFile(fromBytes(readBytes(filename))) {}

std::string GoldFile::readBytes(const std::string& filename) {
  try {
    return zorvik::readWholeFile(filename, kMaxTableFileBytes);
  } catch (...) {
    throw zorvik::Error(kLoadErrorMessage, std::current_exception());
  }
}

GoldFile GoldFile::fromBytes(const std::vector<uint8_t>& bytes) {
  return fromBytes(bytes.data(), bytes.size());
}

GoldFile GoldFile::fromBytes(const std::string& bytes) {
  return fromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

GoldFile GoldFile::fromBytes(const uint8_t* data, size_t size) {
  GoldFile file;
  try {
    ByteReader in(data, size);
    file.readTables(in);
  } catch (...) {
    throw zorvik::Error(kLoadErrorMessage, std::current_exception());
  }
  return file;
}

void GoldFile::readTables(ByteReader& in) {
  std::u16string header;
  in.readZeroTerminatedUtf16(header);
  if (header != kHeader) loaderror::badHeader(header);

  bool parametersSeen = false;
  bool countsSeen = false;
  bool initialStatesSeen = false;
  ArrivingRows<GoldSymbol> symbols;
  ArrivingRows<GoldCharSet> charSets;
  ArrivingRows<GoldRule> rules;
  ArrivingRows<GoldDFAState> dfaStates;
  ArrivingRows<GoldLALRState> lalrStates;
  while (!in.atEnd()) {
    RecordReader record(in);
    const GoldEntryType& type = record.type();
    if (&type == &GoldEntryTypes::Parameters) {
      if (parametersSeen) loaderror::duplicateRecord(type);
      record.string(name);
      record.string(ver);
      record.string(author);
      record.string(about);
      caseSensitive = record.boolean();
      startSymbolIndex = record.integer();
      parametersSeen = true;
    } else if (&type == &GoldEntryTypes::TableCounts) {
      if (countsSeen) loaderror::duplicateRecord(type);
      // All five are checked before any table grows (note [rows as they arrive]).
      int32_t symbolCount = checkedCount(record, GoldEntryTypes::Symbols);
      int32_t charSetCount = checkedCount(record, GoldEntryTypes::CharacterSetTable);
      int32_t ruleCount = checkedCount(record, GoldEntryTypes::Rules);
      int32_t dfaCount = checkedCount(record, GoldEntryTypes::DFAStates);
      int32_t lalrCount = checkedCount(record, GoldEntryTypes::LALRStates);
      symbols.announce(static_cast<size_t>(symbolCount), in.remaining());
      charSets.announce(static_cast<size_t>(charSetCount), in.remaining());
      rules.announce(static_cast<size_t>(ruleCount), in.remaining());
      dfaStates.announce(static_cast<size_t>(dfaCount), in.remaining());
      lalrStates.announce(static_cast<size_t>(lalrCount), in.remaining());
      countsSeen = true;
    } else if (&type == &GoldEntryTypes::InitialStates) {
      if (initialStatesSeen) loaderror::duplicateRecord(type);
      initialDFAState = record.integer();
      initialLALRState = record.integer();
      initialStatesSeen = true;
    } else {
      int32_t index = record.integer();
      if (!countsSeen) loaderror::countsNotYetFound(type);
      if (&type == &GoldEntryTypes::CharacterSetTable) {
        record.string(charSets.add(type, index).chars);
      } else if (&type == &GoldEntryTypes::Symbols) {
        GoldSymbol& symbol = symbols.add(type, index);
        record.string(symbol.name);
        symbol.type = static_cast<GoldSymbolType>(record.integer());
        symbol.id = index;
      } else if (&type == &GoldEntryTypes::Rules) {
        GoldRule& rule = rules.add(type, index);
        rule.symbolIndex = record.integer();
        record.empty();
        rule.subSymbolIndices.reserve(plausibleFields(record.further(), in));
        while (record.further() > 0) rule.subSymbolIndices.push_back(record.furtherInteger());
      } else if (&type == &GoldEntryTypes::DFAStates) {
        // Edges come in groups after the fixed fields: set, target, reserved.
        GoldDFAState& state = dfaStates.add(type, index);
        state.accept = record.boolean();
        state.acceptSymbolIndex = record.integer();
        record.empty();
        const size_t group = type.groupFieldCount();
        state.edges.reserve(plausibleFields(record.further(), in) / group);
        while (record.further() >= group) {
          GoldDFAStateEdge edge;
          edge.charSetIndex = record.furtherInteger();
          edge.targetDFAStateIndex = record.furtherInteger();
          record.skipFurther();
          state.edges.push_back(edge);
        }
      } else if (&type == &GoldEntryTypes::LALRStates) {
        // Actions come in groups after the fixed fields: symbol, kind, target, reserved.
        GoldLALRState& state = lalrStates.add(type, index);
        record.empty();
        const size_t group = type.groupFieldCount();
        state.actions.reserve(plausibleFields(record.further(), in) / group);
        while (record.further() >= group) {
          GoldLALRAction action;
          action.symbolId = record.furtherInteger();
          action.type = static_cast<GoldLALRAction::Type>(record.furtherInteger());
          action.target = record.furtherInteger();
          record.skipFurther();
          state.actions.push_back(action);
        }
      }
    }
    // Fields after the last whole group, and those of records that use none.
    record.skipRest();
  }
  if (!parametersSeen) loaderror::missingRecord("Paramaters");
  if (!countsSeen) loaderror::missingRecord("TableCounts");
  if (!initialStatesSeen) loaderror::missingRecord("InitialStates");
  symbols.checkComplete(GoldEntryTypes::Symbols);
  charSets.checkComplete(GoldEntryTypes::CharacterSetTable);
  rules.checkComplete(GoldEntryTypes::Rules);
  dfaStates.checkComplete(GoldEntryTypes::DFAStates);
  lalrStates.checkComplete(GoldEntryTypes::LALRStates);
  symbols.placeInto(symbolTable);
  charSets.placeInto(characterSetTable);
  rules.placeInto(ruleTable);
  dfaStates.placeInto(dfaTable);
  lalrStates.placeInto(lalrTable);
  validateTables(*this);
}

}  // namespace pellory
