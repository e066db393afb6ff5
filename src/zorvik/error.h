#pragma once
// The general error of the system: a message and, where one error wraps another, its cause.
// A message is one line; text from outside that it quotes (a file name, a condition, a value)
// goes through escapeControls (zorvik/text.h).

#include <exception>
#include <stdexcept>
#include <string>

#include "zorvik/text.h"

namespace zorvik {

class Error : public std::runtime_error {
 public:
  // The message lives in message_ alone; what() shows it as a C string.
  explicit Error(std::string message)
      : std::runtime_error(std::string()), message_(std::move(message)) {}
  /// Wraps `cause` (the error being handled, usually std::current_exception()).
  Error(std::string message, std::exception_ptr cause)
      : std::runtime_error(std::string()), message_(std::move(message)), cause_(std::move(cause)) {}

  /// The whole message with its length; what() would end it at a zero byte.
  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }
  /// The wrapped error, or null.
  const std::exception_ptr& cause() const noexcept { return cause_; }
  /// The kind name the top-level handler prints before the message.
  virtual const char* kind() const noexcept { return "Error"; }

 private:
  std::string message_;
  std::exception_ptr cause_;
};

/// A failure to open, read or write a file or a standard stream.
class IoError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "IOError"; }
};

}  // namespace zorvik
