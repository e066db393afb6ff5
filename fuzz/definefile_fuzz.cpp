// Any bytes as a `/d:@FILE` file, read both as a plain list and as a Haxe build file
// (.hxml). Neither reading throws; the plain list gives exactly what an independent reading
// of its lines gives; every entry of either has a name and no line break and stands in the
// text as it is; and reading the file from disk, alone or through expandDefineFiles, gives
// what parsing its text gives.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ondrel/define_file.h"

namespace {

void checkAt(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}
#define check(condition) checkAt(condition, #condition)

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// One entry per line (a line feed or a carriage return ends it), trimmed of blanks and
// tabs; blank lines, lines starting with '#' and entries without a name left out.
std::vector<std::string> readListIndependently(std::string_view text) {
  std::vector<std::string> entries;
  std::string line;
  auto finish = [&] {
    size_t a = 0, b = line.size();
    while (a < b && isBlank(line[a])) ++a;
    while (b > a && isBlank(line[b - 1])) --b;
    std::string entry = line.substr(a, b - a);
    if (!entry.empty() && entry[0] != '#' && entry[0] != '=') entries.push_back(entry);
    line.clear();
  };
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      finish();
    } else {
      line += c;
    }
  }
  finish();
  return entries;
}

void checkEntries(const std::vector<std::string>& entries, std::string_view text) {
  for (const std::string& e : entries) {
    check(!e.empty() && e[0] != '=');
    check(e.find('\n') == std::string::npos && e.find('\r') == std::string::npos);
    check(text.find(e) != std::string_view::npos);
  }
}

std::string scratchFile(const char* suffix) {
  const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(dir) + "/ondrel-definefile-fuzz-" + std::to_string(getpid()) + suffix;
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  check(f != nullptr);
  check(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  check(std::fclose(f) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  std::vector<std::string> list = ondrel::parseDefineList(text);
  check(list == readListIndependently(text));
  checkEntries(list, text);
  std::vector<std::string> hxml = ondrel::parseHxmlDefines(text);
  checkEntries(hxml, text);

  static const std::string listPath = scratchFile(".txt");
  static const std::string hxmlPath = scratchFile(".HXML");
  writeFile(listPath, text);
  writeFile(hxmlPath, text);
  check(ondrel::readDefineFile(listPath) == list);
  check(ondrel::readDefineFile(hxmlPath) == hxml);
  std::vector<std::string> expected = {"A"};
  expected.insert(expected.end(), hxml.begin(), hxml.end());
  expected.push_back("B=1");
  expected.insert(expected.end(), list.begin(), list.end());
  check(ondrel::expandDefineFiles({"A", "@ " + hxmlPath + "\t", "B=1", "@" + listPath}) ==
        expected);
  return 0;
}
