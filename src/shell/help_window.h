#pragma once
// Sorvane's help page (bundled HTML) in a window of its own. It belongs to the main window
// and goes with it.

#include <QWidget>

class QTextBrowser;

namespace sorvane {

inline constexpr const char* kHelpPage = "qrc:/help.html";

class HelpWindow : public QWidget {
 public:
  explicit HelpWindow(QWidget* owner);

  QTextBrowser* Browser() const { return browser_; }

 protected:
  // Esc closes the window, as it closes the dialogs; the page ignores the key and passes it up.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QTextBrowser* browser_;
};

}  // namespace sorvane
