#pragma once
// "Sorvane: Status" shows which directory a running scan has reached; "Sorvane: File
// Status" what a file scan is doing. Both poll the scan's control on a timer; the scan
// itself runs on other threads.

#include <QDialog>
#include <QTimer>

class QLabel;

namespace sorvane {

class ScanControl;

enum class ProgressKind { Directories, Files };

class ProgressWindow : public QDialog {
 public:
  ProgressWindow(const ScanControl& control, QWidget* owner, ProgressKind kind = ProgressKind::Directories);
  ~ProgressWindow() override;

  void SetPath(const QString& path);
  QString PathText() const;
  QString UnreadableText() const;
  // The activity line of a file scan.
  QString StatusText() const;

 private:
  void Poll();

  const ScanControl& control_;
  QLabel* path_ = nullptr;
  QLabel* unreadable_ = nullptr;
  QLabel* status_ = nullptr;
  QTimer timer_;
  std::string shownPath_;
};

}  // namespace sorvane
