#include "shell/progress_window.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "usage/scan_control.h"

namespace sorvane {

ProgressWindow::ProgressWindow(const ScanControl& control, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), control_(control) {
  setWindowTitle(QStringLiteral("Sorvane: Status"));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(QStringLiteral("Reading Directory:"), this);
  heading->setAlignment(Qt::AlignHCenter);
  path_ = new QLabel(QStringLiteral(" "), this);
  path_->setTextFormat(Qt::PlainText);  // a directory may well be called "<b>x</b>"
  path_->setAlignment(Qt::AlignHCenter);
  // A long path is clipped by the line, never widens the window.
  path_->setMinimumWidth(1);
  path_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  unreadable_ = new QLabel(this);
  unreadable_->setAlignment(Qt::AlignHCenter);
  unreadable_->hide();
  layout->addWidget(heading);
  layout->addWidget(path_);
  layout->addWidget(unreadable_);
  setFixedWidth(fontMetrics().averageCharWidth() * 50);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  connect(&timer_, &QTimer::timeout, this, &ProgressWindow::Poll);
  timer_.start(150);
}

ProgressWindow::~ProgressWindow() { QApplication::restoreOverrideCursor(); }

void ProgressWindow::SetPath(const QString& path) { path_->setText(path); }

QString ProgressWindow::PathText() const { return path_->text(); }

QString ProgressWindow::UnreadableText() const { return unreadable_->isVisible() ? unreadable_->text() : QString(); }

void ProgressWindow::Poll() {
  std::string path = control_.LastPath();
  if (!path.empty() && path != shownPath_) {
    SetPath(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    shownPath_ = std::move(path);
  }
  if (const std::uint64_t n = control_.UnreadableDirs(); n > 0) {
    unreadable_->setText(n == 1 ? QStringLiteral("1 directory could not be read")
                                : QStringLiteral("%1 directories could not be read").arg(n));
    unreadable_->show();
  }
}

}  // namespace sorvane
