#pragma once
// "Sorvane: Status" shows which directory a running scan has reached; "Sorvane: File
// Status" what a file scan is doing. Both poll the scan's control on a timer; the scan
// itself runs on other threads.

#include <QDialog>
#include <QTimer>
#include <functional>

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
  // Directories and files read and bytes counted, as the last poll found them.
  QString CountsText() const;

  // Stop (the button, or Esc) on a rebuild's window; the file scan's has none.
  std::function<void()> stop;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Poll();
  void PlaceOverOwner();
  void WidenForCounts();

  const ScanControl& control_;
  QLabel* path_ = nullptr;
  QLabel* unreadable_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* counts_ = nullptr;
  QWidget* heading_ = nullptr;
  QWidget* stopButton_ = nullptr;
  QTimer timer_;
  QPoint offset_;        // from the owner's client area
  bool placed_ = false;  // over an owner that was on the screen
  std::string shownPath_;
};

}  // namespace sorvane
