// The Options and Help commands of the main window: at most one of each dialog, the rebuild
// that the Labelling command asks for, and the help window's life.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTextBrowser>
#include <QThread>
#include <functional>

#include "shell/help_window.h"
#include "shell/label_options_dialog.h"
#include "shell/main_window.h"
#include "shell/print_options_dialog.h"
#include "support/temp_tree.h"
#include "support/window_waits.h"

namespace sorvane {
namespace {

using test::MenuCommand;
using test::WaitUntil;

// By dynamic_cast: the windows carry no meta-object of their own for findChildren to tell.
template <typename Child>
int OpenCount(QWidget& window) {
  // Only visible children are counted, so a dialog that is hidden but not yet deleted does not
  // count as open.
  int count = 0;
  for (QWidget* child : window.findChildren<QWidget*>())
    if (dynamic_cast<Child*>(child) != nullptr && child->isVisible()) ++count;
  return count;
}

// Each test gets a small fixture drive with two files. The settings path points at a file that
// does not exist yet, so the window starts as on a first run.
class OptionsMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.WriteFile("drive/a/x.bin", 64 * 1024);
    tree.WriteFile("drive/b.bin", 8 * 1024);
    drives.AddDrive(tree.Abs("drive"), kDriveFixed, "Data");
  }

  std::unique_ptr<MainWindow> Open() {
    MainWindowSetup setup{{tree.Abs("drive"), "/"}, 1, &drives, &store};
    auto window = std::make_unique<MainWindow>(setup, settings);
    window->resize(600, 450);
    window->show();
    MainWindow* w = window.get();
    // Open returns only once the first rebuild has finished, so every test starts with a built
    // display. The raw pointer is captured because the unique_ptr is moved out when Open returns.
    WaitUntil([w] { return w->RebuildsDone() >= 1 && !w->Controller().Rebuilding(); });
    return window;
  }

  test::TempTree tree;
  FixtureDriveSource drives;
  ProfileStore store{tree.Abs("config/sorvane.ini")};
  Settings settings;
};

TEST_F(OptionsMenuTest, DialogsShowTheFirstRunChoices) {
  auto window = Open();  // no settings file: a first run
  MenuCommand(*window, QStringLiteral("&Labelling..."))->trigger();
  LabelOptionsDialog* labels = window->OptionsDialog();
  ASSERT_NE(labels, nullptr);
  // These ids are expected checked on a first run: LabelPie and the first button of each label
  // group.
  for (int id : {kIdLabelPie, 302, 305, 309, 312})
    EXPECT_TRUE(labels->Button(id)->isChecked()) << id;
  for (int id : {kIdShowExpBranch, kIdLowerCase, kIdFreeSpaceSlice, 303, 304, 306, 307, 310, 311, 313, 314})
    EXPECT_FALSE(labels->Button(id)->isChecked()) << id;

  MenuCommand(*window, QStringLiteral("Printing..."))->trigger();
  PrintOptionsDialog* print = window->PrintOptions();
  ASSERT_NE(print, nullptr);
  for (int id : {kIdShowLargeTree, kIdFileInTree, kIdCount, kIdTop}) EXPECT_TRUE(print->Button(id)->isChecked()) << id;
  for (int id : {kIdPercent, kIdAll}) EXPECT_FALSE(print->Button(id)->isChecked()) << id;
  EXPECT_EQ(print->Field(kIdCountField)->text(), QStringLiteral("10"));
  EXPECT_EQ(print->Field(kIdPercentField)->text(), QStringLiteral("90"));
}

