/*
 * Turns the bytes of a compiled grammar table into plain structs, then runs them as a tokeniser
 * and a parser. Bytes pass through a reader into typed fields and records, and readTables sorts
 * the records into tables by their letter and checks the indices that link them. The lexer walks
 * the character automaton to cut a text into tokens, and the parser drives the LALR tables over
 * those tokens. The simulations index the tables directly, relying on those checks. Malformed
 * bytes raise std::runtime_error, while a text that does not parse comes back as an error string
 * in the outcome.
 */
#include "cgtc/test_tables.h"

#include <stdexcept>

namespace cgtc::testing {

namespace {

// Keeps a reference to the string, not a copy, so the string must outlive the reader. Only byte()
// advances pos_, so its end-of-file check covers the wider reads as well.
class ByteReader {
 public:
  explicit ByteReader(const std::string& bytes) : bytes_(bytes) {}
  bool atEnd() const { return pos_ >= bytes_.size(); }
  int byte() {
    if (atEnd()) throw std::runtime_error("unexpected end of file at " + std::to_string(pos_));
    return static_cast<unsigned char>(bytes_[pos_++]);
  }
  // The low byte comes first: 0x34 0x12 gives 0x1234, and 0xFF 0xFF gives -1 through the int16_t
  // cast. The reads are separate statements because the order of two calls inside one expression
  // would not be fixed.
  int int16() {
    int low = byte();
    int high = byte();
    return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
  }
  std::u16string string() {
    std::u16string out;
    // A zero unit ends the string; it is consumed but not stored. The cast back to uint16_t undoes
    // the sign extension, so 0xFFFE is handled as 65534, not -2.
    for (int u; (u = static_cast<uint16_t>(int16())) != 0;) out += static_cast<char16_t>(u);
    return out;
  }

