#pragma once
// "Sorvane: Status": shows which directory a running scan has reached. It polls the
// scan's control on a timer; the scan itself runs on other threads.

#include <QDialog>
#include <QTimer>

class QLabel;

namespace sorvane {

class ScanControl;

class ProgressWindow : public QDialog {
 public:
  ProgressWindow(const ScanControl& control, QWidget* owner);
  ~ProgressWindow() override;

  void SetPath(const QString& path);
  QString PathText() const;
  QString UnreadableText() const;

 private:
  void Poll();

  const ScanControl& control_;
  QLabel* path_;
  QLabel* unreadable_;
  QTimer timer_;
  std::string shownPath_;
};

}  // namespace sorvane
