#include "shell/progress_window.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "shell/dialog_template.h"
#include "shell/path_elision.h"
#include "usage/file_listing.h"
#include "usage/scan_control.h"

namespace sorvane {

namespace {

QString StageText(int stage) {
  switch (stage) {
    case kReadingFiles: return QStringLiteral("Reading Files ...");
    case kSortingFiles: return QStringLiteral("Sorting Files ...");
    default: return {};
  }
}

}  // namespace

ProgressWindow::ProgressWindow(const ScanControl& control, QWidget* owner, ProgressKind kind)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), control_(control) {
  setModal(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  connect(&timer_, &QTimer::timeout, this, &ProgressWindow::Poll);
  timer_.start(150);
  auto* layout = new QVBoxLayout(this);
  if (kind == ProgressKind::Files) {
    setWindowTitle(QStringLiteral("Sorvane: File Status"));
    status_ = new QLabel(StageText(kReadingFiles), this);
    status_->setAlignment(Qt::AlignHCenter);
    layout->addWidget(status_);
    setFixedWidth(DialogUnitsToPixels(BaseUnitsOf(font()), 0, 0, 131, 18).width());
    return;
  }
  setWindowTitle(QStringLiteral("Sorvane: Status"));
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
}

ProgressWindow::~ProgressWindow() { QApplication::restoreOverrideCursor(); }

void ProgressWindow::SetPath(const QString& path) {
  if (path_ == nullptr) return;
  // The window's width is fixed: the line is that less the layout's margins.
  const QMargins margins = layout()->contentsMargins();
  path_->setText(ElideMiddle(path, path_->fontMetrics(), width() - margins.left() - margins.right()));
}

QString ProgressWindow::PathText() const { return path_ != nullptr ? path_->text() : QString(); }

QString ProgressWindow::StatusText() const { return status_ != nullptr ? status_->text() : QString(); }

QString ProgressWindow::UnreadableText() const {
  return unreadable_ != nullptr && unreadable_->isVisible() ? unreadable_->text() : QString();
}

void ProgressWindow::Poll() {
  if (status_ != nullptr) {
    if (const QString text = StageText(control_.Stage()); !text.isEmpty()) status_->setText(text);
    return;
  }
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
