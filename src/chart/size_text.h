#pragma once
// Byte counts as text: thousands separators and the two unit factors every label uses.

#include <cstdint>
#include <string>

namespace sorvane {

// Kilobytes and megabytes are byte counts times these factors, in double precision.
inline constexpr double kKilobytesPerByte = 0.0009765625;        // 1/1024
inline constexpr double kMegabytesPerByte = 9.5367431640625e-07;  // 1/1048576
// At and above this many bytes a size may be shown in megabytes.
inline constexpr std::uint64_t kBytesPerMegabyte = 1048576;

inline double Kilobytes(std::uint64_t bytes) { return static_cast<double>(bytes) * kKilobytesPerByte; }
inline double Megabytes(std::uint64_t bytes) { return static_cast<double>(bytes) * kMegabytesPerByte; }

// Decimal digits with a comma before every group of three counted from the right:
// 0 -> "0", 1234567 -> "1,234,567"; at most 26 characters.
std::string FormatThousands(std::uint64_t value);

}  // namespace sorvane
