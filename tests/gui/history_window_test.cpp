// The window's scan history: what it records, and the changes its legend, slices and
// accessible texts tell, against what --list --since says.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <sqlite3.h>
#include <map>
#include <sstream>

#include "chart/change_text.h"
#include "chart/legend_sink.h"
#include "shell/history_options_dialog.h"
#include "shell/history_window.h"
#include "shell/legend_list.h"
#include "shell/main_window.h"
#include "shell/scan_history.h"
#include "support/changing_tree.h"
#include "support/temp_tree.h"
#include "usage/control/history_location.h"
#include "support/window_waits.h"

namespace sorvane {
namespace {

// Runs SQL straight against a history database file, here to age recorded scans. ASSERT_EQ in a
// void helper only returns from the helper on failure, so the calling test goes on, but the
// failure is still recorded.
void RunSql(const std::string& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Each test gets its own temporary tree, the drive that tree lies on registered as a fixed drive
// named "Data", and a profile store whose settings file sits inside the tree.
class HistoryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteTreeBeforeChanges(tree);
    // The real drive the folder lies on, as the command line finds it.
    std::string mount = test::RunCommand("df --output=target " + test::ShellQuote(tree.Abs("top")) + " | tail -1");
    // The df output piped through tail ends with a newline, which is dropped here.
    mount.pop_back();
    mountPoint = mount;
    // The folder's path relative to its mount point, with a trailing slash: mount /tmp and folder
    // /tmp/a/top give /a/top/, while mount / leaves the whole absolute path.
    currentPath = tree.Abs("top").substr(mount == "/" ? 0 : mount.size()) + "/";
    drives.AddDrive(mountPoint, kDriveFixed, "Data");
  }
  void Change() const { test::ChangeTree(tree); }
  std::unique_ptr<MainWindow> Open() {
    MainWindowSetup setup{{mountPoint, currentPath}, 2, &drives, &store};
    // Messages go to stderr so a test run shows them instead of waiting on a dialog.
    setup.messagesToStderr = true;
    // Returns only after the first rebuild, so the first scan of the folder has already been made.
    return test::OpenAfterFirstRebuild(setup, settings);
  }
  // What the legend's items say: name -> {tool tip, accessible text}.
  static std::map<std::string, std::pair<std::string, std::string>> Items(MainWindow& window) {
    std::map<std::string, std::pair<std::string, std::string>> items;
    LegendModel& model = *window.LegendCodes();
    for (int row = 0; row < model.rowCount(); ++row) {
      const QModelIndex index = model.index(row);
      // Rows whose code is negative are left out, so only coded items are keyed by their display
      // name; a repeated name would keep the last row's texts.
      if (model.CodeAt(row) < 0) continue;
      items[model.data(index, Qt::DisplayRole).toString().toStdString()] = {
          model.data(index, Qt::ToolTipRole).toString().toStdString(),
          model.data(index, Qt::AccessibleTextRole).toString().toStdString()};
    }
    return items;
  }

