#pragma once
// The main controller's window calls, for runs without a window.

#include <cstdio>

#include "cli/command_line.h"
#include "usage/control/main_controller.h"

namespace sorvane {

class HeadlessPort : public MainWindowPort {
 public:
  void Invalidate() override {}
  void OpenFilesWindow() override {}
  void OpenProgress() override {}
  void CloseProgress() override {}
  void SetProgressPath(const std::string&) override {}
  void ReportAllocFailure() override {
    std::fprintf(stderr, "%s\n", kAllocErrorText);
    allocFailed = true;
  }
  void ReportBadDump(const std::string& message) override {
    std::fprintf(stderr, "sorvane: %s\n", message.c_str());
    badDump = true;
  }
  bool allocFailed = false;
  bool badDump = false;
};

// A line on stderr for every directory of the shown tree that could not be read, as du
// names them: "cannot read directory 'PATH': REASON" (the reason when the scan learned it).
void NameUnreadable(const MainController& controller);
// One line on stderr when some directories could not be read.
void ReportUnreadable(std::uint64_t unreadable);
// One line on stderr when an exclusion left entries out.
void ReportExcluded(std::uint64_t excluded);

// CommandSettings for output that scripts read: names as the file system gives them, and
// no free-space entry unless the caller asks for it.
Settings ScriptSettings(const CommandLine& commandLine);

// The command line's choices that outrank the settings: the kind of sizes, the free space.
void ApplyCommandLine(const CommandLine& commandLine, Settings& settings);

// The settings of a run without a window: the settings file read as a window would read it,
// without writing to it, and the command line's choices over it.
Settings CommandSettings(const CommandLine& commandLine);

// Starts the controller where the window would start (StartDrive on the command line's
// directory, or the dump of --import; its thread count) and runs the first rebuild.
// Returns the exit status to leave with, or -1 to go on: 2 for a bad directory or dump
// (the error is printed), 1 when memory ran out.
int StartHeadless(MainController& controller, HeadlessPort& port, const CommandLine& commandLine,
                  DriveSource& drives);

}  // namespace sorvane
