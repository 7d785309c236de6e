// The windowed half of Sorvane, loaded by main() only when a mode needs Qt's GUI
// libraries: a plain --list never pays for mapping them.
#include <cstdio>

#include "cli/command_line.h"
#include "cli/report_command.h"
#include "shell/window_app.h"

extern "C" __attribute__((visibility("default"))) int SorvaneGuiMain(int argc, char** argv) {
  using namespace sorvane;
  const ParseResult parsed = ParseCommandLine(argc, argv);
  if (!parsed.commandLine) return 2;  // main() has already parsed and reported it
  const CommandLine& cl = *parsed.commandLine;
  switch (cl.mode) {
    case RunMode::Screenshot:
      return RunScreenshot(WindowOptionsOf(cl), argc, argv);
    case RunMode::Report:
    case RunMode::Pdf:
      return RunReportCommand(cl, argc, argv);
    case RunMode::Window:
      if (NoDisplay()) {
        std::fprintf(stderr, "sorvane: no display (DISPLAY and WAYLAND_DISPLAY are unset): printing the report instead\n");
        CommandLine report = cl;
        report.mode = RunMode::Report;
        return RunReportCommand(report, argc, argv);
      }
      return RunWindow(WindowOptionsOf(cl), argc, argv);
    default:
      return 2;
  }
}
