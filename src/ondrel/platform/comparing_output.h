#pragma once
// An output that leaves the file already there untouched when the new bytes equal its
// content: the bytes are compared with the file as they arrive, and a replacement is
// started only at the first difference, so an unchanged output costs one read of the old
// file and no write, and a changed one is still written in a single pass.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ondrel/platform/output_file.h"
#include "ondrel/platform/stream.h"

namespace ondrel {

class ComparingOutput final : public OutputStream {
 public:
  /// Creates the file that replaces the existing one (a temporary file put in place on commit).
  using Replacement = std::function<std::unique_ptr<OutputFile>()>;

  /// `existing` reads the file the output would replace from its start; `existingSize` is its
  /// size; `expectedSize` the size of the output when known in advance (the input's size, as
  /// every output byte stands for one input byte), or -1. A size that differs starts the
  /// replacement at once, without reading the old file.
  ComparingOutput(std::string name, std::unique_ptr<FdInputStream> existing, uint64_t existingSize,
                  int64_t expectedSize, Replacement replacement);
  ComparingOutput(const ComparingOutput&) = delete;
  ComparingOutput& operator=(const ComparingOutput&) = delete;

  /// Compares, or writes once the bytes differ; throws zorvik::IoError on a failing read or write.
  void write(const char* src, size_t n) override;
  void close() override {}
  const std::string& name() const override { return name_; }

  /// Ends the output: returns true when the old file held exactly these bytes and was left as
  /// it was; otherwise commits the replacement and returns false. Throws what commit() throws.
  bool commit();
  /// True once the bytes differ from the old file's (a replacement is being written).
  bool replacing() const { return replacement_ != nullptr; }

 private:
  void startReplacement(uint64_t keep);  // the first `keep` bytes of the old file go first
  size_t readExisting(char* dst, size_t n);

  std::string name_;
  std::unique_ptr<FdInputStream> existing_;  // the old file, read along; null once replacing
  uint64_t existingSize_;
  uint64_t matched_ = 0;  // bytes so far, all equal to the old file's
  Replacement makeReplacement_;
  std::unique_ptr<OutputFile> replacement_;  // the new file, once the bytes differ
};

/// The size of the regular file open on `fd`, or -1 when it is no regular file.
int64_t regularFileSize(int fd);
/// The regular file at `path` (links followed) opened for reading, its size in `size`; null
/// when it is missing, is no regular file or cannot be read (it is then simply replaced).
std::unique_ptr<FdInputStream> openExistingOutput(const std::string& path, uint64_t& size);
/// The same for `name` in the open folder `dir`, never through a link, named `shownPath`.
std::unique_ptr<FdInputStream> openExistingOutputAt(const platform::Directory& dir,
                                                    const std::string& name,
                                                    const std::string& shownPath, uint64_t& size);

}  // namespace ondrel
