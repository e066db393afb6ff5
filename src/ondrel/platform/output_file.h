#pragma once
// An output file that changes only when a run succeeds: the bytes go to a temporary file
// beside it, which replaces it in one rename once everything is written. A path that names
// no regular file (a device, a FIFO, a terminal) is written directly.

#include <memory>
#include <string>

#include "ondrel/stream.h"

namespace ondrel {

class OutputFile final : public OutputStream {
 public:
  /// Prepares writing `path`. A symbolic link stays and the file it ends at is replaced; an
  /// existing file keeps its permission bits. Throws zorvik::IoError "Cannot create output
  /// file 'PATH': REASON" when the file cannot be created or an existing one is read-only.
  explicit OutputFile(const std::string& path);
  /// Removes the temporary file unless commit() succeeded.
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  /// Writes all `n` bytes or throws zorvik::IoError naming the path.
  void write(const char* src, size_t n) override;
  /// Nothing: commit() closes.
  void close() override {}
  const std::string& name() const override { return path_; }

  /// Closes the file and puts it in place of the path; throws zorvik::IoError when that fails,
  /// leaving the path as it was.
  void commit();
  /// Removes the temporary file now, leaving the path as it was.
  void abandon() noexcept;
  /// True when the bytes go to a temporary file (the path is a regular file or missing).
  bool replaces() const { return !tempPath_.empty(); }

 private:
  std::string path_;      // as the user gave it, for messages
  std::string target_;    // the file to replace: path_ with its symbolic links resolved
  std::string tempPath_;  // the temporary file; empty when writing path_ directly
  int slot_ = -1;         // registration for removal on a signal
  std::unique_ptr<FdOutputStream> stream_;
};

}  // namespace ondrel
