// Throughput of the preprocessor's per-byte path, in memory and through the stream reader
// and writer. Run: build/bench/ondrel_bench (not part of the test suite).

#include <benchmark/benchmark.h>

#include <cstring>

#include "ondrel/condition.h"
#include "ondrel/lib.h"
#include "pellory/pellory.h"

namespace {

// About `bytes` of Haxe-like source: code, comments, strings, a regular expression and a
// directive block every few lines.
std::string makeSource(size_t bytes) {
  const std::string chunk =
      "class Sample {\n"
      "    // a line comment with a # inside\n"
      "    static var pattern = ~/^[a-z]+\\/[0-9]*$/;\n"
      "    /* a block comment\n       over two lines */\n"
      "    public static function run(x:Int):String {\n"
      "        #if (debug && !release) trace(x); #elseif js trace(-x); #else x++; #end\n"
      "        var s = \"text with \\\" and # and // inside\";\n"
      "        return s + 'single ' + x * 2 / 3;\n"
      "    }\n"
      "}\n";
  std::string text;
  text.reserve(bytes + chunk.size());
  while (text.size() < bytes) text += chunk;
  return text;
}

const std::string& source() {
  static const std::string text = makeSource(8 << 20);
  return text;
}

void loadGrammar() {
  static bool loaded = false;
  if (loaded) return;
  pellory::Pellory::langDir() = ONDREL_LANG_DIR;
  ondrel::initialiseConditions();
  loaded = true;
}

class MemoryInput final : public ondrel::InputStream {
 public:
  explicit MemoryInput(const std::string& text) : text_(text) {}
  size_t read(char* dst, size_t n) override {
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

void BM_PreprocessString(benchmark::State& state) {
  loadGrammar();
  for (auto _ : state) {
    std::string out = ondrel::Ondrel::preprocessString(source(), {"debug", "js"});
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source().size()));
}
BENCHMARK(BM_PreprocessString)->Unit(benchmark::kMillisecond);

void BM_PreprocessStream(benchmark::State& state) {
  loadGrammar();
  for (auto _ : state) {
    MemoryInput in(source());
    NullOutput out;
    ondrel::Ondrel processor;
    processor.setInputStream(&in);
    processor.setOutputStream(&out);
    processor.bufferStreams();
    processor.buffer.load(processor.input, 16, 1);
    processor.defines = {"debug", "js"};
    processor.preprocess(true);
    processor.flushOutput();
    benchmark::DoNotOptimize(out.written);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source().size()));
}
BENCHMARK(BM_PreprocessStream)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
