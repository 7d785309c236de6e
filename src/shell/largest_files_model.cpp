/*
 * Presents a vector of LargestFileRow as a flat four-column Qt table and keeps it ordered by the
 * column and direction last passed to sort. SetRows and sort both wrap the reorder in a model
 * reset, so attached views drop their indexes and read everything again. data builds each cell's
 * text on request from the row's bytes, names and mtime, showing sizes in the unit held in
 * spaceLabel_.
 */
#include "shell/largest_files_model.h"

#include "chart/size_text.h"
#include "chart/status_lines.h"

namespace sorvane {
namespace {

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Maps a table column to its sort key; any other number, kSizeColumn included, sorts by size.
LargestColumn ColumnOf(int column) {
  switch (column) {
    case LargestFilesModel::kNameColumn: return LargestColumn::Name;
    case LargestFilesModel::kFolderColumn: return LargestColumn::Folder;
    case LargestFilesModel::kModifiedColumn: return LargestColumn::Modified;
    default: return LargestColumn::Size;
  }
}

}  // namespace

void LargestFilesModel::SetRows(std::vector<LargestFileRow> rows, std::uint16_t spaceLabel) {
  beginResetModel();
  rows_ = std::move(rows);
  spaceLabel_ = spaceLabel;
  // New rows are sorted with the remembered column and order, so a Name sort the user chose
  // survives a refill and the header's sort indicator stays true.
  SortLargestRows(rows_, ColumnOf(sortColumn_), sortOrder_ == Qt::DescendingOrder);
  endResetModel();
}

const LargestFileRow* LargestFilesModel::Row(int row) const {
  // Any row outside 0 to size minus one, such as the -1 of an empty selection, gives null, so
  // callers check it rather than index.
  return row >= 0 && static_cast<std::size_t>(row) < rows_.size() ? &rows_[static_cast<std::size_t>(row)] : nullptr;
}

int LargestFilesModel::rowCount(const QModelIndex& parent) const {
  // A valid parent asks for children, and a flat table has none.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int LargestFilesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant LargestFilesModel::data(const QModelIndex& index, int role) const {
  const LargestFileRow* row = Row(index.row());
  if (row == nullptr) return {};
  const int column = index.column();
  if (role == Qt::DisplayRole) {
    switch (column) {
      case kSizeColumn: return Utf8(SizeInSpaceUnit(row->bytes, spaceLabel_));
      case kNameColumn: return Utf8(row->shownName);
      case kFolderColumn: return Utf8(row->shownFolder);
      case kModifiedColumn: return Utf8(ModifiedText(row->mtime));
      default: return {};
    }
  }
  // The tip gives the exact byte count with separators, while the cell shows the size in the
  // chosen unit.
  if (role == Qt::ToolTipRole && column == kSizeColumn) return Utf8(FormatThousands(row->bytes) + " bytes");
  if (role == Qt::ToolTipRole && column == kFolderColumn) return Utf8(row->shownFolder);
  if (role == Qt::AccessibleTextRole && column == kSizeColumn) return Utf8(FormatThousands(row->bytes) + " bytes");
  if (role == Qt::TextAlignmentRole && column == kSizeColumn) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

QVariant LargestFilesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  switch (section) {
    case kSizeColumn: return QStringLiteral("Size");
    case kNameColumn: return QStringLiteral("Name");
    case kFolderColumn: return QStringLiteral("Folder");
    case kModifiedColumn: return QStringLiteral("Modified");
    default: return {};
  }
}

void LargestFilesModel::sort(int column, Qt::SortOrder order) {
  // An out-of-range column, such as -1, leaves both the rows and the stored choice as they were.
  if (column < 0 || column >= kColumns) return;
  // Stored before the reset, so that the next SetRows sorts the same way.
  sortColumn_ = column;
  sortOrder_ = order;
  beginResetModel();
  SortLargestRows(rows_, ColumnOf(column), order == Qt::DescendingOrder);
  endResetModel();
}

}  // namespace sorvane
