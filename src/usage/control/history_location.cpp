#include "usage/control/history_location.h"

#include <cstdlib>

#include "settings/settings_location.h"

namespace sorvane {

std::string HistoryPathFor(const char* xdgStateHome, const char* home) {
  return XdgFilePath(xdgStateHome, home, ".local/state", kHistoryFileName);
}

std::string DefaultHistoryPath() { return HistoryPathFor(std::getenv("XDG_STATE_HOME"), HomeFolder()); }

}  // namespace sorvane
