#include "shell/label_options_dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <array>

#include "settings/settings_sections.h"

namespace sorvane {
namespace {

using K = ControlKind;

constexpr ControlTemplate kControls[] = {
    {kIdLabelPie, K::CheckBox, "Label Pie Segments", 8, 6, 84, 12, kTab},
    {kNoId, K::StaticText, "Segment Labels in :", 22, 24, 64, 8, kGroup},
    {kSegmentPercent, K::RadioButton, "Percentage", 22, 38, 58, 12, kGroup | kTab},
    {kSegmentKilobytes, K::RadioButton, "Kilobytes", 22, 50, 56, 12, kTab},
    {kSegmentMegabytes, K::RadioButton, "Megabytes", 22, 62, 56, 12, kTab},
    {kNoId, K::StaticText, "Free Disk Space in :", 123, 23, 66, 8, kGroup},
    {kSpaceBytes, K::RadioButton, "Bytes", 136, 38, 62, 12, kGroup | kTab},
    {kSpaceKilobytes, K::RadioButton, "Kilobytes", 136, 50, 62, 12, kTab},
    {kSpaceMegabytes, K::RadioButton, "Megabytes", 136, 62, 62, 12, kTab},
    {kIdFreeSpaceSlice, K::CheckBox, "Show free disk space as pie slice", 8, 80, 150, 12, kTab},
    {kNoId, K::StaticText, "Root Directory Label :", 8, 98, 74, 8, kGroup},
    {kRootFull, K::RadioButton, "'Root Directory'", 18, 108, 66, 12, kTab},
    {kRootMedium, K::RadioButton, "'Root'", 18, 122, 66, 12, kTab},
    {kRootShort, K::RadioButton, "'/'", 18, 136, 66, 12, kTab},
    {kNoId, K::StaticText, "Parent Directory Label :", 114, 98, 78, 8, kGroup},
    {kUpFull, K::RadioButton, "'Parent Directory'", 120, 108, 68, 12, kTab},
    {kUpMedium, K::RadioButton, "'Up'", 120, 122, 68, 12, kTab},
    {kUpShort, K::RadioButton, "'..'", 120, 136, 68, 12, kTab},
    {kIdShowExpBranch, K::CheckBox, "Indicate Expandable Branches", 8, 152, 112, 12, kTab},
    {kIdLowerCase, K::CheckBox, "Use Lowercase File Names", 8, 166, 112, 12, kTab},
    {kIdOk, K::PushButton, "Ok", 22, 185, 24, 14, kTab},
    {kIdCancel, K::PushButton, "Cancel", 67, 185, 30, 14, kTab},
    {kIdReset, K::PushButton, "Reset", 118, 185, 24, 14, kTab},
    {kIdDefaults, K::PushButton, "Defaults", 163, 185, 32, 14, kTab},
};

constexpr std::array<FlagBox, 4> kFlagBoxes{{
    {kIdLabelPie, kLabelPie},
    {kIdShowExpBranch, kShowExpBranch},
    {kIdLowerCase, kLowerCase},
    {kIdFreeSpaceSlice, kFreeSpaceSlice},
}};

// Each radio group by its first button, and the field its chosen id goes to.
struct ChoiceGroup {
  int firstId;
  std::uint16_t LabelSettings::*field;
};
constexpr std::array<ChoiceGroup, 4> kChoiceGroups{{
    {kSegmentPercent, &LabelSettings::segmentLabel},
    {kSpaceBytes, &LabelSettings::spaceLabel},
    {kRootFull, &LabelSettings::rootLabel},
    {kUpFull, &LabelSettings::upLabel},
}};

}  // namespace

const DialogTemplate kLabelOptionsTemplate{"Sorvane: Options", 18, 18, 224, 210, kControls};

LabelOptionsDialog::LabelOptionsDialog(LabelSettings& labels, ProfileStore& store, QWidget* owner)
    : TemplateDialog(kLabelOptionsTemplate, owner, Qt::Dialog),
      labels_(labels),
      store_(store),
      working_(labels) {
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  TrackFlagBoxes(kFlagBoxes, working_.flags);
  for (const ChoiceGroup& choice : kChoiceGroups) {
    connect(GroupOf(choice.firstId), &QButtonGroup::idClicked, this,
            [this, field = choice.field](int id) { working_.*field = static_cast<std::uint16_t>(id); });
  }
  connect(Button(kIdOk), &QAbstractButton::clicked, this, [this] { Ok(); });
  connect(Button(kIdCancel), &QAbstractButton::clicked, this, [this] { reject(); });
  connect(Button(kIdReset), &QAbstractButton::clicked, this, [this] { Take(labels_); });
  connect(Button(kIdDefaults), &QAbstractButton::clicked, this, [this] { Take(kDefaultLabelSettings); });
  ShowLabelChoices(working_);
}

void LabelOptionsDialog::ShowLabelChoices(const LabelSettings& record) {
  ShowFlagBoxes(kFlagBoxes, record.flags);
  for (const ChoiceGroup& choice : kChoiceGroups)
    if (QAbstractButton* chosen = GroupOf(choice.firstId)->button(record.*(choice.field))) chosen->setChecked(true);
}

void LabelOptionsDialog::Take(const LabelSettings& record) {
  ShowLabelChoices(record);
  working_ = record;
}

void LabelOptionsDialog::Ok() {
  const LabelSettings before = labels_;
  labels_ = working_;
  WriteLabelSettings(store_, labels_);
  accept();
  if (applied) applied(before);
}

}  // namespace sorvane
