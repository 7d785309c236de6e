#include "shell/history_options_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <ctime>

#include "chart/change_text.h"

namespace sorvane {

HistoryOptionsDialog::HistoryOptionsDialog(const std::vector<HistoryScan>& scans, std::int64_t chosen,
                                           std::function<void(std::int64_t)> chose, QWidget* parent)
    : QDialog(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("History"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("Compare the directory on display with:"), this);
  list_ = new QListWidget(this);
  label->setBuddy(list_);
  layout->addWidget(label);
  layout->addWidget(list_);
  auto* item = new QListWidgetItem(QStringLiteral("The previous scan at least an hour old"), list_);
  item->setData(Qt::UserRole, QVariant::fromValue<qint64>(0));
  list_->setCurrentItem(item);
  const std::int64_t now = std::time(nullptr);
  // Newest first: the scan a user most likely wants stands at the top.
  for (auto scan = scans.rbegin(); scan != scans.rend(); ++scan) {
    char when[32];
    const std::time_t t = static_cast<std::time_t>(scan->time);
    std::tm local{};
    ::localtime_r(&t, &local);
    std::strftime(when, sizeof when, "%H:%M", &local);
    std::string text = ScanDayText(scan->time, now) + " " + when + ", " + ChangeSizeText(scan->bytes);
    if (scan->apparentSize) text += ", file sizes";
    text += ", scan of " + scan->shownPath;
    auto* row = new QListWidgetItem(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), list_);
    row->setData(Qt::UserRole, QVariant::fromValue<qint64>(scan->id));
    if (scan->id == chosen) list_->setCurrentItem(row);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::accepted, this, [this, chose = std::move(chose)] {
    if (QListWidgetItem* current = list_->currentItem(); current != nullptr && chose)
      chose(current->data(Qt::UserRole).value<qint64>());
    accept();
  });
  connect(list_, &QListWidget::itemDoubleClicked, buttons, [buttons] { emit buttons->accepted(); });
  resize(480, 300);
}

}  // namespace sorvane
