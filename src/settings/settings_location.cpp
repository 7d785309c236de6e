#include "settings/settings_location.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace sorvane {

std::string SettingsPathFor(const char* xdgConfigHome, const char* home) {
  std::string config;
  if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
    config = xdgConfigHome;
  } else if (home != nullptr && home[0] != '\0') {
    config = home;
    if (config.back() != '/') config += '/';
    config += ".config";
  } else {
    return {};
  }
  if (config.back() != '/') config += '/';
  return config + "sorvane/" + kSettingsFileName;
}

std::string DefaultSettingsPath() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    const passwd* entry = ::getpwuid(::getuid());
    home = entry != nullptr ? entry->pw_dir : nullptr;
  }
  return SettingsPathFor(std::getenv("XDG_CONFIG_HOME"), home);
}

}  // namespace sorvane
