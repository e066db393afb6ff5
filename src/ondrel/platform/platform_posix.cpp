#include "ondrel/platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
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

bool mayWrite(const std::string& path) {
  return ::access(path.c_str(), W_OK) == 0 || errno == ENOENT;
}

int createTemporaryBeside(const std::string& target, std::string& tempPath, int& slot) {
  std::string dir = parentOf(target);
  // Cut so that the temporary name stays within the system's limit for one name.
  std::string base = target.substr(target.find_last_of('/') + 1).substr(0, 200);
  struct stat existing {};
  bool exists = ::stat(target.c_str(), &existing) == 0;

  thread_local std::mt19937_64 random(std::random_device{}() ^
                                      std::hash<std::thread::id>{}(std::this_thread::get_id()));
  for (int attempt = 0;; ++attempt) {
    tempPath = format("{}/.{}.ondrel-{}", dir, base, random() % 1000000000000ULL);
    // Registered as it is created: see note [temporary files on a signal]. O_EXCL fails on
    // an existing name, a symbolic link included, so nothing is ever followed.
    CreationWindow window;
    slot = registerTemporary(tempPath);
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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

void renameOver(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throw IoError(std::strerror(errno));
}

void removeFile(const std::string& path) noexcept { ::unlink(path.c_str()); }

std::vector<DirEntry> listDirectory(const std::string& path) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), &::closedir);
  if (!dir) throw IoError(std::strerror(errno));
  std::vector<DirEntry> entries;
  for (;;) {
    errno = 0;
    struct dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) throw IoError(std::strerror(errno));
      break;
    }
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string full = path + "/" + name;
    struct stat own {};
    if (::lstat(full.c_str(), &own) != 0) continue;  // gone meanwhile
    DirEntry item{name, kindOf(own), S_ISLNK(own.st_mode)};
    if (item.isLink) item.kind = pathKind(full);
    entries.push_back(std::move(item));
  }
  return entries;
}

std::string directoryKey(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return format("{}:{}", static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino));
}

std::string canonicalPath(const std::string& path) {
  std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) throw IoError(std::strerror(errno));
  return resolved.get();
}

std::string genericPath(const std::string& path) { return path; }

size_t rootLength(const std::string& path) { return !path.empty() && path[0] == '/' ? 1 : 0; }

void makeDirectories(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && pathKind(path) == PathKind::Directory)) {
    return;  // the usual case: only the last folder was missing, or none
  }
  // Each prefix ending before a '/' in turn, then the whole path; no recursion.
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    std::string prefix = path.substr(0, at);
    if (::mkdir(prefix.c_str(), 0777) == 0) continue;
    int error = errno;
    if (error == EEXIST && pathKind(prefix) == PathKind::Directory) continue;
    if (error == EEXIST) error = ENOTDIR;
    throw IoError(format("Cannot create directory '{}': {}", prefix, std::strerror(error)));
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
  char path[kMaxTemporaryPath] = {};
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
    if (slot.state.compare_exchange_strong(ready, kClaimed)) ::unlink(slot.path);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);  // delivered, with the default action, once the handler returns
}

}  // namespace

void installSignalCleanup() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction previous {};
      if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = removeTemporariesAndDie;
      sigemptyset(&action.sa_mask);
      ::sigaction(signal, &action, nullptr);
    }
    ::signal(SIGPIPE, SIG_IGN);
  });
}

int registerTemporary(const std::string& path) {
  if (path.size() >= kMaxTemporaryPath) return -1;
  for (int i = 0; i < kTemporarySlots; ++i) {
    int expected = kFree;
    if (!temporarySlots[i].state.compare_exchange_strong(expected, kWriting)) continue;
    std::memcpy(temporarySlots[i].path, path.c_str(), path.size() + 1);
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
