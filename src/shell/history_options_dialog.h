#pragma once
// Options > History: which stored scan the legend and the tool tips compare with.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <vector>

#include "usage/control/history_store.h"

class QListWidget;

namespace sorvane {

class HistoryOptionsDialog : public QDialog {
 public:
  // scans oldest first; chosen is the scan compared with now (0: the default); chose gets
  // the user's choice on OK.
  HistoryOptionsDialog(const std::vector<HistoryScan>& scans, std::int64_t chosen,
                       std::function<void(std::int64_t)> chose, QWidget* parent);
  QListWidget* List() const { return list_; }

 private:
  QListWidget* list_ = nullptr;
};

}  // namespace sorvane
