#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "zorvik/error.h"

namespace zorvik {

std::string queryExecutablePath() {
  char buffer[1024];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n < 0) {
    throw IoError(std::string("Cannot find the executable's path: ") + std::strerror(errno));
  }
  return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace zorvik
