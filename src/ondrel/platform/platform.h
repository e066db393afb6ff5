#pragma once
// The operating-system calls the driver needs beyond reading and writing bytes: file
// identity, replacing a file through a temporary one, directories, signals, processors.
// platform_posix.cpp implements them for Linux and the like, platform_windows.cpp for
// Windows. Failures are zorvik::IoError with the system's reason unless said otherwise.

#include <cstdint>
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

/// True when the process may write the existing file `path` (always true when it is missing).
bool mayWrite(const std::string& path);

/// A new file beside `target` (in its directory), created exclusively under a fresh name
/// and never through a link, open for writing; its permission bits and owner copied from
/// `target` when that exists, the default permissions for new files otherwise. Returns the
/// descriptor, sets `tempPath`, and registers it for removal on a signal (`slot`, see
/// registerTemporary). Throws IoError with the system's reason alone (the caller names the file).
int createTemporaryBeside(const std::string& target, std::string& tempPath, int& slot);
/// Renames `from` over `to` in one step; throws IoError with the system's reason alone.
void renameOver(const std::string& from, const std::string& to);
/// Removes the file `path`; errors are ignored.
void removeFile(const std::string& path) noexcept;

/// One entry of a directory listing.
struct DirEntry {
  std::string name;  // within the directory, never "." or ".."
  PathKind kind;     // symbolic links followed
  bool isLink;       // the entry itself is a symbolic link
};
/// The entries of the directory `path`, in no particular order. Throws when it cannot be read.
std::vector<DirEntry> listDirectory(const std::string& path);
/// A key identifying the directory `path` (device and inode), for detecting cycles; empty
/// when it cannot be examined.
std::string directoryKey(const std::string& path);
/// The absolute, link-free path of the existing `path`, with '/' as its separator (a drive
/// letter first on Windows). Throws when it cannot be resolved.
std::string canonicalPath(const std::string& path);
/// `path` with the system's other separator, if it has one (the backslash on Windows),
/// written as '/'.
std::string genericPath(const std::string& path);
/// The length of the root that begins the '/'-separated `path` when it is absolute ("/",
/// "C:/", "//server/share/"), 0 when it is relative.
size_t rootLength(const std::string& path);
/// Creates the directory `path` and every missing parent. Throws naming the one that fails.
void makeDirectories(const std::string& path);

/// Installs, once, handlers that remove every registered temporary file when SIGINT,
/// SIGTERM or SIGHUP ends the program (signals that were ignored at start stay ignored),
/// and ignores SIGPIPE so that a closed pipe is a write error.
void installSignalCleanup();
/// Registers `path` for removal by those handlers; returns a slot for unregistering, or -1
/// when every slot is taken (the file is then not cleaned up on a signal).
int registerTemporary(const std::string& path);
/// Forgets the slot's file (after it was renamed or removed); -1 is ignored.
void unregisterTemporary(int slot) noexcept;
/// How many temporary files can be registered at once.
inline constexpr int kTemporarySlots = 256;

/// The number of threads that can run at once (at least 1).
unsigned hardwareThreads();

}  // namespace ondrel::platform
