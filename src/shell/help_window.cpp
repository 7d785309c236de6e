#include "shell/help_window.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace sorvane {

HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Sorvane Help"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  browser_ = new QTextBrowser(this);
  browser_->setOpenExternalLinks(true);
  browser_->setSource(QUrl(QString::fromUtf8(kHelpPage)));
  layout->addWidget(browser_);
  new QShortcut(QKeySequence::Close, this, this, [this] { close(); });
  const int em = fontMetrics().averageCharWidth();
  resize(em * 80, fontMetrics().height() * 36);
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace sorvane
