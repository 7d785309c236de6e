#include "shell/progress_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

#include "chart/size_text.h"
#include "shell/dialog_template.h"
#include "shell/path_elision.h"
#include "usage/scan/file_listing.h"
#include "usage/scan/scan_control.h"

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
  // Laid out as their templates, in dialog units, at their place over the owner.
  const DialogBaseUnits units = BaseUnitsOf(font());
  const auto place = [&](QWidget* control, int x, int y, int width, int height) {
    control->setGeometry(DialogUnitsToPixels(units, x, y, width, height));
  };
  QRect window;
  if (kind == ProgressKind::Files) {
    setWindowTitle(QStringLiteral("Sorvane: File Status"));
    window = DialogUnitsToPixels(units, 46, 18, 131, 18);
    status_ = new QLabel(StageText(kReadingFiles), this);
    status_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    place(status_, 26, 6, 78, 8);
  } else {
    setWindowTitle(QStringLiteral("Sorvane: Status"));
    // The template's two lines, then what has been counted, the unreadable count and Stop.
    window = DialogUnitsToPixels(units, 18, 18, 196, 64);
    auto* heading = new QLabel(QStringLiteral("Reading Directory:"), this);
    heading->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(heading, 64, 6, 67, 8);
    heading_ = heading;
    path_ = new QLabel(QStringLiteral(" "), this);
    path_->setTextFormat(Qt::PlainText);  // a directory may well be called "<b>x</b>"
    path_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    place(path_, 5, 18, 185, 8);  // a long path is clipped by the line
    counts_ = new QLabel(this);
    counts_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    place(counts_, 5, 28, 185, 8);
    unreadable_ = new QLabel(this);
    unreadable_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    place(unreadable_, 5, 37, 185, 8);
    unreadable_->hide();
    auto* stopButton = new QPushButton(QStringLiteral("Stop"), this);
    place(stopButton, 73, 47, 50, 14);
    stopButton_ = stopButton;
    connect(stopButton, &QPushButton::clicked, this, [this] {
      if (stop) stop();
    });
  }
  setFixedSize(window.size());
  offset_ = window.topLeft();
  PlaceOverOwner();
}

void ProgressWindow::PlaceOverOwner() {
  QWidget* owner = parentWidget();
  if (owner == nullptr || placed_) return;
  move(owner->mapToGlobal(offset_));
  // The first scan starts before the window manager has placed the main window: until the
  // owner is on the screen its position is not known, so the next poll places it again.
  placed_ = owner->windowHandle() != nullptr && owner->windowHandle()->isExposed();
}

ProgressWindow::~ProgressWindow() { QApplication::restoreOverrideCursor(); }

// The window goes when its scan ends, never before: closed, it would leave the scan
// running with nothing to say so.
void ProgressWindow::closeEvent(QCloseEvent* event) { event->ignore(); }

void ProgressWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (stop) stop();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

QString ProgressWindow::CountsText() const { return counts_ != nullptr ? counts_->text() : QString(); }

void ProgressWindow::SetPath(const QString& path) {
  if (path_ == nullptr) return;
  // The line has its template width: only what fits is laid out.
  path_->setText(ElideMiddle(path, path_->fontMetrics(), path_->width()));
}

QString ProgressWindow::PathText() const { return path_ != nullptr ? path_->text() : QString(); }

QString ProgressWindow::StatusText() const { return status_ != nullptr ? status_->text() : QString(); }

QString ProgressWindow::UnreadableText() const {
  return unreadable_ != nullptr && unreadable_->isVisible() ? unreadable_->text() : QString();
}

void ProgressWindow::WidenForCounts() {
  // The counts of a large disk outgrow the line: the window widens, never narrows, so no
  // number is cut. The lines widen with it; the heading and Stop stay centred.
  const int grow = counts_->fontMetrics().horizontalAdvance(counts_->text()) - counts_->width();
  if (grow <= 0) return;
  setFixedWidth(width() + grow);
  for (QLabel* line : {path_, counts_, unreadable_}) line->resize(line->width() + grow, line->height());
  for (QWidget* centred : {heading_, stopButton_}) centred->move(centred->x() + grow / 2, centred->y());
}

void ProgressWindow::Poll() {
  PlaceOverOwner();
  if (status_ != nullptr) {
    if (const QString text = StageText(control_.Stage()); !text.isEmpty()) status_->setText(text);
    return;
  }
  std::string path = control_.LastPath();
  if (!path.empty() && path != shownPath_) {
    SetPath(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    shownPath_ = std::move(path);
  }
  if (counts_ != nullptr) {
    const std::string bytes = FormatThousands(control_.BytesCounted());
    counts_->setText(QStringLiteral("%1 directories, %2 files, %3 bytes")
                         .arg(QString::fromStdString(FormatThousands(control_.DirsEntered())),
                              QString::fromStdString(FormatThousands(control_.FilesCounted())),
                              QString::fromStdString(bytes)));
    WidenForCounts();
  }
  if (const std::uint64_t n = control_.UnreadableDirs(); n > 0) {
    unreadable_->setText(n == 1 ? QStringLiteral("1 directory could not be read")
                                : QStringLiteral("%1 directories could not be read").arg(n));
    unreadable_->show();
  }
}

}  // namespace sorvane