 private:
  const std::string& bytes_;
  size_t pos_ = 0;
};

// The type letter decides how many bytes follow: none for E, one for b and B, two for I, and a
// zero-terminated run of 16-bit units for S. An unknown letter has to throw, because without a
// size the start of the next field cannot be found.
Field readField(ByteReader& in) {
  Field f;
  f.type = static_cast<char>(in.byte());
  switch (f.type) {
    case 'E': break;
    case 'b': f.value = in.byte(); break;
    case 'B':
      f.value = in.byte();
      if (f.value > 1) throw std::runtime_error("Boolean field holds " + std::to_string(f.value));
      break;
    case 'I': f.value = in.int16(); break;
    case 'S': f.text = in.string(); break;
    default: throw std::runtime_error(std::string("unknown field type ") + f.type);
  }
  return f;
}

// The index counts from the field after the record type. A missing field and a wrong type both
// throw, so callers can use the value or text at once. For E fields readTables drops the result
// and calls this purely to check the layout.
const Field& field(const Record& r, size_t i, char type) {
  if (i >= r.fields.size() || r.fields[i].type != type)
    throw std::runtime_error(std::string("record ") + r.type + ": field " + std::to_string(i) + " is not " +
                             type);
  return r.fields[i];
}

// The sign is tested before the cast, since a negative index would turn into a huge size_t. The
// reference is valid only until the table is resized.
template <class T>
T& row(std::vector<T>& table, int index) {
  if (index < 0 || static_cast<size_t>(index) >= table.size())
    throw std::runtime_error("index " + std::to_string(index) + " outside its table");
  return table[static_cast<size_t>(index)];
}

// Compares 16-bit characters with a single byte: byte 0xE9 matches U+00E9, and a set member above
// 0xFF can never match.
bool inSet(const std::u16string& set, unsigned char c) {
  for (char16_t u : set)
    if (u == c) return true;
  return false;
}

int firstSymbolOfKind(const TableModel& t, int kind) {
  for (size_t i = 0; i < t.symbols.size(); ++i)
    if (t.symbols[i].kind == kind) return static_cast<int>(i);
  throw std::runtime_error("no symbol of kind " + std::to_string(kind));
}

}  // namespace

DecodedFile decodeCgt(const std::string& bytes) {
  ByteReader in(bytes);
  DecodedFile file;
  file.header = in.string();
  while (!in.atEnd()) {
    if (in.byte() != 'M') throw std::runtime_error("record does not start with M");
    // The count includes the record type field, so it must be at least 1 and the loop below starts
    // at 1. A count of 4 means the type and three more fields.
    int count = in.int16();
    if (count < 1) throw std::runtime_error("record without fields");
    Field type = readField(in);
    if (type.type != 'b') throw std::runtime_error("record type field is not a Byte");
    Record r;
    r.type = static_cast<char>(type.value);
    for (int i = 1; i < count; ++i) r.fields.push_back(readField(in));
    file.records.push_back(std::move(r));
  }
  return file;
}

std::string fieldTypes(const Record& record) {
  std::string out;
  for (const Field& f : record.fields) out += f.type;
  return out;
}

// Each 16-bit unit becomes one, two or three bytes according to its size. U+00E9 takes the middle
// branch and gives 0xC3 0xA9; U+20AC takes the last and gives 0xE2 0x82 0xAC.
std::string toUtf8(const std::u16string& text) {
  std::string out;
  for (char16_t u : text) {
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

int TableModel::symbolIndex(std::string_view name) const {
  for (size_t i = 0; i < symbols.size(); ++i)
    if (symbols[i].name == name) return static_cast<int>(i);
  return -1;
}

TableModel readTables(const std::string& bytes) {
  DecodedFile file = decodeCgt(bytes);
  if (toUtf8(file.header) != "GOLD Parser Tables/v1.0") throw std::runtime_error("wrong header");
  TableModel t;
  // Records are applied in file order. The T record sets the table sizes, so it has to come before
  // the records that fill rows: until then the tables are empty and row throws for any index.
  for (const Record& r : file.records) {
    switch (r.type) {
      case 'P':
        t.name = toUtf8(field(r, 0, 'S').text);
        t.version = toUtf8(field(r, 1, 'S').text);
        t.author = toUtf8(field(r, 2, 'S').text);
        t.about = toUtf8(field(r, 3, 'S').text);
        t.caseSensitive = field(r, 4, 'B').value != 0;
        t.startSymbol = field(r, 5, 'I').value;
        break;
      case 'T':
        t.symbols.resize(static_cast<size_t>(field(r, 0, 'I').value));
        t.charSets.resize(static_cast<size_t>(field(r, 1, 'I').value));
        t.rules.resize(static_cast<size_t>(field(r, 2, 'I').value));
        t.dfa.resize(static_cast<size_t>(field(r, 3, 'I').value));
        t.lalr.resize(static_cast<size_t>(field(r, 4, 'I').value));
        break;
      case 'I':
        t.initialDfa = field(r, 0, 'I').value;
        t.initialLalr = field(r, 1, 'I').value;
        break;
      case 'C': row(t.charSets, field(r, 0, 'I').value) = field(r, 1, 'S').text; break;
      case 'S':
        row(t.symbols, field(r, 0, 'I').value) = {toUtf8(field(r, 1, 'S').text), field(r, 2, 'I').value};
        break;
      case 'R': {
        TableRule& rule = row(t.rules, field(r, 0, 'I').value);
        rule.head = field(r, 1, 'I').value;
        field(r, 2, 'E');
        // The body starts after the E field. Field types IIEII give a head and two body symbols,
        // and IIE gives a rule with an empty body.
        for (size_t i = 3; i < r.fields.size(); ++i) rule.body.push_back(field(r, i, 'I').value);
        break;
      }
      case 'D': {
        TableDfaState& s = row(t.dfa, field(r, 0, 'I').value);
        s.accept = field(r, 1, 'B').value != 0;
        s.acceptSymbol = field(r, 2, 'I').value;
        field(r, 3, 'E');
        // Each edge takes three fields: character set, target state and an E. With ten fields the
        // edges start at 4 and 7.
        for (size_t i = 4; i + 3 <= r.fields.size(); i += 3) {
          s.edges.push_back({field(r, i, 'I').value, field(r, i + 1, 'I').value});
          field(r, i + 2, 'E');
        }
        break;
      }
      case 'L': {
        std::vector<TableAction>& actions = row(t.lalr, field(r, 0, 'I').value);
        field(r, 1, 'E');
        // Each action takes four fields: symbol, kind, target and an E. With ten fields the
        // actions start at 2 and 6.
        for (size_t i = 2; i + 4 <= r.fields.size(); i += 4) {
          actions.push_back({field(r, i, 'I').value, field(r, i + 1, 'I').value, field(r, i + 2, 'I').value});
          field(r, i + 3, 'E');
        }
        break;
      }
      default: throw std::runtime_error(std::string("unknown record type ") + r.type);
    }
  }
  // Cross-table indices, so that the simulations below can trust them.
  for (const TableDfaState& s : t.dfa) {
    // From here on row is called only for its range check. The accept symbol matters only in an
    // accepting state, so it is not checked elsewhere.
    if (s.accept) row(t.symbols, s.acceptSymbol);
    for (const TableEdge& e : s.edges) {
      row(t.charSets, e.charSet);
      row(t.dfa, e.target);
    }
  }
  for (const TableRule& rule : t.rules) {
    row(t.symbols, rule.head);
    for (int s : rule.body) row(t.symbols, s);
  }
  for (const auto& actions : t.lalr)
    for (const TableAction& a : actions) {
      row(t.symbols, a.symbol);
      // The kind decides which table the target points into: a state for shift (1) and goto (3), a
      // rule for reduce (2). The parser does not read the target of an accept (4).
      if (a.kind == 1 || a.kind == 3) row(t.lalr, a.target);
      if (a.kind == 2) row(t.rules, a.target);
    }
  return t;
}

// Follows edges for as long as one fits and remembers the last accepting state passed. If "a" and
// "abc" are tokens, the text "abx" walks on to "ab", finds no edge for x and falls back to "a"
// with length 1.
std::pair<int, size_t> longestMatch(const TableModel& t, std::string_view text, size_t pos) {
  int state = t.initialDfa;
  std::pair<int, size_t> best{-1, 0};
  for (size_t i = pos;; ++i) {
    const TableDfaState& s = t.dfa[static_cast<size_t>(state)];
    // Requiring i > pos rules out an empty token even when the initial state accepts. A match
    // therefore has length 1 or more, which keeps the loop in simulateLexer moving.
    if (s.accept && i > pos) best = {s.acceptSymbol, i - pos};
    if (i >= text.size()) break;
    int next = -1;
    for (const TableEdge& e : s.edges)
      if (inSet(t.charSets[static_cast<size_t>(e.charSet)], static_cast<unsigned char>(text[i]))) {
        next = e.target;
        break;
      }
    if (next < 0) break;
    state = next;
  }
  return best;
}

std::vector<SimToken> simulateLexer(const TableModel& t, std::string_view text) {
  // Looked up before any text is read, so a table without a symbol of kind 7 throws even when the
  // text has no errors.
  int errorSymbol = firstSymbolOfKind(t, 7);
  std::vector<SimToken> tokens;
  for (size_t pos = 0; pos < text.size();) {
    auto [symbol, length] = longestMatch(t, text, pos);
    if (symbol < 0) {
      // Neighbouring unmatched bytes join the error token already at the end of the list, so two
      // of them in a row give one token with a two-byte text.
      if (!tokens.empty() && tokens.back().symbol == errorSymbol)
        tokens.back().text += text[pos];
      else
        tokens.push_back({errorSymbol, std::string(1, text[pos])});
      ++pos;
      continue;
    }
    tokens.push_back({symbol, std::string(text.substr(pos, length))});
    pos += length;
  }
  tokens.push_back({firstSymbolOfKind(t, 3), ""});
  return tokens;
}

// Runs a shift-reduce loop over three stacks. nodeStack and treeStack grow and shrink together,
// and states holds one entry more, the initial state at the bottom. A reduction leaves the token
// index alone, so the same token is looked up again in the new state.
ParseOutcome simulateParser(const TableModel& t, const std::vector<SimToken>& tokens) {
  ParseOutcome out;
  std::vector<int> states{t.initialLalr};
  std::vector<int> nodeStack;
  std::vector<std::string> treeStack;
  size_t index = 0;
  auto kindOf = [&](const SimToken& tok) { return t.symbols[static_cast<size_t>(tok.symbol)].kind; };
  for (;;) {
    // Next significant token, with comments passed over as the engine does.
    int comment = 0;  // 1 line, 2 block
    // A line comment ends at a token whose text holds a line break, and that token is then judged
    // by its own kind. A block comment's closing token is skipped. The EOF token is skipped inside
    // an open comment too, so such an input runs off the list and reports "Unexpected EOF".
    for (;; ++index) {
      if (index >= tokens.size()) {
        out.error = "Unexpected EOF";
        return out;
      }
      const SimToken& tok = tokens[index];
      int kind = kindOf(tok);
      bool opened = false;
      if (comment == 0 && kind == 6)
        comment = 1, opened = true;
      else if (comment == 0 && kind == 4)
        comment = 2, opened = true;
      else if (comment == 1 && tok.text.find_first_of("\r\n") != std::string::npos)
        comment = 0;
      else if (comment == 2 && kind == 5)
        comment = 0, opened = true;  // the closing token is passed over
      if (comment != 0 || opened) continue;
      if (kind == 1 || kind == 3) break;
    }
    const SimToken& tok = tokens[index];
    const TableAction* action = nullptr;
    for (const TableAction& a : t.lalr[static_cast<size_t>(states.back())])
      if (a.symbol == tok.symbol) {
        action = &a;
        break;
      }
    if (!action) {
      out.error = "token " + std::to_string(index) + ": no action in state " + std::to_string(states.back());
      return out;
    }
    if (action->kind == 1) {
      out.nodes.push_back({t.symbols[static_cast<size_t>(tok.symbol)].name, tok.text, {}});
      nodeStack.push_back(static_cast<int>(out.nodes.size()) - 1);
      treeStack.push_back(tok.text);
      states.push_back(action->target);
      ++index;
    } else if (action->kind == 2) {
      const TableRule& rule = t.rules[static_cast<size_t>(action->target)];
      // With n = 2, three nodes and four states shrink to one and two, then the new node and the
      // goto state make it two and three. An empty rule pops nothing and yields a node without
      // children.
      size_t n = rule.body.size();
      if (nodeStack.size() < n) {
        out.error = "reduce past the bottom of the stack";
        return out;
      }
      SimNode node{t.symbols[static_cast<size_t>(rule.head)].name, "", {}};
      std::string tree = "(" + node.name;
      for (size_t i = nodeStack.size() - n; i < nodeStack.size(); ++i) {
        node.children.push_back(nodeStack[i]);
        tree += " " + treeStack[i];
      }
      tree += ")";
      nodeStack.resize(nodeStack.size() - n);
      treeStack.resize(treeStack.size() - n);
      states.resize(states.size() - n);
      // Appended after its children, which already have their places in the list, so a parent's
      // index is higher than theirs.
      out.nodes.push_back(std::move(node));
      nodeStack.push_back(static_cast<int>(out.nodes.size()) - 1);
      treeStack.push_back(tree);
      const TableAction* go = nullptr;
      // The goto is looked up in the state uncovered by the pop, under the rule's head. Doing this
      // before the states are removed would consult the wrong row.
      for (const TableAction& a : t.lalr[static_cast<size_t>(states.back())])
        if (a.symbol == rule.head) go = &a;
      if (!go || go->kind != 3) {
        out.error = "no goto after reduction";
        return out;
      }
      states.push_back(go->target);
    } else if (action->kind == 4) {
      // Acceptance counts only on the last token and with a single node left, which becomes the
      // root.
      if (index + 1 != tokens.size() || nodeStack.size() != 1) {
        out.error = "accepted before the end";
        return out;
      }
      out.accepted = true;
      out.root = nodeStack[0];
      out.tree = treeStack[0];
      return out;
    } else {
      out.error = "action kind " + std::to_string(action->kind) + " on a token";
      return out;
    }
  }
}

ParseOutcome parseText(const TableModel& t, std::string_view text) {
  return simulateParser(t, simulateLexer(t, text));
}

}  // namespace cgtc::testing
