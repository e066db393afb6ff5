#include <windows.h>

#include <string>

#include "zorvik/io_messages.h"
#include "zorvik/widetext_windows.h"

namespace zorvik {

// The module file name in a buffer that grows until the whole name fits: a path can be far
// longer than MAX_PATH on current systems.
std::string queryExecutablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      throw cannotFindExecutablePath(systemError(::GetLastError()));
    }
    if (n < buffer.size()) return narrow(buffer.data(), n);  // fits, with its terminator
    if (buffer.size() >= 32768) throw cannotFindExecutablePath(kNameTooLong);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace zorvik
