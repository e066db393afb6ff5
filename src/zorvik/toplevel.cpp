/*
 * Turns an exception and its chain of causes into text and prints it. To learn the type,
 * describeOne rethrows one exception; it hands back the cause, which the loop in describeError
 * feeds in again until it is null.
 */
#include "zorvik/toplevel.h"

#include <new>
#include <typeinfo>

#include "zorvik/error.h"

namespace zorvik {

namespace {

// Writes one error as "kind: message" and returns its cause, or null.
std::exception_ptr describeOne(const std::exception_ptr& error, std::string& out) {
  try {
    std::rethrow_exception(error);
  } catch (const Error& e) {
    out += e.kind();
    out += ": ";
    out += e.message();
    return e.cause();
  } catch (const std::bad_alloc&) {
    // Must stand before std::exception, its base class, which would catch it first.
    out += "OutOfMemory: not enough memory";
  } catch (const std::exception& e) {
    out += "Exception: ";
    out += e.what();
  } catch (...) {
    out += "Exception: unknown error";
  }
  return nullptr;
}

}  // namespace

std::string describeError(std::exception_ptr error, const char* lineEnd) {
  std::string out;
  bool first = true;
  while (error) {
    // With the line end after each error, this makes the empty line between two.
    if (!first) out += lineEnd;
    first = false;
    error = describeOne(error, out);
    out += lineEnd;
  }
  return out;
}

int reportTopLevel(std::exception_ptr error, std::FILE* out) {
  std::string text = describeError(std::move(error), kLineEnd);
  std::fflush(out);
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
  return 1;
}

}  // namespace zorvik
