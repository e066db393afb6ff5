/*
 * Runs a text through the grammar engine's lexer and parser and prints the result as JSON or XML.
 * runPelloryDump reads the arguments, loads the grammar, collects the input and hands both to
 * writeJson or dumpXml. The JSON path finishes lexing and parsing before it writes, then sends the
 * document through a small buffer that empties into the stream as it fills. The XML path builds
 * its whole document first, so a failed parse prints no partial XML. The parser's trace is kept in
 * a string and printed separately on the error stream.
 */
#include "pellory-dump/dump.h"

#include <charconv>
#include <exception>
#include <istream>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "pellory/lexer.h"
#include "pellory/parser.h"
#include "pellory/tokgold.h"
#include "zorvik/error.h"
#include "zorvik/format.h"
#include "zorvik/outtree.h"
#include "zorvik/toplevel.h"

namespace pellorydump {

namespace {

using pellory::GoldSymbolType;
using pellory::TokGold;
using pellory::TokGoldPtr;

// Shared by the help text and the message that follows bad arguments.
const char kUsage[] = "Usage: pellory-dump [--xml] [--trace] GRAMMAR.cgt < TEXT";

// The document is written through a buffer of about kChunk bytes, so that a dump of a large
// text never holds the whole document in memory.
class Sink {
 public:
  static constexpr size_t kChunk = 1 << 16;
  // Room for two chunks lets a piece started just below the limit be appended without
  // reallocating: at 65,535 bytes there is still space for 65,537 more.
  explicit Sink(std::ostream& out) : out_(out) { text.reserve(2 * kChunk); }
  // Sends the last, partly filled buffer, so the document is complete in the stream only once the
  // Sink is gone. The stream itself is not flushed here.
  ~Sink() { flush(); }
  /// Passes the buffer on when it is full; call between pieces of the document.
  void poll() {
    if (text.size() >= kChunk) flush();
  }
  void flush() {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
  }
  std::string text;  // the buffer; appenders write here

 private:
  std::ostream& out_;
};

// to_chars writes no terminating zero, so the end pointer it returns sets the length of the
// append.
template <class Number>
void appendNumber(std::string& out, Number n) {
  char digits[24];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, n);
  (void)error;  // 24 digits hold any 64-bit number
  out.append(digits, end);
}

// The kind's name; a kind outside 0..7 (kept from a table file as it was) as "#N".
void appendKind(std::string& out, GoldSymbolType type) {
  auto number = static_cast<int32_t>(type);
  out += '"';
  // symbolTypeName is called only for kinds in this range; a kind of 9 is written as "#9", quotes
  // included.
  if (number >= 0 && number <= 7) {
    out += pellory::symbolTypeName(type);
  } else {
    out += '#';
    appendNumber(out, number);
  }
  out += '"';
}

// Writes one complete object without a comma; the caller puts separators between tokens.
void appendToken(std::string& out, const TokGold& token) {
  out += "{\"symbol\":";
  zorvik::appendJsonString(out, token.name());
  out += ",\"kind\":";
  appendKind(out, token.type());
  out += ",\"text\":";
  zorvik::appendJsonString(out, token.rawText());
  out += ",\"start\":";
  appendNumber(out, token.srcIndexStart());
  out += ",\"end\":";
  appendNumber(out, token.srcIndexEnd());
  out += ",\"line\":";
  appendNumber(out, token.line());
  out += ",\"mode\":";
  appendNumber(out, static_cast<int32_t>(token.commentMode()));
  out += '}';
}

// The tree with an explicit stack: a parse tree is as deep as its input's nesting.
void appendTree(Sink& sink, const TokGold& root) {
  std::string& out = sink.text;
  struct Frame {
    const TokGold* node;
    size_t nextChild;
  };
  // Each frame is a node whose object is still open, plus the number of its children already
  // started. For a root with two leaves, the root is visited three times: to open and start the
  // first leaf, to add a comma and start the second, and to close.
  std::vector<Frame> stack{{&root, 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const TokGold& node = *frame.node;
    // Zero means the node has not been opened yet. The count goes up before a child is pushed, so
    // the opening part is written once; a leaf is opened and closed in the same pass.
    if (frame.nextChild == 0) {
      out += "{\"symbol\":";
      zorvik::appendJsonString(out, node.name());
      out += ",\"kind\":";
      appendKind(out, node.type());
      out += ",\"start\":";
      appendNumber(out, node.srcIndexStart());
      out += ",\"end\":";
      appendNumber(out, node.srcIndexEnd());
      out += ",\"line\":";
      appendNumber(out, node.line());
      if (node.type() != GoldSymbolType::NonTerminal) {
        out += ",\"raw\":";
        zorvik::appendJsonString(out, node.rawText());
      }
      out += ",\"children\":[";
    }
    if (frame.nextChild < node.childCount()) {
      if (frame.nextChild != 0) out += ',';
      // The count must be raised before the push, as the frame may move in memory afterwards. The
      // next pass takes a new reference from the top of the stack.
      const TokGold* child = node.child(frame.nextChild++).get();
      stack.push_back({child, 0});  // invalidates `frame`
      continue;
    }
    out += "]}";
    stack.pop_back();
    sink.poll();
  }
}

// Polls after each number, so a long list does not pile up in the buffer.
template <class List>
void appendNumberList(Sink& sink, const List& numbers) {
  sink.text += '[';
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i != 0) sink.text += ',';
    appendNumber(sink.text, numbers[i]);
    sink.poll();
  }
  sink.text += ']';
}

}  // namespace

