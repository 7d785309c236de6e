#pragma once
// "Sorvane: Print ": shown while a report page goes to the printer, with the one button
// that abandons the job. Its close button is disabled, so only the button (or Enter, or
// Escape) ends it.

#include <functional>

#include "shell/dialog_template.h"

namespace sorvane {

inline constexpr int kIdPrintDocument = 501;

extern const DialogTemplate kPrintCancelTemplate;

class PrintCancelWindow : public TemplateDialog {
 public:
  // cancelled runs once, when the user cancels; the window then hides at once and deletes
  // itself once the event loop comes round.
  PrintCancelWindow(QWidget* owner, std::function<void()> cancelled);

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Cancel();

  std::function<void()> cancelled_;
};

}  // namespace sorvane
