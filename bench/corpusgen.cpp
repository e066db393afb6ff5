// corpusgen: deterministic benchmark inputs for the preprocessor, each with a C twin that
// selects the same branches under the C preprocessor's syntax, for comparison with unifdef.
//
//   corpusgen SHAPE MB OUT.hx OUT.c [--boolean]   one input of MB * 2^20 bytes (about)
//   corpusgen small COUNT DIR [--boolean]         COUNT inputs of 4 KB: DIR/N.hx and DIR/N.c
//   corpusgen plain COUNT DIR                     COUNT inputs of 4 KB without a directive
//   corpusgen parens DEPTH OUT.hx                 one condition nested DEPTH parentheses deep
//
// Shapes: haxe (the Haxe standard library's statistics: 35-byte lines, half the bytes in
// block comments, 5 % line comments, 3 % strings, 0.28 directives per KB), dense (the same
// with 2.1 directives per KB), lines (short lines, 10^7 of them in 32 MB), oneline (no line
// break at all), strings (mostly string literals), comments (all block comments).
// --boolean keeps conditions to identifiers, `!`, `&&`, `||` and parentheses (no values).
// Defines that the conditions expect: the script passes them (see scripts/bench).
//
// The same arguments give the same bytes on every machine: the generator draws from its
// own xorshift generator and formats nothing through the locale.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  /// A number in [0, n).
  size_t below(size_t n) { return static_cast<size_t>(next() % n); }
  /// A number in [lo, hi].
  size_t between(size_t lo, size_t hi) { return lo + below(hi - lo + 1); }
  /// True with probability `percent` / 100.
  bool chance(double percent) { return static_cast<double>(next() % 1000000) < percent * 1e4; }
  template <size_t N>
  const char* pick(const char* const (&words)[N]) {
    return words[below(N)];
  }

 private:
  uint64_t state_;
};

const char* const kWords[] = {
    "value",  "index",    "length",  "result", "buffer", "name",        "count",    "item",
    "data",   "position", "offset",  "target", "source", "node",        "child",    "parent",
    "key",    "map",      "list",    "array",  "string", "iterator",    "callback", "handler",
    "output", "input",    "context", "field",  "type",   "class",       "method",   "return",
    "null",   "true",     "false",   "this",   "Std",    "StringTools", "haxe",     "Bytes",
    "Int",    "Float",    "Bool",    "Dynamic"};
const char* const kCodeLines[] = {
    "var {0} = {1}.{2}({3});",
    "if ({0} == null) return {1};",
    "for ({0} in 0...{1}.length) {2}.push({0});",
    "public function {0}({1}:{2}):{3} {",
    "{0}.{1} = {2} + {3} * 2;",
    "return {0}.{1}({2}, {3});",
    "}",
    "static inline var {0}:{1} = {2};",
    "while ({0} < {1}) {0}++;",
    "switch ({0}) { case {1}: {2}(); default: }",
    "{0} = cast({1}, {2});",
};
const char* const kDefined[] = {"A", "C", "E", "target.sys", "js"};
const char* const kUndefined[] = {"B", "D", "F", "flash", "cpp"};

struct Out {
  std::string haxe;
  std::string c;
  void both(std::string_view text) {
    haxe.append(text);
    c.append(text);
  }
};

std::string fill(std::string_view pattern, Random& rng) {
  std::string line;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}') {
      line += rng.pick(kWords);
      i += 2;
    } else {
      line += pattern[i];
    }
  }
  return line;
}

void indent(Out& out, Random& rng, size_t depth) {
  out.both(std::string(depth + rng.below(2), '\t'));
}

void words(std::string& into, Random& rng, size_t bytes) {
  while (into.size() < bytes) {
    into += rng.pick(kWords);
    into += ' ';
  }
}

void stringLiteral(Out& out, Random& rng, size_t length) {
  std::string s = "\"";
  words(s, rng, length);
  if (rng.chance(30)) s += "\\n\\\"q\\\"";
  s += '"';
  out.both(s);
}

