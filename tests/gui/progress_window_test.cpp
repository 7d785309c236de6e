// The progress windows: laid out as their templates over their owner, and never closed
// by the user while their scan runs.
#include "shell/progress_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "chart/size_text.h"
#include "shell/dialog_template.h"
#include "usage/scan/scan_control.h"

namespace sorvane {
namespace {

TEST(ProgressWindow, SitsAtItsTemplatePlaceWithTheHeadingLeftAligned) {
  QWidget owner;
  owner.setGeometry(100, 120, 600, 400);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  ScanControl control;
  ProgressWindow progress(control, &owner);
  progress.show();
  QApplication::processEvents();
  const DialogBaseUnits units = BaseUnitsOf(progress.font());
  // The template's place; below its two lines, the counts and Stop.
  const QRect place = DialogUnitsToPixels(units, 18, 18, 196, 64);
  EXPECT_EQ(progress.pos(), owner.mapToGlobal(place.topLeft()));
  EXPECT_EQ(progress.size(), place.size());
  QLabel* heading = nullptr;
  for (QLabel* label : progress.findChildren<QLabel*>())
    if (label->text() == QStringLiteral("Reading Directory:")) heading = label;
  ASSERT_NE(heading, nullptr);
  EXPECT_TRUE(heading->alignment() & Qt::AlignLeft);
  EXPECT_EQ(heading->geometry(), DialogUnitsToPixels(units, 64, 6, 67, 8));
  EXPECT_EQ(progress.PathText(), QStringLiteral(" "));

  ProgressWindow files(control, &owner, ProgressKind::Files);
  files.show();
  QApplication::processEvents();
  EXPECT_EQ(files.windowTitle(), QStringLiteral("Sorvane: File Status"));
  EXPECT_EQ(files.StatusText(), QStringLiteral("Reading Files ..."));
  EXPECT_EQ(files.pos(), owner.mapToGlobal(DialogUnitsToPixels(units, 46, 18, 131, 18).topLeft()));
}

TEST(ProgressWindow, CloseDoesNothingWhileStopAndEscStopTheScan) {
  QWidget owner;
  owner.show();
  ScanControl control;
  control.CountEntered();
  control.CountFiles(1234, 5'000'000);
  ProgressWindow progress(control, &owner);
  int stops = 0;
  progress.stop = [&] { ++stops; };
  progress.show();
  QTest::qWait(200);  // one poll
  EXPECT_EQ(progress.CountsText(), QStringLiteral("1 directories, 1,234 files, 5,000,000 bytes"));
  EXPECT_FALSE(progress.close());
  EXPECT_EQ(stops, 0);
  QTest::keyClick(&progress, Qt::Key_Escape);
  EXPECT_EQ(stops, 1);
  QPushButton* button = progress.findChild<QPushButton*>();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("Stop"));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(stops, 2);
  QApplication::processEvents();
  EXPECT_TRUE(progress.isVisible());
  EXPECT_FALSE(progress.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                         Qt::WindowCloseButtonHint));
  EXPECT_FALSE(control.Cancelled());
}

// A large disk's counts widen the window rather than lose digits; small counts keep the
// template's width.
TEST(ProgressWindow, TheCountsLineWidensTheWindowAndNeverCutsANumber) {
  QWidget owner;
  owner.show();
  struct Case {
    std::uint64_t files, bytes;
  } cases[] = {
      {3, 4096},
      {1'234'567, 21'846'687'744},
      {4'000'000'000, 18'446'744'073'709'551'615ull},
  };
  for (const Case& c : cases) {
    ScanControl control;
    control.CountEntered();
    control.CountFiles(c.files, c.bytes);
    ProgressWindow progress(control, &owner);
    const QSize templateSize = progress.size();
    const int templateLine = DialogUnitsToPixels(BaseUnitsOf(progress.font()), 5, 28, 185, 8).width();
    progress.show();
    QTest::qWait(200);  // one poll
    QLabel* counts = nullptr;
    for (QLabel* label : progress.findChildren<QLabel*>())
      if (label->text() == progress.CountsText()) counts = label;
    ASSERT_NE(counts, nullptr);
    const int textWidth = counts->fontMetrics().horizontalAdvance(counts->text());
    EXPECT_TRUE(counts->text().endsWith(QString::fromStdString(FormatThousands(c.bytes)) + QStringLiteral(" bytes")));
    EXPECT_GE(counts->width(), textWidth) << c.bytes;
    EXPECT_LE(counts->geometry().right(), progress.width()) << c.bytes;
    EXPECT_EQ(progress.width() > templateSize.width(), textWidth > templateLine) << c.bytes;
    if (c.bytes > 1'000'000'000'000'000'000ull) EXPECT_GT(progress.width(), templateSize.width());
    EXPECT_EQ(progress.height(), templateSize.height());
    QPushButton* stop = progress.findChild<QPushButton*>();
    ASSERT_NE(stop, nullptr);
    EXPECT_NEAR(stop->geometry().center().x(), progress.width() / 2, 2);  // Stop stays in the middle
  }
}

}  // namespace
}  // namespace sorvane
