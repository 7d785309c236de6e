#include "chart/largest_files_text.h"

#include <algorithm>
#include <ctime>
#include <unordered_map>
#include <utility>

#include "chart/display_text.h"
#include "chart/size_text.h"
#include "chart/status_lines.h"
#include "chart/type_text.h"
#include "usage/scan/file_types.h"
#include "usage/tree/lower_case.h"
#include "usage/tree/tree_path.h"

namespace sorvane {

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
  // Many files share a folder: each folder's texts are made once.
  std::unordered_map<const DirNode*, std::pair<std::string, std::string>> folders;
  for (const KeptFile* file : kept.Below(shown)) {
    if (extension && ExtensionOf(file->name) != *extension) continue;
    auto [folder, fresh] = folders.try_emplace(file->parent);
    if (fresh) folder->second = {FolderBelow(file->parent, shown), ShownFolder(*file->parent, shown, labels)};
    LargestFileRow row;
    row.name = file->name;
    row.folder = folder->second.first;
    row.shownName = DisplayText(ShownText(file->name, labels));
    row.shownFolder = folder->second.second;
    row.bytes = file->bytes;
    row.mtime = file->mtime;
    row.rank = rows.size();
    rows.push_back(std::move(row));
  }
  return rows;
}

void SortLargestRows(std::vector<LargestFileRow>& rows, LargestColumn column, bool descending) {
  // Names and folders compare without regard to case, then as they are; each key is
  // lowered once, not at every comparison.
  std::vector<std::string> lowered;
  if (column == LargestColumn::Name || column == LargestColumn::Folder) {
    lowered.reserve(rows.size());
    for (const LargestFileRow& row : rows) lowered.push_back(LowerName(column == LargestColumn::Name ? row.shownName : row.shownFolder));
  }
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // -1, 0, 1 as row a is before, level with or after row b in ascending order.
  const auto compare = [&](std::size_t a, std::size_t b) {
    const auto three = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
    const LargestFileRow& x = rows[a];
    const LargestFileRow& y = rows[b];
    switch (column) {
      case LargestColumn::Size: return three(x.bytes, y.bytes);
      case LargestColumn::Name:
        if (const int c = three(lowered[a], lowered[b]); c != 0) return c;
        return three(x.shownName, y.shownName);
      case LargestColumn::Folder:
        if (const int c = three(lowered[a], lowered[b]); c != 0) return c;
        return three(x.shownFolder, y.shownFolder);
      case LargestColumn::Modified: return three(x.mtime, y.mtime);
    }
    return 0;
  };
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const int c = compare(a, b);
    if (c != 0) return descending ? c > 0 : c < 0;
    return rows[a].rank < rows[b].rank;
  });
  std::vector<LargestFileRow> sorted;
  sorted.reserve(rows.size());
  for (std::size_t i : order) sorted.push_back(std::move(rows[i]));
  rows = std::move(sorted);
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
  // A floor of one byte left out only the empty files.
  if (facts.floor == 1)
    text += " Empty files were not kept.";
  else if (facts.floor > 0)
    text += " Files smaller than " + SizeInSpaceUnit(facts.floor, facts.spaceLabel) + " were not kept.";
  return text;
}

}  // namespace sorvane
