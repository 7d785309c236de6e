// Dialogs built from their templates: radio groups from the group marks, and every text
// readable in its control at the default font and at a large one.
#include "shell/dialog_template.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <memory>

#include "shell/about_box.h"
#include "shell/label_options_dialog.h"
#include "shell/print_options_dialog.h"
#include "support/temp_tree.h"

namespace sorvane {
namespace {

TEST(DialogTemplate, RadioGroupsFollowTheGroupMarks) {
  EXPECT_EQ(RadioGroupsOf(kLabelOptionsTemplate.controls),
            (std::vector<std::vector<int>>{{302, 303, 304}, {305, 306, 307}, {309, 310, 311}, {312, 313, 314}}));
  EXPECT_EQ(RadioGroupsOf(kPrintOptionsTemplate.controls), (std::vector<std::vector<int>>{{405, 406}, {408, 409}}));
  EXPECT_TRUE(RadioGroupsOf(kAboutTemplate.controls).empty());
}

// Sets the application font for one scope; dialogs take it as they are made.
class ScopedAppFont {
 public:
  explicit ScopedAppFont(double scale) : saved_(QApplication::font()) {
    QFont font = saved_;
    font.setPointSizeF(saved_.pointSizeF() * scale);
    QApplication::setFont(font);
  }
  ~ScopedAppFont() { QApplication::setFont(saved_); }

 private:
  QFont saved_;
};

TEST(DialogTemplate, EveryTextFitsItsControlAtTheDefaultAndALargeFont) {
  test::TempTree tree;
  ProfileStore store(tree.Abs("sorvane.ini"));
  LabelSettings labels = kDefaultLabelSettings;
  PrintSettings print = kDefaultPrintSettings;
  const std::vector<std::pair<const DialogTemplate*, std::function<TemplateDialog*()>>> dialogs = {
      {&kLabelOptionsTemplate, [&] { return new LabelOptionsDialog(labels, store, nullptr); }},
      {&kPrintOptionsTemplate, [&] { return new PrintOptionsDialog(print, store, nullptr); }},
      {&kAboutTemplate, [] { return new AboutBox(nullptr); }},
  };
  for (const double scale : {1.0, 2.0}) {
    ScopedAppFont font(scale);
    for (const auto& [layout, make] : dialogs) {
      std::unique_ptr<TemplateDialog> dialog(make());
      dialog->show();
      QApplication::processEvents();
      const QRect client = DialogUnitsToPixels(dialog->BaseUnits(), 0, 0, layout->width, layout->height);
      EXPECT_GE(dialog->width(), client.width()) << layout->caption;
      EXPECT_EQ(dialog->height(), client.height()) << layout->caption;
      for (const ControlTemplate& c : layout->controls) {
        const std::string where = std::string(layout->caption) + " / " + c.text + " at " + std::to_string(scale);
        QWidget* control = c.id == kNoId ? nullptr : dialog->Control(c.id);
        if (control == nullptr) {  // a static text: found by its text
          for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text() == QString::fromUtf8(c.text)) control = label;
        }
        ASSERT_NE(control, nullptr) << where;
        EXPECT_TRUE(dialog->rect().contains(control->geometry())) << where;
        EXPECT_EQ(control->pos(), DialogUnitsToPixels(dialog->BaseUnits(), c.x, c.y, c.width, c.height).topLeft())
            << where;
        if (auto* button = qobject_cast<QPushButton*>(control)) {
          EXPECT_LT(button->fontMetrics().horizontalAdvance(button->text()), button->width()) << where;
        } else if (c.kind != ControlKind::EditField && c.id != kIdAboutPanel) {
          EXPECT_GE(control->width(), control->sizeHint().width()) << where;
          EXPECT_GE(control->height(), control->fontMetrics().height()) << where;
        }
      }
    }
  }
}

}  // namespace
}  // namespace sorvane
