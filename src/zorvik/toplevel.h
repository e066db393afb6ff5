#pragma once
// The top-level handler: what the program prints for an error that nothing else caught.

#include <cstdio>
#include <exception>
#include <string>

namespace zorvik {

/// The console's line end: a line feed here, carriage return and line feed on Windows.
#ifdef _WIN32
inline constexpr const char* kLineEnd = "\r\n";
#else
inline constexpr const char* kLineEnd = "\n";
#endif

/// "kind: message" and `lineEnd`, then for each wrapped cause an empty line and the cause
/// written the same way. Causes are followed in a loop, so no chain is too long. Line
/// breaks inside messages are left as they are.
std::string describeError(std::exception_ptr error, const char* lineEnd = "\n");

/// Writes describeError(error, kLineEnd) to `out` and returns the exit code 1.
int reportTopLevel(std::exception_ptr error, std::FILE* out = stdout);

}  // namespace zorvik
