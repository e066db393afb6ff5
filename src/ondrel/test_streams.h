#pragma once
// Streams over texts in memory, for tests.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ondrel/lib.h"
#include "ondrel/stream.h"

namespace ondrel {

/// Delivers `text`, at most `chunk` bytes per read, as a pipe may.
class TextInputStream final : public InputStream {
 public:
  explicit TextInputStream(std::string text, size_t chunk = 1 << 20)
      : text_(std::move(text)), chunk_(chunk) {}
  size_t read(char* dst, size_t n) override {
    size_t take = std::min({n, chunk_, text_.size() - pos_});
    std::memcpy(dst, text_.data() + pos_, take);
    pos_ += take;
    return take;
  }
  const std::string& name() const override { return name_; }

 private:
  std::string text_;
  size_t chunk_;
  size_t pos_ = 0;
  std::string name_ = "text";
};

/// Collects what is written, and the size of each write.
class TextOutputStream final : public OutputStream {
 public:
  void write(const char* src, size_t n) override {
    text.append(src, n);
    writes.push_back(n);
  }
  const std::string& name() const override { return name_; }
  std::string text;
  std::vector<size_t> writes;

 private:
  std::string name_ = "text";
};

/// Sets `processor` up over `in` and `out` as the program does.
inline void connectStreams(Ondrel& processor, InputStream& in, OutputStream& out) {
  processor.setInputStream(&in);
  processor.setOutputStream(&out);
  processor.prepareStreams();
}

}  // namespace ondrel