void codeLine(Out& out, Random& rng, double stringPercent, double commentPercent) {
  indent(out, rng, 2);
  std::string line = fill(rng.pick(kCodeLines), rng);
  out.both(line);
  if (rng.chance(stringPercent)) {
    out.both(" trace(");
    stringLiteral(out, rng, rng.between(8, 30));
    out.both(");");
  }
  if (rng.chance(commentPercent)) {
    std::string comment = " // ";
    words(comment, rng, rng.between(15, 45));
    out.both(comment);
  }
  out.both("\n");
}

void blockComment(Out& out, Random& rng, size_t lines) {
  indent(out, rng, 1);
  out.both("/**\n");
  for (size_t i = 0; i < lines; ++i) {
    std::string line = "\t * ";
    words(line, rng, rng.between(20, 60));
    out.both(line + "\n");
  }
  indent(out, rng, 1);
  out.both(" */\n");
}

// One condition: the text after ondrel's "#if" or "#elseif", and the C twin's expression,
// which selects the same branch under the benchmark's defines.
struct Condition {
  std::string haxe;
  std::string c;
};

std::string cName(std::string_view name) {
  std::string s(name);
  for (char& ch : s)
    if (ch == '.') ch = '_';
  return s;
}

std::string defined(std::string_view name) { return "defined(" + cName(name) + ")"; }

Condition makeCondition(Random& rng, bool booleanOnly) {
  std::string a = rng.chance(50) ? rng.pick(kDefined) : rng.pick(kUndefined);
  std::string b = rng.pick(kUndefined);
  std::string d = rng.pick(kDefined);
  switch (rng.below(booleanOnly ? 4 : 7)) {
    case 0: return {" " + a, defined(a)};
    case 1: return {" !" + a, "!" + defined(a)};
    case 2:
      return {" (" + a + " && !" + b + " || " + d + ")",
              "(" + defined(a) + " && !" + defined(b) + " || " + defined(d) + ")"};
    case 3:
      return {" (" + b + " || !(" + a + " && " + d + "))",
              "(" + defined(b) + " || !(" + defined(a) + " && " + defined(d) + "))"};
    case 4: return {" (js_es >= 6)", "js_es >= 6"};
    case 5: return {" (haxe_ver >= 4 && !flash)", "haxe_ver >= 4 && !defined(flash)"};
    default: return {" (target.name == \"js\")", "defined(target_name_js)"};
  }
}

void directive(Out& out, std::string_view haxeLine, std::string_view cLine) {
  out.haxe.append(haxeLine);
  out.c.append(cLine);
  out.both("\n");
}

// An #if group around a few lines from `body`; returns the number of directives written.
template <class Body>
size_t ifGroup(Out& out, Random& rng, bool booleanOnly, Body body) {
  Condition cond = makeCondition(rng, booleanOnly);
  directive(out, "#if" + cond.haxe, "#if " + cond.c);
  size_t directives = 2;
  for (size_t i = 0, n = rng.between(1, 6); i < n; ++i) body();
  if (rng.chance(30)) {
    Condition other = makeCondition(rng, booleanOnly);
    directive(out, "#elseif" + other.haxe, "#elif " + other.c);
    ++directives;
    for (size_t i = 0, n = rng.between(1, 4); i < n; ++i) body();
  }
  if (rng.chance(60)) {
    directive(out, "#else", "#else");
    ++directives;
    for (size_t i = 0, n = rng.between(1, 4); i < n; ++i) body();
  }
  directive(out, "#end", "#endif");
  return directives;
}

struct TextShape {
  double directivesPerKb;
  double blockCommentShare;  // of the bytes
  double stringPercent;      // of code lines with a string literal
  double commentPercent;     // of code lines with a trailing line comment
};

void generateText(Out& out, Random& rng, size_t size, const TextShape& shape, bool booleanOnly) {
  size_t directives = 0;
  size_t commentBytes = 0;
  while (out.haxe.size() < size) {
    size_t before = out.haxe.size();
    double kb = static_cast<double>(out.haxe.size()) / 1024.0;
    if (static_cast<double>(directives) < kb * shape.directivesPerKb) {
      directives += ifGroup(out, rng, booleanOnly,
                            [&] { codeLine(out, rng, shape.stringPercent, shape.commentPercent); });
    } else if (static_cast<double>(commentBytes) <
               static_cast<double>(out.haxe.size()) * shape.blockCommentShare) {
      blockComment(out, rng, rng.between(2, 12));
      commentBytes += out.haxe.size() - before;
    } else {
      codeLine(out, rng, shape.stringPercent, shape.commentPercent);
    }
  }
}

