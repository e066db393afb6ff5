#include "ondrel/platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "ondrel/platform/content_hash.h"
#include "ondrel/platform/temporary_files.h"
#include "zorvik/error.h"
#include "zorvik/format.h"
#include "zorvik/io_messages.h"

namespace ondrel::platform {

using zorvik::format;
using zorvik::IoError;

namespace {

PathKind kindOf(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return PathKind::Regular;
  if (S_ISDIR(info.st_mode)) return PathKind::Directory;
  return PathKind::Other;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return S_ISREG(a.st_mode) && S_ISREG(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string parentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool isSameRegularFile(int fd, const std::string& path) {
  struct stat open {
  }, named{};
  if (fd < 0 || ::fstat(fd, &open) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return sameFile(open, named);
}

bool isSameRegularFile(int fdA, int fdB) {
  struct stat a {
  }, b{};
  if (fdA < 0 || fdB < 0 || ::fstat(fdA, &a) != 0 || ::fstat(fdB, &b) != 0) return false;
  return sameFile(a, b);
}

PathKind pathKind(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return errno == ENOENT ? PathKind::Missing : PathKind::Other;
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
  // The current directory: AT_FDCWD, which is no descriptor and is never closed.
  static Directory current() {
    Directory dir;
    dir.fd_ = AT_FDCWD;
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

EntryInfo entryInfoOf(const struct stat& info) {
  EntryInfo entry;
  entry.kind = kindOf(info);
  entry.isLink = S_ISLNK(info.st_mode);
  entry.identity = identityOfStat(info);
  entry.size = static_cast<uint64_t>(info.st_size);
  entry.mode = static_cast<unsigned>(info.st_mode);
  entry.owner = info.st_uid;
  entry.group = info.st_gid;
  return entry;
}

// Why `name` in `dirFd` could not be opened as a folder without following a link: a link
// and a file of another kind get words of their own, since the system says ELOOP or ENOTDIR.
[[noreturn]] void failSubdirectory(int dirFd, const std::string& name, int error) {
  struct stat own {};
  if ((error == ELOOP || error == ENOTDIR) &&
      ::fstatat(dirFd, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(own.st_mode)) throw IoError(zorvik::kIsSymbolicLink);
    if (!S_ISDIR(own.st_mode)) throw IoError(zorvik::kNotDirectory);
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
        kind = S_ISREG(own.st_mode)   ? DT_REG
               : S_ISDIR(own.st_mode) ? DT_DIR
               : S_ISLNK(own.st_mode) ? DT_LNK
                                      : DT_FIFO;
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

int openRegularFileAt(const Directory& dir, const std::string& name, bool followLink,
                      EntryInfo* entry) {
  // Without O_NONBLOCK a FIFO put here after the listing would wait for a writer forever.
  int fd = openAt(dir.fd(), name.c_str(), O_RDONLY | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW));
  if (fd < 0) throw IoError(std::strerror(errno));
  struct stat info {};
  int flags = 0;
  if (::fstat(fd, &info) != 0 ||
      (S_ISREG(info.st_mode) &&
       ((flags = ::fcntl(fd, F_GETFL)) < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0))) {
    int error = errno;
    ::close(fd);
    throw IoError(std::strerror(error));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    throw IoError(zorvik::kNotRegularFile);
  }
  if (entry != nullptr) *entry = entryInfoOf(info);
  return fd;
}

EntryInfo examineAt(const Directory& dir, const std::string& name) {
  struct stat info {};
  if (::fstatat(dir.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {};
    throw IoError(std::strerror(errno));
  }
  return entryInfoOf(info);
}

bool identityAt(const Directory& dir, const std::string& name, FileIdentity& identity) {
  struct stat info {};
  if (::fstatat(dir.fd(), name.c_str(), &info, 0) != 0) return false;
  identity = identityOfStat(info);
  return true;
}

bool mayWriteAt(const Directory& dir, const std::string& name) {
  return ::faccessat(dir.fd(), name.c_str(), W_OK, 0) == 0 || errno == ENOENT;
}

int createTemporaryIn(const Directory& dir, const std::string& name, std::string& tempName,
                      int& slot, const EntryInfo* known) {
  // Cut so that the temporary name stays within the system's limit for one name.
  std::string base = name.substr(0, 200);
  EntryInfo existing = known != nullptr ? *known : examineAt(dir, name);
  bool exists = existing.kind == PathKind::Regular && !existing.isLink;

  for (int attempt = 0;; ++attempt) {
    tempName = temporaryName(base);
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
        uid_t owner = static_cast<uid_t>(existing.owner);
        gid_t group = static_cast<gid_t>(existing.group);
        bool ours = owner == ::geteuid() && group == ::getegid();
        if (!ours && ::fchown(fd, owner, group) != 0) { /* keep our own */
        }
        if (::fchmod(fd, static_cast<mode_t>(existing.mode & 07777)) != 0) { /* keep the default */
        }
      }
      return fd;
    }
    if ((error != EEXIST && error != EINTR) || attempt >= 100) throw IoError(std::strerror(error));
  }
}

// A new output made without a name and linked into place once complete changes its folder
// once, where a named temporary file and the rename change it twice: a fresh directory run
// is that much quicker, and nothing is left to remove when a signal ends it.
int createUnnamedIn(const Directory& dir) {
#ifdef O_TMPFILE
  // The link goes through /proc, which an unprivileged process may use (AT_EMPTY_PATH needs
  // a capability): without it, named temporary files serve.
  static const bool canLink = ::access("/proc/self/fd", X_OK) == 0;
  if (!canLink) return -1;
  return openAt(dir.fd(), ".", O_WRONLY | O_TMPFILE, 0666);
#else
  (void)dir;
  return -1;
#endif
}

void linkUnnamedAt(int fd, const Directory& dir, const std::string& name) {
  std::string self = format("/proc/self/fd/{}", fd);
  if (::linkat(AT_FDCWD, self.c_str(), dir.fd(), name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    throw IoError(std::strerror(errno));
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

void reserveSpace(int fd, uint64_t size) noexcept {
#ifdef __linux__
  // Allocating the blocks at once spares each write its share of the bookkeeping (on ext4
  // a fifth of a fresh file's write time). No emulation by writing zeros (posix_fallocate
  // falls back to that), which would cost what it saves.
  if (size > 0 && size <= static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
    ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
  }
#else
  (void)fd;
  (void)size;
#endif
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

namespace {

TemporaryRegistry<char> temporaries;  // see note [temporary files on a signal]

void parkUntilTheEnd() {
  for (;;) ::pause();  // the handler ends the program
}

extern "C" void removeTemporariesAndDie(int signal) {
  temporaries.removeAll([](int folder, const char* name) { ::unlinkat(folder, name, 0); });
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
  return temporaries.add(dir.fd(), name.c_str(), name.size());
}

int registerTemporary(const std::string& path) {
  return registerTemporary(DirectoryAccess::current(), path);
}

void unregisterTemporary(int slot) noexcept { temporaries.remove(slot); }

unsigned hardwareThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

// A descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

int openRetrying(int dirFd, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(dirFd, name, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// note [a lock file that goes away]
// The lock file is removed when the run ends, so that it is no lasting litter in the output.
// Removing a lock file is safe only with a check on the other side: a run that opened the
// file just before the holder removed it would otherwise lock a file nobody can see any
// more, while a third run creates and locks a new one. So whoever gets the lock checks that
// the name still leads to the file it locked, and starts again when it does not. The holder
// removes the name before it lets the lock go.
// A signal that ends the run removes the file as it removes temporary files.
class FlockLock final : public FileLock {
 public:
  FlockLock(int fd, std::string path)
      : fd_(fd), path_(std::move(path)), slot_(registerTemporary(path_)) {}
  ~FlockLock() override {
    ::unlink(path_.c_str());
    unregisterTemporary(slot_);
    ::close(fd_);  // closing releases the lock
  }

 private:
  int fd_;
  std::string path_;
  int slot_;
};

[[noreturn]] void throwLinkOrOther(int error) {
  if (error == ELOOP) throw IoError(zorvik::kIsSymbolicLink);
  throw IoError(std::strerror(error));
}

}  // namespace

std::unique_ptr<FileLock> tryLockFile(const std::string& path) {
  for (int attempt = 0;; ++attempt) {
    Descriptor fd(openRetrying(AT_FDCWD, path.c_str(),
                               O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666));
    if (fd.get() < 0) throwLinkOrOther(errno);
    struct stat locked {};
    if (::fstat(fd.get(), &locked) != 0) throw IoError(std::strerror(errno));
    if (!S_ISREG(locked.st_mode)) throw IoError(zorvik::kNotRegularFile);
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return nullptr;
      if (errno != EINTR) throw IoError(std::strerror(errno));
    }
    // See note [a lock file that goes away].
    struct stat named {};
    if (::lstat(path.c_str(), &named) == 0 && named.st_dev == locked.st_dev &&
        named.st_ino == locked.st_ino) {
      return std::make_unique<FlockLock>(fd.release(), path);
    }
    if (attempt >= 100) throw IoError(zorvik::kLockKeepsBeingReplaced);
  }
}

bool readFileNoFollow(const std::string& path, size_t limit, std::string& text) {
  Descriptor fd(
      openRetrying(AT_FDCWD, path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) {
    if (errno == ENOENT) return false;
    throwLinkOrOther(errno);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throw IoError(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) throw IoError(zorvik::kNotRegularFile);
  if (static_cast<uint64_t>(info.st_size) > limit) throw IoError(zorvik::largerThan(limit));
  text.assign(static_cast<size_t>(info.st_size), '\0');
  size_t got = 0;
  for (;;) {
    if (got == text.size()) text.resize(std::min(limit + 1, got * 2 + 4096));  // grown meanwhile
    ssize_t n = ::read(fd.get(), &text[got], text.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoError(std::strerror(errno));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
    if (got > limit) throw IoError(zorvik::largerThan(limit));
  }
  text.resize(got);
  return true;
}

RemoveOutcome removeFileIfContent(const std::string& dir, const std::string& relative,
                                  uint64_t size, uint64_t hash) {
  Descriptor at(openRetrying(AT_FDCWD, dir.c_str(), O_RDONLY | O_DIRECTORY));
  if (at.get() < 0) throw IoError(std::strerror(errno));
  // Each folder on the way is opened from the one before, never through a link, so nothing
  // outside `dir` can be reached however the names were swapped.
  size_t start = 0;
  for (size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
    std::string part = relative.substr(start, slash - start);
    int next = openRetrying(at.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (next < 0) {
      if (errno == ENOENT) return RemoveOutcome::Missing;
      if (errno == ELOOP || errno == ENOTDIR) return RemoveOutcome::Different;
      throw IoError(std::strerror(errno));
    }
    at.reset(next);
  }
  std::string name = relative.substr(start);
  Descriptor file(
      openRetrying(at.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) {
    if (errno == ENOENT) return RemoveOutcome::Missing;
    if (errno == ELOOP) return RemoveOutcome::Different;
    throw IoError(std::strerror(errno));
  }
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0) throw IoError(std::strerror(errno));
  if (!S_ISREG(opened.st_mode) || static_cast<uint64_t>(opened.st_size) != size) {
    return RemoveOutcome::Different;
  }
  ContentHash content;
  char buffer[1 << 14];
  for (;;) {
    ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoError(std::strerror(errno));
    }
    if (n == 0) break;
    content.add(buffer, static_cast<size_t>(n));
  }
  if (content.size() != size || content.value() != hash) return RemoveOutcome::Different;
  // The name must still lead to the file just read.
  struct stat named {};
  if (::fstatat(at.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return RemoveOutcome::Missing;
    throw IoError(std::strerror(errno));
  }
  if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
    return RemoveOutcome::Different;
  if (::unlinkat(at.get(), name.c_str(), 0) != 0) {
    if (errno == ENOENT) return RemoveOutcome::Missing;
    throw IoError(std::strerror(errno));
  }
  return RemoveOutcome::Removed;
}

}  // namespace ondrel::platform
