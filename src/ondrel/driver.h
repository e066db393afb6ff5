#pragma once
// The program's entry point: the switches, then one run over a file, the standard streams
// or a tree, and the exit code.

#include <string>
#include <vector>

#include "ondrel/cmd.h"

namespace ondrel {

/// Runs the program on `args` (its name first) and returns the exit code: 0 after a
/// successful run, 1 after help, a command-line problem or a preprocessing error. Other
/// errors are left to the caller's top-level handler.
int entryPoint(const std::vector<std::string>& args, Console console = {});

}  // namespace ondrel
