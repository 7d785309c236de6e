#include "shell/dialog_template.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

namespace sorvane {

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  // The average over the letters, not the font's own figure, which counts digits and
  // punctuation and differs much from face to face.
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return DialogBaseUnits{(letters / 26 + 1) / 2, metrics.height()};
}

QRect DialogUnitsToPixels(const DialogBaseUnits& units, int x, int y, int width, int height) {
  const auto across = [&](int du) { return (du * units.x + 2) / 4; };
  const auto down = [&](int du) { return (du * units.y + 4) / 8; };
  return QRect(across(x), down(y), across(width), down(height));
}

std::vector<std::vector<int>> RadioGroupsOf(std::span<const ControlTemplate> controls) {
  std::vector<std::vector<int>> groups;
  bool open = false;  // the last group still takes radio buttons
  for (const ControlTemplate& c : controls) {
    if ((c.marks & kGroup) != 0) open = false;
    if (c.kind != ControlKind::RadioButton) continue;
    if (!open) groups.emplace_back();
    groups.back().push_back(c.id);
    open = true;
  }
  return groups;
}

namespace {

QWidget* MakeControl(const ControlTemplate& c, QWidget* parent) {
  const QString text = QString::fromUtf8(c.text);
  switch (c.kind) {
    case ControlKind::CheckBox:
      return new QCheckBox(text, parent);
    case ControlKind::RadioButton: {
      auto* radio = new QRadioButton(text, parent);
      radio->setAutoExclusive(false);  // its QButtonGroup excludes
      return radio;
    }
    case ControlKind::StaticText: {
      auto* label = new QLabel(text, parent);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: {
      auto* button = new QPushButton(text, parent);
      button->setAutoDefault(false);
      button->setDefault(c.kind == ControlKind::DefaultPushButton);
      return button;
    }
    case ControlKind::EditField:
      return new QLineEdit(text, parent);
  }
  return nullptr;
}

}  // namespace

TemplateDialog::TemplateDialog(const DialogTemplate& layout, QWidget* owner, Qt::WindowFlags flags,
                               const ControlMaker& maker)
    : QDialog(owner, flags), layout_(layout) {
  setWindowTitle(QString::fromUtf8(layout.caption));
  units_ = BaseUnitsOf(font());
  const QRect client = DialogUnitsToPixels(units_, 0, 0, layout.width, layout.height);
  setFixedSize(client.size());

  for (const std::vector<int>& ids : RadioGroupsOf(layout.controls)) {
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int id : ids) groups_[id] = group;
  }
  int right = client.width();
  for (const ControlTemplate& c : layout.controls) {
    QWidget* control = maker ? maker(c, this) : nullptr;
    if (control == nullptr) control = MakeControl(c, this);
    QRect place = DialogUnitsToPixels(units_, c.x, c.y, c.width, c.height);
    // A face wider than the one the template was drawn for, or a larger check mark, would
    // cut the text: such a control grows to the right, and the dialog with it.
    if (c.kind == ControlKind::CheckBox || c.kind == ControlKind::RadioButton || c.kind == ControlKind::StaticText) {
      const int needed = control->sizeHint().width();
      if (needed > place.width()) {
        place.setWidth(needed);
        right = std::max(right, place.right() + 1 + (units_.x + 1) / 2);
      }
    }
    control->setGeometry(place);
    if (c.kind != ControlKind::StaticText)
      control->setFocusPolicy((c.marks & kTab) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
    if (c.id == kNoId) continue;
    controls_[c.id] = control;
    if (auto it = groups_.find(c.id); it != groups_.end())
      it->second->addButton(static_cast<QAbstractButton*>(control), c.id);
  }
  if (right > client.width()) setFixedWidth(right);
}

QWidget* TemplateDialog::Control(int id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

QAbstractButton* TemplateDialog::Button(int id) const { return qobject_cast<QAbstractButton*>(Control(id)); }

QLineEdit* TemplateDialog::Field(int id) const { return qobject_cast<QLineEdit*>(Control(id)); }

QButtonGroup* TemplateDialog::GroupOf(int id) const {
  const auto it = groups_.find(id);
  return it == groups_.end() ? nullptr : it->second;
}

void TemplateDialog::ShowFlagBoxes(std::span<const FlagBox> boxes, std::uint16_t flags) const {
  for (const FlagBox& box : boxes) Button(box.id)->setChecked((flags & box.bit) != 0);
}

void TemplateDialog::TrackFlagBoxes(std::span<const FlagBox> boxes, std::uint16_t& flags) {
  for (const FlagBox& box : boxes) {
    connect(Button(box.id), &QAbstractButton::clicked, this, [&flags, bit = box.bit](bool checked) {
      flags = static_cast<std::uint16_t>(checked ? (flags | bit) : (flags & ~bit));
    });
  }
}

void TemplateDialog::showEvent(QShowEvent* event) {
  if (!placed_ && parentWidget() != nullptr) {
    placed_ = true;
    const QRect offset = DialogUnitsToPixels(units_, layout_.x, layout_.y, 0, 0);
    QWidget* owner = parentWidget()->window();
    move(owner->mapToGlobal(QPoint(0, 0)) + offset.topLeft());
  }
  QDialog::showEvent(event);
}

}  // namespace sorvane
