#include "report/report_layout.h"

#include <algorithm>

#include "chart/display_text.h"
#include "chart/printf_text.h"
#include "report/report_rows.h"

namespace sorvane {
namespace {

constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr const char* kHeadingWithFile = "    Size  Percent Directory      Largest File";
constexpr const char* kHeadingPlain = "    Size  Percent Directory";
constexpr const char* kUnderlineWithFile = "   ==========================================";
constexpr const char* kUnderlinePlain = "   ========================";

const char* NameOrUnknown(const char* const* names, int count, int index) {
  return index >= 0 && index < count ? names[index] : "???";
}

// line, or as much of its start as the canvas draws within width.
std::string CutToPageWidth(const Canvas& canvas, const std::string& line, int width) {
  if (canvas.TextWidth(line) <= width) return line;
  // Start from what the average character width says fits and take off a column at a time
  // until the measure agrees: wide characters and fallback fonts need not keep the pitch.
  const int pitch = std::max(1, canvas.AverageCharWidth());
  std::size_t columns = std::min(DisplayWidth(line), static_cast<std::size_t>(std::max(0, width) / pitch) + 1);
  std::string cut = CutToWidth(line, columns);
  while (!cut.empty() && canvas.TextWidth(cut) > width) cut = CutToWidth(line, --columns);
  return cut;
}

}  // namespace

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::string DateTimeText(const std::tm& time) {
  return PrintfText("%s %s %02d %02d:%02d:%02d %04d", NameOrUnknown(kDayNames, 7, time.tm_wday),
                    NameOrUnknown(kMonthNames, 12, time.tm_mon), time.tm_mday, time.tm_hour,
                    time.tm_min, time.tm_sec, time.tm_year + 1900);
}

std::vector<std::string> ReportLines(const ReportInputs& inputs) {
  const UsageView& view = *inputs.view;
  const DirNode* shown = view.shown;
  const bool fileInTree = HasFlag(inputs.print.flags, kFileInTree);

  std::vector<std::string> lines;
  lines.push_back("Sorvane Disk Report at " + DateTimeText(inputs.time));
  lines.emplace_back();
  lines.push_back("Report for Path: " + DisplayText(inputs.path));
  if (inputs.freeSpaceLine) lines.push_back(FreeSpaceLine(inputs.drive, inputs.labels.spaceLabel));
  lines.push_back(TreeSizeLine(shown != nullptr ? shown->treeBytes : 0, inputs.labels.spaceLabel));
  if (inputs.excluded > 0) lines.push_back(ExcludedLine(inputs.excluded));
  lines.emplace_back();
  lines.emplace_back(fileInTree ? kHeadingWithFile : kHeadingPlain);
  lines.emplace_back(fileInTree ? kUnderlineWithFile : kUnderlinePlain);
  if (shown == nullptr) return lines;

  // Without entries there is no first row to print (the main view always has the self
  // entry; an order index that was never built has none).
  const std::size_t entryCount = std::min<std::size_t>(shown->entryCount, shown->order.size());
  const ReportUnit unit = ReportUnitFor(inputs.labels.segmentLabel);
  int width = 0;
  double cumulative = 0.0;
  for (std::size_t i = 0; i < entryCount;) {
    const DirNode& entry = *shown->order[i];
    const std::uint64_t size = &entry == view.self ? entry.ownBytes : entry.treeBytes;
    if (i == 0) width = SizeWidth(size, unit);
    // An empty tree has no shares; its rows read 0.0 %.
    const double percentage =
        shown->treeBytes == 0
            ? 0.0
            : 100 * (static_cast<double>(size) / static_cast<double>(shown->treeBytes));
    std::string row = SizePart(size, percentage, DisplayText(entry.name), unit, width);
    if (fileInTree) row += LargestFilePart(entry, unit);
    lines.push_back(std::move(row));
    cumulative += percentage;
    ++i;
    if (ReportListEnds(inputs.print, i, entryCount, cumulative)) break;
  }
  return lines;
}

std::string ReportText(const ReportInputs& inputs) {
  std::string text;
  for (const std::string& line : ReportLines(inputs)) {
    text += line;
    text += '\n';
  }
  return text;
}

void DrawReport(Canvas& canvas, int lineHeight, const ReportInputs& inputs, PageExtent page) {
  if (lineHeight <= 0 || page.height < lineHeight) return;
  const std::vector<std::string> lines = ReportLines(inputs);
  const std::size_t fitting = std::min(lines.size(), static_cast<std::size_t>(page.height / lineHeight));
  for (std::size_t n = 0; n < fitting; ++n) {
    if (lines[n].empty()) continue;
    const std::string line = CutToPageWidth(canvas, lines[n], page.width);
    if (!line.empty()) canvas.DrawText({0, static_cast<int>(n) * lineHeight}, TextAlign::LeftTop, line);
  }
}

}  // namespace sorvane
