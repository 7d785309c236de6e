/*
 * Parses the command line and runs help, version, list, screenshot, report or window according to
 * its mode. A parse failure prints the error and exits with status 2.
 */
#include <cstdio>

#include "shell/command_line.h"
#include "shell/list_command.h"
#include "shell/report_command.h"
#include "shell/window_app.h"

int main(int argc, char** argv) {
  using namespace sorvane;
  const ParseResult parsed = ParseCommandLine(argc, argv);
  if (!parsed.commandLine) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return 2;
  }
  const CommandLine& cl = *parsed.commandLine;
  switch (cl.mode) {
    case RunMode::Help:
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    case RunMode::Version:
      std::printf("%s\n", kVersionText);
      return 0;
    case RunMode::List:
      return RunListCommand(cl);
    case RunMode::Screenshot:
      return RunScreenshot(cl, argc, argv);
    case RunMode::Report:
    case RunMode::Pdf:
      return RunReportCommand(cl, argc, argv);
    case RunMode::Window:
      // Without a display, the window mode falls back to the text report. It works on a copy of
      // the command line with only the mode changed, so every other option carries over.
      if (NoDisplay()) {
        std::fprintf(stderr, "sorvane: no display (DISPLAY and WAYLAND_DISPLAY are unset): printing the report instead\n");
        CommandLine report = cl;
        report.mode = RunMode::Report;
        return RunReportCommand(report, argc, argv);
      }
      return RunWindow(cl, argc, argv);
  }
  // Reached only when the mode matches no case.
  return 0;
}
