#pragma once
// View > History: the directory on display's tree size across the stored scans, as a line
// with a point per scan and the scans' days along the bottom.

#include <QWidget>
#include <string>
#include <vector>

#include "usage/control/history_store.h"

namespace sorvane {

class HistoryWindow : public QWidget {
 public:
  HistoryWindow(const std::string& path, std::vector<HistoryScan> scans, const QFont& font, QWidget* parent);
  const std::vector<HistoryScan>& Scans() const { return scans_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<HistoryScan> scans_;
};

}  // namespace sorvane
