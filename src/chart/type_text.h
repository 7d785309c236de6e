#pragma once
// The texts of the File Types window: a type's name, its tool tip, and the line under it.

#include <cstdint>
#include <string>

#include "usage/scan/file_types.h"

namespace sorvane {

// An extension as the windows name it: ".pdf", or "(none)" for files without one.
std::string TypeName(const std::string& extension);

// ".pdf", its files, its bytes (with the status lines' unit beside them unless that is
// bytes) and its share of all the files' bytes, one to a line:
// ".pdf\n3 files\n1,536 bytes (1.50K)\n25.0% of 6,144 bytes".
std::string TypeToolTip(const TypeRow& row, std::uint64_t allBytes, std::uint16_t spaceLabel);

// "4 types, 12 files, 1.50M in all."
std::string TypesSummary(std::size_t types, const TypeCount& total, std::uint16_t spaceLabel);

}  // namespace sorvane
