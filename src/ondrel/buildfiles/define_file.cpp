/*
 * Flattens a list of defines in which an entry may name a file to read. expandDefineFiles hands
 * each "@" entry to readDefineFile, which sends build files to the hxml reader and any other file
 * to parseDefineList. One DefineFileReader goes through all these calls and keeps a running byte
 * total, so a run has to share a single reader for the joint limit to hold.
 */
#include "ondrel/buildfiles/define_file.h"

#include <cctype>

#include "ondrel/buildfiles/hxml_build.h"
#include "zorvik/error.h"
#include "zorvik/format.h"
#include "zorvik/io_messages.h"
#include "zorvik/readfile.h"

namespace ondrel {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool endsWithHxml(std::string_view path) {
  static const char kSuffix[] = ".hxml";
  size_t n = sizeof kSuffix - 1;
  if (path.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    // std::tolower is undefined for most negative values, hence the cast. Only the path is
    // lowered, so the suffix must stay in lower case.
    if (std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) != kSuffix[i]) {
      return false;
    }
  }
  return true;
}

// Splits "build.hxml#2" into the file and the build number; 0 when no number is given.
// Only a build file's name takes a number, so "list#2" stays a file name.
std::string_view splitBuildNumber(std::string_view name, size_t& build) {
  build = 0;
  size_t hash = name.find_last_of('#');
  // The last '#' counts: "a#b.hxml#2" gives "a#b.hxml" and build 2, while "a.hxml#x" stays whole.
  if (hash == std::string_view::npos || !endsWithHxml(name.substr(0, hash))) return name;
  std::string_view digits = name.substr(hash + 1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return name;
  }
  if (digits.size() > 9) {  // no file holds that many builds
    build = 999999999;
  } else {
    for (char c : digits) build = build * 10 + static_cast<size_t>(c - '0');
  }
  // Zero already means that no number was given, so an explicit "#0" is refused here.
  if (build == 0) {
    throw zorvik::Error(zorvik::format("{}: builds are numbered from 1", std::string(name)));
  }
  return name.substr(0, hash);
}

}  // namespace

std::string DefineFileReader::read(const std::string& path) {
  std::string text = zorvik::readWholeFile(path, maxFileBytes_);
  // The total stays raised after a throw, so later reads through this reader fail too.
  totalBytes_ += text.size();
  if (totalBytes_ > maxTotalBytes_) {
    std::string limit = maxTotalBytes_ >= (uint64_t{1} << 20)
                            ? zorvik::format("{} MB", maxTotalBytes_ >> 20)
                            : zorvik::format("{} bytes", maxTotalBytes_);
    throw zorvik::cannotReadFile(
        path, zorvik::format("The define files of this run hold more than {} together", limit));
  }
  return text;
}

std::vector<std::string> parseDefineList(std::string_view text) {
  std::vector<std::string> entries;
  while (!text.empty()) {
    size_t end = text.find_first_of("\r\n");
    std::string_view line = trim(text.substr(0, end));
    // Without a line end, `end` is npos and `end + 1` would wrap to 0, so the loop would never
    // finish. A "\r\n" leaves an empty line behind, which is dropped below.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.front() != '#' && line.front() != '=') entries.emplace_back(line);
  }
  return entries;
}

std::vector<std::string> readDefineFile(const std::string& name, DefineFileReader& reader,
                                        std::FILE* warnings) {
  size_t build = 0;
  std::string path(splitBuildNumber(trim(name), build));
  if (endsWithHxml(path)) return hxml::readBuildFileDefines(path, build, reader, warnings);
  return parseDefineList(reader.read(path));
}

std::vector<std::string> expandDefineFiles(const std::vector<std::string>& defines,
                                           std::FILE* warnings) {
  DefineFileReader reader;
  std::vector<std::string> expanded;
  expanded.reserve(defines.size());
  for (const std::string& entry : defines) {
    if (entry.empty() || entry.front() != '@') {
      expanded.push_back(entry);
      continue;
    }
    // Entries that come out of a file are added as they stand, so a line "@other" in a plain list
    // is not followed.
    std::vector<std::string> read = readDefineFile(entry.substr(1), reader, warnings);
    expanded.insert(expanded.end(), read.begin(), read.end());
  }
  return expanded;
}

}  // namespace ondrel
