#pragma once

#include "cli/command_line.h"

namespace sorvane {

// sorvane --files: lists the directory's own files as the Files window would and prints
// them largest first.
int RunFilesCommand(const CommandLine& commandLine);

}  // namespace sorvane
