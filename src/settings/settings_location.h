#pragma once
// Where sorvane.ini lives: $XDG_CONFIG_HOME/sorvane/, or ~/.config/sorvane/ without it.

#include <string>

namespace sorvane {

inline constexpr const char* kSettingsFileName = "sorvane.ini";

// The settings file's path for these environment values (null or empty when unset). A
// relative XDG_CONFIG_HOME is ignored, as the XDG rules say. Empty when neither gives a
// folder.
std::string SettingsPathFor(const char* xdgConfigHome, const char* home);

// The settings file's path for this process: its environment, and the password database's
// home folder when HOME is unset.
std::string DefaultSettingsPath();

}  // namespace sorvane
