#include "ondrel/tree.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "ondrel/driver.h"
#include "ondrel/exceptions.h"
#include "ondrel/platform/platform.h"
#include "zorvik/error.h"
#include "zorvik/format.h"
#include "zorvik/toplevel.h"

namespace ondrel {

using platform::PathKind;
using zorvik::format;
using zorvik::IoError;

namespace {

std::string joinPath(const std::string& dir, const std::string& relative) {
  if (relative.empty()) return dir;
  if (!dir.empty() && dir.back() == '/') return dir + relative;
  return dir + "/" + relative;
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// True when `path` is `dir` or lies below it; both canonical.
bool isInside(const std::string& path, const std::string& dir) {
  if (path == dir) return true;
  std::string prefix = endsWith(dir, "/") ? dir : dir + "/";
  return path.compare(0, prefix.size(), prefix) == 0;
}

// The canonical form of `path`, which need not exist: the longest existing prefix resolved
// by the system, the rest ("a/../b" and all) resolved as text, since it holds no links.
std::string resolveAsFarAsItExists(const std::string& given) {
  std::string path = platform::genericPath(given);
  std::string head = path.empty() || platform::rootLength(path) > 0
                         ? path : joinPath(platform::canonicalPath("."), path);
  std::vector<std::string> tail;  // components that do not exist yet, last first
  for (;;) {
    try {
      head = platform::canonicalPath(head.empty() ? "/" : head);
      break;
    } catch (const IoError&) {
      size_t slash = head.find_last_of('/');
      size_t root = platform::rootLength(head);
      if (slash == std::string::npos || head.size() <= root) throw;  // nothing left to strip
      tail.push_back(head.substr(slash + 1));
      head.erase(std::max(slash, root));
    }
  }
  for (auto part = tail.rbegin(); part != tail.rend(); ++part) {
    if (part->empty() || *part == ".") continue;
    if (*part == "..") {
      size_t slash = head.find_last_of('/');
      head.erase(std::max(slash, platform::rootLength(head)));
    } else {
      head = joinPath(head, *part);
    }
  }
  return head;
}

// note [walking the tree]
// The walk keeps its own stack, so no depth of folders can overflow the program's. Each
// folder on it remembers its parent; a folder whose identity (device and inode) equals one
// of its ancestors' is a cycle and is not entered. Links to folders are followed only when
// their target lies inside the input folder.
struct Folder {
  std::string relativePath;
  std::string key;     // the folder's identity
  size_t parent;       // index into the walk's folders; the root is its own parent
};

bool isAncestorKey(const std::vector<Folder>& folders, size_t at, const std::string& key) {
  for (;;) {
    if (folders[at].key == key) return true;
    if (folders[at].parent == at) return false;
    at = folders[at].parent;
  }
}

}  // namespace

std::vector<TreeEntry> findHaxeFiles(const std::string& root) {
  std::string canonicalRoot = platform::canonicalPath(root);
  std::vector<Folder> folders{{"", platform::directoryKey(root), 0}};
  std::vector<size_t> pending{0};
  std::vector<TreeEntry> found;
  while (!pending.empty()) {
    size_t at = pending.back();
    pending.pop_back();
    std::string relative = folders[at].relativePath;  // a copy: `folders` grows below
    std::string path = joinPath(root, relative);
    std::vector<platform::DirEntry> entries;
    try {
      entries = platform::listDirectory(path);
    } catch (const IoError& e) {
      std::string message = format("Cannot read directory '{}': {}", path, e.what());
      if (relative.empty()) throw IoError(message);
      found.push_back({relative, message});
      continue;
    }
    for (const platform::DirEntry& entry : entries) {
      std::string childRelative = relative.empty() ? entry.name : relative + "/" + entry.name;
      if (entry.kind == PathKind::Regular) {
        if (endsWith(entry.name, ".hx")) found.push_back({childRelative, ""});
        continue;
      }
      if (entry.kind != PathKind::Directory) continue;
      std::string childPath = joinPath(root, childRelative);
      if (entry.isLink) {
        try {
          if (!isInside(platform::canonicalPath(childPath), canonicalRoot)) continue;
        } catch (const IoError&) {
          continue;  // vanished or unresolvable: nothing to read there
        }
      }
      std::string key = platform::directoryKey(childPath);
      if (key.empty() || isAncestorKey(folders, at, key)) continue;
      folders.push_back({childRelative, key, at});
      pending.push_back(folders.size() - 1);
    }
  }
  std::sort(found.begin(), found.end(),
            [](const TreeEntry& a, const TreeEntry& b) { return a.relativePath < b.relativePath; });
  return found;
}

void checkTreeOutput(const std::string& inDir, const std::string& outDir) {
  PathKind kind = platform::pathKind(outDir);
  if (kind != PathKind::Directory && kind != PathKind::Missing) {
    throw IoError(format("Output '{}' is not a directory; the input '{}' is one", outDir, inDir));
  }
  std::string in = platform::canonicalPath(inDir);
  std::string out = resolveAsFarAsItExists(outDir);
  if (out == in) {
    throw IoError(format("Output directory '{}' is the input directory; nothing was written", outDir));
  }
  if (isInside(out, in)) {
    throw IoError(format("Output directory '{}' lies inside the input directory '{}'; nothing was written",
                         outDir, inDir));
  }
}

namespace {

// The line a single-file run would print for the error being handled, without a line end.
// A file error names its file itself; any other error (OutOfMemory, …) is prefixed with the
// input's name, so that every line of a tree run says which file it is about.
std::string describeFailure(const std::string& inPath) {
  try {
    throw;
  } catch (const PreprocessException& e) {
    return format("{}:{}", zorvik::escapeControls(inPath), e.message());
  } catch (...) {
    std::string text = zorvik::describeError(std::current_exception(), zorvik::kLineEnd);
    std::string end = zorvik::kLineEnd;
    if (endsWith(text, end)) text.erase(text.size() - end.size());
    try {
      throw;
    } catch (const IoError&) {
      return text;
    } catch (...) {
      return format("{}: {}", zorvik::escapeControls(inPath), text);
    }
  }
}

}  // namespace

int preprocessTree(const std::string& inDir, const std::string& outDir,
                   const SharedDefines& defines, Console console, unsigned threads) {
  checkTreeOutput(inDir, outDir);
  std::vector<TreeEntry> entries = findHaxeFiles(inDir);
  platform::makeDirectories(outDir);

  // The output folders first, one thread: each once, in order, so the workers only write files.
  std::vector<std::string> messages(entries.size());
  {
    std::string lastFolder, lastError;
    bool first = true;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (!entries[i].error.empty()) {
        messages[i] = "IOError: " + entries[i].error;
        continue;
      }
      size_t slash = entries[i].relativePath.find_last_of('/');
      std::string folder = slash == std::string::npos ? "" : entries[i].relativePath.substr(0, slash);
      if (first || folder != lastFolder) {
        first = false;
        lastFolder = folder;
        lastError.clear();
        try {
          if (!folder.empty()) platform::makeDirectories(joinPath(outDir, folder));
        } catch (const IoError& e) {
          lastError = format("IOError: {}", e.what());
        }
      }
      messages[i] = lastError;
    }
  }

