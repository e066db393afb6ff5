// The platform layer on Windows: wide names for every call, file identity from the volume
// serial number and the file index, outputs replaced with MoveFileExW, temporary files
// removed when the console ends the program.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "ondrel/platform/content_hash.h"
#include "ondrel/platform/platform.h"
#include "ondrel/platform/temporary_files.h"
#include "zorvik/error.h"
#include "zorvik/io_messages.h"
#include "zorvik/text.h"
#include "zorvik/widetext_windows.h"

namespace ondrel::platform {

using zorvik::IoError;
using zorvik::widen;

namespace {

// The text for `error`: for the failures a user meets with files, the C runtime's text of
// the matching errno, as the POSIX side reports them and the same on every Windows; the
// system's own text, without its full stop, for the rest.
std::string reasonFor(DWORD error) {
  int code = 0;
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: code = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CURRENT_DIRECTORY: code = EACCES; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: code = EEXIST; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: code = ENOSPC; break;
    case ERROR_WRITE_PROTECT: code = EROFS; break;
    case ERROR_DIRECTORY: code = ENOTDIR; break;
    case ERROR_DIR_NOT_EMPTY: code = ENOTEMPTY; break;
    case ERROR_NOT_SAME_DEVICE: code = EXDEV; break;
    case ERROR_FILENAME_EXCED_RANGE: code = ENAMETOOLONG; break;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: code = EINVAL; break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: code = ENOMEM; break;
    default: break;
  }
  if (code != 0) return std::strerror(code);
  wchar_t* text = nullptr;
  DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = n > 0 ? zorvik::trim(zorvik::narrow(text, n)) : std::string();
  if (text != nullptr) ::LocalFree(text);
  while (!reason.empty() && reason.back() == '.') reason.pop_back();
  return reason.empty() ? zorvik::systemError(error) : reason;
}

std::string lastReason() { return reasonFor(::GetLastError()); }

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) ::CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// `path` opened for no access at all: enough to ask what it is, and it disturbs nobody,
// whoever else has the file open. Links are followed; directories open too.
HANDLE openForQuery(const std::string& path) {
  return ::CreateFileW(widen(path).c_str(), 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

HANDLE handleOf(int fd) {
  return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

PathKind kindOfHandle(HANDLE h) {
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return PathKind::Missing;
  if (::GetFileType(h) != FILE_TYPE_DISK) return PathKind::Other;  // console, pipe, NUL
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h, &info)) return PathKind::Other;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Directory
                                                            : PathKind::Regular;
}

// A file's identity: its volume's serial number and its index on that volume, the same
// under every name, link or letter case it is reached by.
struct Identity {
  DWORD volume = 0, high = 0, low = 0;
  bool regular = false;
  bool known = false;
};

Identity identityOf(HANDLE h) {
  Identity id;
  BY_HANDLE_FILE_INFORMATION info{};
  if (h == INVALID_HANDLE_VALUE || h == nullptr || ::GetFileType(h) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(h, &info)) {
    return id;
  }
  id.volume = info.dwVolumeSerialNumber;
  id.high = info.nFileIndexHigh;
  id.low = info.nFileIndexLow;
  id.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  id.known = true;
  return id;
}

bool sameRegularFile(const Identity& a, const Identity& b) {
  return a.known && b.known && a.regular && b.regular && a.volume == b.volume && a.high == b.high &&
         a.low == b.low;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The directory part of `path` ("." when it has none), and the name after it.
std::string parentOf(const std::string& path) {
  size_t at = path.find_last_of("/\\");
  if (at == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
  if (at == 0 || (at == 2 && path[1] == ':')) return path.substr(0, at + 1);  // a root
  return path.substr(0, at);
}

std::string nameOf(const std::string& path) {
  size_t at = path.find_last_of("/\\");
  if (at == std::string::npos) at = path.size() >= 2 && path[1] == ':' ? 1 : std::string::npos;
  return path.substr(at == std::string::npos ? 0 : at + 1);
}

// A path the system reports for a handle, without the "\\?\" it puts before long paths.
std::string finalPathOf(HANDLE h) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                          FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) throw IoError(lastReason());
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(n + 1);
  }
  if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0)
    buffer = L"\\\\" + buffer.substr(8);
  else if (buffer.rfind(L"\\\\?\\", 0) == 0)
    buffer = buffer.substr(4);
  return zorvik::narrow(buffer);
}

}  // namespace

