#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "zorvik/io_messages.h"

namespace zorvik {

// The kernel resolves every symbolic link on the way to the running file (an installed
// bin/ondrel that links to lib/ondrel/ondrel reads as the latter), so the tables are found
// beside the real program. The path can be of any length: the buffer grows until it fits.
std::string queryExecutablePath() {
  std::string path(256, '\0');
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) {
      throw cannotFindExecutablePath(std::strerror(errno));
    }
    if (static_cast<size_t>(n) < path.size()) {
      path.resize(static_cast<size_t>(n));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace zorvik
