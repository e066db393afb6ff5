#include "zorvik/console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// after windows.h, which it builds on
#include <shellapi.h>

#include <cstdio>

#include "zorvik/widetext_windows.h"

namespace zorvik {

void setBinaryConsole() {
  // Text mode would turn each LF we write into CR LF (and CR LF read into LF), so the
  // output would neither keep the input's bytes nor its length.
  for (std::FILE* stream : {stdin, stdout, stderr}) ::_setmode(::_fileno(stream), _O_BINARY);
}

std::vector<std::string> commandLineArgs(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  args.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) args.push_back(narrow(std::wstring(wide[i])));
  ::LocalFree(wide);
  return args;
}

}  // namespace zorvik
