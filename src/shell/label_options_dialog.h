#pragma once
// "Sorvane: Options": the labelling choices. Modeless; it edits a working copy that Ok makes
// the current labels and writes to [Labels]. Cancel and the window's close button discard
// it. Ok tells the owner through applied, with the labels as they were before.

#include <functional>

#include "settings/profile_store.h"
#include "settings/settings_records.h"
#include "shell/dialog_template.h"

namespace sorvane {

// The check boxes; the radio buttons are the settings' own values (302 to 314).
inline constexpr int kIdLabelPie = 301;
inline constexpr int kIdShowExpBranch = 315;
inline constexpr int kIdLowerCase = 316;
inline constexpr int kIdFreeSpaceSlice = 317;

extern const DialogTemplate kLabelOptionsTemplate;

class LabelOptionsDialog : public TemplateDialog {
 public:
  // labels is the current record, which Ok replaces; store receives [Labels].
  LabelOptionsDialog(LabelSettings& labels, ProfileStore& store, QWidget* owner);

  const LabelSettings& WorkingCopy() const { return working_; }

  std::function<void(const LabelSettings& before)> applied;

 private:
  void ShowLabelChoices(const LabelSettings& record);
  void Take(const LabelSettings& record);
  void Ok();

  LabelSettings& labels_;
  ProfileStore& store_;
  LabelSettings working_;
};

}  // namespace sorvane
