#include "shell/print_cancel_window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QLabel>

namespace sorvane {
namespace {

constexpr ControlTemplate kControls[] = {
    {kNoId, ControlKind::StaticText, "Sending", 0, 10, 100, 8, kGroup},
    {kIdPrintDocument, ControlKind::StaticText, "", 0, 20, 100, 8, kGroup},
    {kNoId, ControlKind::StaticText, "to print spooler.", 0, 30, 100, 8, kGroup},
    {kIdCancel, ControlKind::DefaultPushButton, "Cancel", 34, 50, 32, 14, kGroup | kTab},
};

QWidget* CentredText(const ControlTemplate& c, QWidget* parent) {
  if (c.kind != ControlKind::StaticText) return nullptr;
  auto* label = new QLabel(QString::fromUtf8(c.text), parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  return label;
}

}  // namespace

const DialogTemplate kPrintCancelTemplate{"Sorvane: Print ", 20, 20, 100, 76, kControls};

PrintCancelWindow::PrintCancelWindow(QWidget* owner, std::function<void()> cancelled)
    : TemplateDialog(kPrintCancelTemplate, owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint,
                     CentredText),
      cancelled_(std::move(cancelled)) {
  setModal(false);
  static_cast<QLabel*>(Control(kIdPrintDocument))->setText(QStringLiteral("Sorvane report"));
  connect(Button(kIdCancel), &QAbstractButton::clicked, this, [this] { Cancel(); });
}

void PrintCancelWindow::reject() { Cancel(); }

void PrintCancelWindow::closeEvent(QCloseEvent* event) { event->ignore(); }

void PrintCancelWindow::Cancel() {
  if (!cancelled_) return;
  const std::function<void()> cancelled = std::move(cancelled_);
  cancelled_ = nullptr;
  cancelled();
  hide();
  deleteLater();
}

}  // namespace sorvane
