#pragma once
// Where the scan history lives: $XDG_STATE_HOME/sorvane/history.sqlite, or
// ~/.local/state/sorvane/ without it.

#include <string>

namespace sorvane {

inline constexpr const char* kHistoryFileName = "history.sqlite";

// The history file's path for these environment values (null or empty when unset). A
// relative XDG_STATE_HOME is ignored, as the XDG rules say. Empty when neither gives a folder.
std::string HistoryPathFor(const char* xdgStateHome, const char* home);

// The history file's path for this process.
std::string DefaultHistoryPath();

}  // namespace sorvane
