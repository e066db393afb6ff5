#pragma once
// Windows only: the system's wide (UTF-16) texts and our UTF-8 ones.

#ifdef _WIN32

#include <string>

namespace zorvik {

/// `utf8` as UTF-16 for the wide system calls. Bytes that are not valid UTF-8 become
/// U+FFFD, so a malformed name opens nothing rather than some other file.
std::wstring widen(const std::string& utf8);

/// `wide` (`length` code units) as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string narrow(const wchar_t* wide, size_t length);
std::string narrow(const std::wstring& wide);

}  // namespace zorvik

#endif
