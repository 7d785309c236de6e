#pragma once

#include "cli/command_line.h"

namespace sorvane {

// sorvane --list: scans as the main view would and prints its order index.
int RunListCommand(const CommandLine& commandLine);

}  // namespace sorvane