  // Workers take the next file; the printing thread waits for each in turn, so the lines
  // come out in the order of the paths however the files are scheduled.
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  std::vector<char> done(entries.size(), 0);
  // A file stopped by its own selected #error says it is not meant for these defines: its
  // line is printed, but it leaves the run successful.
  std::vector<char> guarded(entries.size(), 0);
  auto work = [&] {
    for (size_t i = next++; i < entries.size(); i = next++) {
      std::string message = messages[i];
      bool isGuarded = false;
      if (message.empty()) {
        std::string inPath = joinPath(inDir, entries[i].relativePath);
        try {
          preprocessFile(inPath, joinPath(outDir, entries[i].relativePath), defines);
        } catch (const ErrorDirectiveException& e) {
          message = format("{}:{}", inPath, e.what());
          isGuarded = true;
        } catch (...) {
          message = describeFailure(inPath);
        }
      }
      std::lock_guard<std::mutex> lock(mutex);
      messages[i] = std::move(message);
      guarded[i] = isGuarded ? 1 : 0;
      done[i] = 1;
      finished.notify_all();
    }
  };
  if (threads == 0) threads = platform::hardwareThreads();
  size_t workerCount = std::min<size_t>({threads, entries.size(), 64});
  std::vector<std::thread> workers;
  try {
    for (size_t t = 0; t < workerCount; ++t) workers.emplace_back(work);
  } catch (const std::system_error&) {
    // The system has no more threads to give: those that started do the work.
  }
  if (workers.empty()) work();

  bool failed = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string message;
    {
      std::unique_lock<std::mutex> lock(mutex);
      finished.wait(lock, [&] { return done[i] != 0; });
      message = std::move(messages[i]);
    }
    if (message.empty()) continue;
    if (guarded[i] == 0) failed = true;
    message += zorvik::kLineEnd;
    std::fwrite(message.data(), 1, message.size(), console.out);
    std::fflush(console.out);
  }
  for (std::thread& worker : workers) worker.join();
  return failed ? 1 : 0;
}

}  // namespace ondrel
