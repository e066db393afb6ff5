#pragma once
// Streams over texts in memory, for tests.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ondrel/platform/stream.h"
#include "zorvik/io_messages.h"

namespace ondrel {

/// Delivers `text`, at most `chunk` bytes per read, as a pipe may. Once `failAt` bytes
/// (fewer than the text) are delivered, every read fails, as on a disk error.
class TextInputStream final : public InputStream {
 public:
  explicit TextInputStream(std::string text, size_t chunk = 1 << 20, size_t failAt = ~size_t{0})
      : text_(std::move(text)), chunk_(chunk), failAt_(failAt) {}
  size_t read(char* dst, size_t n) override {
    if (failAt_ < text_.size() && pos_ >= failAt_) {
      throw zorvik::cannotRead(name_, "Input/output error");
    }
    size_t take = std::min({n, chunk_, std::min(text_.size(), failAt_) - pos_});
    std::memcpy(dst, text_.data() + pos_, take);
    pos_ += take;
    return take;
  }
  const std::string& name() const override { return name_; }

 private:
  std::string text_;
  size_t chunk_;
  size_t failAt_;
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
  /// Every write but the last was a whole number of `block`s.
  bool wholeBlocks(size_t block) const {
    for (size_t i = 0; i + 1 < writes.size(); ++i) {
      if (writes[i] % block != 0) return false;
    }
    return true;
  }
  std::string text;
  std::vector<size_t> writes;

 private:
  std::string name_ = "text";
};

}  // namespace ondrel
