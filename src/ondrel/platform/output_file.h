#pragma once
// An output file that changes only when a run succeeds: the bytes go to a temporary file
// beside it, which replaces it in one rename once everything is written. What is no regular
// file (a device, a FIFO, a terminal) and the file behind one of the process's own standard
// streams are written in place, never replaced.

#include <memory>
#include <string>

#include "ondrel/platform/platform.h"
#include "ondrel/platform/stream.h"

namespace ondrel {

class OutputFile final : public OutputStream {
 public:
  /// Prepares writing `path`, named by the user. A symbolic link stays and the file it ends
  /// at is replaced; an existing file keeps its permission bits. A path that leads to the
  /// file of a standard descriptor (`/dev/stdout`, or the file that `>> f.log` opened) is
  /// written through that descriptor, at its position and in its append mode; a device, FIFO
  /// or socket is opened for writing as it is. Throws zorvik::IoError "Cannot create output
  /// file 'PATH': REASON" when the file cannot be created or an existing one is read-only, and
  /// "Input and output are the same file 'PATH'; nothing was written" when it is the regular
  /// file open as `inputFd` (-1: none).
  explicit OutputFile(const std::string& path, int inputFd = -1);
  /// Prepares writing `name` in the open folder `dir` (which must outlive this), shown as
  /// `shownPath` in messages: a directory run's output. Only a regular file or nothing may
  /// stand there; a symbolic link is refused, never followed ("Is a symbolic link"), and so
  /// is every other kind ("Not a regular file"). Throws as the other form does. `known`, when
  /// given, is what examineAt said of `name` a moment ago, so it is not asked again.
  OutputFile(const platform::Directory& dir, const std::string& name, std::string shownPath,
             int inputFd, const platform::EntryInfo* known = nullptr);
  /// True when `path` is an existing regular file that the first form would replace, not
  /// write in place.
  static bool wouldReplace(const std::string& path);
  /// Removes the temporary file unless commit() succeeded.
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  /// Writes all `n` bytes or throws zorvik::IoError naming the path.
  void write(const char* src, size_t n) override;
  /// Nothing: commit() closes.
  void close() override {}
  const std::string& name() const override { return path_; }
  int descriptor() const override { return stream_ ? stream_->descriptor() : -1; }

  /// Tells the system that the new file will hold `size` bytes, so that it sets the space
  /// aside at once (platform::reserveSpace); nothing for a file written in place.
  void reserve(uint64_t size) noexcept;

  /// Closes the file and puts it in place of the path; throws zorvik::IoError when that fails,
  /// leaving the path as it was.
  void commit();
  /// Removes the temporary file now, leaving the path as it was.
  void abandon() noexcept;

 private:
  void createTemporary(const platform::Directory& dir, const std::string& name, bool mayExist,
                       const platform::EntryInfo* known = nullptr);

  std::string path_;                             // as the user gave it, for messages
  platform::Directory ownFolder_;                // the folder of the target, when this opened it
  const platform::Directory* folder_ = nullptr;  // the folder the target is in
  std::string target_;                           // the name to replace in that folder
  std::string tempName_;  // the temporary file in it; empty when writing in place
  int slot_ = -1;         // registration for removal on a signal
  int unnamedFd_ = -1;    // the new file without a name, when the target is missing
  std::unique_ptr<FdOutputStream> stream_;
};

}  // namespace ondrel
