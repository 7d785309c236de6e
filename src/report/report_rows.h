#pragma once
// One row of the report per entry of the shown directory: size, share, name and the
// largest file directly in it; and the rule that ends the list.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings_records.h"
#include "usage/tree/dir_node.h"

namespace sorvane {

// One unit for the whole report: kilobytes when the pie labels are in kilobytes,
// megabytes otherwise.
struct ReportUnit {
  char letter;
  double divisor;
};

ReportUnit ReportUnitFor(std::uint16_t segmentLabel);

// Width of the size column, fixed by the first row: d digits where 9 * 10^(d-1) is the
// first bound not below the size in units (so 95 takes 3), at least 6, plus 2; plus 2 more
// for the ">=" of a saturated size.
int SizeWidth(std::uint64_t firstSize, const ReportUnit& unit);

// "    60.0M (60.0%) WINDOWS      ": in the unit from 1,048,576 bytes up, in K below;
// name is display text, padded to 13 characters. A saturated size (see IsSaturated) reads
// ">=" and the number, as at least that much.
std::string SizePart(std::uint64_t size, double percentage, std::string_view name,
                     const ReportUnit& unit, int width);

// "  WIN386.SWP    (10.0M)": in the unit only above 1,048,576 bytes; "  (none)" without
// a largest file.
std::string LargestFilePart(const DirNode& entry, const ReportUnit& unit);

// Whether the list ends after `printed` rows. The limits are compared as unsigned 16-bit
// numbers, so a negative limit never ends it; the row that reaches the percentage limit
// is printed.
bool ReportListEnds(const PrintSettings& print, std::size_t printed, std::size_t entryCount,
                    double cumulativePercent);

}  // namespace sorvane
