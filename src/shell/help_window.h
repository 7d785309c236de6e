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

 private:
  QTextBrowser* browser_;
};

}  // namespace sorvane
