// Throughput of the preprocessor's scan and run loop over input shapes, in memory and
// through the stream reader and writer. Run: build/bench/ondrel_bench (not part of the test
// suite; build Release for figures that mean something).

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>

#include "ondrel/condition/condition.h"
#include "ondrel/lib.h"
#include "pellory/pellory.h"

namespace {

// 8 << 20 is 8388608 bytes. It is a lower bound, since the builders below append whole chunks
// until they reach it.
constexpr size_t kInputBytes = 8 << 20;

// Appends whole copies of `chunk` until `bytes` is reached, so no token is cut and the result can
// run over by up to one chunk less a byte: "x;\n" gives 2796203 copies, 8388609 bytes. The reserve
// covers that excess. `chunk` must not be empty, or the loop never ends.
std::string repeatTo(const std::string& chunk, size_t bytes) {
  std::string text;
  text.reserve(bytes + chunk.size());
  while (text.size() < bytes) text += chunk;
  return text;
}

// Lines of about 35 bytes with doc and line comments, strings, a regular expression and
// arithmetic, and about one #if block per 8 KB: the standard library's proportions.
std::string haxeLike() {
  // The division, the line comment after it and the escaped slash inside the regular expression
  // give `/` a different meaning each time.
  std::string body =
      "    /**\n"
      "     * Returns the sum of `a` and `b`, or a text\n"
      "     * describing the failure; see Std.string.\n"
      "     */\n"
      "    public static function add(a:Int, b:Int):Int {\n"
      "        var s = \"sum of \" + a + ' and ' + b;\n"
      "        if (a > b * 2) return a / b; // a ratio\n"
      "        var r = ~/^[a-z]+\\/[0-9]*$/i;\n"
      "        return a + b;\n"
      "    }\n";
  std::string chunk = "class Sample {\n";
  for (int i = 0; i < 20; ++i) chunk += body;
  chunk +=
      "    #if (js && !sys)\n"
      "    static inline var NAME = \"js\";\n"
      "    #else\n"
      "    static inline var NAME = \"other\";\n"
      "    #end\n"
      "}\n";
  return repeatTo(chunk, kInputBytes);
}

// About 2.1 directives per KB.
std::string dense() {
  // The whole #if group sits on one line with code between its directives, and the string after it
  // holds an escaped quote, `#` and `//` that are only text.
  return repeatTo(
      "class Sample {\n"
      "    public static function run(x:Int):String {\n"
      "        #if (debug && !release) trace(x); #elseif js trace(-x); #else x++; #end\n"
      "        var s = \"text with \\\" and # and // inside\";\n"
      "        return s + 'single ' + x * 2 / 3; // done\n"
      "    }\n"
      "}\n"
      "/* a block comment\n   over two lines */\n"
      "class Other { var a = 1; var b = 2; var c = 3; var d = 4; var e = 5; }\n"
      "class Third { function f() return [1, 2, 3].map(x -> x * x); }\n"
      "class Fourth { function g() return 'a' + \"b\" + ~/c/.match('c'); }\n"
      "class Fifth { var longer = 'text that runs on for a while without anything'; }\n"
      "class Sixth { var other = 'more text that runs on for a while too, and on'; }\n"
      "class Sixth { var other = 'more text that runs on for a while too, and on'; }\n"
      "class Sixth { var other = 'more text that runs on for a while too, and on'; }\n"
      "class Sixth { var other = 'more text that runs on for a while too, and on'; }\n",
      kInputBytes);
}

std::string shortLines() { return repeatTo("x;\n", kInputBytes); }
std::string oneLine() { return repeatTo("a = b + c * d - (e + f); ", kInputBytes); }
std::string strings() {
  return repeatTo("\"a string literal\", 'another one with \\' escapes', ", kInputBytes);
}
std::string blockComments() {
  return repeatTo("/* a block comment * with stars ** and / slashes */\n", kInputBytes);
}
// `never` is not in kDefines, so everything inside is skipped, yet the inner #if groups still have
// to be matched for the last #end to close the outer one.
std::string unselected() { return "#if never\n" + haxeLike() + "#end\n"; }

// The enumerators travel as integer benchmark arguments, so their order sets the numbers in the
// report, from HaxeLike as 0 to Unselected as 6. A new shape also needs a case in source() and an
// entry in shapes().
enum Shape { HaxeLike, Dense, ShortLines, OneLine, Strings, BlockComments, Unselected };

// Builds each text on first use and keeps it, because the library may call a benchmark function
// several times while it settles the iteration count. References into a std::map survive later
// insertions, so callers may hold the result.
const std::string& source(Shape shape) {
  static std::map<Shape, std::string> texts;
  auto found = texts.find(shape);
  if (found != texts.end()) return found->second;
  std::string text;
  switch (shape) {
    case HaxeLike: text = haxeLike(); break;
    case Dense: text = dense(); break;
    case ShortLines: text = shortLines(); break;
    case OneLine: text = oneLine(); break;
    case Strings: text = strings(); break;
    case BlockComments: text = blockComments(); break;
    case Unselected: text = unselected(); break;
  }
  return texts.emplace(shape, std::move(text)).first->second;
}

// The directory must be set before the conditions are initialised. `loaded` is set last, so a call
// that throws leaves the next one to try again.
void loadGrammar() {
  static bool loaded = false;
  if (loaded) return;
  pellory::Pellory::langDir() = ONDREL_LANG_DIR;
  ondrel::initialiseConditions();
  loaded = true;
}

// Keeps a reference to the text, which must outlive the stream.
class MemoryInput final : public ondrel::InputStream {
 public:
  explicit MemoryInput(const std::string& text) : text_(text) {}
  size_t read(char* dst, size_t n) override {
    // pos_ never passes the end, so the subtraction cannot wrap. With 10 bytes, pos_ at 8 and n of
    // 4, this takes 2, and the next read returns 0.
    size_t take = std::min(n, text_.size() - pos_);
    std::memcpy(dst, text_.data() + pos_, take);
    pos_ += take;
    return take;
  }
  const std::string& name() const override { return name_; }

