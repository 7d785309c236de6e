#pragma once

#include "cli/command_line.h"

namespace sorvane {

// sorvane --top N: the N largest files below the directory, from the scan's census.
int RunTopCommand(const CommandLine& commandLine);

// sorvane --types: bytes and files per extension below the directory.
int RunTypesCommand(const CommandLine& commandLine);

}  // namespace sorvane
