// The About box (its picture, lines, widening and keys) and the help page.
#include "shell/about_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTextBrowser>

#include "shell/help_window.h"
#include "shell/label_options_dialog.h"
#include "shell/print_options_dialog.h"

namespace sorvane {
namespace {

int TemplateWidth(const AboutBox& box) {
  return DialogUnitsToPixels(box.BaseUnits(), 0, 0, kAboutTemplate.width, kAboutTemplate.height).width();
}

// The first row, from the top, with a dark pixel right of the picture.
int FirstTextRow(const QImage& image, int fromX) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = fromX; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 100) return y;
  return -1;
}

TEST(AboutBox, ShowsThePictureAndThreeLinesOneStepApart) {
  AboutBox box(nullptr);
  EXPECT_EQ(box.windowTitle().toStdString(), "About");
  EXPECT_TRUE(box.isModal());
  EXPECT_EQ(box.Picture().size(), QSize(130, 170));
  EXPECT_EQ(SorvaneAboutLines()[0].toStdString(), "Sorvane V1.4");
  box.show();
  QApplication::processEvents();
  int widest = 0;
  for (const QString& line : SorvaneAboutLines()) widest = std::max(widest, box.fontMetrics().horizontalAdvance(line));
  EXPECT_EQ(box.width(), std::max(TemplateWidth(box), widest + box.Picture().width() + 30));

  const QImage first = box.grab().toImage();
  const int top = FirstTextRow(first, box.Picture().width() + 1);
  EXPECT_GE(top, box.LineStep());
  EXPECT_LT(top, 2 * box.LineStep());
  // Covered and uncovered, it draws the same again.
  box.hide();
  box.show();
  box.repaint();
  EXPECT_EQ(box.grab().toImage(), first);
}

TEST(AboutBox, WidensForALongLineAndStaysSo) {
  const QString longLine = QStringLiteral("A notice line far too long for the box to hold as it comes from its template");
  for (int line : {1, 2}) {
    AboutLines lines = SorvaneAboutLines();
    lines[static_cast<std::size_t>(line)] = longLine;
    AboutBox box(nullptr, lines);
    box.show();
    QApplication::processEvents();
    const int needed = box.fontMetrics().horizontalAdvance(longLine) + box.Picture().width() + 30;
    ASSERT_GT(needed, TemplateWidth(box));
    EXPECT_EQ(box.width(), needed) << line;
    box.repaint();
    QApplication::processEvents();
    EXPECT_EQ(box.width(), needed) << line;
    // The whole line is drawn: dark pixels reach its end.
    const QImage image = box.grab().toImage();
    const int right = box.Picture().width() + 10 + box.fontMetrics().horizontalAdvance(longLine);
    bool inkNearEnd = false;
    for (int y = 0; y < image.height() && !inkNearEnd; ++y)
      for (int x = right - 8; x < right; ++x) inkNearEnd = inkNearEnd || qGray(image.pixel(x, y)) < 100;
    EXPECT_TRUE(inkNearEnd) << line;
  }
}

TEST(AboutBox, OkAndEnterCloseItEscDoesNot) {
  {
    AboutBox box(nullptr);
    EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    box.show();
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_TRUE(box.isVisible());
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), 1);
  }
  {
    AboutBox box(nullptr);
    box.show();
    box.Button(kIdOk)->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), 1);
  }
  {  // Closed by the window system, it ends as OK does.
    AboutBox box(nullptr);
    box.show();
    box.close();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), 1);
  }
}

// Esc reaches the window from the page, which has the focus, and closes it; Shift+Esc and a
// page key (Page Down) leave it open.
TEST(HelpWindow, EscClosesItFromThePage) {
  HelpWindow help(nullptr);
  help.setAttribute(Qt::WA_DeleteOnClose, false);  // on the stack here
  help.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
  help.Browser()->setFocus();
  QTest::keyClick(help.Browser(), Qt::Key_PageDown);
  QTest::keyClick(help.Browser(), Qt::Key_Escape, Qt::ShiftModifier);
  EXPECT_TRUE(help.isVisible());
  QTest::keyClick(help.Browser(), Qt::Key_Escape);
  EXPECT_FALSE(help.isVisible());
}

// The help page explains every option by the words the dialogs show.
TEST(HelpPage, NamesEveryOptionOfTheDialogs) {
  HelpWindow help(nullptr);
  const QString page = help.Browser()->toPlainText();
  ASSERT_TRUE(page.contains(QStringLiteral("Where the settings live")));
  for (const DialogTemplate* layout : {&kLabelOptionsTemplate, &kPrintOptionsTemplate}) {
    for (const ControlTemplate& c : layout->controls) {
      const QString text = QString::fromUtf8(c.text).trimmed();
      if (!text.isEmpty()) {
        EXPECT_TRUE(page.contains(text)) << c.text;
      }
    }
  }
  for (const char* option : {"--list", "--report", "--pdf", "--screenshot", "--apparent-size", "--threads"})
    EXPECT_TRUE(page.contains(QString::fromUtf8(option))) << option;
}

}  // namespace
}  // namespace sorvane
