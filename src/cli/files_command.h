#pragma once

#include "cli/command_line.h"

namespace sorvane {

// sorvane --files: prints the directory's files, largest first.
int RunFilesCommand(const CommandLine& commandLine);

}  // namespace sorvane
