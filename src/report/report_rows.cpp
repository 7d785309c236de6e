#include "report/report_rows.h"

#include "chart/display_text.h"
#include "chart/printf_text.h"
#include "chart/size_text.h"

namespace sorvane {
namespace {

constexpr std::size_t kNameWidth = 13;

}  // namespace

ReportUnit ReportUnitFor(std::uint16_t segmentLabel) {
  if (segmentLabel == kSegmentKilobytes) return {'K', 1024.0};
  return {'M', 1048576.0};
}

int SizeWidth(std::uint64_t firstSize, const ReportUnit& unit) {
  const auto units = static_cast<std::uint64_t>(static_cast<double>(firstSize) / unit.divisor);
  int digits = 1;
  std::uint64_t bound = 9;
  while (bound < units) {
    bound *= 10;
    ++digits;
  }
  if (digits < 6) digits = 6;
  // Room for the ">=" of a saturated size, which only the first (largest) row can have.
  return digits + 2 + (IsSaturated(firstSize) ? 2 : 0);
}

std::string SizePart(std::uint64_t size, double percentage, std::string_view name,
                     const ReportUnit& unit, int width) {
  const bool inUnit = size >= kBytesPerMegabyte;
  const double value = inUnit ? static_cast<double>(size) / unit.divisor : Kilobytes(size);
  const std::string number = (IsSaturated(size) ? ">=" : "") + PrintfText("%.1f", value);
  const std::string part =
      PrintfText("%*s%c (%4.1f%%) ", width, number.c_str(), inUnit ? unit.letter : 'K', percentage);
  return part + PadRight(std::string(name), kNameWidth);
}

std::string LargestFilePart(const DirNode& entry, const ReportUnit& unit) {
  if (entry.largestName.empty()) return "  (none)";
  const std::string name = PadRight(DisplayText(entry.largestName.str()), kNameWidth);
  if (entry.largestBytes > kBytesPerMegabyte)
    return "  " + name +
           PrintfText(" (%.1f%c)", static_cast<double>(entry.largestBytes) / unit.divisor, unit.letter);
  return "  " + name + PrintfText(" (%.1fK)", Kilobytes(entry.largestBytes));
}

bool ReportListEnds(const PrintSettings& print, std::size_t printed, std::size_t entryCount,
                    double cumulativePercent) {
  if (printed >= entryCount) return true;
  if (HasFlag(print.flags, kLimitByCount)) {
    if (HasFlag(print.flags, kShowAll)) return false;
    return printed >= static_cast<std::uint16_t>(print.countLimit);
  }
  return static_cast<double>(static_cast<std::uint16_t>(print.percentLimit)) <= cumulativePercent;
}

}  // namespace sorvane
