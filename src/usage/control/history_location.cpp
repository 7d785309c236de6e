#include "usage/control/history_location.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace sorvane {

std::string HistoryPathFor(const char* xdgStateHome, const char* home) {
  std::string state;
  if (xdgStateHome != nullptr && xdgStateHome[0] == '/') {
    state = xdgStateHome;
  } else if (home != nullptr && home[0] != '\0') {
    state = home;
    if (state.back() != '/') state += '/';
    state += ".local/state";
  } else {
    return {};
  }
  if (state.back() != '/') state += '/';
  return state + "sorvane/" + kHistoryFileName;
}

std::string DefaultHistoryPath() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    const passwd* entry = ::getpwuid(::getuid());
    home = entry != nullptr ? entry->pw_dir : nullptr;
  }
  return HistoryPathFor(std::getenv("XDG_STATE_HOME"), home);
}

}  // namespace sorvane
