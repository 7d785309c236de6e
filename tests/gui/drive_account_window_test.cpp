// View > Drive Accounting over a real tree, from the main window's scan and from a scan of
// its own.
#include "shell/drive_account_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTreeWidget>

#include "settings/profile_store.h"
#include "shell/main_window.h"
#include "support/temp_tree.h"
#include "usage/drives/drives.h"
#include "support/window_waits.h"

namespace sorvane {
namespace {

class DriveAccountWindowTest : public ::testing::Test {
 protected:
  // The drive holds 256 KiB under a, 64 KiB under b and 8 KiB at its top. The fixture drive source
  // reports that directory as a fixed drive named "Data", so the accounting has a drive to
  // measure.
  void SetUp() override {
    tree.WriteFile("drive/a/x.bin", 256 * 1024);
    tree.WriteFile("drive/b/y.bin", 64 * 1024);
    tree.WriteFile("drive/top.bin", 8 * 1024);
    drives.AddDrive(tree.Abs("drive"), kDriveFixed, "Data");
  }

  // Triggers the menu command and waits until the window has computed its account. It returns null
  // when the command opened no window, so callers ASSERT on the result before using it.
  DriveAccountWindow* OpenAccount(MainWindow& window) {
    test::MenuCommand(window, QStringLiteral("Drive &Accounting..."))->trigger();
    DriveAccountWindow* account = window.AccountWindow();
    if (account == nullptr) return nullptr;
    EXPECT_TRUE(test::RunEventsUntil([&] { return account->Account().has_value(); }));
    return account;
  }

  // The part's row: its name, size and how sure the figure is.
  static std::vector<std::string> Row(const DriveAccountWindow& account, const char* part) {
    for (int i = 0; i < account.PartList()->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = account.PartList()->topLevelItem(i);
      if (item->text(0) == QLatin1String(part))
        return {item->text(0).toStdString(), item->text(1).toStdString(), item->text(2).toStdString()};
    }
    // A missing part fails the test here, naming the part, and an empty row is returned.
    ADD_FAILURE() << "no row " << part;
    return {};
  }

  test::TempTree tree;
  FixtureDriveSource drives;
  ProfileStore store{tree.Abs("config/sorvane.ini")};
  Settings settings;
};

TEST_F(DriveAccountWindowTest, PartsFromTheMainWindowsScanAddUpToTheDrive) {
  auto window = test::OpenAfterFirstRebuild({{tree.Abs("drive"), "/"}, 2, &drives, &store}, settings);
  const std::uint64_t treeBytes = window->Controller().View().root->treeBytes;
  DriveAccountWindow* account = OpenAccount(*window);
  ASSERT_NE(account, nullptr);
  ASSERT_TRUE(account->Account());
  std::uint64_t sum = 0;
  for (const AccountPart& part : account->Account()->parts) sum += part.bytes;
  EXPECT_EQ(sum, account->Account()->driveBytes);
  EXPECT_EQ(account->PartList()->topLevelItemCount(), static_cast<int>(account->Account()->parts.size()));
  // The first part is the scanned tree. Because the main window scanned from the drive's root, its
  // bytes equal the root's treeBytes.
  EXPECT_EQ(account->Account()->parts.front().bytes, treeBytes);
  EXPECT_EQ(Row(*account, "free for users")[2], "exact");
  EXPECT_EQ(Row(*account, "hidden under mount points")[1], "0 bytes");

  // A second command brings the same window forward.
  test::MenuCommand(*window, QStringLiteral("Drive &Accounting..."))->trigger();
  EXPECT_EQ(window->AccountWindow(), account);
}

// Opened at /a/, the main window holds a tree that starts below the drive's root, so the account
// cannot take its first part from it.
TEST_F(DriveAccountWindowTest, BelowTheRootTheWindowScansTheRootItself) {
  auto window = test::OpenAfterFirstRebuild({{tree.Abs("drive"), "/a/"}, 2, &drives, &store}, settings);
  ASSERT_EQ(window->Controller().State().retainedPath, "/a/");
  DriveAccountWindow* account = OpenAccount(*window);
  ASSERT_NE(account, nullptr);
  ASSERT_TRUE(account->Account());
  ScanControl control;
  // The expected figure comes from a fresh ScanTotalsAt over the whole drive, with the same 2 the
  // window was given.
  EXPECT_EQ(account->Account()->parts.front().bytes, ScanTotalsAt(tree.Abs("drive"), 2, control)->treeBytes);
}

}  // namespace
}  // namespace sorvane