  test::TempTree tree;
  std::string mountPoint;
  std::string currentPath;
  FixtureDriveSource drives;
  ProfileStore store{tree.Abs("config/sorvane.ini")};
  Settings settings;
};

TEST_F(HistoryWindowTest, TheSecondScanTellsTheChangesAsTheCommandLineDoes) {
  auto window = Open();
  // The first scan must be written to the database before its time is moved back, or the UPDATE
  // would miss it.
  window->History().WaitForWrites();
  // The first scan was made two days ago.
  RunSql(DefaultHistoryPath(), "UPDATE scan SET time = time - 2 * 86400");
  // The tree is changed only after the first scan, so the second scan sees every change.
  Change();
  window->Controller().RescanDirectory();
  test::WaitForRebuilds(*window, 2);
  ASSERT_NE(window->History().Changes(), nullptr);
  const std::int64_t now = std::time(nullptr);
  // Compared as day numbers (seconds divided by 86400), so the seconds between the UPDATE and now
  // cannot make this fail.
  ASSERT_EQ(window->History().Changes()->earlierTime / 86400, (now - 2 * 86400) / 86400);
  const std::string since = " since " + ScanDayText(now - 2 * 86400, now);

  // The command line against the same scan of the same history (the window's second scan is
  // the last one now, so the first is named by its day): every entry's change in bytes.
  window->History().WaitForWrites();
  // Room for a YYYY-MM-DD date: ten characters and the terminating NUL.
  char day[16];
  const std::time_t then = static_cast<std::time_t>(now - 2 * 86400);
  std::tm local{};
  ::localtime_r(&then, &local);
  std::strftime(day, sizeof day, "%Y-%m-%d", &local);
  // The command line is given the day of the first scan in local time, the same day the window
  // names.
  const test::CommandResult listed = test::RunCapturing(test::ShellQuote(SORVANE_BINARY) + " --list --since " + day +
                                                        " " + test::ShellQuote(tree.Abs("top")));
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::map<std::string, std::string> cli;
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) {
    // Each output line is split at its first and last tab: the text between them is the change and
    // the text after the last tab is the name, so "x\t+4096\tgrow" gives cli["grow"] = "+4096".
    const std::size_t a = line.find('\t'), b = line.rfind('\t');
    cli[line.substr(b + 1)] = line.substr(a + 1, b - a - 1);
  }
  struct Case {
    const char* name;
    const char* cliChange;  // empty: worked out from the bytes
    std::string windowLine;
  };
  // The whole allocated size of top/grow/b is what grow is expected to have gained.
  const std::string grown = std::to_string(tree.AllocatedBytes("top/grow/b"));
  // A shrink of 16384 bytes is written "-16.0 KB" (16384 / 1024), and a renamed folder shows as
  // new under its new name, while its old name counts as gone.
  const Case cases[] = {
      {"grow", "", "+" + ChangeSizeText(std::stoull(grown)) + since},
      {"shrink", "-16384", "-16.0 KB" + since},
      {"same", "0", "no change" + since},
      {"new", "new", "new" + since},
      {"new-name", "new", "new" + since},
      {"<files>", "0", "no change" + since},
  };
  const auto items = Items(*window);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(items.contains(c.name));
    const auto& [tip, accessible] = items.at(c.name);
    // The change is the last line of the tool tip and the last comma-separated part of the
    // accessible text.
    EXPECT_TRUE(tip.ends_with("\n" + c.windowLine)) << tip;
    EXPECT_TRUE(accessible.ends_with(", " + c.windowLine)) << accessible;
    ASSERT_TRUE(cli.contains(c.name)) << listed.out;
    // An empty cliChange stands for the byte count of grown, with a plus sign.
    EXPECT_EQ(cli.at(c.name), c.cliChange[0] != '\0' ? std::string(c.cliChange) : "+" + grown);
  }
  // Gone entries: two folders, in one line of the tree-size tool tip, and in --since.
  const DirChanges& changes = *window->History().Changes();
  // The two gone folders are gone and old-name, told together in one line with their summed size.
  EXPECT_EQ(HistoryLine(&changes, now),
            "gone" + since + ": 2 folders, " + ChangeSizeText(changes.goneBytes));
  EXPECT_EQ(cli.count("gone"), 1u);
  EXPECT_EQ(cli.count("old-name"), 1u);
  std::uint64_t goneBytes = 0;
  for (const char* name : {"gone", "old-name"})
    if (cli.contains(name)) goneBytes += std::stoull(cli.at(name).substr(1));
  EXPECT_EQ(changes.goneBytes, goneBytes);
  // The legend marks what grew and what is new, right-aligned beside the item.
  const UsageView& view = window->Controller().View();
  std::map<std::string, std::string> marks;
  // The folder's own files (view.self) are keyed as "<files>", and every entry's mark is asked for
  // by its position in the shown order.
  for (std::size_t i = 0; i < view.shown->order.size(); ++i)
    marks[view.shown->order[i] == view.self ? "<files>" : view.shown->order[i]->name] =
        ChangeMarkText(static_cast<std::int32_t>(i), view, &changes);
  EXPECT_EQ(marks["grow"], "\u25b2 " + ChangeSizeText(std::stoull(grown)));
  EXPECT_EQ(marks["shrink"], "\u25bc 16.0 KB");
  EXPECT_EQ(marks["new"], "new");
  // An unchanged entry gets no mark at all.
  EXPECT_EQ(marks["same"], "");
}

TEST_F(HistoryWindowTest, ASizeModeChangeComparesNothingAndSaysWhy) {
  auto window = Open();
  window->History().WaitForWrites();
  RunSql(DefaultHistoryPath(), "UPDATE scan SET time = time - 2 * 86400");
  // Switched before the rescan, so the second scan counts file sizes while the first counted
  // blocks on disk.
  settings.apparentSize = true;
  window->Controller().RescanDirectory();
  test::WaitForRebuilds(*window, 2);
  const DirChanges* changes = window->History().Changes();
  ASSERT_NE(changes, nullptr);
  EXPECT_EQ(changes->refusal, "the earlier scan counted the blocks on disk, this one file sizes");
  // With the comparison refused, no tool tip may tell a change "since" anything.
  for (const auto& [name, texts] : Items(*window)) EXPECT_EQ(texts.first.find(" since "), std::string::npos) << name;
  EXPECT_NE(HistoryLine(changes, std::time(nullptr)).find("no comparison with the scan of"), std::string::npos);
}

