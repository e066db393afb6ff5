/*
 * Turns the text of a define file into a flat list of NAME or NAME=VALUE entries. One line walker
 * hands trimmed, non-comment lines to either of two parsers, chosen by the file's name, and both
 * drop nameless entries through the same helper. The parsers work on views into the text and copy
 * only the entries they keep, so the text must outlive the parse but not the result. Expansion
 * puts each file's entries where its @ entry stood, which keeps the order that decides between
 * duplicates.
 */
#include "ondrel/define_file.h"

#include <cctype>

#include "zorvik/readfile.h"

namespace ondrel {

namespace {

constexpr uint64_t kMaxDefineFileBytes = uint64_t{64} << 20;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// haxe takes off one pair of quotes that wraps the whole argument, and nothing else.
std::string_view unquote(std::string_view text) {
  // The size check keeps a lone quote, which is both the first and the last character, from
  // counting as a pair.
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front()) {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

// Calls `line` for every line of `text`, trimmed, that is neither blank nor a comment. As
// for haxe, a carriage return ends a line as a line feed does.
template <class Visit>
void forEachLine(std::string_view text, Visit line) {
  while (!text.empty()) {
    size_t end = text.find_first_of("\r\n");
    std::string_view current = trim(text.substr(0, end));
    // Steps past the line end as well. In a CR LF pair the LF then leaves an empty line, which the
    // check below drops.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!current.empty() && current.front() != '#') line(current);
  }
}

void addEntry(std::vector<std::string>& entries, std::string_view entry) {
  if (!entry.empty() && entry.front() != '=') entries.emplace_back(entry);
}

bool endsWithHxml(const std::string& path) {
  static const char kSuffix[] = ".hxml";
  size_t n = sizeof kSuffix - 1;
  if (path.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    // The cast is needed because tolower is undefined for a negative char other than EOF, and a
    // non-ASCII byte in a path can be one.
    if (std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) != kSuffix[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<std::string> parseHxmlDefines(std::string_view text) {
  // The arguments as haxe splits the file, then the define switches among them.
  std::vector<std::string_view> args;
  forEachLine(text, [&](std::string_view line) {
    // Only a space splits: a tab right after -D stays part of the switch, which then matches none
    // of the forms below.
    size_t blank = line.find(' ');
    if (line.front() == '-' && blank != std::string_view::npos) {
      args.push_back(line.substr(0, blank));
      args.push_back(unquote(trim(line.substr(blank + 1))));
    } else {
      args.push_back(unquote(line));
    }
  });
  std::vector<std::string> entries;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "-D" || arg == "--define") {
      // Consuming the argument here keeps it from being read again as a switch; a -D that comes
      // last adds nothing.
      if (i + 1 < args.size()) addEntry(entries, args[++i]);
    } else if (arg.substr(0, 3) == "-D=") {
      addEntry(entries, arg.substr(3));
    } else if (arg.substr(0, 9) == "--define=") {
      addEntry(entries, arg.substr(9));
    }
  }
  return entries;
}

std::vector<std::string> parseDefineList(std::string_view text) {
  std::vector<std::string> entries;
  forEachLine(text, [&](std::string_view line) { addEntry(entries, line); });
  return entries;
}

std::vector<std::string> readDefineFile(const std::string& path) {
  std::string text = zorvik::readWholeFile(path, kMaxDefineFileBytes);
  return endsWithHxml(path) ? parseHxmlDefines(text) : parseDefineList(text);
}

std::vector<std::string> expandDefineFiles(const std::vector<std::string>& defines) {
  std::vector<std::string> expanded;
  expanded.reserve(defines.size());
  for (const std::string& entry : defines) {
    if (entry.empty() || entry.front() != '@') {
      expanded.push_back(entry);
      continue;
    }
    std::vector<std::string> read = readDefineFile(std::string(trim(std::string_view(entry).substr(1))));
    // Entries from a file are not expanded again, so a line "@x" in one stays as it stands.
    expanded.insert(expanded.end(), read.begin(), read.end());
  }
  return expanded;
}

}  // namespace ondrel
