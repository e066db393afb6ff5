/*
 * Compares an output with the file it would replace while the bytes arrive, and creates a new file
 * only once the two turn out to differ. write() reads the old file along in step; at the first
 * difference startReplacement() copies the part matched by earlier calls from the old file, and
 * later writes go straight to the replacement. commit() must come last, since only it can notice
 * that the output ended before the old file did.
 */
#include "ondrel/platform/comparing_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "zorvik/io_messages.h"

#ifdef _WIN32
#include <io.h>

#include "zorvik/widetext_windows.h"
#else
#include <unistd.h>
#endif

namespace ondrel {

namespace {

// One buffer per thread for the old file's bytes: a directory run compares thousands of
// files, and none of them should allocate for it.
char* compareBuffer() {
  thread_local std::unique_ptr<char[]> buffer(new char[kStreamBufferSize]);
  return buffer.get();
}

void rewind(FdInputStream& stream) {
#ifdef _WIN32
  bool ok = ::_lseeki64(stream.descriptor(), 0, SEEK_SET) == 0;
#else
  bool ok = ::lseek(stream.descriptor(), 0, SEEK_SET) == 0;
#endif
  if (!ok) throw zorvik::cannotRead(stream.name(), std::strerror(errno));
}

}  // namespace

int64_t regularFileSize(int fd) {
#ifdef _WIN32
  struct _stati64 info {};
  if (fd < 0 || ::_fstati64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return -1;
#else
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
#endif
  return static_cast<int64_t>(info.st_size);
}

std::unique_ptr<FdInputStream> openExistingOutput(const std::string& path, uint64_t& size) {
#ifdef _WIN32
  int fd = ::_wopen(zorvik::widen(path).c_str(), O_RDONLY | O_BINARY | O_NOINHERIT);
#else
  // Not blocking: a FIFO put there meanwhile must not stop the run.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
#endif
  if (fd < 0) return nullptr;
  auto stream = std::make_unique<FdInputStream>(fd, path, true);
  int64_t known = regularFileSize(fd);
  if (known < 0) return nullptr;
  size = static_cast<uint64_t>(known);
  return stream;
}

std::unique_ptr<FdInputStream> openExistingOutputAt(const platform::Directory& dir,
                                                    const std::string& name,
                                                    const std::string& shownPath, uint64_t& size) {
  int fd;
  platform::EntryInfo info;
  try {
    fd = platform::openRegularFileAt(dir, name, false, &info);
  } catch (const zorvik::IoError&) {
    return nullptr;  // the output file says why, when it is made
  }
  size = info.size;
  return std::make_unique<FdInputStream>(fd, shownPath, true);
}

ComparingOutput::ComparingOutput(std::string name, std::unique_ptr<FdInputStream> existing,
                                 uint64_t existingSize, int64_t expectedSize,
                                 Replacement replacement)
    : name_(std::move(name)),
      existing_(std::move(existing)),
      existingSize_(existingSize),
      makeReplacement_(std::move(replacement)) {
  // A known size that differs, say 5 against an old 4, already settles the matter, so nothing is
  // kept and the old file is dropped unread.
  if (expectedSize >= 0 && static_cast<uint64_t>(expectedSize) != existingSize_)
    startReplacement(0);
}

// Loops because one read may deliver fewer bytes than asked; a result below n therefore means the
// old file has ended.
size_t ComparingOutput::readExisting(char* dst, size_t n) {
  size_t got = 0;
  while (got < n) {
    size_t more = existing_->read(dst + got, n - got);
    if (more == 0) break;
    got += more;
  }
  return got;
}

void ComparingOutput::write(const char* src, size_t n) {
  if (replacement_) {
    replacement_->write(src, n);
    return;
  }
  // Kept because matched_ advances with each equal chunk of this call, while src still holds them
  // all. If two chunks match and the third differs, only the bytes of earlier calls are copied and
  // then all n are written, so none appears twice.
  uint64_t before = matched_;
  char* old = compareBuffer();
  for (size_t done = 0; done < n;) {
    size_t chunk = std::min(n - done, kStreamBufferSize);
    if (readExisting(old, chunk) != chunk || std::memcmp(old, src + done, chunk) != 0) {
      // The bytes of this call are all at hand; only the earlier ones come from the old file.
      startReplacement(before);
      replacement_->write(src, n);
      return;
    }
    done += chunk;
    matched_ += chunk;
  }
}

void ComparingOutput::startReplacement(uint64_t keep) {
  replacement_ = makeReplacement_();
  if (keep > 0) {
    rewind(*existing_);
    char* old = compareBuffer();
    while (keep > 0) {
      size_t chunk = static_cast<size_t>(std::min<uint64_t>(keep, kStreamBufferSize));
      // These bytes matched earlier, so coming up short now means the file was cut meanwhile and
      // the output can no longer be rebuilt from it.
      if (readExisting(old, chunk) != chunk) {
        throw zorvik::cannotRead(name_, zorvik::kShrankWhileRead);
      }
      replacement_->write(old, chunk);
      keep -= chunk;
    }
  }
  existing_.reset();
}

bool ComparingOutput::commit() {
  if (!replacement_) {
    if (matched_ == existingSize_) {
      existing_.reset();
      return true;
    }
    // The output is a proper prefix of the old file: with "abc" against "abc\n" 3 of 4 bytes
    // matched, and those 3 are copied into the replacement.
    startReplacement(matched_);
  }
  replacement_->commit();
  return false;
}

}  // namespace ondrel