// The first plain argument is the grammar and later ones are problems. A lone "-" counts as a
// path, and after "--" so does anything that starts with a dash. An empty argument leaves the path
// empty and so counts as no grammar.
ParsedArguments parseDumpArguments(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--xml") {
        parsed.options.xml = true;
      } else if (arg == "--trace") {
        parsed.options.trace = true;
      } else if (arg == "--help" || arg == "-h") {
        parsed.options.help = true;
      } else {
        parsed.problems.push_back(zorvik::format("unknown option {}", arg));
      }
    } else if (parsed.options.grammarPath.empty()) {
      parsed.options.grammarPath = arg;
    } else {
      parsed.problems.push_back(zorvik::format("only one grammar can be given: {}", arg));
    }
  }
  // Asking for help lifts the need for a grammar, but other problems are still reported.
  if (!parsed.options.help && parsed.options.grammarPath.empty()) {
    parsed.problems.push_back("no grammar table given");
  }
  return parsed;
}

std::string dumpHelpText() {
  return std::string(kUsage) +
         "\n\n"
         "Reads a text from standard input, tokenises and parses it with the compiled grammar\n"
         "table GRAMMAR.cgt and prints one JSON object: the tokens (symbol, kind, text, start,\n"
         "end, line, comment mode), errorCount, errorMessage, lineStartIndexes and the parse\n"
         "(the rules reduced and the tree, or the parser's error).\n\n"
         "Options:\n"
         "  --xml     print the parse tree as XML instead\n"
         "  --trace   write the parser's actions to standard error\n"
         "  --help    print this help and exit\n";
}

void writeJson(const pellory::GoldLanguage& lang, const std::string& input, std::ostream& out,
               std::string* trace) {
  pellory::GoldLexer lexer;
  // Lexing stands outside the try block, so its exceptions reach the caller. Nothing has been
  // written to the stream at that point.
  const std::vector<TokGoldPtr>& tokens = lexer.lex(input, lang, "");

  pellory::GoldParser parser;
  parser.setTracing(trace != nullptr);
  std::string failure;
  bool parsed = false;
  // Only these two exception types become the "error" text of the document; others pass through to
  // the caller.
  try {
    parser.parse(tokens, lang, "", &lexer);
    parsed = true;
  } catch (const zorvik::Error& e) {  // the parser's own messages
    failure = e.what();
  } catch (const std::out_of_range& e) {  // a table index outside its table
    failure = e.what();
  }
  // Taken after the try block, so a failed parse leaves its trace as well.
  if (trace) *trace = parser.trace();

  Sink sink(out);
  // Stays valid across flushes, because flush clears the same string and does not replace it.
  std::string& text = sink.text;
  text += "{\"tokens\":[";
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (i != 0) text += ',';
    appendToken(text, *tokens[i]);
    sink.poll();
  }
  text += "],\"errorCount\":";
  appendNumber(text, lexer.errorCount());
  text += ",\"errorMessage\":";
  zorvik::appendJsonString(text, lexer.errorMessage());
  text += ",\"lineStartIndexes\":";
  appendNumberList(sink, lexer.lineStartIndexes());

  text += ",\"parse\":";
  if (parsed) {
    text += "{\"ok\":true,\"ruleHistory\":";
    appendNumberList(sink, parser.ruleHistory);
    text += ",\"tree\":";
    // A parse can succeed without leaving a tree; it is then written as null with "ok" still true.
    if (parser.parseTree) {
      appendTree(sink, *parser.parseTree);
    } else {
      text += "null";
    }
    text += '}';
  } else {
    text += "{\"ok\":false,\"error\":";
    zorvik::appendJsonString(text, failure);
    text += '}';
  }
  text += '}';
}

