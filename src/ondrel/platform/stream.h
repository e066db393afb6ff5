#pragma once
// Byte streams over file descriptors, with buffering of our own. The preprocessor reads its
// input in blocks straight into the reader's window (util.h) and writes its output in runs
// of bytes, so no byte costs a system call or an iostream call of its own.

#include <cstddef>
#include <memory>
#include <string>

namespace ondrel {

class InputStream {
 public:
  virtual ~InputStream() = default;
  /// Reads up to `n` bytes into `dst`; returns how many, 0 only at the end of the stream.
  /// Throws zorvik::IoError when the system reports a read error.
  virtual size_t read(char* dst, size_t n) = 0;
  /// Releases the underlying file; reading afterwards is an error of the caller.
  virtual void close() {}
  /// The name used in error messages ("{stdin}", a file name).
  virtual const std::string& name() const = 0;
  /// The file descriptor read in the end, or -1 for a stream of another kind.
  virtual int descriptor() const { return -1; }
};

class OutputStream {
 public:
  virtual ~OutputStream() = default;
  /// Writes all `n` bytes or throws zorvik::IoError.
  virtual void write(const char* src, size_t n) = 0;
  /// Hands buffered bytes on; throws zorvik::IoError when that fails.
  virtual void flush() {}
  /// Flushes nothing; releases the underlying file, throwing zorvik::IoError on failure.
  virtual void close() {}
  virtual const std::string& name() const = 0;
  /// The file descriptor written in the end, or -1 for a stream of another kind.
  virtual int descriptor() const { return -1; }
};

/// A file descriptor read directly; owns the descriptor when `owned`.
class FdInputStream final : public InputStream {
 public:
  FdInputStream(int fd, std::string name, bool owned);
  ~FdInputStream() override;
  /// Opens `path` for reading; throws zorvik::IoError naming the file when it cannot.
  static std::unique_ptr<FdInputStream> open(const std::string& path);

  size_t read(char* dst, size_t n) override;
  void close() override;
  const std::string& name() const override { return name_; }
  int descriptor() const override { return fd_; }

 private:
  int fd_;
  std::string name_;
  bool owned_;
};

/// A file descriptor written directly; owns the descriptor when `owned`.
class FdOutputStream final : public OutputStream {
 public:
  FdOutputStream(int fd, std::string name, bool owned);
  ~FdOutputStream() override;
  /// Creates or truncates `path`; throws zorvik::IoError naming the file when it cannot.
  static std::unique_ptr<FdOutputStream> create(const std::string& path);

  void write(const char* src, size_t n) override;
  void close() override;
  const std::string& name() const override { return name_; }
  int descriptor() const override { return fd_; }

 private:
  int fd_;
  std::string name_;
  bool owned_;
};

/// The process's standard input ("{stdin}") and standard output ("{stdout}"): they live as
/// long as the program and are never closed.
InputStream& standardInput();
OutputStream& standardOutput();

inline constexpr size_t kStreamBufferSize = 1 << 16;

/// Collects bytes and writes them to its inner stream a block at a time: every write to it
/// but the last is a whole number of blocks, and whole blocks handed over with nothing
/// waiting go through without a copy. The buffer is allocated at the first byte that must
/// wait (and never zeroed), so a run that writes nothing pays nothing.
class BufferedOutputStream final : public OutputStream {
 public:
  explicit BufferedOutputStream(OutputStream& inner, size_t capacity = kStreamBufferSize);
  void write(const char* src, size_t n) override;
  void flush() override;
  void close() override { inner_.close(); }
  const std::string& name() const override { return inner_.name(); }

 private:
  void drain();  // writes the buffered bytes to the inner stream; allocates the buffer

  OutputStream& inner_;
  std::unique_ptr<char[]> buffer_;  // capacity_ bytes once allocated
  size_t capacity_;
  char* cursor_ = nullptr;
  char* limit_ = nullptr;
};

}  // namespace ondrel
