#include <io.h>
#include <windows.h>

#include "ondrel/stream.h"
#include "zorvik/widetext_windows.h"

namespace ondrel {

namespace {

bool identify(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  return file != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(file, &info) &&
         ::GetFileType(file) == FILE_TYPE_DISK &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

// Windows has no inode numbers; a file is identified by the serial number of its volume
// and its index on that volume, whatever the name, link or case it was reached by.
bool isSameRegularFile(int fd, const std::string& path) {
  if (fd < 0) return false;
  BY_HANDLE_FILE_INFORMATION open{}, named{};
  if (!identify(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), open)) return false;
  // No access rights asked: only the identity is read, even of a file open elsewhere.
  HANDLE file = ::CreateFileW(zorvik::widen(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  bool known = identify(file, named);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  return known && open.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
         open.nFileIndexHigh == named.nFileIndexHigh && open.nFileIndexLow == named.nFileIndexLow;
}

}  // namespace ondrel
