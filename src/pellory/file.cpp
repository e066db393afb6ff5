#include "pellory/file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "pellory/utf16.h"
#include "zorvik/error.h"
#include "zorvik/format.h"

namespace pellory {

// ---------------------------------------------------------------------------------------------
// Messages. Every failure of the reader is built here; GoldFile wraps each one in the load
// error, so these are the causes a user sees under "Problem loading GOLD .cgt file".

namespace {

[[noreturn]] void fail(const std::string& message) { throw zorvik::Error(message); }

// A code byte as a character for messages. Unprintable bytes are shown as '?' so that the
// message stays one line of valid text (and a zero byte does not cut it short).
char printable(uint8_t code) { return code >= 0x20 && code < 0x7F ? static_cast<char>(code) : '?'; }

[[noreturn]] void failUnknownCode(std::string_view family, uint8_t code) {
  fail(zorvik::format("{} for code #{} '{}' doesn't exist", family, code, printable(code)));
}

[[noreturn]] void failBadBoolean(uint8_t value) {
  // Written as a signed 8-bit number: 255 shows as -1.
  fail(zorvik::format("Expected a GoldDataTypes.Boolean (0 or 1) but got {}",
                      value < 0x80 ? int32_t{value} : int32_t{value} - 0x100));
}

[[noreturn]] void failWrongFieldType(const GoldDataType& expected, const GoldDataType& found) {
  fail(zorvik::format("Expected a field of type #{} '{}' ({}) but found #{} '{}'",
                      static_cast<int32_t>(expected.code()), expected.code(), expected.name(),
                      static_cast<int32_t>(found.code()), found.code()));
}

[[noreturn]] void failWrongAccessor(const GoldDataType& found, std::string_view wanted) {
  fail(zorvik::format("Type is {}, not {}", found.name(), wanted));
}

[[noreturn]] void failBadMarker(uint8_t marker) {
  fail(zorvik::format("Expected record type 'M' (Multitype) but found #{} '{}'", marker,
                      printable(marker)));
}

[[noreturn]] void failBadHeader(std::u16string_view found) {
  fail(zorvik::format("Unexpected filetype field\nExpected: \"{}\"\nFound:    \"{}\"",
                      utf16ToUtf8(GoldFile::kHeader), utf16ToUtf8(found)));
}

[[noreturn]] void failDuplicate(const GoldEntryType& type) {
  fail(zorvik::format("Multiple {} entries", type.name()));
}

// `what` is spelt as the established messages have it: "Paramaters", not "Parameters".
[[noreturn]] void failMissing(std::string_view what) {
  fail(zorvik::format("{} entry missing", what));
}

[[noreturn]] void failCountsNotYetFound(const GoldEntryType& type) {
  fail(zorvik::format("TableCounts entry not yet found when trying to read {} entry", type.name()));
}

[[noreturn]] void failBadIndex(const GoldEntryType& type, int32_t index, size_t tableSize) {
  fail(zorvik::format("Invalid {} index. Found {}, expected < {}", type.name(), index, tableSize));
}

[[noreturn]] void failNegativeCount(const GoldEntryType& table, int32_t count) {
  fail(zorvik::format("Invalid TableCounts entry: the {} count must be 0 or more but is {}",
                      table.name(), count));
}

[[noreturn]] void failOpen(const std::string& filename, int error) {
  throw zorvik::IoError(
      zorvik::format("Cannot open file \"{}\": {}", filename, std::strerror(error)));
}

[[noreturn]] void failRead(const std::string& filename, int error) {
  throw zorvik::IoError(
      zorvik::format("Cannot read file \"{}\": {}", filename, std::strerror(error)));
}

// ---------------------------------------------------------------------------------------------

template <size_t N, class Descriptor>
const Descriptor& findByCode(const std::array<const Descriptor*, N>& family,
                             std::string_view familyName, uint8_t code) {
  for (const Descriptor* type : family) {
    if (static_cast<uint8_t>(type->code()) == code) return *type;
  }
  failUnknownCode(familyName, code);
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::vector<uint8_t> readWholeFile(const std::string& filename) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(filename.c_str(), "rb"));
  if (!file) failOpen(filename, errno);
  std::vector<uint8_t> bytes;
  constexpr size_t kChunk = 64 * 1024;
  while (true) {
    size_t used = bytes.size();
    bytes.resize(used + kChunk);
    size_t got = std::fread(bytes.data() + used, 1, kChunk, file.get());
    bytes.resize(used + got);
    if (got < kChunk) break;
  }
  if (std::ferror(file.get())) failRead(filename, errno);
  return bytes;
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
    if (value > 1) failBadBoolean(value);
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
  if (data.type_ != &expected) failWrongFieldType(expected, *data.type_);
  return data;
}

uint8_t GoldData::asByte() const {
  if (type_ != &GoldDataTypes::Byte) failWrongAccessor(*type_, "Byte");
  return std::get<uint8_t>(value_);
}

bool GoldData::asBoolean() const {
  if (type_ != &GoldDataTypes::Boolean) failWrongAccessor(*type_, "Boolean");
  return std::get<bool>(value_);
}

int16_t GoldData::asInteger() const {
  if (type_ != &GoldDataTypes::Integer) failWrongAccessor(*type_, "Integer");
  return std::get<int16_t>(value_);
}

std::u16string GoldData::asString() const {
  if (type_ != &GoldDataTypes::String) failWrongAccessor(*type_, "String");
  return std::get<std::u16string>(value_);
}

GoldEntry GoldEntry::read(ByteReader& in) {
  uint8_t marker = in.readByte();
  if (marker != 'M') failBadMarker(marker);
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

GoldFile::GoldFile(const std::string& filename) {
  try {
    std::vector<uint8_t> bytes = readWholeFile(filename);
    ByteReader in(bytes.data(), bytes.size());
    readTables(in);
  } catch (...) {
    throw zorvik::Error(kLoadErrorMessage, std::current_exception());
  }
}

GoldFile GoldFile::fromBytes(const std::vector<uint8_t>& bytes) {
  GoldFile file;
  try {
    ByteReader in(bytes.data(), bytes.size());
    file.readTables(in);
  } catch (...) {
    throw zorvik::Error(kLoadErrorMessage, std::current_exception());
  }
  return file;
}

namespace {

// The table a record with an index fills, and its record type for messages.
template <class Row>
Row& rowAt(std::vector<Row>& table, const GoldEntry& entry) {
  int32_t index = entry.field(0).asInteger();
  // Compared unsigned, so a negative index fails the same check.
  if (static_cast<uint32_t>(index) >= table.size()) failBadIndex(entry.type(), index, table.size());
  return table[static_cast<size_t>(index)];
}

int32_t checkedCount(const GoldEntry& entry, size_t field, const GoldEntryType& table) {
  int32_t count = entry.field(field).asInteger();
  if (count < 0) failNegativeCount(table, count);
  return count;
}

}  // namespace

void GoldFile::readTables(ByteReader& in) {
  std::u16string header = in.readZeroTerminatedUtf16();
  if (header != kHeader) failBadHeader(header);

  bool parametersSeen = false;
  bool countsSeen = false;
  bool initialStatesSeen = false;
  while (!in.atEnd()) {
    GoldEntry entry = GoldEntry::read(in);
    const GoldEntryType& type = entry.type();
    if (&type == &GoldEntryTypes::Parameters) {
      if (parametersSeen) failDuplicate(type);
      name = entry.field(0).asString();
      ver = entry.field(1).asString();
      author = entry.field(2).asString();
      about = entry.field(3).asString();
      caseSensitive = entry.field(4).asBoolean();
      startSymbolIndex = entry.field(5).asInteger();
      parametersSeen = true;
    } else if (&type == &GoldEntryTypes::TableCounts) {
      if (countsSeen) failDuplicate(type);
      // All five are checked before any table grows.
      int32_t symbols = checkedCount(entry, 0, GoldEntryTypes::Symbols);
      int32_t charSets = checkedCount(entry, 1, GoldEntryTypes::CharacterSetTable);
      int32_t rules = checkedCount(entry, 2, GoldEntryTypes::Rules);
      int32_t dfaStates = checkedCount(entry, 3, GoldEntryTypes::DFAStates);
      int32_t lalrStates = checkedCount(entry, 4, GoldEntryTypes::LALRStates);
      symbolTable.resize(static_cast<size_t>(symbols));
      characterSetTable.resize(static_cast<size_t>(charSets));
      ruleTable.resize(static_cast<size_t>(rules));
      dfaTable.resize(static_cast<size_t>(dfaStates));
      lalrTable.resize(static_cast<size_t>(lalrStates));
      countsSeen = true;
    } else if (&type == &GoldEntryTypes::InitialStates) {
      if (initialStatesSeen) failDuplicate(type);
      initialDFAState = entry.field(0).asInteger();
      initialLALRState = entry.field(1).asInteger();
      initialStatesSeen = true;
    } else {
      if (!countsSeen) failCountsNotYetFound(type);
      readTableRow(entry);
    }
  }
  if (!parametersSeen) failMissing("Paramaters");
  if (!countsSeen) failMissing("TableCounts");
  if (!initialStatesSeen) failMissing("InitialStates");
}

void GoldFile::readTableRow(const GoldEntry& entry) {
  const GoldEntryType& type = entry.type();
  size_t fields = entry.fieldCount();
  if (&type == &GoldEntryTypes::CharacterSetTable) {
    rowAt(characterSetTable, entry).chars = entry.field(1).asString();
  } else if (&type == &GoldEntryTypes::Symbols) {
    GoldSymbol& symbol = rowAt(symbolTable, entry);
    symbol.name = entry.field(1).asString();
    symbol.type = static_cast<GoldSymbolType>(entry.field(2).asInteger());
    symbol.id = entry.field(0).asInteger();
  } else if (&type == &GoldEntryTypes::Rules) {
    GoldRule& rule = rowAt(ruleTable, entry);
    rule.symbolIndex = entry.field(1).asInteger();
    rule.subSymbolIndices.clear();
    rule.subSymbolIndices.reserve(fields - 3);
    for (size_t i = 3; i < fields; ++i) rule.subSymbolIndices.push_back(entry.field(i).asInteger());
  } else if (&type == &GoldEntryTypes::DFAStates) {
    // Edges come in groups of three after the four fixed fields: set, target, reserved.
    GoldDFAState& state = rowAt(dfaTable, entry);
    state.accept = entry.field(1).asBoolean();
    state.acceptSymbolIndex = entry.field(2).asInteger();
    state.edges.clear();
    state.edges.reserve((fields - 4) / 3);
    for (size_t i = 4; i + 3 <= fields; i += 3) {
      state.edges.push_back({entry.field(i).asInteger(), entry.field(i + 1).asInteger()});
    }
  } else if (&type == &GoldEntryTypes::LALRStates) {
    // Actions come in groups of four after the two fixed fields: symbol, kind, target, reserved.
    GoldLALRState& state = rowAt(lalrTable, entry);
    state.actions.clear();
    state.actions.reserve((fields - 2) / 4);
    for (size_t i = 2; i + 4 <= fields; i += 4) {
      GoldLALRAction action;
      action.symbolId = entry.field(i).asInteger();
      action.type = static_cast<GoldLALRAction::Type>(entry.field(i + 1).asInteger());
      action.target = entry.field(i + 2).asInteger();
      state.actions.push_back(action);
    }
  }
}

}  // namespace pellory
