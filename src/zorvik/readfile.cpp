#include "zorvik/readfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "zorvik/io_messages.h"
#ifdef _WIN32
#include <windows.h>

#include "zorvik/widetext_windows.h"
#endif

#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

namespace zorvik {

namespace {

class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() { ::close(fd_); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Reads into `dst` until `n` bytes or the end; returns how many were read.
size_t readFully(int fd, char* dst, size_t n, const std::string& path) {
  size_t total = 0;
  while (total < n) {
    // A single read() call is capped well below 2 GB on some systems.
    size_t ask = std::min<size_t>(n - total, size_t{1} << 30);
    auto got = ::read(fd, dst + total, static_cast<unsigned>(ask));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw cannotReadFile(path, std::strerror(errno));
    }
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  return total;
}

}  // namespace

std::string readWholeFile(const std::string& path, uint64_t maxBytes) {
  int fd;
  do {
#ifdef _WIN32  // by the wide name, so that a UTF-8 name reaches the file system intact
    fd = ::_wopen(widen(path).c_str(), O_RDONLY | O_BINARY | O_NOINHERIT);
#else
    fd = ::open(path.c_str(), O_RDONLY | O_BINARY | O_CLOEXEC);
#endif
  } while (fd < 0 && errno == EINTR);
#ifdef _WIN32
  // Windows refuses to open a directory as a file; report it as the other systems do.
  if (fd < 0 && errno == EACCES) {
    DWORD attributes = ::GetFileAttributesW(widen(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      throw cannotReadFile(path, std::strerror(EISDIR));
    }
  }
#endif
  if (fd < 0) throw cannotOpenFile(path, std::strerror(errno));
  FileHandle file(fd);

  struct stat info {};
  if (::fstat(fd, &info) != 0) throw cannotReadFile(path, std::strerror(errno));
  if (S_ISDIR(info.st_mode)) throw cannotReadFile(path, std::strerror(EISDIR));
  auto tooLarge = [&] { throw cannotReadFile(path, largerThan(maxBytes)); };

  // The size a regular file announces is a hint: it may grow or shrink while being read,
  // and files such as those under /proc announce 0. So ask for one byte more than expected,
  // and keep reading in growing blocks while the file goes on.
  uint64_t expected =
      S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
  if (expected > maxBytes) tooLarge();
  std::string bytes;
  size_t used = 0;
  uint64_t limit = maxBytes == UINT64_MAX ? maxBytes : maxBytes + 1;  // one more shows excess
  uint64_t want = std::min<uint64_t>(expected > 0 ? expected + 1 : 64 * 1024, limit);
  for (;;) {
    bytes.resize(static_cast<size_t>(want));
    size_t room = bytes.size() - used;
    size_t got = readFully(fd, &bytes[used], room, path);
    used += got;
    if (used > maxBytes) tooLarge();
    if (got < room) break;
    if (want >= limit) break;
    want = std::min<uint64_t>(want * 2, limit);
  }
  bytes.resize(used);
  return bytes;
}

}  // namespace zorvik
