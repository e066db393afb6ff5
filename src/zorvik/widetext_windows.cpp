/*
 * Converts text between UTF-8 and the system's UTF-16 by calling the converter twice, first
 * without a buffer to learn the size and then to fill a string of just that size, after a shared
 * check that the length fits the int the system takes.
 */
#include "zorvik/widetext_windows.h"

#include <windows.h>

#include <climits>

#include "zorvik/error.h"

namespace zorvik {

namespace {

int checkedLength(size_t n) {
  if (n > static_cast<size_t>(INT_MAX))
    throw Error("Text too long for the system: " + std::to_string(n) + " units");
  return static_cast<int>(n);
}

}  // namespace

std::wstring widen(const std::string& utf8) {
  // The converter reports a length of zero as an error, so empty text returns early.
  if (utf8.empty()) return std::wstring();
  int n = checkedLength(utf8.size());
  int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, wide.data(), units);
  return wide;
}

std::string narrow(const wchar_t* wide, size_t length) {
  if (length == 0) return std::string();
  int n = checkedLength(length);
  int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide, n, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, n, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

std::string narrow(const std::wstring& wide) { return narrow(wide.data(), wide.size()); }

}  // namespace zorvik