// Collects the pieces in memory. The Sink inside writeJson has flushed by the time the call
// returns, so str() sees the whole document.
std::string dumpJson(const pellory::GoldLanguage& lang, const std::string& input,
                     std::string* trace) {
  std::ostringstream out;
  writeJson(lang, input, out, trace);
  return out.str();
}

std::string dumpXml(const pellory::GoldLanguage& lang, const std::string& input,
                    std::string* trace) {
  pellory::GoldLexer lexer;
  pellory::GoldParser parser;
  parser.setTracing(trace != nullptr);
  try {
    parser.parse(lexer.lex(input, lang, ""), lang, "", &lexer);
  } catch (...) {
    if (trace) *trace = parser.trace();
    throw;
  }
  if (trace) *trace = parser.trace();
  // No tree gives an empty string, not an XML document.
  if (!parser.parseTree) return "";
  return zorvik::toXml(parser.parseTree->toTreeNode(0));
}

int runPelloryDump(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err) {
  ParsedArguments parsed = parseDumpArguments(args);
  // Help is printed only when the arguments have no problems; with an unknown option beside it,
  // the problems are listed and the exit code is 1.
  if (parsed.options.help && parsed.problems.empty()) {
    out << dumpHelpText();
    return out.flush() ? 0 : 1;
  }
  if (!parsed.problems.empty()) {
    for (const std::string& problem : parsed.problems) err << "pellory-dump: " << problem << '\n';
    err << kUsage << '\n';
    return 1;
  }

  std::string trace;
  // A null target switches tracing off in the parser, and the trace string then stays empty.
  std::string* traceTarget = parsed.options.trace ? &trace : nullptr;
  try {
    pellory::GoldLanguage lang(parsed.options.grammarPath);
    std::ostringstream text;
    // Inserting a stream buffer that yields no characters sets the failbit on the target, so empty
    // input skips the copy and leaves an empty text.
    if (in.peek() != std::istream::traits_type::eof()) text << in.rdbuf();
    if (in.bad()) throw zorvik::IoError("Cannot read standard input");
    if (parsed.options.xml) {
      std::string document;
      // With --xml a zorvik::Error goes to the error stream, after the trace that led to it. Other
      // exceptions move on to the outer handler, which reports on standard output.
      try {
        document = dumpXml(lang, text.str(), traceTarget);
      } catch (const zorvik::Error& e) {
        err << trace << "pellory-dump: " << e.what() << '\n';
        return 1;
      }
      out.write(document.data(), static_cast<std::streamsize>(document.size()));
    } else {
      writeJson(lang, text.str(), out, traceTarget);
      out << zorvik::kLineEnd;
    }
  } catch (...) {
    // current_exception refers to the exception being handled, so it has to be called inside the
    // handler.
    out << zorvik::describeError(std::current_exception(), zorvik::kLineEnd);
    out.flush();
    return 1;
  }

  err << trace;
  // Earlier writes are not checked one by one. A failed write leaves its mark in the stream's
  // state, so testing after this last flush catches those failures too.
  if (!out.flush()) {
    err << "pellory-dump: cannot write standard output\n";
    return 1;
  }
  return 0;
}

}  // namespace pellorydump
