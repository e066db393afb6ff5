#pragma once
// Test-only: builds compiled grammar table files field by field, so that the reader's tests
// can state each fixture, and each corruption of it, right where it is used.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "pellory/cgtwriter.h"
#include "pellory/file.h"

namespace pellory {

/// One field as it is written: a type code and its value.
struct CgtField {
  char code;            // field-type code written before the value
  int32_t number = 0;   // value of b, B and I fields (I keeps the low 16 bits)
  std::u16string text;  // value of S fields
};

inline CgtField E() { return {'E', 0, {}}; }
inline CgtField b(int32_t value) { return {'b', value, {}}; }
inline CgtField B(int32_t raw) { return {'B', raw, {}}; }
inline CgtField I(int32_t value) { return {'I', value, {}}; }
inline CgtField S(std::u16string text) { return {'S', 0, std::move(text)}; }

/// A fixture file being written, over the format's one writer (cgtwriter.h); the fields
/// come as CgtField values, so a test can also write codes and values no valid file holds.
class CgtWriter {
 public:
  /// A zero-terminated UTF-16LE string, by default the valid header.
  CgtWriter& header(std::u16string_view text = GoldFile::kHeader) {
    writer_.header(text);
    return *this;
  }

  /// 'M', the field count (with the record-type field), the record-type Byte and `fields`.
  CgtWriter& record(char type, const std::vector<CgtField>& fields) {
    return recordWithCount(static_cast<int32_t>(fields.size()) + 1, type, fields);
  }

  /// As record(), with `count` stored as the field count whatever `fields` holds.
  CgtWriter& recordWithCount(int32_t count, char type, const std::vector<CgtField>& fields) {
    writer_.rawRecord(count, static_cast<uint8_t>(type));
    for (const CgtField& f : fields) field(f);
    return *this;
  }

  CgtWriter& field(const CgtField& f) {
    switch (f.code) {
      case 'E': writer_.empty(); break;
      case 'b': writer_.byte(static_cast<uint8_t>(f.number)); break;
      case 'B': writer_.rawBoolean(static_cast<uint8_t>(f.number)); break;
      case 'I': writer_.integer(f.number); break;
      case 'S': writer_.string(f.text); break;
      default: writer_.rawByte(static_cast<uint8_t>(f.code));  // a code no field type has
    }
    return *this;
  }

  CgtWriter& byte(uint8_t value) {
    writer_.rawByte(value);
    return *this;
  }

  CgtWriter& int16(int32_t value) {
    writer_.rawInt16(value);
    return *this;
  }

  std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(bytes_.begin(), bytes_.end()); }

  CgtWriter() = default;
  CgtWriter(const CgtWriter& other) : bytes_(other.bytes_) {}

 private:
  std::string bytes_;
  GoldWriter writer_{bytes_};
};

/// The fields of a counts record: 5 symbols, 2 character sets, 2 rules, 3 DFA and 3 LALR states.
inline std::vector<CgtField> smallCounts() { return {I(5), I(2), I(2), I(3), I(3)}; }

/// One record as it is written: its type letter and the fields after the record-type field.
struct CgtRecord {
  char type;
  std::vector<CgtField> fields;
};

/// A complete small grammar of every record type, `I` last so that every cut-off loses it:
///   symbols  0 EOF, 1 Error, 2 Whitespace, 3 Ident, 4 <Expr>
///   rules    0 <Expr> ::= Ident, 1 <Expr> ::= (empty)
///   DFA      0 -ab-> 1 (Ident, loops on ab), 0 -blank-> 2 (Whitespace)
///   LALR     0: Ident shift 1, <Expr> goto 2, EOF reduce 1; 1: EOF reduce 0; 2: EOF accept
inline std::vector<CgtRecord> smallGrammarRecords() {
  return {
      {'P', {S(u"Small"), S(u"1.0"), S(u"Tester"), S(u"A small grammar"), B(1), I(4)}},
      {'T', smallCounts()},
      {'C', {I(0), S(u"ab")}},
      {'C', {I(1), S(u" ")}},
      {'S', {I(0), S(u"EOF"), I(3)}},
      {'S', {I(1), S(u"Error"), I(7)}},
      {'S', {I(2), S(u"Whitespace"), I(2)}},
      {'S', {I(3), S(u"Ident"), I(1)}},
      {'S', {I(4), S(u"Expr"), I(0)}},
      {'R', {I(0), I(4), E(), I(3)}},
      {'R', {I(1), I(4), E()}},
      {'D', {I(0), B(0), I(0), E(), I(0), I(1), E(), I(1), I(2), E()}},
      {'D', {I(1), B(1), I(3), E(), I(0), I(1), E()}},
      {'D', {I(2), B(1), I(2), E()}},
      {'L', {I(0), E(), I(3), I(1), I(1), E(), I(4), I(3), I(2), E(), I(0), I(2), I(1), E()}},
      {'L', {I(1), E(), I(0), I(2), I(0), E()}},
      {'L', {I(2), E(), I(0), I(4), I(0), E()}},
      {'I', {I(0), I(0)}},
  };
}

/// The file of `records`, after the valid header.
inline std::vector<uint8_t> writeRecords(const std::vector<CgtRecord>& records) {
  CgtWriter w;
  w.header();
  for (const CgtRecord& r : records) w.record(r.type, r.fields);
  return w.bytes();
}

/// The small grammar's file.
inline std::vector<uint8_t> smallGrammar() { return writeRecords(smallGrammarRecords()); }

/// A file in the test temporary directory holding `bytes`, removed again on destruction.
class TempFile {
 public:
  explicit TempFile(const std::vector<uint8_t>& bytes) {
    static int counter = 0;
    path_ = ::testing::TempDir() + "pellory_" + std::to_string(::getpid()) + "_" +
            std::to_string(counter++) + ".cgt";
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  ~TempFile() { std::remove(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace pellory
