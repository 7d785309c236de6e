#pragma once
// printf-style formatting into a std::string: the chart and report texts are defined by
// printf formats (flags, widths, precisions), which std::format does not reproduce.

#include <string>

namespace sorvane {

std::string PrintfText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace sorvane
