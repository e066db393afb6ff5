#include "ondrel/platform/output_file.h"

#include <cerrno>
#include <cstring>

#include "ondrel/platform/platform.h"
#include "zorvik/error.h"
#include "zorvik/format.h"

namespace ondrel {

using zorvik::format;
using zorvik::IoError;

namespace {

[[noreturn]] void failCreate(const std::string& path, const std::string& reason) {
  throw IoError(format("Cannot create output file '{}': {}", path, reason));
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(path) {
  platform::PathKind kind = platform::pathKind(path);
  if (kind != platform::PathKind::Regular && kind != platform::PathKind::Missing) {
    stream_ = FdOutputStream::create(path);  // devices, FIFOs, terminals: as they are
    return;
  }
  // Replacing a file its owner made read-only would defeat the protection.
  if (!platform::mayWrite(path)) failCreate(path, std::strerror(EACCES));
  try {
    target_ = platform::resolveLinks(path);
    int fd = platform::createTemporaryBeside(target_, tempPath_, slot_);
    stream_ = std::make_unique<FdOutputStream>(fd, path, true);
  } catch (const IoError& e) {
    failCreate(path, e.what());
  }
}

OutputFile::~OutputFile() { abandon(); }

void OutputFile::write(const char* src, size_t n) { stream_->write(src, n); }

void OutputFile::commit() {
  try {
    stream_->close();
  } catch (...) {
    abandon();
    throw;
  }
  if (tempPath_.empty()) return;
  try {
    platform::renameOver(tempPath_, target_);
  } catch (const IoError& e) {
    abandon();
    throw IoError(format("Cannot replace output file '{}': {}", path_, e.what()));
  }
  platform::unregisterTemporary(slot_);
  slot_ = -1;
  tempPath_.clear();
}

void OutputFile::abandon() noexcept {
  if (tempPath_.empty()) return;
  stream_.reset();  // closes the descriptor
  platform::removeFile(tempPath_);
  platform::unregisterTemporary(slot_);
  slot_ = -1;
  tempPath_.clear();
}

}  // namespace ondrel
