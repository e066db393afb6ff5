#include <windows.h>

#include <string>

#include "zorvik/error.h"

namespace zorvik {

std::string queryExecutablePath() {
  char buffer[1024];
  DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer - 1);
  if (n == 0) throw IoError("Cannot find the executable's path");
  return std::string(buffer, n);
}

}  // namespace zorvik
