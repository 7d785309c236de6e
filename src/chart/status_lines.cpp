/*
 * Builds the status-line texts shown under the pie and draws them. Pure string functions make each
 * line, and each Draw function hands that text to Canvas::DrawText with left-top alignment, so the
 * same texts can be printed without a canvas. Sizes go through SizeInSpaceUnit or FormatThousands
 * according to the spaceLabel setting. Any spaceLabel other than kilobytes or megabytes shows
 * whole bytes with separators.
 */
#include "chart/status_lines.h"

#include "usage/tree/lower_case.h"

#include "chart/display_text.h"
#include "chart/printf_text.h"
#include "chart/size_text.h"
#include "usage/control/current_path.h"
#include "usage/tree/dir_node.h"

namespace sorvane {

std::string SelectedVolumeName(std::string_view itemText, std::string_view mountPoint) {
  // Skips the mount point and the two characters after it: for item "/home: data" and mount point
  // "/home", start is 5 + 2 = 7, which gives "data".
  const std::size_t start = mountPoint.size() + 2;
  // Returning here also keeps substr from throwing when start lies past the end of a short item
  // text.
  if (itemText.size() <= start) return {};
  return std::string(itemText.substr(start));
}

std::string ShownText(std::string_view bytes, const LabelSettings& labels) {
  std::string text(bytes);
  return HasFlag(labels.flags, kLowerCase) ? LowerName(text) : text;
}

std::string DisplayPath(std::string_view mountPoint, std::string_view currentPath) {
  return JoinDrivePath(std::string(mountPoint), std::string(currentPath));
}

std::string PathLine(std::string_view mountPoint, std::string_view currentPath) {
  return "Path: " + DisplayText(DisplayPath(mountPoint, currentPath));
}

std::string FreeSpaceLine(const FreeSpaceInfo& drive, std::uint16_t spaceLabel) {
  const std::string driveText = DisplayText(drive.driveString);
  const std::string volumeText = DisplayText(drive.volumeName);
  switch (spaceLabel) {
    case kSpaceKilobytes:
      // "%%" prints a literal percent sign after the two-wide percentage.
      return PrintfText("%s [%s] %-4.2fK (%2d%%) free", driveText.c_str(), volumeText.c_str(),
                        Kilobytes(drive.freeBytes), drive.percent);
    case kSpaceMegabytes:
      return PrintfText("%s [%s] %-2.2fM (%2d%%) free", driveText.c_str(), volumeText.c_str(),
                        Megabytes(drive.freeBytes), drive.percent);
    default:
      // The byte count is already a string from FormatThousands, so it is joined between two
      // formatted pieces rather than passed to PrintfText.
      return PrintfText("%s [%s] ", driveText.c_str(), volumeText.c_str()) +
             FormatThousands(drive.freeBytes) + PrintfText(" bytes (%2d%%) free", drive.percent);
  }
}

std::string ExcludedLine(std::uint64_t excluded) {
  return "Excluded: " + FormatThousands(excluded) + (excluded == 1 ? " entry" : " entries");
}

std::string SizeInSpaceUnit(std::uint64_t bytes, std::uint16_t spaceLabel) {
  switch (spaceLabel) {
    case kSpaceKilobytes:
      return PrintfText("%-4.2fK", Kilobytes(bytes));
    case kSpaceMegabytes:
      // Below 1,048,576 bytes the megabyte choice falls back to kilobytes: 524,288 bytes shows
      // "512.00K", not "0.50M".
      if (bytes >= kBytesPerMegabyte) return PrintfText("%-2.2fM", Megabytes(bytes));
      return PrintfText("%-4.2fK", Kilobytes(bytes));
    default:
      // Like FreeSpaceLine, this treats every spaceLabel value other than the two units as whole
      // bytes.
      return FormatThousands(bytes) + " bytes";
  }
}

std::string TreeSizeLine(std::uint64_t treeBytes, std::uint16_t spaceLabel) {
  // A sum that stopped at the largest count is a lower bound, and says so.
  const std::string head = IsSaturated(treeBytes) ? "Size of tree: >=" : "Size of tree: ";
  return head + SizeInSpaceUnit(treeBytes, spaceLabel);
}

void DrawPathLine(Canvas& canvas, int x, int y, std::string_view mountPoint,
                  std::string_view currentPath) {
  canvas.DrawText({x, y}, TextAlign::LeftTop, PathLine(mountPoint, currentPath));
}

void DrawFreeSpaceLine(Canvas& canvas, int x, int y, const FreeSpaceInfo& drive,
                       const LabelSettings& labels) {
  canvas.DrawText({x, y}, TextAlign::LeftTop, FreeSpaceLine(drive, labels.spaceLabel));
}

void DrawTreeSizeLine(Canvas& canvas, int x, int y, const UsageView& view,
                      const LabelSettings& labels) {
  // With no shown node the line is built for 0 bytes, so it still appears in the chosen unit.
  const std::uint64_t treeBytes = view.shown != nullptr ? view.shown->treeBytes : 0;
  canvas.DrawText({x, y}, TextAlign::LeftTop, TreeSizeLine(treeBytes, labels.spaceLabel));
}

}  // namespace sorvane
