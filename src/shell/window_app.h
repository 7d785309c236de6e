#pragma once
// Running Sorvane as a desktop program: the window, or its picture.

#include "cli/command_line.h"

namespace sorvane {

// True when no window system is reachable: no X or Wayland display, and no Qt platform
// named that works without one.
bool NoDisplay();

// Opens the main window on the command line's directory and runs until it is closed.
int RunWindow(const CommandLine& commandLine, int argc, char** argv);

// Renders the main window after its first rebuild into a PNG file.
int RunScreenshot(const CommandLine& commandLine, int argc, char** argv);

}  // namespace sorvane
