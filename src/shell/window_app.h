#pragma once
// Running Sorvane as a desktop program: the window, or its picture.

#include "usage/control/window_options.h"

namespace sorvane {

// True when no window system is reachable: no X or Wayland display, and no Qt platform
// named that works without one.
bool NoDisplay();

// Opens the main window on the command line's directory and runs until it is closed.
int RunWindow(const WindowOptions& options, int argc, char** argv);

// Renders the main window after its first rebuild into a PNG file.
int RunScreenshot(const WindowOptions& options, int argc, char** argv);

}  // namespace sorvane
