#include "usage/control/current_path.h"

namespace sorvane {

std::string JoinDrivePath(const std::string& mountPoint, const std::string& currentPath) {
  if (mountPoint.empty() || mountPoint.back() != '/') return mountPoint + currentPath;
  return mountPoint + currentPath.substr(currentPath.empty() || currentPath[0] != '/' ? 0 : 1);
}

bool CutToParent(std::string& currentPath) {
  if (currentPath.size() < 2) return false;
  const std::size_t slash = currentPath.rfind('/', currentPath.size() - 2);
  if (slash == std::string::npos) return false;
  currentPath.resize(slash + 1);
  return true;
}

}  // namespace sorvane
