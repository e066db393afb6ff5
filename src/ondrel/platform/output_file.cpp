/*
 * Writes an output so that a file to be replaced changes only at commit(). The constructors choose
 * among three ways: straight into a standard stream, device or FIFO, into a file that has no name
 * yet, or into a named temporary file. write() is the same for all; commit() links the unnamed
 * file, renames the named one or merely closes, and abandon(), also run by the destructor,
 * discards what was not committed. unnamedFd_ and tempName_ record which way applies, and both are
 * unset when writing in place.
 */
#include "ondrel/platform/output_file.h"

#include <cerrno>
#include <cstring>

#include "ondrel/platform/platform.h"
#include "zorvik/error.h"
#include "zorvik/io_messages.h"

namespace ondrel {

using platform::FileIdentity;
using platform::PathKind;
using zorvik::cannotCreateOutputFile;
using zorvik::IoError;
using zorvik::sameInputAndOutput;

namespace {

// Only regular files count, so a terminal serving as both input and output is not refused.
bool isInput(int inputFd, const FileIdentity& target) {
  FileIdentity input;
  return inputFd >= 0 && platform::descriptorKind(inputFd) == PathKind::Regular &&
         platform::identityOfDescriptor(inputFd, input) && input == target;
}

// The standard descriptor open on `target`, or -1.
int standardDescriptorOf(const FileIdentity& target) {
  for (int fd = 0; fd <= 2; ++fd) {
    FileIdentity id;
    if (platform::identityOfDescriptor(fd, id) && id == target) return fd;
  }
  return -1;
}

}  // namespace

OutputFile::OutputFile(const std::string& path, int inputFd) : path_(path) {
  FileIdentity identity;
  PathKind kind = platform::identityOfPath(path, identity);
  if (kind != PathKind::Missing) {
    if (kind == PathKind::Regular && isInput(inputFd, identity)) throw sameInputAndOutput(path);
    // The same-file error is thrown before this block, so its message is not wrapped in the one
    // for a failed creation.
    try {
      // Replacing the file behind a standard stream would cut it off from the stream (and
      // lose what the shell or others wrote there); a device or FIFO cannot be replaced.
      // A standard input open only for reading keeps reading the file it had.
      int standard = standardDescriptorOf(identity);
      if (standard >= 0 && platform::isWritable(standard)) {
        stream_ =
            std::make_unique<FdOutputStream>(platform::duplicateDescriptor(standard), path, true);
        return;
      }
      if (kind != PathKind::Regular) {
        stream_ = std::make_unique<FdOutputStream>(platform::openInPlace(path), path, true);
        return;
      }
    } catch (const IoError& e) {
      throw cannotCreateOutputFile(path, e.what());
    }
  }
  std::string folder, name;
  try {
    // Links are resolved first, so the temporary file is made beside the file the link ends at and
    // the later rename replaces that file, not the link.
    platform::splitPath(platform::resolveLinks(path), folder, name);
    ownFolder_ = platform::openDirectory(folder);
  } catch (const IoError& e) {
    throw cannotCreateOutputFile(path, e.what());
  }
  createTemporary(ownFolder_, name, true);
}

// A missing path gives false too, as nothing would be replaced.
bool OutputFile::wouldReplace(const std::string& path) {
  FileIdentity identity;
  if (platform::identityOfPath(path, identity) != PathKind::Regular) return false;
  int standard = standardDescriptorOf(identity);
  return standard < 0 || !platform::isWritable(standard);
}

OutputFile::OutputFile(const platform::Directory& dir, const std::string& name,
                       std::string shownPath, int inputFd, const platform::EntryInfo* known)
    : path_(std::move(shownPath)) {
  platform::EntryInfo existing;
  try {
    existing = known != nullptr ? *known : platform::examineAt(dir, name);
  } catch (const IoError& e) {
    throw cannotCreateOutputFile(path_, e.what());
  }
  if (existing.isLink) throw cannotCreateOutputFile(path_, zorvik::kIsSymbolicLink);
  if (existing.kind == PathKind::Regular && isInput(inputFd, existing.identity)) {
    throw sameInputAndOutput(path_);
  }
  if (existing.kind != PathKind::Regular && existing.kind != PathKind::Missing) {
    throw cannotCreateOutputFile(path_, zorvik::kNotRegularFile);
  }
  // A missing name skips the permission check, and passing on what was found lets the new file
  // start without a name.
  createTemporary(dir, name, existing.kind == PathKind::Regular, &existing);
}

void OutputFile::createTemporary(const platform::Directory& dir, const std::string& name,
                                 bool mayExist, const platform::EntryInfo* known) {
  // Replacing a file its owner made read-only would defeat the protection.
  if (mayExist && !platform::mayWriteAt(dir, name)) {
    throw cannotCreateOutputFile(path_, std::strerror(EACCES));
  }
  folder_ = &dir;
  target_ = name;
  // Only a target known to be missing gets an unnamed file, which commit() links under the new
  // name; a negative descriptor falls through to a named temporary file.
  if (known != nullptr && known->kind == PathKind::Missing) {
    int fd = platform::createUnnamedIn(dir);
    if (fd >= 0) {
      unnamedFd_ = fd;
      stream_ = std::make_unique<FdOutputStream>(fd, path_, true);
      return;
    }
  }
  try {
    int fd = platform::createTemporaryIn(dir, name, tempName_, slot_, known);
    stream_ = std::make_unique<FdOutputStream>(fd, path_, true);
  } catch (const IoError& e) {
    throw cannotCreateOutputFile(path_, e.what());
  }
}

OutputFile::~OutputFile() { abandon(); }

void OutputFile::write(const char* src, size_t n) { stream_->write(src, n); }

void OutputFile::reserve(uint64_t size) noexcept {
  if (unnamedFd_ >= 0 || !tempName_.empty()) platform::reserveSpace(stream_->descriptor(), size);
}

void OutputFile::commit() {
  if (unnamedFd_ >= 0) {
    // Linked while it is open, then closed; a link that fails leaves the name as it was.
    try {
      platform::linkUnnamedAt(unnamedFd_, *folder_, target_);
    } catch (const IoError& e) {
      abandon();
      throw cannotCreateOutputFile(path_, e.what());
    }
    // Cleared so that a later abandon() finds nothing left to drop.
    unnamedFd_ = -1;
    stream_->close();
    return;
  }
  try {
    // Closed before the rename, so a failure that only closing reveals leaves the old file in
    // place.
    stream_->close();
  } catch (...) {
    abandon();
    throw;
  }
  // Written in place: there is nothing to rename.
  if (tempName_.empty()) return;
  try {
    platform::renameAt(*folder_, tempName_, target_);
  } catch (const IoError& e) {
    abandon();
    throw zorvik::cannotReplaceOutputFile(path_, e.what());
  }
  // The temporary name is gone after the rename; forgetting it keeps the destructor from trying to
  // remove it.
  platform::unregisterTemporary(slot_);
  slot_ = -1;
  tempName_.clear();
}

// Does nothing after a successful commit() or a second time, because both markers are unset by
// then.
void OutputFile::abandon() noexcept {
  if (unnamedFd_ >= 0) {
    unnamedFd_ = -1;
    stream_.reset();  // closing it removes the file, which never had a name
    return;
  }
  if (tempName_.empty()) return;
  stream_.reset();  // closes the descriptor
  platform::removeAt(*folder_, tempName_);
  platform::unregisterTemporary(slot_);
  slot_ = -1;
  tempName_.clear();
}

}  // namespace ondrel
