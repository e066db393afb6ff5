#pragma once
// The operating-system calls the driver needs beyond reading and writing bytes: file
// identity, replacing a file through a temporary one, directories, signals, processors.
// platform_posix.cpp implements them for Linux and the like, platform_windows.cpp for
// Windows. Failures are zorvik::IoError with the system's reason unless said otherwise.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ondrel::platform {

/// True when `fd` and `path` are the same regular file, however `path` is spelled (links
/// followed); false when `path` does not exist or either is no regular file.
bool isSameRegularFile(int fd, const std::string& path);
/// True when both descriptors are open on the same regular file.
bool isSameRegularFile(int fdA, int fdB);

enum class PathKind { Missing, Regular, Directory, Other };
/// What `path` names, symbolic links followed; Other for devices, FIFOs, sockets, and for a
/// path that cannot be examined for another reason than not existing.
PathKind pathKind(const std::string& path);
/// The same for an open descriptor (Missing when it is not open).
PathKind descriptorKind(int fd);

/// The file a chain of symbolic links ends at (`path` itself when it is no link); the
/// result need not exist. Throws when the chain is too long or loops.
std::string resolveLinks(const std::string& path);

/// `path` cut before its last name: the folder (".", or a root, when there is none to cut)
/// and the name in it.
void splitPath(const std::string& path, std::string& folder, std::string& name);
/// `path` with the system's other separator, if it has one (the backslash on Windows),
/// written as '/'.
std::string genericPath(const std::string& path);
/// The length of the root that begins the '/'-separated `path` when it is absolute ("/",
/// "C:/", "//server/share/"), 0 when it is relative.
size_t rootLength(const std::string& path);

/// A file's identity: the same under every name, link or bind mount it is reached by.
struct FileIdentity {
  uint64_t device = 0;  // the file system (on Windows the volume's serial number)
  uint64_t inode = 0;   // the file within it (on Windows the file index)
  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
  bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};
struct FileIdentityHash {
  size_t operator()(const FileIdentity& id) const {
    return static_cast<size_t>(id.inode * 0x9E3779B97F4A7C15ULL ^ id.device);
  }
};

/// An open directory. On POSIX systems a descriptor: what lies below it is reached by name
/// from it (openat and the like), so no depth of folders is limited by the length of a path,
/// and a name that a run did not choose to follow is never followed. On Windows its path.
class Directory {
 public:
  Directory() = default;
  ~Directory();
  Directory(Directory&& other) noexcept;
  Directory& operator=(Directory&& other) noexcept;
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  bool isOpen() const { return fd_ >= 0 || !path_.empty(); }
  int fd() const { return fd_; }                     // -1 on Windows
  const std::string& path() const { return path_; }  // empty on POSIX systems

 private:
  friend struct DirectoryAccess;
  int fd_ = -1;
  std::string path_;
};

/// Opens the directory `path`, its links followed. Throws IoError with the system's reason.
Directory openDirectory(const std::string& path);
/// Opens `name` in `parent` when it is a directory, never through a symbolic link ("..":
/// the parent). Returns a closed Directory when `name` does not exist; throws IoError with the
/// reason otherwise ("Is a symbolic link" for a link, "Not a directory" for another kind).
Directory openSubdirectory(const Directory& parent, const std::string& name);
/// The same, following a link at `name`: for the folders of a path the user gave.
Directory openSubdirectoryFollowing(const Directory& parent, const std::string& name);
/// Creates the directory `name` in `parent` (an existing directory is fine) and opens it as
/// openSubdirectory does; throws IoError with the reason when either fails.
Directory makeSubdirectory(const Directory& parent, const std::string& name);
/// The identity of an open directory; throws IoError with the reason.
FileIdentity identityOf(const Directory& dir);
/// The identities of `dir` and of each folder above it, up to the root of the file system,
/// by the system's own parent links (never by path text); at most `limit` of them.
std::vector<FileIdentity> ancestorsOf(const Directory& dir, size_t limit = 1 << 16);

/// What an entry of a listing is, as far as the listing itself tells.
enum class EntryType { Regular, Directory, Link, Other, Unknown };
/// One entry of a directory listing.
struct DirEntry {
  std::string name;  // within the directory, never "." or ".."
  EntryType type;    // Unknown when neither the listing nor a look at the entry could tell
};
/// The entries of `dir`, in no particular order. Throws IoError with the reason when it
/// cannot be read.
std::vector<DirEntry> listDirectory(const Directory& dir);
/// What `name` in `dir` is, a link followed when `followLink`: Missing when it does not
/// exist. Throws IoError with the reason when it cannot be examined.
PathKind kindAt(const Directory& dir, const std::string& name, bool followLink);

/// What stands at a name in a folder, a link there not followed.
struct EntryInfo {
  PathKind kind = PathKind::Missing;
  bool isLink = false;
  FileIdentity identity;  // when it exists
  uint64_t size = 0;      // when it exists
  // What a replacement copies (POSIX systems only): the permission bits and the owner.
  unsigned mode = 0;
  uint64_t owner = 0, group = 0;
};

/// Opens `name` in `dir` for reading (a link to a file followed when `followLink`, refused
/// otherwise) without ever waiting for a writer or a device, and returns the descriptor when
/// it is a regular file, with what it is in `info` when given. Throws IoError with the reason
/// ("Not a regular file" for another kind).
int openRegularFileAt(const Directory& dir, const std::string& name, bool followLink = true,
                      EntryInfo* info = nullptr);
