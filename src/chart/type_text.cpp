/*
 * Builds the File Types window's texts from per-extension counts. It uses the same thousands
 * formatting and the same status-line size unit as the main display, so the figures in both places
 * read alike.
 */
#include "chart/type_text.h"

#include "chart/display_text.h"
#include "chart/printf_text.h"
#include "chart/size_text.h"
#include "chart/status_lines.h"

namespace sorvane {

std::string TypeName(const std::string& extension) {
  if (extension.empty()) return "(none)";
  std::string name = ".";
  name += DisplayText(extension);
  return name;
}

namespace {

// Handles the singular: 1 gives "1 file" and 1234 gives "1,234 files".
std::string Files(std::uint64_t files) { return FormatThousands(files) + (files == 1 ? " file" : " files"); }

}  // namespace

std::string TypeToolTip(const TypeRow& row, std::uint64_t allBytes, std::uint16_t spaceLabel) {
  std::string tip = TypeName(row.extension) + "\n" + Files(row.count.files) + "\n" + FormatThousands(row.count.bytes) +
                    " bytes";
  // The unit in parentheses is added only for kilobytes or megabytes. In bytes it would repeat the
  // figure just before it.
  if (spaceLabel == kSpaceKilobytes || spaceLabel == kSpaceMegabytes)
    tip += " (" + SizeInSpaceUnit(row.count.bytes, spaceLabel) + ")";
  // Skipped when allBytes is 0, which avoids dividing by zero. For example, 1,536 of 6,144 bytes
  // gives "25.0%".
  if (allBytes > 0)
    tip += PrintfText("\n%.1f%% of ", 100.0 * static_cast<double>(row.count.bytes) / static_cast<double>(allBytes)) +
           FormatThousands(allBytes) + " bytes";
  return tip;
}

std::string TypesSummary(std::size_t types, const TypeCount& total, std::uint16_t spaceLabel) {
  return FormatThousands(types) + (types == 1 ? " type, " : " types, ") + Files(total.files) + ", " +
         SizeInSpaceUnit(total.bytes, spaceLabel) + " in all.";
}

}  // namespace sorvane
