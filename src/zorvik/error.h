#pragma once
// The general error of the system: a message and, where one error wraps another, its cause.

#include <exception>
#include <stdexcept>
#include <string>

namespace zorvik {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
  /// Wraps `cause` (the error being handled, usually std::current_exception()).
  Error(const std::string& message, std::exception_ptr cause)
      : std::runtime_error(message), cause_(std::move(cause)) {}

  /// The wrapped error, or null.
  const std::exception_ptr& cause() const noexcept { return cause_; }
  /// The kind name the top-level handler prints before the message.
  virtual const char* kind() const noexcept { return "Error"; }

 private:
  std::exception_ptr cause_;
};

/// A failure to open, read or write a file or a standard stream.
class IoError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "IOError"; }
};

}  // namespace zorvik
