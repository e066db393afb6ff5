/*
 * Serialises a set of grammar tables into one string of bytes. writeCgt drives a GoldWriter bound
 * to its output string: the header first, then parameters, counts and initial states, then the
 * five tables. A record opens with its field count, and the calls that follow must supply exactly
 * that many fields in the right order. Text passes through utf8ToUtf16 and character sets through
 * setMembers, because the file holds both as UTF-16 strings. Indices between tables are written as
 * given, without a check.
 */
#include "cgtc/cgt_writer.h"

#include <cstdint>
#include <initializer_list>

#include "pellory/cgtwriter.h"

namespace cgtc {

std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte sets the sequence length. C0, C1 and stray continuation bytes (80 to BF) get
    // length 1, as ASCII does. F5 to FF fall into the three-byte arm, so the next line puts them
    // back to 1.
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
    // ASCII takes this path too, since valid needs a length above 1. Only one byte is consumed, so
    // decoding resumes at the very next one: C3 41 gives 00C3, then 0041.
    if (!valid) {
      out += static_cast<char16_t>(c);
      ++i;
      continue;
    }
    // For U+1F600, taking off 0x10000 leaves 0xF600; its upper ten bits, 0x3D, give D83D and its
    // lower ten, 0x200, give DE00.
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

using pellory::GoldEntryTypes;

// A character set as its member bytes, ascending, one code unit each.
std::u16string setMembers(const ByteSet& set) {
  std::u16string members;
  // Byte 0 never reaches a set (it would end the string); regexToNfa leaves it out.
  for (int b = 1; b < 256; ++b)
    if (set.test(static_cast<size_t>(b))) members += static_cast<char16_t>(b);
  return members;
}

}  // namespace

std::string writeCgt(const CgtTables& t) {
  std::string out;
  pellory::GoldWriter w(out);
  w.header();

  w.record(GoldEntryTypes::Parameters, GoldEntryTypes::Parameters.storedFieldCount());
  w.string(utf8ToUtf16(t.name));
  w.string(utf8ToUtf16(t.version));
  w.string(utf8ToUtf16(t.author));
  w.string(utf8ToUtf16(t.about));
  w.boolean(t.caseSensitive);
  w.integer(t.startSymbol);

  // The counts go symbols first, then character sets, although the character set records come
  // before the symbol records below.
  w.record(GoldEntryTypes::TableCounts, GoldEntryTypes::TableCounts.storedFieldCount());
  for (size_t count : {t.symbols.size(), t.charSets.size(), t.rules.size(), t.dfaStates.size(),
                       t.lalrStates.size()})
    w.integer(static_cast<int>(count));

  w.record(GoldEntryTypes::InitialStates, GoldEntryTypes::InitialStates.storedFieldCount());
  w.integer(t.initialDfaState);
  w.integer(t.initialLalrState);

  for (size_t i = 0; i < t.charSets.size(); ++i) {
    w.record(GoldEntryTypes::CharacterSetTable,
             GoldEntryTypes::CharacterSetTable.storedFieldCount());
    w.integer(static_cast<int>(i));
    w.string(setMembers(t.charSets[i]));
  }
  for (size_t i = 0; i < t.symbols.size(); ++i) {
    w.record(GoldEntryTypes::Symbols, GoldEntryTypes::Symbols.storedFieldCount());
    w.integer(static_cast<int>(i));
    w.string(utf8ToUtf16(t.symbols[i].name));
    w.integer(static_cast<int>(t.symbols[i].kind));
  }
  for (size_t i = 0; i < t.rules.size(); ++i) {
    const CgtRule& rule = t.rules[i];
    // The count depends on the body: an empty one gives 4 (type, index, head, reserved field), two
    // symbols give 6.
    w.record(GoldEntryTypes::Rules, GoldEntryTypes::Rules.storedFieldCount(rule.body.size()));
    w.integer(static_cast<int>(i));
    w.integer(rule.head);
    w.empty();
    for (int symbol : rule.body) w.integer(symbol);
  }
  for (size_t i = 0; i < t.dfaStates.size(); ++i) {
    const CgtDfaState& state = t.dfaStates[i];
    w.record(GoldEntryTypes::DFAStates,
             GoldEntryTypes::DFAStates.storedFieldCount(state.edges.size()));
    w.integer(static_cast<int>(i));
    w.boolean(state.accept);
    // For a state that does not accept, this is -1, stored as the bytes FF FF.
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
    w.record(GoldEntryTypes::LALRStates,
             GoldEntryTypes::LALRStates.storedFieldCount(state.actions.size()));
    w.integer(static_cast<int>(i));
    w.empty();
    // Each action adds four fields to the three fixed ones (type, index, reserved), so a state
    // with one action counts 7.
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
