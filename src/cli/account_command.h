#pragma once

#include "cli/command_line.h"

namespace sorvane {

// sorvane --account: scans the root of the directory's drive and prints the drive's parts,
// one line each: bytes, a tab, the part, a tab, how sure the figure is.
int RunAccountCommand(const CommandLine& commandLine);

}  // namespace sorvane
