#pragma once
// The current path below a drive: "/" for the drive's root, "/a/b/" two levels down.

#include <string>

namespace sorvane {

// The mount point joined with the current path without doubling "/": "/home" and "/u/"
// give "/home/u/"; "/" and "/u/" give "/u/".
std::string JoinDrivePath(const std::string& mountPoint, const std::string& currentPath);

// "/a/b/" -> "/a/", "/a/" -> "/"; false (path unchanged) at "/".
bool CutToParent(std::string& currentPath);

}  // namespace sorvane
