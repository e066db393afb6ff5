/*
 * Writes a list of output files as text and reads it back strictly, so that a list has one
 * accepted spelling. The text is a header line, a line per entry with size, hash and path, and an
 * end line with the count. formatManifest neither sorts nor checks: its caller must pass paths
 * that isOutputPath accepts, in strictly ascending order, or parseManifest refuses the result.
 * Errors in the text are thrown with the manifest's name, and past the header with the line as
 * well.
 */
#include "ondrel/tree/manifest.h"

#include <cstring>

#include "zorvik/format.h"
#include "zorvik/io_messages.h"

namespace ondrel {

using zorvik::format;

namespace {

constexpr char kHeader[] = "ondrel manifest 1";
constexpr char kHex[] = "0123456789abcdef";

// Line feeds are among the escaped bytes, so a path cannot break its line, and the backslash is
// one because it opens an escape. Bytes from 0x80 up stay raw, which leaves UTF-8 names readable.
bool escaped(unsigned char c) { return c < 0x20 || c == 0x7f || c == '\\'; }

// Capital digits are refused, since the writer uses small ones.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A decimal number without sign or leading zeros, within 64 bits.
bool parseDecimal(const std::string& text, uint64_t& value) {
  // The largest 64-bit value has 20 digits, so longer text cannot fit.
  if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, as unsigned overflow would wrap unnoticed: after
    // 1844674407370955161 a last digit 5 still fits and a 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

// Exactly sixteen digits, leading zeros included, fill the 64 bits, so the shift loses nothing.
bool parseHash(const std::string& text, uint64_t& value) {
  if (text.size() != 16) return false;
  value = 0;
  for (char c : text) {
    int digit = hexValue(c);
    if (digit < 0) return false;
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  return true;
}

// Reverses the escaping in formatManifest. On false, `path` may hold the part decoded so far.
bool unescapePath(const std::string& text, std::string& path) {
  path.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c != '\\') {
      if (escaped(c)) return false;  // a raw control byte: written escaped, always
      path += text[i];
      continue;
    }
    if (text.size() - i < 4 || text[i + 1] != 'x') return false;
    int high = hexValue(text[i + 2]), low = hexValue(text[i + 3]);
    if (high < 0 || low < 0) return false;
    char byte = static_cast<char>(high << 4 | low);
    // For example, \x0a gives a line feed, but \x41 is refused because the writer leaves the
    // letter A as it is.
    if (!escaped(static_cast<unsigned char>(byte))) return false;  // one spelling per path
    path += byte;
    i += 3;
  }
  return true;
}

}  // namespace

// Accepts only relative paths that stay below the output folder: "a/b.hx" passes, "../b.hx" and
// "a//b.hx" do not.
bool isOutputPath(const std::string& path) {
  if (path.size() < 3 || path.compare(path.size() - 3, 3, ".hx") != 0) return false;
  if (path == kManifestName || path == kLockName) return false;
  size_t start = 0;
  for (;;) {
    size_t end = path.find('/', start);
    std::string part =
        path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;  // also a leading '/'
    if (part.find('\0') != std::string::npos) return false;
#ifdef _WIN32
    // On Windows a backslash also separates folders, and a colon can name a drive or a stream.
    if (part.find_first_of("\\:") != std::string::npos) return false;
#endif
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

std::string formatManifest(const std::vector<ManifestEntry>& entries) {
  std::string text = kHeader;
  text += '\n';
  for (const ManifestEntry& entry : entries) {
    text += format("{} ", entry.size);
    // Highest four bits first, zeros kept: a hash of 0x2f becomes fourteen zeros and "2f".
    for (int shift = 60; shift >= 0; shift -= 4) text += kHex[(entry.hash >> shift) & 15];
    text += ' ';
    for (char c : entry.path) {
      unsigned char byte = static_cast<unsigned char>(c);
      if (escaped(byte)) {
        text += "\\x";
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
      } else {
        text += c;
      }
    }
    text += '\n';
  }
  text += format("end {}\n", static_cast<uint64_t>(entries.size()));
  return text;
}

std::vector<ManifestEntry> parseManifest(const std::string& text, const std::string& name) {
  size_t headerSize = std::strlen(kHeader);
  // The line feed is part of the test, so a header that merely begins the same, such as one ending
  // in "12", is not accepted.
  if (text.compare(0, headerSize, kHeader) != 0 || text.size() == headerSize ||
      text[headerSize] != '\n') {
    throw zorvik::notAManifest(name);
  }
  auto damaged = [&name](uint64_t line, const char* what) {
    return zorvik::damagedManifest(name, line, what);
  };
  std::vector<ManifestEntry> entries;
  uint64_t line = 1;
  size_t at = headerSize + 1;
  for (;;) {
    ++line;
    size_t end = text.find('\n', at);
    if (end == std::string::npos) throw damaged(line, "the file ends before its last line");
    std::string content = text.substr(at, end - at);
    at = end + 1;
    // Cannot be mistaken for an entry, which starts with a digit.
    if (content.compare(0, 4, "end ") == 0) {
      uint64_t count = 0;
      if (!parseDecimal(content.substr(4), count)) throw damaged(line, "a malformed end line");
      if (count != entries.size()) throw damaged(line, "the count differs from the entries");
      if (at != text.size()) throw damaged(line + 1, "text after the end line");
      return entries;
    }
    size_t firstBlank = content.find(' ');
    // Only the first two blanks divide the line; later ones belong to the path, so "a b.hx" needs
    // no escape.
    size_t secondBlank =
        firstBlank == std::string::npos ? firstBlank : content.find(' ', firstBlank + 1);
    if (secondBlank == std::string::npos) throw damaged(line, "a malformed entry");
    ManifestEntry entry;
    if (!parseDecimal(content.substr(0, firstBlank), entry.size) ||
        !parseHash(content.substr(firstBlank + 1, secondBlank - firstBlank - 1), entry.hash) ||
        !unescapePath(content.substr(secondBlank + 1), entry.path)) {
      throw damaged(line, "a malformed entry");
    }
    if (!isOutputPath(entry.path)) throw damaged(line, "a path that names no output in the folder");
    // Comparing with the last entry is enough to rule out duplicates anywhere. The order is by
    // bytes: "a.hx" comes before "a/b.hx", since '.' is less than '/'.
    if (!entries.empty() && !(entries.back().path < entry.path)) {
      throw damaged(line, "a path out of order or repeated");
    }
    entries.push_back(std::move(entry));
  }
}

}  // namespace ondrel
