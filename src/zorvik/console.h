#pragma once
// What a console program does before anything else: the standard streams and the
// command line as the rest of the program expects them.

#include <string>
#include <vector>

namespace zorvik {

/// Puts standard input, output and error in binary mode, so that every byte passes
/// unchanged and a line end is exactly what the program writes (Windows; nothing to do
/// elsewhere).
void setBinaryConsole();

/// The command line as UTF-8 texts, the program's name first. On Windows it is read from
/// the wide command line, so that names outside the code page survive; elsewhere `argv`.
std::vector<std::string> commandLineArgs(int argc, char** argv);

}  // namespace zorvik
