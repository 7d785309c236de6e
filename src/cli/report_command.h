#pragma once

#include "cli/command_line.h"

namespace sorvane {

// sorvane --report: the report of the directory as text on standard output.
// sorvane --pdf FILE: the same report on one PDF page.
// Both start where the window would and use the print settings of the settings file.
int RunReportCommand(const CommandLine& commandLine, int argc, char** argv);

}  // namespace sorvane
