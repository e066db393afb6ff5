#include "cgtc/cgt_writer.h"

#include <cstdint>
#include <initializer_list>

namespace cgtc {

std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    int length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 1;
    if (c >= 0xF5) length = 1;
    uint32_t cp = length == 1 ? c : length == 2 ? c & 0x1Fu : length == 3 ? c & 0x0Fu : c & 0x07u;
    bool valid = length > 1 && i + static_cast<size_t>(length) <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      auto d = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      valid = (d & 0xC0) == 0x80;
      cp = (cp << 6) | (d & 0x3Fu);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not valid sequences.
    if (valid)
      valid = !(length == 3 && cp < 0x800) && !(length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
              !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!valid) {
      out += static_cast<char16_t>(c);
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += static_cast<size_t>(length);
  }
  return out;
}

namespace {

class RecordWriter {
 public:
  explicit RecordWriter(std::string& out) : out_(out) {}

  void header() { units(utf8ToUtf16("GOLD Parser Tables/v1.0")); }

  // Starts a record of `fieldCount` fields, counting the record-type field.
  void record(char type, size_t fieldCount) {
    out_ += 'M';
    int16(static_cast<int>(fieldCount));
    out_ += 'b';
    out_ += type;
  }
  void empty() { out_ += 'E'; }
  void boolean(bool value) {
    out_ += 'B';
    out_ += static_cast<char>(value ? 1 : 0);
  }
  void integer(int value) {
    out_ += 'I';
    int16(value);
  }
  void string(std::string_view utf8) {
    out_ += 'S';
    units(utf8ToUtf16(utf8));
  }
  void charSet(const ByteSet& set) {
    out_ += 'S';
    std::u16string members;
    // Byte 0 never reaches a set (it would end the string); regexToNfa leaves it out.
    for (int b = 1; b < 256; ++b)
      if (set.test(static_cast<size_t>(b))) members += static_cast<char16_t>(b);
    units(members);
  }

 private:
  void int16(int value) {
    auto v = static_cast<uint16_t>(value);
    out_ += static_cast<char>(v & 0xFF);
    out_ += static_cast<char>(v >> 8);
  }
  void units(const std::u16string& text) {
    for (char16_t u : text) int16(u);
    int16(0);
  }

  std::string& out_;
};

}  // namespace

std::string writeCgt(const CgtTables& t) {
  std::string out;
  RecordWriter w(out);
  w.header();

  w.record('P', 7);
  w.string(t.name);
  w.string(t.version);
  w.string(t.author);
  w.string(t.about);
  w.boolean(t.caseSensitive);
  w.integer(t.startSymbol);

  w.record('T', 6);
  for (size_t count :
       {t.symbols.size(), t.charSets.size(), t.rules.size(), t.dfaStates.size(), t.lalrStates.size()})
    w.integer(static_cast<int>(count));

  w.record('I', 3);
  w.integer(t.initialDfaState);
  w.integer(t.initialLalrState);

  for (size_t i = 0; i < t.charSets.size(); ++i) {
    w.record('C', 3);
    w.integer(static_cast<int>(i));
    w.charSet(t.charSets[i]);
  }
  for (size_t i = 0; i < t.symbols.size(); ++i) {
    w.record('S', 4);
    w.integer(static_cast<int>(i));
    w.string(t.symbols[i].name);
    w.integer(t.symbols[i].kind);
  }
  for (size_t i = 0; i < t.rules.size(); ++i) {
    const CgtRule& rule = t.rules[i];
    w.record('R', 4 + rule.body.size());
    w.integer(static_cast<int>(i));
    w.integer(rule.head);
    w.empty();
    for (int symbol : rule.body) w.integer(symbol);
  }
  for (size_t i = 0; i < t.dfaStates.size(); ++i) {
    const CgtDfaState& state = t.dfaStates[i];
    w.record('D', 5 + 3 * state.edges.size());
    w.integer(static_cast<int>(i));
    w.boolean(state.accept);
    w.integer(state.acceptSymbol);
    w.empty();
    for (const CgtDfaEdge& edge : state.edges) {
      w.integer(edge.charSet);
      w.integer(edge.target);
      w.empty();
    }
  }
  for (size_t i = 0; i < t.lalrStates.size(); ++i) {
    const CgtLalrState& state = t.lalrStates[i];
    w.record('L', 3 + 4 * state.actions.size());
    w.integer(static_cast<int>(i));
    w.empty();
    for (const CgtAction& action : state.actions) {
      w.integer(action.symbol);
      w.integer(static_cast<int>(action.kind));
      w.integer(action.target);
      w.empty();
    }
  }
  return out;
}

}  // namespace cgtc
