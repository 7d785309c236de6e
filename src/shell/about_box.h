#pragma once
// "About": the picture, the name and version, and two notice lines. Modal; OK and Enter
// close it, Esc does not. A line too wide for the box widens it, never narrows it.

#include <QPixmap>
#include <QString>
#include <array>

#include "shell/dialog_template.h"

namespace sorvane {

inline constexpr int kIdAboutPanel = 5000;

extern const DialogTemplate kAboutTemplate;

// The name and version, then the two notice lines.
using AboutLines = std::array<QString, 3>;
AboutLines SorvaneAboutLines();

class AboutBox : public TemplateDialog {
 public:
  AboutBox(QWidget* owner, const AboutLines& lines = SorvaneAboutLines());

  // The line step: text height plus 3 pixels. Line i (from 0) has its top at (i + 1) steps.
  int LineStep() const;
  const QPixmap& Picture() const { return picture_; }

  void reject() override;  // closing the window ends it like OK

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void MakeRoomForPicture();
  void WidenForLines();

  AboutLines lines_;
  QPixmap picture_;
  QWidget* panel_ = nullptr;
};

// Runs the About box over owner until it is closed.
void ShowAboutBox(QWidget* owner);

}  // namespace sorvane
