#include "ondrel/tree/output_folder.h"

#include <algorithm>

#include "ondrel/platform/output_file.h"
#include "ondrel/platform/stream.h"
#include "zorvik/io_messages.h"

namespace ondrel {

using zorvik::IoError;

namespace {

// Far beyond any real tree's manifest (some 60 bytes a file), and a bound on what a hostile
// file there can make the run read.
constexpr size_t kManifestLimit = size_t{1} << 28;

std::string inFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char last = folder.back();
  return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

bool isBelowAny(const std::string& path, const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    if (folder.empty()) return true;
    if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
        path[folder.size()] == '/') {
      return true;
    }
  }
  return false;
}

}  // namespace

ManifestUpdate updateManifest(const std::vector<ManifestEntry>& previous,
                              const std::vector<OutputResult>& results,
                              const std::vector<std::string>& unreadableFolders) {
  ManifestUpdate update;
  // Both lists are sorted by path: one merge pass.
  auto old = previous.begin();
  for (const OutputResult& result : results) {
    for (; old != previous.end() && old->path < result.path; ++old) {
      (isBelowAny(old->path, unreadableFolders) ? update.kept : update.stale).push_back(*old);
    }
    bool recorded = old != previous.end() && old->path == result.path;
    switch (result.kind) {
      case OutputKind::Written:
        update.kept.push_back({result.path, result.size, result.hash});
        break;
      case OutputKind::Unchanged:
        // A file that happens to hold the output but was never written by ondrel stays the user's.
        if (recorded) update.kept.push_back({result.path, result.size, result.hash});
        break;
      case OutputKind::Guarded:
        if (recorded) update.stale.push_back(*old);
        break;
      case OutputKind::Failed:
        if (recorded) update.kept.push_back(*old);
        break;
    }
    if (recorded) ++old;
  }
  for (; old != previous.end(); ++old) {
    (isBelowAny(old->path, unreadableFolders) ? update.kept : update.stale).push_back(*old);
  }
  return update;
}

OutputFolder::OutputFolder(const std::string& path)
    : path_(path), manifestPath_(inFolder(path, kManifestName)) {
  std::string lockPath = inFolder(path, kLockName);
  try {
    lock_ = platform::tryLockFile(lockPath);
  } catch (const IoError& e) {
    throw zorvik::cannotLockOutputDirectory(lockPath, e.what());
  }
  if (!lock_) throw zorvik::outputDirectoryInUse(path);
  std::string text;
  bool found;
  try {
    found = platform::readFileNoFollow(manifestPath_, kManifestLimit, text);
  } catch (const IoError& e) {
    throw zorvik::cannotReadManifest(manifestPath_, e.what());
  }
  if (found) previous_ = parseManifest(text, manifestPath_);
}

std::vector<std::string> OutputFolder::finish(const std::vector<OutputResult>& results,
                                              const std::vector<std::string>& unreadableFolders) {
  ManifestUpdate update = updateManifest(previous_, results, unreadableFolders);
  std::vector<std::string> problems;
  for (const ManifestEntry& entry : update.stale) {
    try {
      platform::removeFileIfContent(path_, entry.path, entry.size, entry.hash);
    } catch (const IoError& e) {
      std::string stale = inFolder(path_, entry.path);
      problems.push_back("IOError: " + zorvik::cannotRemoveStaleOutput(stale, e.what()).message());
      update.kept.push_back(entry);  // still ours: a later run tries again
    }
  }
  if (!problems.empty()) {
    std::sort(update.kept.begin(), update.kept.end(),
              [](const ManifestEntry& a, const ManifestEntry& b) { return a.path < b.path; });
  }
  if (update.kept == previous_) return problems;  // as it was: left untouched

  std::string text = formatManifest(update.kept);
  try {
    // Written as an output is: into a temporary file renamed over it, never through a link.
    platform::Directory folder = platform::openDirectory(path_);
    OutputFile file(folder, kManifestName, manifestPath_, -1);
    file.write(text.data(), text.size());
    file.commit();
  } catch (const IoError& e) {
    throw zorvik::cannotWriteManifest(manifestPath_, e.what());
  }
  return problems;
}

}  // namespace ondrel
