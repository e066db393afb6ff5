#include "zorvik/exepath.h"

#include <algorithm>

#include "zorvik/error.h"
#include "zorvik/text.h"

namespace zorvik {

// The one platform call; see exepath_linux.cpp and exepath_windows.cpp.
std::string queryExecutablePath();

std::string getExecFilePath() {
  std::string path = queryExecutablePath();  // whole, however long
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return trim(std::string());
  return trim(path.substr(0, slash + 1));
}

std::string getExecPath() { return directoryOf(getExecFilePath()); }

}  // namespace zorvik
