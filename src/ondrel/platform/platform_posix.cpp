#include "ondrel/platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "zorvik/error.h"
#include "zorvik/format.h"

namespace ondrel::platform {

using zorvik::format;
using zorvik::IoError;

// While one lives, the thread may be creating a temporary file; see note
// [temporary files on a signal].
class CreationWindow {
 public:
  CreationWindow();
  ~CreationWindow() { close(); }
  CreationWindow(const CreationWindow&) = delete;
  CreationWindow& operator=(const CreationWindow&) = delete;
  void close();

 private:
  bool open_ = true;
};

namespace {

PathKind kindOf(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return PathKind::Regular;
  if (S_ISDIR(info.st_mode)) return PathKind::Directory;
  return PathKind::Other;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return S_ISREG(a.st_mode) && S_ISREG(b.st_mode) && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

std::string parentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool isSameRegularFile(int fd, const std::string& path) {
  struct stat open {}, named {};
  if (fd < 0 || ::fstat(fd, &open) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return sameFile(open, named);
}

bool isSameRegularFile(int fdA, int fdB) {
  struct stat a {}, b {};
  if (fdA < 0 || fdB < 0 || ::fstat(fdA, &a) != 0 || ::fstat(fdB, &b) != 0) return false;
  return sameFile(a, b);
}

PathKind pathKind(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno == ENOENT ? PathKind::Missing : PathKind::Other;
  return kindOf(info);
}

PathKind descriptorKind(int fd) {
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) return PathKind::Missing;
  return kindOf(info);
}

std::string resolveLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    // The target's length is not known in advance: grow until it fits.
    std::string target(256, '\0');
    for (;;) {
      ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
      if (n < 0) return current;
      if (static_cast<size_t>(n) < target.size()) {
        target.resize(static_cast<size_t>(n));
        break;
      }
      target.resize(target.size() * 2);
    }
    current = target[0] == '/' ? target : parentOf(current) + "/" + target;
  }
  throw IoError(std::strerror(ELOOP));
}

void splitPath(const std::string& path, std::string& folder, std::string& name) {
  size_t slash = path.find_last_of('/');
  folder = parentOf(path);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string genericPath(const std::string& path) { return path; }

size_t rootLength(const std::string& path) { return !path.empty() && path[0] == '/' ? 1 : 0; }

struct DirectoryAccess {
  static Directory adopt(int fd) {
    Directory dir;
    dir.fd_ = fd;
    return dir;
  }
};

Directory::~Directory() {
  if (fd_ >= 0) ::close(fd_);
}

Directory::Directory(Directory&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

Directory& Directory::operator=(Directory&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

namespace {

int openAt(int dirFd, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(dirFd, name, flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY;

FileIdentity identityOfStat(const struct stat& info) {
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// Why `name` in `dirFd` could not be opened as a folder without following a link: a link
// and a file of another kind get words of their own, since the system says ELOOP or ENOTDIR.
[[noreturn]] void failSubdirectory(int dirFd, const std::string& name, int error) {
  struct stat own {};
  if ((error == ELOOP || error == ENOTDIR) &&
      ::fstatat(dirFd, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(own.st_mode)) throw IoError("Is a symbolic link");
    if (!S_ISDIR(own.st_mode)) error = ENOTDIR;
  }
  throw IoError(std::strerror(error));
}

Directory openChild(const Directory& parent, const std::string& name, bool followLink) {
  int fd = openAt(parent.fd(), name.c_str(), kDirectoryFlags | (followLink ? 0 : O_NOFOLLOW));
  if (fd >= 0) return DirectoryAccess::adopt(fd);
  int error = errno;
  if (error == ENOENT) return {};
  if (followLink) throw IoError(std::strerror(error));
  failSubdirectory(parent.fd(), name, error);
}

}  // namespace

Directory openDirectory(const std::string& path) {
  int fd = openAt(AT_FDCWD, path.c_str(), kDirectoryFlags);
  if (fd < 0) throw IoError(std::strerror(errno));
  return DirectoryAccess::adopt(fd);
}

Directory openSubdirectory(const Directory& parent, const std::string& name) {
  return openChild(parent, name, false);
}

Directory openSubdirectoryFollowing(const Directory& parent, const std::string& name) {
  return openChild(parent, name, true);
}

Directory makeSubdirectory(const Directory& parent, const std::string& name) {
  if (::mkdirat(parent.fd(), name.c_str(), 0777) != 0 && errno != EEXIST) {
    throw IoError(std::strerror(errno));
  }
  Directory made = openChild(parent, name, false);
  if (!made.isOpen()) throw IoError(std::strerror(ENOENT));  // removed at once by another
  return made;
}

FileIdentity identityOf(const Directory& dir) {
  struct stat info {};
  if (::fstat(dir.fd(), &info) != 0) throw IoError(std::strerror(errno));
  return identityOfStat(info);
}

std::vector<FileIdentity> ancestorsOf(const Directory& dir, size_t limit) {
  std::vector<FileIdentity> chain;
  struct stat info {};
  if (::fstat(dir.fd(), &info) != 0) return chain;
  chain.push_back(identityOfStat(info));
  Directory at;  // the folder reached so far, once it is no longer `dir`
  while (chain.size() < limit) {
    int parent = openAt(at.isOpen() ? at.fd() : dir.fd(), "..", kDirectoryFlags);
    if (parent < 0) break;  // not searchable: nothing more can be known
    at = DirectoryAccess::adopt(parent);
    if (::fstat(at.fd(), &info) != 0) break;
    FileIdentity id = identityOfStat(info);
    if (id == chain.back()) break;  // the root is its own parent
    chain.push_back(id);
  }
  return chain;
}

std::vector<DirEntry> listDirectory(const Directory& dir) {
  // A descriptor of its own, since closedir closes it; a duplicate, not the folder opened
  // again by name, because a folder that may be listed but not entered cannot be opened
  // from itself. It shares the position, which the listing resets first.
  int fd = ::fcntl(dir.fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) throw IoError(std::strerror(errno));
  std::unique_ptr<DIR, int (*)(DIR*)> stream(::fdopendir(fd), &::closedir);
  if (!stream) {
    int error = errno;
    ::close(fd);
    throw IoError(std::strerror(error));
  }
  ::rewinddir(stream.get());
  std::vector<DirEntry> entries;
  for (;;) {
    errno = 0;
    struct dirent* entry = ::readdir(stream.get());
    if (entry == nullptr) {
      if (errno != 0) throw IoError(std::strerror(errno));
      break;
    }
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    EntryType type = EntryType::Unknown;
    unsigned char kind = entry->d_type;
    if (kind == DT_UNKNOWN) {  // the file system does not say: ask, without following
      struct stat own {};
      if (::fstatat(fd, name, &own, AT_SYMLINK_NOFOLLOW) == 0) {
        kind = S_ISREG(own.st_mode) ? DT_REG : S_ISDIR(own.st_mode) ? DT_DIR
             : S_ISLNK(own.st_mode) ? DT_LNK : DT_FIFO;
      } else if (errno == ENOENT) {
        continue;  // gone meanwhile
      }
    }
    switch (kind) {
      case DT_REG: type = EntryType::Regular; break;
      case DT_DIR: type = EntryType::Directory; break;
      case DT_LNK: type = EntryType::Link; break;
      case DT_UNKNOWN: type = EntryType::Unknown; break;
      default: type = EntryType::Other; break;
    }
    entries.push_back(DirEntry{name, type});
  }
  return entries;
}

PathKind kindAt(const Directory& dir, const std::string& name, bool followLink) {
  struct stat info {};
  if (::fstatat(dir.fd(), name.c_str(), &info, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return PathKind::Missing;
    throw IoError(std::strerror(errno));
  }
  return kindOf(info);
}

int openRegularFileAt(const Directory& dir, const std::string& name, bool followLink) {
  // Without O_NONBLOCK a FIFO put here after the listing would wait for a writer forever.
  int fd = openAt(dir.fd(), name.c_str(), O_RDONLY | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW));
  if (fd < 0) throw IoError(std::strerror(errno));
  struct stat info {};
  int flags = 0;
  if (::fstat(fd, &info) != 0 || (S_ISREG(info.st_mode) && ((flags = ::fcntl(fd, F_GETFL)) < 0 ||
                                                             ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0))) {
    int error = errno;
    ::close(fd);
    throw IoError(std::strerror(error));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    throw IoError("Not a regular file");
  }
  return fd;
}

EntryInfo examineAt(const Directory& dir, const std::string& name) {
  EntryInfo target;
  struct stat info {};
  if (::fstatat(dir.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return target;
    throw IoError(std::strerror(errno));
  }
  target.kind = kindOf(info);
  target.isLink = S_ISLNK(info.st_mode);
  target.identity = identityOfStat(info);
  return target;
}

bool mayWriteAt(const Directory& dir, const std::string& name) {
  return ::faccessat(dir.fd(), name.c_str(), W_OK, 0) == 0 || errno == ENOENT;
}

int createTemporaryIn(const Directory& dir, const std::string& name, std::string& tempName,
                      int& slot) {
  // Cut so that the temporary name stays within the system's limit for one name.
  std::string base = name.substr(0, 200);
  struct stat existing {};
  bool exists = ::fstatat(dir.fd(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(existing.st_mode);

  thread_local std::mt19937_64 random(std::random_device{}() ^
                                      std::hash<std::thread::id>{}(std::this_thread::get_id()));
  for (int attempt = 0;; ++attempt) {
    tempName = format(".{}.ondrel-{}", base, random() % 1000000000000ULL);
    // Registered as it is created: see note [temporary files on a signal]. O_EXCL fails on
    // an existing name, a symbolic link included, so nothing is ever followed.
    CreationWindow window;
    slot = registerTemporary(dir, tempName);
    int fd = openAt(dir.fd(), tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    int error = errno;
    if (fd < 0) unregisterTemporary(slot);
    window.close();
    if (fd >= 0) {
      if (exists) {
        // The owner first: changing it may clear set-id bits that the mode then restores.
        // Either may fail for an ordinary user; the file is theirs then, as a new one would be.
        bool ours = existing.st_uid == ::geteuid() && existing.st_gid == ::getegid();
        if (!ours && ::fchown(fd, existing.st_uid, existing.st_gid) != 0) { /* keep our own */ }
        if (::fchmod(fd, existing.st_mode & 07777) != 0) { /* keep the default */ }
      }
      return fd;
    }
    if ((error != EEXIST && error != EINTR) || attempt >= 100) throw IoError(std::strerror(error));
  }
}

void renameAt(const Directory& dir, const std::string& from, const std::string& to) {
  if (::renameat(dir.fd(), from.c_str(), dir.fd(), to.c_str()) != 0) {
    throw IoError(std::strerror(errno));
  }
}

void removeAt(const Directory& dir, const std::string& name) noexcept {
  ::unlinkat(dir.fd(), name.c_str(), 0);
}

bool identityOfDescriptor(int fd, FileIdentity& identity) {
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) return false;
  identity = identityOfStat(info);
  return true;
}

PathKind identityOfPath(const std::string& path, FileIdentity& identity) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return PathKind::Missing;
  identity = identityOfStat(info);
  return kindOf(info);
}

int openInPlace(const std::string& path) {
  int fd = openAt(AT_FDCWD, path.c_str(), O_WRONLY);
  if (fd < 0) throw IoError(std::strerror(errno));
  return fd;
}

int duplicateDescriptor(int fd) {
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) throw IoError(std::strerror(errno));
  return copy;
}

bool isWritable(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

void allowManyOpenFiles() noexcept {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

void openClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is `fd` itself, since those below it are open.
    int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

// note [temporary files on a signal]
// Each registered temporary file lives in a fixed slot, so the signal handler needs no
// allocation and no lock: it claims every ready slot (2 -> 3) and unlinks its path. A slot
// the handler claimed is never reused, so its text cannot change under the handler.
// Other threads go on running while the handler works, and one of them may be creating a
// file. So creating happens inside a window: a thread counts itself in (`creating`), and
// stops for good if the program is already `dying`; the handler marks the program dying, then
// waits until no other thread is inside a window, and only then removes the files. The two
// sequentially consistent steps on each side mean that either the thread sees `dying` and
// creates nothing, or the handler sees the thread and waits for its file to be registered.
// The thread the handler interrupted does not count: it is stopped, and dies when the
// handler returns, before it can create its file.
namespace {

std::atomic<bool> dying{false};
std::atomic<int> creating{0};
thread_local bool creatingHere = false;

}  // namespace

CreationWindow::CreationWindow() {
  creating.fetch_add(1);
  creatingHere = true;
  if (dying.load()) {
    creating.fetch_sub(1);
    creatingHere = false;
    for (;;) ::pause();  // the handler ends the program
  }
}

void CreationWindow::close() {
  if (!open_) return;
  open_ = false;
  creatingHere = false;
  creating.fetch_sub(1);
}

namespace {

constexpr size_t kMaxTemporaryPath = 4096;
enum SlotState : int { kFree = 0, kWriting = 1, kReady = 2, kClaimed = 3 };
// Every member initialised, so the array is constant-initialised: zero pages that the
// program never touches, where a start-up loop would write all 256 of them.
struct TemporarySlot {
  std::atomic<int> state{kFree};
  int dirFd = -1;  // the folder the name is in
  char name[kMaxTemporaryPath] = {};
};
TemporarySlot temporarySlots[kTemporarySlots];

extern "C" void removeTemporariesAndDie(int signal) {
  dying.store(true);
  int self = creatingHere ? 1 : 0;
  for (long spins = 0; creating.load() > self && spins < 100000000; ++spins) {
    // another thread is between naming its file and registering it: a few instructions
  }
  for (TemporarySlot& slot : temporarySlots) {
    int ready = kReady;
    if (slot.state.compare_exchange_strong(ready, kClaimed)) ::unlinkat(slot.dirFd, slot.name, 0);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);  // delivered, with the default action, once the handler returns
}

}  // namespace

void installSignalCleanup() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      struct sigaction previous {};
      if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = removeTemporariesAndDie;
      sigemptyset(&action.sa_mask);
      ::sigaction(signal, &action, nullptr);
    }
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);  // a file past the size limit is a failed write, reported
  });
}

int registerTemporary(const Directory& dir, const std::string& name) {
  if (name.size() >= kMaxTemporaryPath) return -1;
  for (int i = 0; i < kTemporarySlots; ++i) {
    int expected = kFree;
    if (!temporarySlots[i].state.compare_exchange_strong(expected, kWriting)) continue;
    temporarySlots[i].dirFd = dir.fd();
    std::memcpy(temporarySlots[i].name, name.c_str(), name.size() + 1);
    temporarySlots[i].state.store(kReady);
    return i;
  }
  return -1;
}

void unregisterTemporary(int slot) noexcept {
  if (slot < 0 || slot >= kTemporarySlots) return;
  int ready = kReady;
  temporarySlots[slot].state.compare_exchange_strong(ready, kFree);  // fails once claimed
}

unsigned hardwareThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace ondrel::platform
