#pragma once

#include "cli/command_line.h"

namespace sorvane {

// sorvane --export FILE [DIRECTORY]: the scan of the directory in ncdu's JSON export format,
// written as it walks. FILE "-" is standard output; any other file is replaced only once
// the dump is complete.
int RunExportCommand(const CommandLine& commandLine);

}  // namespace sorvane