bool isSameRegularFile(int fd, const std::string& path) {
  Handle named(openForQuery(path));
  return named.valid() && sameRegularFile(identityOf(handleOf(fd)), identityOf(named.get()));
}

bool isSameRegularFile(int fdA, int fdB) {
  return sameRegularFile(identityOf(handleOf(fdA)), identityOf(handleOf(fdB)));
}

PathKind pathKind(const std::string& path) {
  Handle h(openForQuery(path));
  if (!h.valid()) {
    DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::Missing
                                                                          : PathKind::Other;
  }
  return kindOfHandle(h.get());
}

PathKind descriptorKind(int fd) { return kindOfHandle(handleOf(fd)); }

std::string resolveLinks(const std::string& path) {
  // Only a link itself needs resolving: a regular file is replaced under its own name.
  DWORD attributes = ::GetFileAttributesW(widen(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return path;
  }
  Handle h(openForQuery(path));
  if (!h.valid()) return path;  // a dangling link: written as a new file under its name
  return finalPathOf(h.get());
}

namespace {

bool mayWrite(const std::string& path) {
  DWORD attributes = ::GetFileAttributesW(widen(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;  // missing, or found out later
  if (attributes & FILE_ATTRIBUTE_READONLY) return false;
  Handle h(::CreateFileW(widen(path).c_str(), FILE_WRITE_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return h.valid() || ::GetLastError() != ERROR_ACCESS_DENIED;
}

// `name` in the folder `dir` as one path.
std::string childPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (isSeparator(dir.back()) || dir.back() == ':') return dir + name;
  return dir + "/" + name;
}

bool isMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

FileIdentity fileIdentityOf(const Identity& id) {
  return {id.volume, (static_cast<uint64_t>(id.high) << 32) | id.low};
}

}  // namespace

std::string genericPath(const std::string& path) {
  std::string generic = path;
  std::replace(generic.begin(), generic.end(), '\\', '/');
  return generic;
}

size_t rootLength(const std::string& path) {
  if (path.size() >= 3 && path[1] == ':' && path[2] == '/') return 3;
  if (path.rfind("//", 0) == 0) {  // a UNC path: the server and the share belong to the root
    size_t server = path.find('/', 2);
    size_t share = server == std::string::npos ? server : path.find('/', server + 1);
    return share == std::string::npos ? path.size() : share + 1;
  }
  return !path.empty() && path[0] == '/' ? 1 : 0;  // the current drive's root
}

void splitPath(const std::string& path, std::string& folder, std::string& name) {
  folder = parentOf(path);
  name = nameOf(path);
}

// Windows keeps walking by path: a Directory is the folder's path, checked when it is opened.
struct DirectoryAccess {
  static Directory fromPath(std::string path) {
    Directory dir;
    dir.path_ = std::move(path);
    return dir;
  }
};

Directory::~Directory() = default;
Directory::Directory(Directory&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}
Directory& Directory::operator=(Directory&& other) noexcept {
  path_ = std::move(other.path_);
  other.path_.clear();
  return *this;
}

Directory openDirectory(const std::string& path) {
  Handle h(openForQuery(path));
  if (!h.valid()) throw IoError(lastReason());
  if (kindOfHandle(h.get()) != PathKind::Directory) throw IoError(zorvik::kNotDirectory);
  return DirectoryAccess::fromPath(path.empty() ? "." : path);
}

Directory openSubdirectory(const Directory& parent, const std::string& name) {
  std::string path = childPath(parent.path(), name);
  DWORD attributes = ::GetFileAttributesW(widen(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = ::GetLastError();
    if (isMissing(error)) return {};
    throw IoError(reasonFor(error));
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) throw IoError(zorvik::kIsSymbolicLink);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) throw IoError(zorvik::kNotDirectory);
  return DirectoryAccess::fromPath(path);
}

Directory openSubdirectoryFollowing(const Directory& parent, const std::string& name) {
  std::string path = childPath(parent.path(), name);
  PathKind kind = pathKind(path);
  if (kind == PathKind::Missing) return {};
  if (kind != PathKind::Directory) throw IoError(zorvik::kNotDirectory);
  return DirectoryAccess::fromPath(path);
}

Directory makeSubdirectory(const Directory& parent, const std::string& name) {
  std::string path = childPath(parent.path(), name);
  if (!::CreateDirectoryW(widen(path).c_str(), nullptr) &&
      ::GetLastError() != ERROR_ALREADY_EXISTS) {
    throw IoError(lastReason());
  }
  Directory made = openSubdirectory(parent, name);
  if (!made.isOpen()) throw IoError(std::strerror(ENOENT));
  return made;
}

FileIdentity identityOf(const Directory& dir) {
  Handle h(openForQuery(dir.path()));
  Identity id = identityOf(h.valid() ? h.get() : INVALID_HANDLE_VALUE);
  if (!id.known) throw IoError(lastReason());
  return fileIdentityOf(id);
}

std::vector<FileIdentity> ancestorsOf(const Directory& dir, size_t limit) {
  std::vector<FileIdentity> chain;
  Handle h(openForQuery(dir.path()));
  if (!h.valid()) return chain;
  std::string path;
  try {
    path = genericPath(finalPathOf(h.get()));
  } catch (const IoError&) {
    return chain;
  }
  while (chain.size() < limit) {
    Handle at(openForQuery(path));
    Identity id = identityOf(at.valid() ? at.get() : INVALID_HANDLE_VALUE);
    if (!id.known) break;
    chain.push_back(fileIdentityOf(id));
    std::string parent = parentOf(path);
    if (parent.size() >= path.size()) break;  // the root
    path = parent;
  }
  return chain;
}

std::vector<DirEntry> listDirectory(const Directory& dir) {
  std::string pattern = childPath(dir.path(), "*");
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW(widen(pattern).c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) throw IoError(lastReason());
  std::vector<DirEntry> entries;
  do {
    std::string name = zorvik::narrow(std::wstring(found.cFileName));
    if (name == "." || name == "..") continue;
    EntryType type = EntryType::Regular;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        found.dwReserved0 == IO_REPARSE_TAG_SYMLINK) {
      type = EntryType::Link;
    } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      type = EntryType::Directory;
    }
    entries.push_back(DirEntry{std::move(name), type});
  } while (::FindNextFileW(search, &found));
  DWORD error = ::GetLastError();
  ::FindClose(search);
  if (error != ERROR_NO_MORE_FILES) throw IoError(reasonFor(error));
  return entries;
}

PathKind kindAt(const Directory& dir, const std::string& name, bool followLink) {
  std::string path = childPath(dir.path(), name);
  if (followLink) return pathKind(path);
  EntryInfo info = examineAt(dir, name);
  return info.isLink ? PathKind::Other : info.kind;
}

int openRegularFileAt(const Directory& dir, const std::string& name, bool followLink,
                      EntryInfo* info) {
  std::string path = childPath(dir.path(), name);
  if (!followLink && examineAt(dir, name).isLink) throw IoError(zorvik::kIsSymbolicLink);
  int fd = ::_wopen(widen(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) throw IoError(std::strerror(errno));
  if (descriptorKind(fd) != PathKind::Regular) {
    ::_close(fd);
    throw IoError(zorvik::kNotRegularFile);
  }
  if (info != nullptr) {
    HANDLE h = handleOf(fd);
    Identity id = identityOf(h);
    LARGE_INTEGER size{};
    info->kind = PathKind::Regular;
    info->isLink = false;
    if (id.known) info->identity = fileIdentityOf(id);
    if (::GetFileSizeEx(h, &size)) info->size = static_cast<uint64_t>(size.QuadPart);
  }
  return fd;
}

EntryInfo examineAt(const Directory& dir, const std::string& name) {
  EntryInfo info;
  std::string path = childPath(dir.path(), name);
  DWORD attributes = ::GetFileAttributesW(widen(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = ::GetLastError();
    if (isMissing(error)) return info;
    throw IoError(reasonFor(error));
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    info.kind = PathKind::Other;
    info.isLink = true;
    return info;
  }
  Handle h(openForQuery(path));
  info.kind = kindOfHandle(h.valid() ? h.get() : INVALID_HANDLE_VALUE);
  Identity id = identityOf(h.valid() ? h.get() : INVALID_HANDLE_VALUE);
  if (id.known) info.identity = fileIdentityOf(id);
  return info;
}

bool identityAt(const Directory& dir, const std::string& name, FileIdentity& identity) {
  return identityOfPath(childPath(dir.path(), name), identity) != PathKind::Missing;
}

bool mayWriteAt(const Directory& dir, const std::string& name) {
  return mayWrite(childPath(dir.path(), name));
}

int createTemporaryIn(const Directory& dir, const std::string& name, std::string& tempName,
                      int& slot, const EntryInfo*) {
  for (int attempt = 0;; ++attempt) {
    tempName = temporaryName(name);
    std::string tempPath = childPath(dir.path(), tempName);
    // Registered as it is created: see note [temporary files on a signal].
    CreationWindow window;
    slot = registerTemporary(dir, tempName);
    // Shared for deletion, so that the console handler can remove it while it is open;
    // CREATE_NEW fails on any existing name, a link included.
    HANDLE h =
        ::CreateFileW(widen(tempPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = ::GetLastError();
    if (h == INVALID_HANDLE_VALUE) unregisterTemporary(slot);
    window.close();
    if (h == INVALID_HANDLE_VALUE) {
      if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt >= 100) {
        throw IoError(reasonFor(error));
      }
      continue;
    }
    int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      ::CloseHandle(h);
      ::DeleteFileW(widen(tempPath).c_str());
      unregisterTemporary(slot);
      throw IoError(std::strerror(errno));
    }
    return fd;
  }
}

int createUnnamedIn(const Directory&) { return -1; }

void linkUnnamedAt(int, const Directory&, const std::string&) {
  throw IoError(zorvik::kUnnamedFilesUnsupported);
}

void renameAt(const Directory& dir, const std::string& from, const std::string& to) {
  if (!::MoveFileExW(widen(childPath(dir.path(), from)).c_str(),
                     widen(childPath(dir.path(), to)).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    throw IoError(lastReason());
  }
}

void removeAt(const Directory& dir, const std::string& name) noexcept {
  try {
    ::DeleteFileW(widen(childPath(dir.path(), name)).c_str());
  } catch (...) {  // a name too long to convert was never created
  }
}

bool identityOfDescriptor(int fd, FileIdentity& identity) {
  Identity id = identityOf(handleOf(fd));
  if (!id.known) return false;
  identity = fileIdentityOf(id);
  return true;
}

PathKind identityOfPath(const std::string& path, FileIdentity& identity) {
  Handle h(openForQuery(path));
  if (!h.valid()) return PathKind::Missing;
  Identity id = identityOf(h.get());
  if (id.known) identity = fileIdentityOf(id);
  return kindOfHandle(h.get());
}

int openInPlace(const std::string& path) {
  int fd = ::_wopen(widen(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) throw IoError(std::strerror(errno));
  return fd;
}

int duplicateDescriptor(int fd) {
  int copy = ::_dup(fd);
  if (copy < 0) throw IoError(std::strerror(errno));
  return copy;
}

bool isWritable(int fd) { return handleOf(fd) != INVALID_HANDLE_VALUE; }

void reserveSpace(int, uint64_t) noexcept {}  // not asked for here: the writes allocate

void allowManyOpenFiles() noexcept {}  // folders are paths here: nothing stays open

void openClosedStandardDescriptors() {
  // The C runtime of a console program gives every process its three streams; a missing one
  // stays invalid (-2) rather than being taken by a file opened later.
}

// note [temporary files when the console ends the program]
// Windows has no signals to catch: Ctrl+C, Ctrl+Break, closing the console window, logging
// off and shutting down reach the process as console control events, each on a thread of
// its own. The handler deletes every registered temporary file, then lets the default
// handler end the process. The registry and its creation windows are those of the POSIX
// side (note [temporary files on a signal] in temporary_files.h).
namespace {

TemporaryRegistry<wchar_t> temporaries;

void parkUntilTheEnd() {
  for (;;) ::Sleep(INFINITE);  // the console handler ends the process
}

BOOL WINAPI removeTemporariesOnConsoleEvent(DWORD) {
  temporaries.removeAll([](int, const wchar_t* path) { ::DeleteFileW(path); });
  return FALSE;  // the next handler, in the end the system's, ends the process
}

}  // namespace

void installSignalCleanup() {
  static std::once_flag once;
  std::call_once(once, [] { ::SetConsoleCtrlHandler(removeTemporariesOnConsoleEvent, TRUE); });
}

int registerTemporary(const Directory& dir, const std::string& name) {
  std::wstring wide = widen(childPath(dir.path(), name));
  return temporaries.add(-1, wide.c_str(), wide.size());
}

int registerTemporary(const std::string& path) { return registerTemporary(Directory(), path); }

void unregisterTemporary(int slot) noexcept { temporaries.remove(slot); }

unsigned hardwareThreads() {
  DWORD n = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return std::max<unsigned>(1u, n > 0 ? n : std::thread::hardware_concurrency());
}

namespace {

class HandleLock final : public FileLock {
 public:
  explicit HandleLock(HANDLE h) : h_(h) {}
  ~HandleLock() override { ::CloseHandle(h_); }  // closing releases the lock

 private:
  HANDLE h_;
};

// The attributes of `path` itself, a link not followed; INVALID_FILE_ATTRIBUTES when missing.
DWORD ownAttributes(const std::string& path) { return ::GetFileAttributesW(widen(path).c_str()); }

bool isMissingError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Opens an existing regular file for reading, the link itself when it is one.
HANDLE openOwnFile(const std::string& path) {
  return ::CreateFileW(widen(path).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

std::unique_ptr<FileLock> tryLockFile(const std::string& path) {
  DWORD attributes = ownAttributes(path);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) throw IoError(zorvik::kIsSymbolicLink);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw IoError(zorvik::kNotRegularFile);
  }
  // Opened with no sharing at all, so a second opener fails until this handle closes, and
  // removed as it closes, so that it is no lasting litter in the output.
  HANDLE h = ::CreateFileW(
      widen(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return nullptr;
    throw IoError(reasonFor(error));
  }
  return std::make_unique<HandleLock>(h);
}

bool readFileNoFollow(const std::string& path, size_t limit, std::string& text) {
  DWORD attributes = ownAttributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = ::GetLastError();
    if (isMissingError(error)) return false;
    throw IoError(reasonFor(error));
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) throw IoError(zorvik::kIsSymbolicLink);
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw IoError(zorvik::kNotRegularFile);
  Handle h(openOwnFile(path));
  if (!h.valid()) throw IoError(lastReason());
  if (::GetFileType(h.get()) != FILE_TYPE_DISK) throw IoError(zorvik::kNotRegularFile);
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(h.get(), &size)) throw IoError(lastReason());
  if (static_cast<uint64_t>(size.QuadPart) > limit) throw IoError(zorvik::largerThan(limit));
  text.assign(static_cast<size_t>(size.QuadPart), '\0');
  size_t got = 0;
  while (got < text.size()) {
    DWORD n = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(text.size() - got, 1 << 20));
    if (!::ReadFile(h.get(), &text[got], want, &n, nullptr)) throw IoError(lastReason());
    if (n == 0) break;
    got += n;
  }
  text.resize(got);
  return true;
}

RemoveOutcome removeFileIfContent(const std::string& dir, const std::string& relative,
                                  uint64_t size, uint64_t hash) {
  // Every folder on the way is checked for a link (a junction included) before it is used.
  std::string path = dir;
  if (!path.empty() && !isSeparator(path.back())) path += '/';
  size_t start = 0;
  for (;;) {
    size_t slash = relative.find('/', start);
    path += relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    DWORD attributes = ownAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      DWORD error = ::GetLastError();
      if (isMissingError(error)) return RemoveOutcome::Missing;
      throw IoError(reasonFor(error));
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return RemoveOutcome::Different;
    bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (slash == std::string::npos) {
      if (folder) return RemoveOutcome::Different;
      break;
    }
    if (!folder) return RemoveOutcome::Different;
    path += '/';
    start = slash + 1;
  }
  {
    Handle h(openOwnFile(path));
    if (!h.valid()) {
      DWORD error = ::GetLastError();
      if (isMissingError(error)) return RemoveOutcome::Missing;
      throw IoError(reasonFor(error));
    }
    LARGE_INTEGER known{};
    if (!::GetFileSizeEx(h.get(), &known) || static_cast<uint64_t>(known.QuadPart) != size) {
      return RemoveOutcome::Different;
    }
    ContentHash content;
    char buffer[1 << 14];
    for (;;) {
      DWORD n = 0;
      if (!::ReadFile(h.get(), buffer, sizeof buffer, &n, nullptr)) throw IoError(lastReason());
      if (n == 0) break;
      content.add(buffer, n);
    }
    if (content.size() != size || content.value() != hash) return RemoveOutcome::Different;
  }
  if (!::DeleteFileW(widen(path).c_str())) {
    DWORD error = ::GetLastError();
    if (isMissingError(error)) return RemoveOutcome::Missing;
    throw IoError(reasonFor(error));
  }
  return RemoveOutcome::Removed;
}

}  // namespace ondrel::platform
