#include "ondrel/platform/stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "zorvik/error.h"
#include "zorvik/io_messages.h"

#ifdef _WIN32
#include <io.h>

#include "zorvik/widetext_windows.h"
#endif

namespace ondrel {

using zorvik::IoError;

namespace {

std::string systemReason() { return std::strerror(errno); }

// Never inherited by child processes; on Windows in binary mode and by the wide name, so
// that bytes pass unchanged and a UTF-8 name reaches the file system intact.
int openDescriptor(const std::string& path, int flags, int mode = 0) {
#ifdef _WIN32
  return ::_wopen(zorvik::widen(path).c_str(), flags | O_BINARY | O_NOINHERIT, mode);
#else
  return ::open(path.c_str(), flags | O_CLOEXEC, mode);
#endif
}

}  // namespace

InputStream& standardInput() {
  static FdInputStream stream(STDIN_FILENO, "{stdin}", false);
  return stream;
}

OutputStream& standardOutput() {
  static FdOutputStream stream(STDOUT_FILENO, "{stdout}", false);
  return stream;
}

FdInputStream::FdInputStream(int fd, std::string name, bool owned)
    : fd_(fd), name_(std::move(name)), owned_(owned) {}

FdInputStream::~FdInputStream() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

std::unique_ptr<FdInputStream> FdInputStream::open(const std::string& path) {
  int fd;
  do {
    fd = openDescriptor(path, O_RDONLY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw zorvik::cannotOpenInputFile(path, systemReason());
  return std::make_unique<FdInputStream>(fd, path, true);
}

size_t FdInputStream::read(char* dst, size_t n) {
  for (;;) {
    ssize_t got = ::read(fd_, dst, n);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) throw zorvik::cannotRead(name_, systemReason());
  }
}

void FdInputStream::close() {
  if (owned_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FdOutputStream::FdOutputStream(int fd, std::string name, bool owned)
    : fd_(fd), name_(std::move(name)), owned_(owned) {}

FdOutputStream::~FdOutputStream() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

std::unique_ptr<FdOutputStream> FdOutputStream::create(const std::string& path) {
  int fd;
  do {
    fd = openDescriptor(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw zorvik::cannotCreateOutputFile(path, systemReason());
  return std::make_unique<FdOutputStream>(fd, path, true);
}

void FdOutputStream::write(const char* src, size_t n) {
  while (n > 0) {
    ssize_t put = ::write(fd_, src, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) throw IoError("Unexpected EOF in output stream");
      throw zorvik::cannotWriteTo(name_, systemReason());
    }
    if (put == 0) throw IoError("Character couldn't be sent to output");
    src += put;
    n -= static_cast<size_t>(put);
  }
}

void FdOutputStream::close() {
  if (owned_ && fd_ >= 0) {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      throw zorvik::cannotClose(name_, systemReason());
    }
  }
  fd_ = -1;
}

BufferedOutputStream::BufferedOutputStream(OutputStream& inner, size_t capacity)
    : inner_(inner), capacity_(capacity) {}

void BufferedOutputStream::drain() {
  if (!buffer_) {
    buffer_.reset(new char[capacity_]);
    cursor_ = buffer_.get();
    limit_ = cursor_ + capacity_;
    return;
  }
  char* start = buffer_.get();
  size_t n = static_cast<size_t>(cursor_ - start);
  cursor_ = start;  // on a failed write the bytes are dropped, never written twice
  if (n > 0) inner_.write(start, n);
}

// Whole blocks go straight through once nothing is waiting, so a caller that writes whole
// blocks never has its bytes copied, and every write to the inner stream but the last is a
// multiple of the capacity: partial blocks are collected until they make one.
void BufferedOutputStream::write(const char* src, size_t n) {
  if (cursor_ != buffer_.get()) {  // bytes are waiting (or no buffer yet)
    size_t room = static_cast<size_t>(limit_ - cursor_);
    if (n < room) {
      if (n > 0) std::memcpy(cursor_, src, n);
      cursor_ += n;
      return;
    }
    if (room > 0) {
      std::memcpy(cursor_, src, room);
      cursor_ += room;
      src += room;
      n -= room;
    }
    drain();
  }
  size_t whole = n - n % capacity_;
  if (whole > 0) {
    inner_.write(src, whole);
    src += whole;
    n -= whole;
  }
  if (n > 0) {
    if (!buffer_) drain();
    std::memcpy(cursor_, src, n);
    cursor_ += n;
  }
}

void BufferedOutputStream::flush() {
  drain();
  inner_.flush();
}

}  // namespace ondrel
