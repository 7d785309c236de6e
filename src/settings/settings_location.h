#pragma once
// Where sorvane.ini lives: $XDG_CONFIG_HOME/sorvane/, or ~/.config/sorvane/ without it.

#include <string>

namespace sorvane {

inline constexpr const char* kSettingsFileName = "sorvane.ini";

// fileName in the "sorvane" folder of the XDG base folder xdgBase when it is absolute (a
// relative one is ignored, as the XDG rules say), else of home joined with homeBase
// (".config", ".local/state"). Empty when neither gives a folder.
std::string XdgFilePath(const char* xdgBase, const char* home, const char* homeBase, const char* fileName);

// HOME, or the password database's home folder when it is unset; null when neither has one.
const char* HomeFolder();

// The settings file's path for these environment values (null or empty when unset). A
// relative XDG_CONFIG_HOME is ignored, as the XDG rules say. Empty when neither gives a
// folder.
std::string SettingsPathFor(const char* xdgConfigHome, const char* home);

// The settings file's path for this process: its environment, and the password database's
// home folder when HOME is unset.
std::string DefaultSettingsPath();

}  // namespace sorvane
