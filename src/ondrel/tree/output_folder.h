#pragma once
// A directory run's hold on its output folder: the lock that keeps a second run out, the
// manifest of what earlier runs wrote there, and the removal of the outputs that are stale
// now. Nothing is removed that ondrel did not write, or that changed since it wrote it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ondrel/platform/platform.h"
#include "ondrel/tree/manifest.h"

namespace ondrel {

/// What a directory run did about one input file.
enum class OutputKind {
  Written,    // its output was written now
  Unchanged,  // its output already held the bytes and was left alone
  Guarded,    // its own selected #error stopped it: it has no output
  Failed,     // any other error: an older output stays as it was
};

struct OutputResult {
  std::string path;  // the output's path relative to the folder
  OutputKind kind;
  uint64_t size = 0;  // Written, Unchanged: the output's size and ContentHash
  uint64_t hash = 0;
};

struct ManifestUpdate {
  std::vector<ManifestEntry> kept;   // the new manifest, sorted
  std::vector<ManifestEntry> stale;  // earlier outputs to remove if they still hold these bytes
};

/// Decides the new manifest from the `previous` one and a run's `results` (sorted by path,
/// each once). An output written now is recorded; one left alone stays recorded if it was;
/// one whose input failed keeps its earlier record. The earlier outputs of inputs that are
/// gone or guarded now are stale, except below a folder of `unreadableFolders` (relative
/// paths of input folders that could not be listed), whose files may well be there still.
ManifestUpdate updateManifest(const std::vector<ManifestEntry>& previous,
                              const std::vector<OutputResult>& results,
                              const std::vector<std::string>& unreadableFolders);

class OutputFolder {
 public:
  /// Locks the existing directory `path` and reads its manifest. Throws zorvik::IoError when
  /// another run holds the folder, and when the manifest is damaged, foreign, a link, no
  /// regular file or unreadable (see parseManifest): nothing was written or removed then.
  explicit OutputFolder(const std::string& path);

  /// Removes the stale outputs and replaces the manifest in one rename. Returns an error line
  /// for each stale output that could not be removed (it stays recorded). Throws
  /// zorvik::IoError when the manifest cannot be written.
  std::vector<std::string> finish(const std::vector<OutputResult>& results,
                                  const std::vector<std::string>& unreadableFolders);

 private:
  std::string path_;
  std::string manifestPath_;
  std::unique_ptr<platform::FileLock> lock_;
  std::vector<ManifestEntry> previous_;
};

}  // namespace ondrel