TEST_F(HistoryWindowTest, ARecentScanIsNoDefaultEarlierScanAndKeepZeroRecordsNothing) {
  {
    // This window is destroyed at the end of the block, before the settings file is rewritten and
    // a new window opens.
    auto window = Open();
    window->History().WaitForWrites();
    window->Controller().RescanDirectory();
    test::WaitForRebuilds(*window, 2);
    // The first scan is seconds old: nothing to compare with by default.
    EXPECT_EQ(window->History().Changes(), nullptr);
    window->History().WaitForWrites();
    // Both scans of this folder are in the history even though none was compared.
    EXPECT_EQ(window->History().ScansOfShown(window->Controller().State()).size(), 2u);
  }
  // [History] Keep=0 in the settings file turns the history off.
  tree.WriteFile("config/sorvane.ini", 0);
  test::RunCommand("printf '[History]\\nKeep=0\\n' > " + test::ShellQuote(tree.Abs("config/sorvane.ini")));
  auto window = Open();
  // Opening the window reads Keep=0 from the file into the shared settings.
  EXPECT_EQ(settings.historyKeep, 0);
  window->Controller().RescanDirectory();
  test::WaitForRebuilds(*window, 2);
  window->History().WaitForWrites();
  // Keep is set back to 10 only for the query; the count stays at the first window's two scans, so
  // nothing was recorded under Keep=0.
  settings.historyKeep = 10;
  EXPECT_EQ(window->History().ScansOfShown(window->Controller().State()).size(), 2u);
}

TEST_F(HistoryWindowTest, ViewHistoryChartsTheScansAndOptionsHistoryChoosesTheOneComparedWith) {
  auto window = Open();
  window->History().WaitForWrites();
  // The file is enlarged between the scans so the second scan is the larger.
  tree.WriteFile("top/grow/b", 4096 * 8);
  window->Controller().RescanDirectory();
  test::WaitForRebuilds(*window, 2);
  window->History().WaitForWrites();

  // View > History, Ctrl+H: the directory's size at both scans, the second the larger.
  QAction* options = nullptr;
  QAction* chart = nullptr;
  // Both View and another menu hold a "&History..." item: the one under View opens the chart and
  // the other opens the options.
  for (QAction* menu : window->menuBar()->actions())
    for (QAction* item : menu->menu()->actions())
      if (item->text() == QStringLiteral("&History...")) (menu->text() == QStringLiteral("&View") ? chart : options) = item;
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
  chart->trigger();
  ASSERT_NE(window->HistoryChart(), nullptr);
  const std::vector<HistoryScan>& scans = window->HistoryChart()->Scans();
  ASSERT_EQ(scans.size(), 2u);
  // The size difference between the two charted scans is the allocated size of the rewritten file.
  EXPECT_EQ(scans[1].bytes - scans[0].bytes, tree.AllocatedBytes("top/grow/b"));
  EXPECT_EQ(window->HistoryChart()->windowTitle().toStdString(), "Sorvane: History of " + tree.Abs("top") + "/");
  EXPECT_EQ(window->HistoryChart()->accessibleDescription().count(QLatin1Char(':')), 2);
  // Forces the chart's paint code to run on the offscreen platform.
  window->HistoryChart()->repaint();

  // Both scans are seconds old: nothing is compared until one is chosen.
  EXPECT_EQ(window->History().Changes(), nullptr);
  ASSERT_NE(options, nullptr);
  options->trigger();
  HistoryOptionsDialog* dialog = window->HistoryOptions();
  ASSERT_NE(dialog, nullptr);
  // The default, then the scans newest first.
  ASSERT_EQ(dialog->List()->count(), 3);
  dialog->List()->setCurrentRow(2);
  dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  ASSERT_NE(window->History().Changes(), nullptr);
  EXPECT_EQ(window->History().ChosenScan(), scans[0].id);
  const auto items = Items(*window);
  // Once a scan has been chosen, the legend tells grow's change since that scan's day, even though
  // the scan is only seconds old.
  EXPECT_TRUE(items.at("grow").first.ends_with("\n+" + ChangeSizeText(tree.AllocatedBytes("top/grow/b")) + " since " +
                                               ScanDayText(scans[0].time, std::time(nullptr))))
      << items.at("grow").first;
}

}  // namespace
}  // namespace sorvane
