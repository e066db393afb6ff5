// Any bytes as a `/d:@FILE` file, read both as a plain list and as a Haxe build file
// (.hxml). The plain list never throws and gives exactly what an independent reading of its
// lines gives, from disk too, alone or through expandDefineFiles; splitting the build file
// never throws and every argument has no line break and stands in the text as it is; and
// the build file's defines are either a clean error or entries that each have a name and
// no line break.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ondrel/buildfiles/define_file.h"
#include "ondrel/buildfiles/hxml_build.h"
#include "zorvik/error.h"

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
  for (const ondrel::hxml::FileArgument& a : ondrel::hxml::splitBuildFile(text)) {
    check(a.text.find('\n') == std::string::npos && a.text.find('\r') == std::string::npos);
    check(text.find(a.text) != std::string_view::npos);
  }

  static const std::string listPath = scratchFile(".txt");
  static const std::string hxmlPath = scratchFile(".HXML");
  writeFile(listPath, text);
  writeFile(hxmlPath, text);
  ondrel::DefineFileReader reader;
  check(ondrel::readDefineFile(listPath, reader) == list);
  try {
    for (const std::string& e : ondrel::readDefineFile(hxmlPath, reader, nullptr)) {
      check(!e.empty() && e[0] != '=' && e.find('=') != std::string::npos);
      check(e.find('\n') == std::string::npos && e.find('\r') == std::string::npos);
    }
  } catch (const zorvik::Error&) {
    // a build haxe refuses, or an include or library that cannot be read
  }
  std::vector<std::string> expected = {"A", "B=1"};
  expected.insert(expected.end(), list.begin(), list.end());
  check(ondrel::expandDefineFiles({"A", "B=1", "@ " + listPath + "\t"}) == expected);
  return 0;
}
