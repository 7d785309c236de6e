#include "chart/largest_files_text.h"

#include <algorithm>
#include <ctime>

#include "chart/display_text.h"
#include "chart/size_text.h"
#include "chart/status_lines.h"
#include "chart/type_text.h"
#include "usage/scan/file_types.h"

namespace sorvane {

std::string FolderBelow(const DirNode& parent, const DirNode& shown) {
  std::vector<const DirNode*> chain;
  for (const DirNode* d = &parent; d != nullptr && d != &shown; d = d->parent) chain.push_back(d);
  std::string folder;
  for (auto d = chain.rbegin(); d != chain.rend(); ++d) folder += FsName(**d) + "/";
  return folder;
}

namespace {

std::string ShownFolder(const DirNode& parent, const DirNode& shown, const LabelSettings& labels) {
  std::vector<const DirNode*> chain;
  for (const DirNode* d = &parent; d != nullptr && d != &shown; d = d->parent) chain.push_back(d);
  if (chain.empty()) return ".";
  std::string folder;
  for (auto d = chain.rbegin(); d != chain.rend(); ++d) {
    if (!folder.empty()) folder += "/";
    // A record's name is already as shown; its listing bytes may still need lowering.
    folder += DisplayText(ShownText((*d)->name, labels));
  }
  return folder;
}

}  // namespace

std::vector<LargestFileRow> LargestFileRows(const KeptFiles& kept, const DirNode& shown, const LabelSettings& labels,
                                            const std::optional<std::string>& extension) {
  std::vector<LargestFileRow> rows;
  for (const KeptFile* file : kept.Below(shown)) {
    if (extension && ExtensionOf(file->name) != *extension) continue;
    LargestFileRow row;
    row.name = file->name;
    row.folder = FolderBelow(*file->parent, shown);
    row.shownName = DisplayText(ShownText(file->name, labels));
    row.shownFolder = ShownFolder(*file->parent, shown, labels);
    row.bytes = file->bytes;
    row.mtime = file->mtime;
    row.rank = rows.size();
    rows.push_back(std::move(row));
  }
  return rows;
}

void SortLargestRows(std::vector<LargestFileRow>& rows, LargestColumn column, bool descending) {
  // -1, 0, 1 as a is before, level with or after b in ascending order.
  const auto compare = [column](const LargestFileRow& a, const LargestFileRow& b) {
    const auto three = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (column) {
      case LargestColumn::Size: return three(a.bytes, b.bytes);
      case LargestColumn::Name: return three(a.shownName, b.shownName);
      case LargestColumn::Folder: return three(a.shownFolder, b.shownFolder);
      case LargestColumn::Modified: return three(a.mtime, b.mtime);
    }
    return 0;
  };
  std::sort(rows.begin(), rows.end(), [&](const LargestFileRow& a, const LargestFileRow& b) {
    const int c = compare(a, b);
    if (c != 0) return descending ? c > 0 : c < 0;
    return a.rank < b.rank;
  });
}

std::string ModifiedText(std::int64_t mtime) {
  const std::time_t time = static_cast<std::time_t>(mtime);
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return "?";
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return n > 0 ? std::string(text, n) : std::string("?");
}

std::string LargestSummary(const LargestSummaryFacts& facts) {
  std::string text;
  if (facts.extension) text = "Type " + TypeName(*facts.extension) + ": ";
  text += FormatThousands(facts.files) + (facts.files == 1 ? " file, " : " files, ") +
          SizeInSpaceUnit(facts.bytes, facts.spaceLabel) + " in all.";
  if (facts.floor > 0)
    text += " Files smaller than " + SizeInSpaceUnit(facts.floor, facts.spaceLabel) + " were not kept.";
  return text;
}

}  // namespace sorvane