void generateShortLines(Out& out, Random& rng, size_t size) {
  const char* const kShort[] = {"", "}", "x;", "a=b;", "f();", "i++", "{", "//", "x=1;"};
  while (out.haxe.size() < size) {
    out.both(rng.pick(kShort));
    out.both("\n");
  }
}

void generateOneLine(Out& out, Random& rng, size_t size) {
  while (out.haxe.size() < size) {
    std::string code = fill(kCodeLines[rng.below(6)], rng);
    out.both(code);
    out.both(" ");
    if (rng.chance(5)) stringLiteral(out, rng, rng.between(8, 30));
    if (rng.chance(3)) out.both("/* note */ ");
  }
}

void generateStrings(Out& out, Random& rng, size_t size) {
  while (out.haxe.size() < size) {
    indent(out, rng, 2);
    out.both("s += ");
    stringLiteral(out, rng, rng.between(60, 400));
    out.both(";\n");
  }
}

void generateComments(Out& out, Random& rng, size_t size) {
  while (out.haxe.size() < size) blockComment(out, rng, rng.between(3, 30));
}

bool write(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::perror(path.c_str());
  return ok;
}

bool generate(const std::string& shape, size_t size, uint64_t seed, bool booleanOnly, Out& out) {
  Random rng(seed);
  out.haxe.reserve(size + 4096);
  out.c.reserve(size + 8192);
  if (shape == "haxe") {
    generateText(out, rng, size, {0.28, 0.51, 9.0, 14.0}, booleanOnly);
  } else if (shape == "plain") {
    generateText(out, rng, size, {0.0, 0.51, 9.0, 14.0}, booleanOnly);
  } else if (shape == "dense") {
    generateText(out, rng, size, {2.1, 0.51, 9.0, 14.0}, booleanOnly);
  } else if (shape == "lines") {
    generateShortLines(out, rng, size);
  } else if (shape == "oneline") {
    generateOneLine(out, rng, size);
  } else if (shape == "strings") {
    generateStrings(out, rng, size);
  } else if (shape == "comments") {
    generateComments(out, rng, size);
  } else {
    std::fprintf(stderr, "corpusgen: unknown shape '%s'\n", shape.c_str());
    return false;
  }
  return true;
}

int usage() {
  std::fputs(
      "usage: corpusgen SHAPE MB OUT.hx OUT.c [--boolean]\n"
      "       corpusgen small COUNT DIR [--boolean]\n"
      "       corpusgen plain COUNT DIR\n"
      "       corpusgen parens DEPTH OUT.hx\n"
      "shapes: haxe dense lines oneline strings comments\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool booleanOnly = !args.empty() && args.back() == "--boolean";
  if (booleanOnly) args.pop_back();
  if (args.size() < 3) return usage();
  const std::string& mode = args[0];
  size_t n = std::strtoull(args[1].c_str(), nullptr, 10);

  if (mode == "parens") {
    std::string text = "#if ";
    text.append(n, '(');
    text += 'A';
    text.append(n, ')');
    text += "\nx = 1;\n#end\n";
    return write(args[2], text) ? 0 : 1;
  }
  if (mode == "small" || mode == "plain") {
    for (size_t i = 0; i < n; ++i) {
      Out out;
      if (!generate(mode == "small" ? "dense" : "plain", 4096, i + 1, booleanOnly, out)) return 1;
      std::string base = args[2] + "/" + std::to_string(i);
      if (!write(base + ".hx", out.haxe)) return 1;
      if (mode == "small" && !write(base + ".c", out.c)) return 1;
    }
    return 0;
  }
  if (args.size() != 4) return usage();
  Out out;
  if (!generate(mode, n << 20, 1, booleanOnly, out)) return 1;
  return write(args[2], out.haxe) && write(args[3], out.c) ? 0 : 1;
}
