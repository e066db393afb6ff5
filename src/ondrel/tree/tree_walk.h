#pragma once
// The walk of a directory run: the Haxe files below an input folder, found and later opened
// through folder descriptors, each folder from the one that holds it, so that no depth is
// limited by the length of a path and no link is followed that the walk did not choose.

#include <string>
#include <vector>

#include "ondrel/platform/platform.h"
#include "zorvik/error.h"

namespace ondrel {

/// One folder of a walk; the first is the input folder itself.
struct TreeFolder {
  std::string relativePath;         // from the input folder, '/'-separated; "" for it
  std::string name;                 // the last part of relativePath
  size_t parent = 0;                // the folder that holds it; the first is its own
  platform::FileIdentity identity;  // as the walk found it
};

/// One Haxe file of a walk, or a place the walk could not read (`error` set).
struct TreeFile {
  size_t folder = 0;         // index into TreeListing::folders
  std::string name;          // within that folder
  std::string relativePath;  // from the input folder, '/'-separated
  std::string error;         // the message for what could not be read; empty for a file
};

struct TreeListing {
  std::vector<TreeFolder> folders;  // each after the folder that holds it
  std::vector<TreeFile> files;      // sorted by relative path
};

/// Every `*.hx` file below `root`: regular files, and links that lead to one (a link that
/// leads nowhere is no file). Links to folders are not followed, and each folder is entered
/// once, by its identity, so the walk ends on any tree. `shownRoot` is the name of `root`
/// in messages. A folder that cannot be read is an entry with its error ("Cannot read
/// directory 'PATH': REASON"); things that vanish while the walk runs are left out. Throws
/// zorvik::IoError when `root` itself cannot be read.
TreeListing listHaxeFiles(const platform::Directory& root, const std::string& shownRoot);

/// `relative` below `dir`, '/'-separated; `dir` itself when `relative` is empty.
std::string joinPath(const std::string& dir, const std::string& relative);

/// Thrown by FolderOpener when a folder is gone.
class FolderGone : public zorvik::IoError {
 public:
  using IoError::IoError;
};

/// Opens the folders of a listing below `root` (the input folder or its image in the output),
/// each by name from the one that holds it, never through a link, and refuses one that is
/// not the folder expected (`identities`, by folder index) with zorvik::IoError "Changed
/// while the run read it", one that is gone with FolderGone. Keeps the chain of the folder
/// opened last open, down to `keep` folders below the root, so that folders taken in the
/// order of the listing cost one open each; a folder deeper than that is opened from the
/// last one kept. One per thread.
class FolderOpener {
 public:
  FolderOpener(const platform::Directory& root, const std::vector<TreeFolder>& folders,
               const std::vector<platform::FileIdentity>& identities, size_t keep = 16);
  /// The open folder `index`; valid until the next call. Throws zorvik::IoError with the
  /// reason alone.
  const platform::Directory& open(size_t index);

 private:
  struct Open {
    size_t index;
    platform::Directory dir;
  };
  const platform::Directory& root_;
  const std::vector<TreeFolder>& folders_;
  const std::vector<platform::FileIdentity>& identities_;
  size_t keep_;
  std::vector<Open> chain_;   // the folders from the root's child down, at most keep_
  Open deepest_{0, {}};       // the folder opened last when it lies deeper than the chain
  std::vector<size_t> path_;  // scratch: the indices from the root down to a folder
};

}  // namespace ondrel
