#include "settings/settings_location.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace sorvane {

std::string XdgFilePath(const char* xdgBase, const char* home, const char* homeBase, const char* fileName) {
  std::string base;
  if (xdgBase != nullptr && xdgBase[0] == '/') {
    base = xdgBase;
  } else if (home != nullptr && home[0] != '\0') {
    base = home;
    if (base.back() != '/') base += '/';
    base += homeBase;
  } else {
    return {};
  }
  if (base.back() != '/') base += '/';
  return base + "sorvane/" + fileName;
}

const char* HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr ? entry->pw_dir : nullptr;
}

std::string SettingsPathFor(const char* xdgConfigHome, const char* home) {
  return XdgFilePath(xdgConfigHome, home, ".config", kSettingsFileName);
}

std::string DefaultSettingsPath() { return SettingsPathFor(std::getenv("XDG_CONFIG_HOME"), HomeFolder()); }

}  // namespace sorvane
