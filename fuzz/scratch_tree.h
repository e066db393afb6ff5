#pragma once
// A scratch directory for the fuzz targets that run on real files: built afresh for each
// input, photographed entry by entry without following any link, and removed without
// following any link, so that what a run changed, anywhere below it, can be told exactly.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fuzztree {

inline void checkAt(bool holds, const char* what, const char* why = "",
                    const std::string& detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "check failed: %s %s %s\n", what, why, detail.c_str());
  std::abort();
}
#define check(condition, ...) ::fuzztree::checkAt(condition, #condition, ##__VA_ARGS__)

/// One entry as lstat sees it.
struct Node {
  char type = '?';   // 'f' regular file, 'd' directory, 'l' symbolic link, 'p' FIFO, '?' other
  std::string data;  // a file's bytes, a link's target
  mode_t mode = 0;   // permission bits
  ino_t inode = 0;
  bool operator==(const Node& o) const {
    return type == o.type && data == o.data && mode == o.mode && inode == o.inode;
  }
  bool operator!=(const Node& o) const { return !(*this == o); }
};

/// Every entry below `root` (not `root` itself), by path relative to it; links are recorded,
/// never followed. The walk keeps its own stack.
inline std::map<std::string, Node> snapshot(const std::string& root) {
  std::map<std::string, Node> nodes;
  std::vector<std::string> pending{""};
  while (!pending.empty()) {
    std::string relative = pending.back();
    pending.pop_back();
    DIR* dir = ::opendir((root + "/" + relative).c_str());
    if (dir == nullptr) continue;
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string child = relative.empty() ? name : relative + "/" + name;
      std::string full = root + "/" + child;
      struct stat info {};
      if (::lstat(full.c_str(), &info) != 0) continue;
      Node node;
      node.mode = info.st_mode & 07777;
      node.inode = info.st_ino;
      if (S_ISREG(info.st_mode)) {
        node.type = 'f';
        int fd = ::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
        char buffer[4096];
        for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
          node.data.append(buffer, static_cast<size_t>(got));
        }
        if (fd >= 0) ::close(fd);
      } else if (S_ISDIR(info.st_mode)) {
        node.type = 'd';
        pending.push_back(child);
      } else if (S_ISLNK(info.st_mode)) {
        node.type = 'l';
        char target[4096];
        ssize_t n = ::readlink(full.c_str(), target, sizeof target);
        if (n > 0) node.data.assign(target, static_cast<size_t>(n));
      } else if (S_ISFIFO(info.st_mode)) {
        node.type = 'p';
      }
      nodes[child] = node;
    }
    ::closedir(dir);
  }
  return nodes;
}

/// Removes everything below `root`, and `root` itself when `self` is set, following no link.
inline void removeBelow(const std::string& root, bool self = false) {
  std::map<std::string, Node> nodes = snapshot(root);
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {  // children sort after parents
    std::string full = root + "/" + it->first;
    if (it->second.type == 'd') {
      ::rmdir(full.c_str());
    } else {
      ::unlink(full.c_str());
    }
  }
  if (self) ::rmdir(root.c_str());
}

/// The process's scratch directory, made once and emptied for every input.
inline const std::string& scratchRoot() {
  // Never destroyed: the removal at exit runs after the destructors of statics.
  static const std::string& root = *new std::string([] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base ? base : "/tmp") + "/ondrel-fuzztree.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    check(::mkdtemp(name.data()) != nullptr);
    std::string made(name.data());
    std::atexit([] { removeBelow(scratchRoot(), true); });
    return made;
  }());
  return root;
}

/// Reads the fuzzer's bytes one decision at a time; zeros once they run out.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool done() const { return pos_ >= size_; }
  uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::string take(size_t n) {
    n = std::min(n, size_ - pos_);
    std::string text(reinterpret_cast<const char*>(data_) + pos_, n);
    pos_ += n;
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

inline void writeFile(const std::string& path, std::string_view text, mode_t mode = 0644) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
  if (fd < 0) return;
  check(::write(fd, text.data(), text.size()) == ssize_t(text.size()), "(a write)", path);
  ::close(fd);
}

/// The bytes of `path` (links followed) when it is a regular file; false otherwise.
inline bool readRegular(const std::string& path, std::string& out) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  out.clear();
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(got));
  ::close(fd);
  return true;
}

}  // namespace fuzztree