 private:
  const std::string& text_;
  size_t pos_ = 0;
  std::string name_ = "memory";
};

class NullOutput final : public ondrel::OutputStream {
 public:
  void write(const char*, size_t n) override { written += n; }
  const std::string& name() const override { return name_; }
  size_t written = 0;

 private:
  std::string name_ = "null";
};

// These make the first branch of the #if groups in haxeLike() and dense() the selected one.
const std::vector<std::string> kDefines = {"debug", "js"};

void BM_PreprocessString(benchmark::State& state) {
  loadGrammar();
  const std::string& text = source(static_cast<Shape>(state.range(0)));
  for (auto _ : state) {
    std::string out = ondrel::Ondrel::preprocessString(text, kDefines);
    benchmark::DoNotOptimize(out.data());
  }
  // Throughput counts input bytes, whatever the length of the output.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_PreprocessStream(benchmark::State& state) {
  loadGrammar();
  const std::string& text = source(static_cast<Shape>(state.range(0)));
  for (auto _ : state) {
    // The input is used up by one pass, so each iteration needs fresh streams. The processor is
    // declared after them and so is destroyed while both still exist.
    MemoryInput in(text);
    NullOutput out;
    ondrel::Ondrel processor;
    processor.setInputStream(&in);
    processor.setOutputStream(&out);
    processor.prepareStreams();
    processor.defines = kDefines;
    processor.preprocess(true);
    processor.flushOutput();
    benchmark::DoNotOptimize(out.written);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void shapes(benchmark::internal::Benchmark* b) {
  for (Shape s : {HaxeLike, Dense, ShortLines, OneLine, Strings, BlockComments, Unselected}) {
    b->Arg(s);
  }
  b->ArgName("shape")->Unit(benchmark::kMillisecond);
}

// Registration stores only shape numbers; a text is built when its benchmark first runs.
BENCHMARK(BM_PreprocessString)->Apply(shapes);
BENCHMARK(BM_PreprocessStream)->Apply(shapes);

}  // namespace

BENCHMARK_MAIN();
