#include "ondrel/tree/tree_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "zorvik/io_messages.h"

namespace ondrel {

using platform::Directory;
using platform::EntryType;
using platform::FileIdentity;
using platform::PathKind;
using zorvik::IoError;

namespace {

bool isHaxeName(const std::string& name) {
  return name.size() >= 3 && name.compare(name.size() - 3, 3, ".hx") == 0;
}

}  // namespace

std::string joinPath(const std::string& dir, const std::string& relative) {
  if (relative.empty()) return dir;
  if (!dir.empty() && dir.back() == '/') return dir + relative;
  return dir + "/" + relative;
}

FolderOpener::FolderOpener(const Directory& root, const std::vector<TreeFolder>& folders,
                           const std::vector<FileIdentity>& identities, size_t keep)
    : root_(root), folders_(folders), identities_(identities), keep_(keep) {
  chain_.reserve(keep_);  // never moved: `at` below points into it
}

const Directory& FolderOpener::open(size_t index) {
  if (index == 0) return root_;
  if (deepest_.dir.isOpen() && deepest_.index == index) return deepest_.dir;
  if (!deepest_.dir.isOpen() && !chain_.empty() && chain_.back().index == index) {
    return chain_.back().dir;
  }
  path_.clear();
  for (size_t at = index; at != 0; at = folders_[at].parent) path_.push_back(at);
  std::reverse(path_.begin(), path_.end());
  size_t keep = 0;
  while (keep < chain_.size() && keep < path_.size() && chain_[keep].index == path_[keep]) ++keep;
  chain_.erase(chain_.begin() + static_cast<std::ptrdiff_t>(keep), chain_.end());
  deepest_ = Open{0, Directory()};

  const Directory* at = keep > 0 ? &chain_[keep - 1].dir : &root_;
  bool deeper = false;  // the folder lies below the chain: deepest_ holds it
  for (size_t k = keep; k < path_.size(); ++k) {
    size_t folder = path_[k];
    Directory next = platform::openSubdirectory(*at, folders_[folder].name);
    if (!next.isOpen()) throw FolderGone(std::strerror(ENOENT));
    if (platform::identityOf(next) != identities_[folder]) {
      throw IoError(zorvik::kChangedWhileRead);
    }
    if (chain_.size() < keep_) {
      chain_.push_back(Open{folder, std::move(next)});
      at = &chain_.back().dir;
    } else {
      deepest_.dir = std::move(next);  // the one it was opened from is no longer needed
      at = &deepest_.dir;
      deeper = true;
    }
  }
  if (deeper) deepest_.index = index;
  return *at;
}

// note [walking the tree]
// The walk keeps its own stack, so no depth of folders can overflow the program's, and it
// reaches every folder by descriptor from the one that holds it (FolderOpener), so no depth
// is limited by the length of a path. Links to folders are not followed: every folder inside
// the tree is reached under its own name, and one outside it is not the run's to read. A
// folder whose identity was entered before (a bind mount of another, say) is not entered
// again, so no tree can make the walk loop or grow without end. The listing's own type of
// each entry saves examining it; only folders (for their identity) and links named like
// Haxe files (for what they lead to) are examined.
TreeListing listHaxeFiles(const Directory& root, const std::string& shownRoot) {
  TreeListing listing;
  std::vector<FileIdentity> identities{platform::identityOf(root)};
  listing.folders.push_back(TreeFolder{"", "", 0, identities[0]});
  std::unordered_set<FileIdentity, platform::FileIdentityHash> entered{identities[0]};
  FolderOpener opener(root, listing.folders, identities, 64);  // one thread: it may keep more
  std::vector<size_t> pending{0};
  while (!pending.empty()) {
    size_t at = pending.back();
    pending.pop_back();
    std::string relative = listing.folders[at].relativePath;  // a copy: `folders` grows below
    const Directory* dir = nullptr;
    std::vector<platform::DirEntry> entries;
    try {
      dir = &opener.open(at);
      entries = platform::listDirectory(*dir);
    } catch (const FolderGone&) {
      if (at == 0) throw;
      continue;  // removed since it was listed
    } catch (const IoError& e) {
      IoError failure = zorvik::cannotReadDirectory(joinPath(shownRoot, relative), e.what());
      if (at == 0) throw failure;
      listing.files.push_back(TreeFile{at, "", relative, failure.message()});
      continue;
    }
    std::sort(
        entries.begin(), entries.end(),
        [](const platform::DirEntry& a, const platform::DirEntry& b) { return a.name < b.name; });
    size_t firstChild = listing.folders.size();
    for (platform::DirEntry& entry : entries) {
      std::string childRelative = relative.empty() ? entry.name : relative + "/" + entry.name;
      bool haxe = isHaxeName(entry.name);
      if (entry.type == EntryType::Regular || entry.type == EntryType::Link) {
        if (!haxe) continue;
        if (entry.type == EntryType::Link) {
          try {
            if (platform::kindAt(*dir, entry.name, true) != PathKind::Regular) continue;
          } catch (const IoError&) {
            // A link that cannot be followed: opening it will say why, in its place.
          }
        }
        listing.files.push_back(TreeFile{at, entry.name, std::move(childRelative), ""});
        continue;
      }
      if (entry.type == EntryType::Other) continue;
      // A folder, or an entry whose kind the listing did not tell.
      platform::EntryInfo info;
      try {
        info = platform::examineAt(*dir, entry.name);
      } catch (const IoError& e) {
        std::string message =
            zorvik::cannotReadDirectory(joinPath(shownRoot, childRelative), e.what()).message();
        listing.files.push_back(TreeFile{at, "", childRelative, std::move(message)});
        continue;
      }
      if (info.isLink || info.kind != PathKind::Directory) {
        if (haxe && info.kind == PathKind::Regular) {
          listing.files.push_back(TreeFile{at, entry.name, std::move(childRelative), ""});
        }
        continue;  // gone, replaced, or of a kind a run does not read
      }
      if (!entered.insert(info.identity).second) continue;
      listing.folders.push_back(
          TreeFolder{std::move(childRelative), entry.name, at, info.identity});
      identities.push_back(info.identity);
    }
    // The first in order on top, so that folders are walked in the order of their paths.
    for (size_t i = listing.folders.size(); i-- > firstChild;) pending.push_back(i);
  }
  std::sort(listing.files.begin(), listing.files.end(),
            [](const TreeFile& a, const TreeFile& b) { return a.relativePath < b.relativePath; });
  return listing;
}

}  // namespace ondrel