/// Missing when nothing does; throws IoError with the reason when it cannot be examined.
EntryInfo examineAt(const Directory& dir, const std::string& name);
/// The identity of what `name` in `dir` leads to, a link followed; false when that cannot
/// be examined.
bool identityAt(const Directory& dir, const std::string& name, FileIdentity& identity);
/// True when `name` in `dir`, an existing regular file, may be written by the process.
bool mayWriteAt(const Directory& dir, const std::string& name);
/// A new file in `dir` named after `name`, created exclusively under a fresh name and never
/// through a link, open for writing; its permission bits and owner copied from `name` when
/// that exists. Returns the descriptor, sets `tempName`, and registers the file for removal
/// on a signal (`slot`; `dir` must stay open until it is unregistered). Throws IoError with
/// the system's reason alone (the caller names the file). `known`, when given, is what
/// examineAt said of `name` a moment ago, so it need not be asked again.
int createTemporaryIn(const Directory& dir, const std::string& name, std::string& tempName,
                      int& slot, const EntryInfo* known = nullptr);
/// A new file in `dir` without a name, open for writing, with the default permissions: it
/// vanishes by itself unless linkUnnamedAt gives it one. -1 where the system or the file
/// system cannot make one (createTemporaryIn serves then).
int createUnnamedIn(const Directory& dir);
/// Gives the unnamed file open as `fd` the name `name` in `dir`, in one step, which fails
/// when anything stands there already. Throws IoError with the reason alone.
void linkUnnamedAt(int fd, const Directory& dir, const std::string& name);
/// Renames `from` over `to`, both in `dir`, in one step; throws IoError with the reason alone.
void renameAt(const Directory& dir, const std::string& from, const std::string& to);
/// Removes the file `name` in `dir`; errors are ignored.
void removeAt(const Directory& dir, const std::string& name) noexcept;

/// The identity of the open descriptor `fd`; false when it is not open or cannot be examined.
bool identityOfDescriptor(int fd, FileIdentity& identity);
/// The identity and kind of `path`, links followed; Missing when it does not exist.
PathKind identityOfPath(const std::string& path, FileIdentity& identity);
/// Opens `path` for writing in place: no truncation, no replacement (devices, FIFOs, the
/// file behind a standard stream). Throws IoError with the reason alone.
int openInPlace(const std::string& path);
/// A new descriptor for the open `fd`, sharing its position and its append mode.
int duplicateDescriptor(int fd);
/// True when `fd` is open for writing.
bool isWritable(int fd);
/// Asks the system to set `size` bytes aside for the file open as `fd` for writing, without
/// changing its length, so that writing them later allocates nothing. A system or file
/// system that cannot do that is no error: the writes then allocate as they go.
void reserveSpace(int fd, uint64_t size) noexcept;

/// Raises the soft limit on open descriptors to the hard one: a directory run keeps folders
/// open on every thread.
void allowManyOpenFiles() noexcept;

/// Opens every one of the standard descriptors 0, 1 and 2 that is closed onto the null
/// device, so that no file the program opens later takes their place.
void openClosedStandardDescriptors();

/// Installs, once, handlers that remove every registered temporary file when SIGINT,
/// SIGTERM, SIGHUP or SIGQUIT ends the program (signals that were ignored at start stay
/// ignored), and ignores SIGPIPE and SIGXFSZ so that a closed pipe or a file-size limit is
/// a write error.
void installSignalCleanup();
/// Registers `name` in `dir` for removal by those handlers; returns a slot for unregistering,
/// or -1 when every slot is taken (the file is then not cleaned up on a signal).
int registerTemporary(const Directory& dir, const std::string& name);
/// The same for the file `path`, named from the current directory.
int registerTemporary(const std::string& path);
/// Forgets the slot's file (after it was renamed or removed); -1 is ignored.
void unregisterTemporary(int slot) noexcept;
/// How many temporary files can be registered at once.
inline constexpr int kTemporarySlots = 256;

/// The number of threads that can run at once (at least 1).
unsigned hardwareThreads();

// The bookkeeping of a directory run's output folder: its lock and its manifest, and the
// removal of the outputs that an earlier run wrote.

/// An exclusive lock on a file, held until it is destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
};
/// Creates `path` when it is missing (never through a link) and locks it; the file is removed
/// again when the lock is released. Returns null when another process holds the lock (or
/// another object of this one); throws IoError with the system's reason when it cannot be
/// created or locked, or is a link or no regular file.
std::unique_ptr<FileLock> tryLockFile(const std::string& path);

/// Reads the regular file `path` into `text`, never through a link. Returns false when it
/// does not exist; throws IoError with the reason when it is a link, no regular file, longer
/// than `limit` bytes, or cannot be read.
bool readFileNoFollow(const std::string& path, size_t limit, std::string& text);

enum class RemoveOutcome { Removed, Missing, Different };
/// Removes `relative` ('/'-separated) below the directory `dir` when it is a regular file,
/// reached through no link, whose size and ContentHash are `size` and `hash`. Different when
/// anything else stands there or on the way (a link, a folder, other bytes), Missing when
/// nothing does. Throws IoError with the system's reason when examining or removing fails.
RemoveOutcome removeFileIfContent(const std::string& dir, const std::string& relative,
                                  uint64_t size, uint64_t hash);

}  // namespace ondrel::platform
