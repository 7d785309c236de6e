#include "shell/print_options_dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <array>

#include "settings/settings_sections.h"

namespace sorvane {
namespace {

using K = ControlKind;

constexpr ControlTemplate kControls[] = {
    {kIdShowLargeTree, K::CheckBox, "Show Largest Directory Trees", 6, 8, 144, 12, kTab},
    {kIdFileInTree, K::CheckBox, "Show Largest File in Each Tree", 17, 25, 130, 12, kTab},
    {kNoId, K::StaticText, "Limit Directory Display by:", 6, 51, 100, 12, kGroup},
    {kIdCount, K::RadioButton, "Count", 6, 69, 60, 12, kTab},
    {kIdPercent, K::RadioButton, "Percent", 112, 69, 60, 12, kTab},
    {kIdPercentField, K::EditField, "", 119, 86, 16, 12, kTab},
    {kNoId, K::StaticText, "% of disk", 138, 88, 36, 8, kGroup},
    {kIdTop, K::RadioButton, "Top ", 17, 86, 26, 12, kTab},
    {kIdAll, K::RadioButton, "All", 17, 101, 46, 12, kTab},
    {kIdCountField, K::EditField, "", 41, 86, 22, 12, kTab},
    {kIdOk, K::DefaultPushButton, "OK", 12, 120, 37, 14, kTab},
    {kIdCancel, K::PushButton, "Cancel", 55, 120, 37, 14, kTab},
    {kIdReset, K::PushButton, "Reset", 98, 120, 37, 14, kTab},
    {kIdDefaults, K::PushButton, "Defaults", 141, 120, 37, 14, kTab},
};

// Where a refused number is explained: the free corner right of "All", above the buttons.
constexpr int kMessageX = 66, kMessageY = 102, kMessageWidth = 124, kMessageHeight = 10;

constexpr std::array<FlagBox, 2> kFlagBoxes{{{kIdShowLargeTree, kShowLargeTree}, {kIdFileInTree, kFileInTree}}};

// Each radio pair: the button that sets its bit, the one that clears it.
struct FlagPair {
  int setId;
  int clearId;
  std::uint16_t bit;
};
constexpr std::array<FlagPair, 2> kFlagPairs{{{kIdCount, kIdPercent, kLimitByCount}, {kIdAll, kIdTop, kShowAll}}};

// The two numbers, taken in only by OK.
struct LimitField {
  int id;
  int max;
  std::int16_t PrintSettings::*value;
};
constexpr std::array<LimitField, 2> kLimitFields{{
    {kIdCountField, kMaxCountLimit, &PrintSettings::countLimit},
    {kIdPercentField, kMaxPercentLimit, &PrintSettings::percentLimit},
}};

std::uint16_t WithBit(std::uint16_t flags, std::uint16_t bit, bool on) {
  return static_cast<std::uint16_t>(on ? (flags | bit) : (flags & ~bit));
}

void MarkField(QLineEdit* field, bool marked) {
  if (!marked) {
    field->setPalette(QPalette());
    return;
  }
  QPalette palette = field->palette();
  palette.setColor(QPalette::Base, QColor(255, 205, 205));
  palette.setColor(QPalette::Text, Qt::black);
  field->setPalette(palette);
}

}  // namespace

const DialogTemplate kPrintOptionsTemplate{"Sorvane: Print Options", 20, 20, 194, 138, kControls};

std::optional<int> ParseLimit(const QString& text, int max) {
  const QString digits = text.trimmed();
  if (digits.isEmpty() || digits.size() > 9) return std::nullopt;
  for (QChar c : digits)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  const int value = digits.toInt();
  if (value > max) return std::nullopt;
  return value;
}

PrintOptionsDialog::PrintOptionsDialog(PrintSettings& print, ProfileStore& store, QWidget* owner)
    : TemplateDialog(kPrintOptionsTemplate, owner, Qt::Dialog),
      print_(print),
      store_(store),
      working_(print) {
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  // No length limit: a value from a hand-edited file is shown whole, and refused whole.
  for (const LimitField& limit : kLimitFields)
    connect(Field(limit.id), &QLineEdit::textEdited, this, [this] { ClearRefusal(); });

  message_ = new QLabel(this);
  message_->setTextFormat(Qt::PlainText);
  message_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  message_->setGeometry(DialogUnitsToPixels(BaseUnits(), kMessageX, kMessageY, kMessageWidth, kMessageHeight));

  TrackFlagBoxes(kFlagBoxes, working_.flags);
  for (const FlagPair& pair : kFlagPairs) {
    connect(GroupOf(pair.setId), &QButtonGroup::idClicked, this,
            [this, pair](int id) { working_.flags = WithBit(working_.flags, pair.bit, id == pair.setId); });
  }
  connect(Button(kIdOk), &QAbstractButton::clicked, this, [this] { Ok(); });
  connect(Button(kIdCancel), &QAbstractButton::clicked, this, [this] { reject(); });
  connect(Button(kIdReset), &QAbstractButton::clicked, this, [this] { Take(print_); });
  connect(Button(kIdDefaults), &QAbstractButton::clicked, this, [this] { Take(kDefaultPrintSettings); });
  ShowPrintChoices(working_);
}

QString PrintOptionsDialog::Message() const { return message_->text(); }

void PrintOptionsDialog::ShowPrintChoices(const PrintSettings& record) {
  ShowFlagBoxes(kFlagBoxes, record.flags);
  for (const FlagPair& pair : kFlagPairs)
    Button(HasFlag(record.flags, pair.bit) ? pair.setId : pair.clearId)->setChecked(true);
  for (const LimitField& limit : kLimitFields) Field(limit.id)->setText(QString::number(record.*(limit.value)));
}

void PrintOptionsDialog::Take(const PrintSettings& record) {
  ClearRefusal();
  ShowPrintChoices(record);
  working_ = record;
}

void PrintOptionsDialog::Ok() {
  ClearRefusal();
  PrintSettings taken = working_;
  for (const LimitField& limit : kLimitFields) {
    const std::optional<int> value = ParseLimit(Field(limit.id)->text(), limit.max);
    if (!value) {
      Refuse(Field(limit.id), QStringLiteral("Enter a whole number, 0 to %1.").arg(limit.max));
      return;
    }
    taken.*(limit.value) = static_cast<std::int16_t>(*value);
  }
  working_ = taken;
  print_ = working_;
  WritePrintSettings(store_, print_);
  accept();
}

void PrintOptionsDialog::Refuse(QLineEdit* field, const QString& message) {
  MarkField(field, true);
  message_->setText(message);
  field->setFocus();
  field->selectAll();
}

void PrintOptionsDialog::ClearRefusal() {
  message_->clear();
  for (const LimitField& limit : kLimitFields) MarkField(Field(limit.id), false);
}

}  // namespace sorvane
