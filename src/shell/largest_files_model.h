#pragma once
// The rows of the Largest Files window as a table model: a list of twenty thousand files
// costs a vector of rows, not twenty thousand widgets.

#include <QAbstractTableModel>
#include <cstdint>
#include <vector>

#include "chart/largest_files_text.h"

namespace sorvane {

class LargestFilesModel : public QAbstractTableModel {
 public:
  enum Column { kSizeColumn, kNameColumn, kFolderColumn, kModifiedColumn, kColumns };

  using QAbstractTableModel::QAbstractTableModel;

  // New rows, largest first; they take the order the user last chose.
  void SetRows(std::vector<LargestFileRow> rows, std::uint16_t spaceLabel);
  const LargestFileRow* Row(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

 private:
  std::vector<LargestFileRow> rows_;
  std::uint16_t spaceLabel_ = 0;
  int sortColumn_ = kSizeColumn;
  Qt::SortOrder sortOrder_ = Qt::DescendingOrder;
};

}  // namespace sorvane
