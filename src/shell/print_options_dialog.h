#pragma once
// "Sorvane: Print Options": what the report shows and how many rows it takes. Modeless; it
// edits a working copy that OK, once both numbers are whole and in range, makes the current
// print settings and writes to [Print]. A number out of range keeps the dialog open with
// the field marked; Cancel and the window's close button discard everything.

#include <optional>

#include "settings/profile_store.h"
#include "settings/settings_records.h"
#include "shell/dialog_template.h"

class QLabel;
class QLineEdit;

namespace sorvane {

inline constexpr int kIdShowLargeTree = 401;
inline constexpr int kIdFileInTree = 402;
inline constexpr int kIdCount = 405;
inline constexpr int kIdPercent = 406;
inline constexpr int kIdCountField = 407;
inline constexpr int kIdTop = 408;
inline constexpr int kIdAll = 409;
inline constexpr int kIdPercentField = 410;

inline constexpr int kMaxCountLimit = 9999;
inline constexpr int kMaxPercentLimit = 100;

extern const DialogTemplate kPrintOptionsTemplate;

// The number typed into a limit field: digits only (blanks around them allowed), 0 to max.
std::optional<int> ParseLimit(const QString& text, int max);

class PrintOptionsDialog : public TemplateDialog {
 public:
  // print is the current record, which OK replaces; store receives [Print].
  PrintOptionsDialog(PrintSettings& print, ProfileStore& store, QWidget* owner);

  const PrintSettings& WorkingCopy() const { return working_; }
  // Why OK was refused; empty while nothing is refused.
  QString Message() const;

 private:
  void ShowPrintChoices(const PrintSettings& record);
  void Take(const PrintSettings& record);
  void Ok();
  void Refuse(QLineEdit* field, const QString& message);
  void ClearRefusal();

  PrintSettings& print_;
  ProfileStore& store_;
  PrintSettings working_;
  QLabel* message_ = nullptr;
};

}  // namespace sorvane
