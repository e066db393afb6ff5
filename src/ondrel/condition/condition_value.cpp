#include "ondrel/condition/condition_value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ondrel/condition/interpolated_string.h"
#include "pellory/utf16.h"
#include "zorvik/format.h"
#include "zorvik/text.h"

namespace ondrel {

std::string evalErrorMessage(const EvalError& error) {
  switch (error.kind) {
    case EvalErrorKind::CannotCompare:
      return zorvik::format("Cannot compare {} and {}", error.first, error.second);
    case EvalErrorKind::InvalidVersion:
      return zorvik::format("Invalid version string \"{}\". Should follow SemVer.",
                            zorvik::escapeControls(error.first));
    case EvalErrorKind::InvalidCondition: return "Invalid condition expression";
    case EvalErrorKind::UnsupportedOperation: return "Unsupported operation";
  }
  return "Invalid condition expression";
}

namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// An integer as OCaml's int_of_string reads it on a 64-bit machine (63-bit ints): an
// optional sign, an optional 0x/0o/0b/0u prefix, then digits of that base with '_'
// allowed after the first. Decimal values must fit; other bases may use the 63rd bit.
bool parseOcamlInt(std::string_view s, int64_t& out) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int base = 10;
  if (i + 1 < s.size() && s[i] == '0') {
    switch (s[i + 1]) {
      case 'x':
      case 'X': base = 16; break;
      case 'o':
      case 'O': base = 8; break;
      case 'b':
      case 'B': base = 2; break;
      case 'u':
      case 'U': base = 10; break;
      default: break;
    }
    if (base != 10 || s[i + 1] == 'u' || s[i + 1] == 'U') i += 2;
  }
  if (i >= s.size() || digitValue(s[i]) >= base) return false;
  const uint64_t limit = base == 10 ? (uint64_t{1} << 62) : ~uint64_t{0} >> 1;
  uint64_t value = 0;
  for (; i < s.size(); ++i) {
    if (s[i] == '_') continue;
    int d = digitValue(s[i]);
    if (d >= base) return false;
    if (value > (limit - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return false;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  if (base == 10 && !negative && value == limit) return false;  // 2^62 only as -2^62
  if (base != 10 && value >= (uint64_t{1} << 62)) {
    out = static_cast<int64_t>(value - (uint64_t{1} << 62)) - (int64_t{1} << 62);  // wraps
  } else {
    out = static_cast<int64_t>(value);
  }
  if (negative) out = -out;
  return true;
}

int compareInts(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

int compareBytes(std::string_view a, std::string_view b) {
  int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

bool parseVersion(std::string_view text, SemVersion& out) {
  size_t dash = text.find('-');
  std::string_view release = text.substr(0, dash);
  out.hasPre = dash != std::string_view::npos;
  if (out.hasPre) {
    out.pre = text.substr(dash + 1);
    if (out.pre.empty()) return false;
    // A build part after it counts for nothing; "1.2.3-+b" has a pre-release of no parts.
    out.pre = out.pre.substr(0, out.pre.find('+'));
  }
  if (release.empty()) return false;
  size_t start = 0;
  for (int part = 0; part < 3; ++part) {
    size_t dot = release.find('.', start);
    if ((part < 2) != (dot != std::string_view::npos)) return false;
    std::string_view piece = release.substr(start, part < 2 ? dot - start : std::string_view::npos);
    if (!parseOcamlInt(piece, out.release[part])) return false;
    start = dot + 1;
  }
  return true;
}

int compareVersions(const SemVersion& a, const SemVersion& b) {
  for (int i = 0; i < 3; ++i) {
    if (int c = compareInts(a.release[i], b.release[i])) return c;
  }
  if (!a.hasPre || !b.hasPre) return a.hasPre == b.hasPre ? 0 : a.hasPre ? -1 : 1;
  // Part by part; a list that is a prefix of the other comes first.
  if (a.pre.empty() || b.pre.empty())
    return a.pre.empty() == b.pre.empty() ? 0 : a.pre.empty() ? -1 : 1;
  size_t ia = 0, ib = 0;
  for (;;) {
    bool endA = ia > a.pre.size(), endB = ib > b.pre.size();
    if (endA || endB) return endA == endB ? 0 : endA ? -1 : 1;
    size_t dotA = a.pre.find('.', ia), dotB = b.pre.find('.', ib);
    std::string_view pa = a.pre.substr(ia, dotA == std::string_view::npos ? a.pre.npos : dotA - ia);
    std::string_view pb = b.pre.substr(ib, dotB == std::string_view::npos ? b.pre.npos : dotB - ib);
    int64_t na = 0, nb = 0;
    bool numA = parseOcamlInt(pa, na), numB = parseOcamlInt(pb, nb);
    int c = numA && numB   ? compareInts(na, nb)
            : numA != numB ? (numA ? -1 : 1)
                           : compareBytes(pa, pb);
    if (c != 0) return c;
    ia = dotA == std::string_view::npos ? a.pre.size() + 1 : dotA + 1;
    ib = dotB == std::string_view::npos ? b.pre.size() + 1 : dotB + 1;
  }
}

std::string versionText(const SemVersion& v) {
  std::string text = zorvik::format("{}.{}.{}", v.release[0], v.release[1], v.release[2]);
  if (!v.hasPre) return text;
  text += '-';
  size_t start = 0;
  for (;;) {
    size_t dot = v.pre.find('.', start);
    std::string_view part =
        v.pre.substr(start, dot == std::string_view::npos ? v.pre.npos : dot - start);
    int64_t n = 0;
    if (parseOcamlInt(part, n)) {
      text += std::to_string(n);
    } else {
      text += part;
    }
    if (dot == std::string_view::npos) break;
    text += '.';
    start = dot + 1;
  }
  return text;
}

bool stringToNumber(std::string_view text, double& out) {
  // Plain decimal integers, the common case, need no strtod: exact below 2^53.
  if (!text.empty() && text.size() <= 15) {
    uint64_t value = 0;
    size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
      value = value * 10 + uint64_t(text[i++] - '0');
    if (i == text.size()) {
      out = static_cast<double>(value);
      return true;
    }
  }
  char small[64];
  std::string large;
  char* buffer = small;
  if (text.size() >= sizeof small) {
    large.resize(text.size() + 1);
    buffer = &large[0];
  }
  size_t length = 0;
  for (char c : text) {
    if (c != '_') buffer[length++] = c;
  }
  buffer[length] = '\0';
  if (length == 0) return false;
  char* end = nullptr;
  out = std::strtod(buffer, &end);
  return end == buffer + length;
}

std::string numberText(double n) {
  char text[48];
  std::snprintf(text, sizeof text, "%.12g", n);
  std::string result = text;
  if (result.find_first_not_of("0123456789-") == std::string::npos) result += '.';
  return result;
}

int compareNumbers(double a, double b) {
  if (a < b) return -1;
  if (a > b) return 1;
  if (a == b) return 0;
  bool nanA = std::isnan(a), nanB = std::isnan(b);
  return nanA && nanB ? 0 : nanA ? -1 : 1;
}

namespace {

bool isHex(char c) { return digitValue(c) < 16; }

}  // namespace

bool unescapeLiteral(std::string_view in, std::string& out, std::string& badEscape) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      out += in[i];
      continue;
    }
    char c = i + 1 < in.size() ? in[i + 1] : '\0';
    ++i;
    switch (c) {
      case 'n': out += '\n'; continue;
      case 't': out += '\t'; continue;
      case 'r': out += '\r'; continue;
      case '"':
      case '\'':
      case '\\': out += c; continue;
      case 'x': {
        if (i + 2 >= in.size() + 0 || !isHex(in[i + 1]) || !isHex(in[i + 2])) {
          badEscape = "\\x. Must be followed by a hexadecimal sequence.";
          return false;
        }
        int value = digitValue(in[i + 1]) * 16 + digitValue(in[i + 2]);
        if (value > 0x7F) {
          badEscape = zorvik::format(
              "\\x. Values greater than \\x7f are not allowed. Use \\u00{}{} instead.", in[i + 1],
              in[i + 2]);
          return false;
        }
        out += static_cast<char>(value);
        i += 2;
        continue;
      }
      case 'u': {
        uint32_t cp = 0;
        size_t j = i + 1;
        bool ok = false;
        if (j < in.size() && in[j] == '{') {
          size_t k = j + 1;
          uint64_t wide = 0;
          for (; k < in.size() && isHex(in[k]); ++k) {
            wide = std::min<uint64_t>(wide * 16 + uint64_t(digitValue(in[k])), 0x1000000);
          }
          ok = k > j + 1 && k < in.size() && in[k] == '}';
          if (ok && wide > 0x10FFFF) {
            badEscape = "\\u. Maximum allowed value for unicode escape sequence is \\u{10FFFF}";
            return false;
          }
          cp = static_cast<uint32_t>(wide);
          if (ok) i = k;
        } else if (j + 4 <= in.size() && isHex(in[j]) && isHex(in[j + 1]) && isHex(in[j + 2]) &&
                   isHex(in[j + 3])) {
          for (size_t k = j; k < j + 4; ++k) cp = cp * 16 + digitValue(in[k]);
          ok = true;
          i = j + 3;
        }
        if (!ok) {
          badEscape = "\\u. Must be followed by a hexadecimal sequence enclosed in curly brackets.";
          return false;
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) {
          badEscape = "\\u. UTF-16 surrogates are not allowed in strings.";
          return false;
        }
        pellory::appendUtf8(out, cp);
        continue;
      }
      default:
        if (c >= '0' && c <= '3' && i + 2 < in.size() + 0 && in[i + 1] >= '0' && in[i + 1] <= '7' &&
            in[i + 2] >= '0' && in[i + 2] <= '7') {
          int value = (c - '0') * 64 + (in[i + 1] - '0') * 8 + (in[i + 2] - '0');
          if (value > 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04x", value);
            badEscape = zorvik::format(
                "\\{}. Values greater than \\177 are not allowed. Use \\u{} instead.", c, hex);
            return false;
          }
          out += static_cast<char>(value);
          i += 2;
          continue;
        }
        badEscape = std::string("\\") + c;
        return false;
    }
  }
  return true;
}

// note [interpolated strings]
// In a single-quoted string haxe reads "${" as the start of code that runs to its matching
// '}': braces nest, and strings and comments in the code are read as such, so a quote or
// brace inside them counts for nothing ('${"}"}' is one literal, and so is '${'#end'}').
// Strings in that code may again be single-quoted ones with code of their own, to any
// depth, so InterpolatedString keeps a stack of what it is inside rather than recursing.
// The value haxe gives such a literal keeps the code as written, except that its comments
// are gone and its strings stand with their escapes read, between their quotes.
size_t readStringLiteral(std::string_view t, size_t start, std::string* value, bool* valid,
                         std::string* badEscape) {
  const size_t n = t.size();
  const char quote = t[start];
  std::string scratch, bad;
  bool ok = true;
  // Appends the value of the string text t[from, to).
  auto appendText = [&](size_t from, size_t to) {
    if (value == nullptr || !ok || from == to) return;
    std::string_view raw = t.substr(from, to - from);
    if (raw.find('\\') == std::string_view::npos) {
      value->append(raw);
    } else if (unescapeLiteral(raw, scratch, bad)) {
      value->append(scratch);
    } else {
      ok = false;
    }
  };
  auto finish = [&](size_t end) {
    if (valid != nullptr) *valid = ok;
    if (!ok && badEscape != nullptr) *badEscape = bad;
    return end;
  };
  if (value != nullptr) value->clear();

  // The common literal holds no code: one loop to its closing quote.
  size_t i = start + 1;
  for (; i < n; ++i) {
    const char c = t[i];
    if (c == '\\') {
      ++i;
    } else if (c == quote) {
      appendText(start + 1, i);
      return finish(i + 1);
    } else if (quote == '\'' && c == '$' && i + 1 < n && t[i + 1] == '{') {
      break;
    }
  }
  if (i >= n) return finish(std::string_view::npos);

  // From the first "${" on, byte by byte; each run of bytes of one part is appended as
  // that part is: text unescaped, code as it is, comments not at all.
  using Part = InterpolatedString::Part;
  InterpolatedString reader;
  reader.start(quote);
  Part runPart = Part::Text;
  size_t runStart = start + 1;
  auto flush = [&](size_t to) {
    if (runPart == Part::Text) {
      appendText(runStart, to);
    } else if (runPart == Part::Code && value != nullptr && ok) {
      value->append(t.substr(runStart, to - runStart));
    }
    runStart = to;
  };
  for (i = start + 1; i < n; ++i) {
    const Part part = reader.feed(t[i], i + 1 < n ? static_cast<unsigned char>(t[i + 1]) : -1);
    if (part == Part::Closed) {
      flush(i);
      return finish(i + 1);
    }
    if (part != runPart) {
      flush(i);
      runPart = part;
    }
  }
  return finish(std::string_view::npos);
}

}  // namespace ondrel