// Each Labelling command is expected to start a rebuild while reusing the one dialog. Both rebuild
// and refresh must finish before the next round.
TEST_F(OptionsMenuTest, LabellingAgainOpensNoSecondDialogButRebuildsAgain) {
  auto window = Open();
  QAction* labelling = MenuCommand(*window, QStringLiteral("&Labelling..."));
  for (int round = 1; round <= 2; ++round) {
    const int before = window->RebuildsDone();
    labelling->trigger();
    EXPECT_EQ(OpenCount<LabelOptionsDialog>(*window), 1) << round;
    MainWindow* w = window.get();
    // Labelling rebuilds behind the display: wait for that rescan too.
    WaitUntil([w, before] {
      return w->RebuildsDone() > before && !w->Controller().Rebuilding() && !w->Controller().Refreshing();
    });
  }
  // A QPointer is used because Ok may delete the dialog.
  QPointer<LabelOptionsDialog> dialog = window->OptionsDialog();

  // Ok with a new label unit redraws from the tree on display, without a rebuild.
  int before = window->RebuildsDone();
  // A new segment unit must reach the settings without setting refresh. After about 200 ms of
  // event processing, the rebuild count must not have moved.
  dialog->Button(kSegmentKilobytes)->click();
  dialog->Button(kIdOk)->click();
  EXPECT_EQ(settings.labels.segmentLabel, kSegmentKilobytes);
  EXPECT_FALSE(window->Controller().State().refresh);
  for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(window->RebuildsDone(), before);

  // Names in lower case come from the scan: Ok with that choice rebuilds.
  labelling->trigger();
  // The rebuild started by the command is waited for first, so the `before` taken next counts only
  // the rebuild caused by Ok.
  WaitUntil([&] {
    return window->RebuildsDone() > before && !window->Controller().Rebuilding() && !window->Controller().Refreshing();
  });
  dialog = window->OptionsDialog();
  before = window->RebuildsDone();
  // The lower-case choice must set refresh, and the rebuild count must then rise past `before`.
  dialog->Button(kIdLowerCase)->click();
  dialog->Button(kIdOk)->click();
  EXPECT_TRUE(HasFlag(settings.labels.flags, kLowerCase));
  EXPECT_TRUE(window->Controller().State().refresh);
  WaitUntil([&] { return window->RebuildsDone() > before && !window->Controller().Rebuilding(); });

  // Closed, the command opens a fresh dialog.
  labelling->trigger();
  // The new dialog must show the lower-case choice stored by the previous Ok.
  EXPECT_EQ(OpenCount<LabelOptionsDialog>(*window), 1);
  EXPECT_TRUE(window->OptionsDialog()->Button(kIdLowerCase)->isChecked());
}

TEST_F(OptionsMenuTest, PrintingAgainOpensNoSecondDialog) {
  auto window = Open();
  QAction* printing = MenuCommand(*window, QStringLiteral("Printing..."));
  printing->trigger();
  PrintOptionsDialog* first = window->PrintOptions();
  printing->trigger();
  // The second Printing command must return the same dialog. Unlike Labelling, it must not ask for
  // a refresh.
  EXPECT_EQ(window->PrintOptions(), first);
  EXPECT_EQ(OpenCount<PrintOptionsDialog>(*window), 1);
  EXPECT_FALSE(window->Controller().State().refresh);
}

// Two Contents commands must give one help window. It is a top-level window yet a child of the
// main window, so destroying the main window must delete it, which the QPointer then shows as
// null.
TEST_F(OptionsMenuTest, HelpContentsShowsTheHelpPageUntilTheWindowGoes) {
  auto window = Open();
  QAction* contents = MenuCommand(*window, QStringLiteral("&Contents"));
  contents->trigger();
  contents->trigger();
  EXPECT_EQ(OpenCount<HelpWindow>(*window), 1);
  QPointer<HelpWindow> help = window->Help();
  ASSERT_FALSE(help.isNull());
  EXPECT_TRUE(help->isWindow());
  EXPECT_TRUE(help->Browser()->toPlainText().contains(QStringLiteral("sorvane.ini")));
  window.reset();
  EXPECT_TRUE(help.isNull());
}

}  // namespace
}  // namespace sorvane
