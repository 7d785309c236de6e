// View > Largest Files and View > File Types on the offscreen platform, over real trees:
// what they list, how they follow the main window, and trashing from them.
#include "shell/largest_files_window.h"

#include <gtest/gtest.h>

#include <optional>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cmath>
#include <filesystem>

#include "chart/legend_sink.h"
#include "chart/legend_text.h"
#include "chart/size_text.h"
#include "chart/status_lines.h"
#include "settings/profile_store.h"
#include "shell/file_types_window.h"
#include "shell/largest_files_model.h"
#include "shell/legend_list.h"
#include "shell/main_window.h"
#include "support/data_home.h"
#include "support/temp_tree.h"
#include "support/window_waits.h"
#include "usage/drives/drives.h"

namespace sorvane {
namespace {

// Each test starts from one drive of six files under top level, big, big/deep and old, plus an
// empty data home, and drives the Largest Files and File Types windows through the main window's
// menu commands. The tests read the two windows' models and labels rather than pixels, except for
// the pie click.
class LargestFilesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sizes set one order by size: data.bin, a.tar.gz, more.bin, README, notes.txt, top.bin.
    // The first test's row list and the chosen row after trashing both depend on that order.
    tree.WriteFile("drive/top.bin", 8192);
    tree.WriteFile("drive/big/data.bin", 400000);
    tree.WriteFile("drive/big/deep/more.bin", 100000);
    tree.WriteFile("drive/big/deep/notes.txt", 30000);
    tree.WriteFile("drive/old/a.tar.gz", 200000);
    tree.WriteFile("drive/old/README", 50000);
    tree.MakeDir("data-home");
    // Built only here, once the directory exists, hence the optional. The trash test later finds
    // the trashed file under data-home/Trash/files.
    dataHome.emplace(tree.Abs("data-home"));
    drives.AddDrive(tree.Abs("drive"), kDriveFixed, "Data");
  }

  std::unique_ptr<MainWindow> Open(const std::string& drive = "drive") {
    // The window starts on the drive's root, "/", with the fixture's drives and profile store.
    MainWindowSetup setup{{tree.Abs(drive), "/"}, 2, &drives, &store};
    auto window = std::make_unique<MainWindow>(setup, settings);
    window->resize(700, 500);
    window->show();
    // Waiting for the first rebuild gives the view a tree before any test opens a window that
    // lists from it.
    test::WaitForRebuilds(*window, 1);
    return window;
  }
  // The menu command is triggered only when found; callers assert the returned window is not null,
  // so a renamed command fails the test there.
  static LargestFilesWindow* OpenLargest(MainWindow& window) {
    if (QAction* command = test::MenuCommand(window, "&Largest Files...")) command->trigger();
    return window.LargestFiles();
  }
  static FileTypesWindow* OpenTypes(MainWindow& window) {
    if (QAction* command = test::MenuCommand(window, "File &Types...")) command->trigger();
    FileTypesWindow* types = window.FileTypes();
    if (types == nullptr) return nullptr;
    // The legend rows and totals are read only after counting ends and the window is exposed, so
    // no test sees a half-counted set of types.
    EXPECT_TRUE(test::RunEventsUntil([&] { return !types->Counting(); }));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(types));
    types->Pie()->repaint();  // the paint that fills the legend
    return types;
  }
  // Each row's listing name and folder as shown, "name in folder", in the table's order.
  static std::vector<std::string> Rows(const LargestFilesWindow& largest) {
    std::vector<std::string> rows;
    for (int r = 0; r < largest.Rows()->rowCount(); ++r)
      rows.push_back(largest.Rows()->Row(r)->name + " in " + largest.Rows()->Row(r)->shownFolder);
    return rows;
  }
  // Returns -1 when no row has the name, which the trash tests use to prove a row is gone.
  static int RowNamed(const LargestFilesWindow& largest, const std::string& name) {
    for (int r = 0; r < largest.Rows()->rowCount(); ++r)
      if (largest.Rows()->Row(r)->name == name) return r;
    return -1;
  }
  // The legend row of the type named as the legend names it (".bin", "(none)").
  static int TypeRow(const FileTypesWindow& types, const std::string& name) {
    // Compares each legend code's text as the legend would show it; -1 when no type matches.
    for (int r = 0; r < types.LegendCodes()->rowCount(); ++r)
      if (FilesLegendItemText(types.LegendCodes()->CodeAt(r), types.Types().View()) == name) return r;
    return -1;
  }
  // Walks the sibling list from firstChild through next; null when no child has the name.
  static const DirNode* Child(const DirNode& dir, const std::string& name) {
    for (const DirNode* c = dir.firstChild; c != nullptr; c = c->next)
      if (c->name == name) return c;
    return nullptr;
  }
  // Makes the dialog the active window, as a click on it would; a window shown just before
  // may take the activation back once.
  static void Activate(QWidget* dialog) {
    // Activation is retried on every wait step until it sticks, since one request can be undone by
    // the window shown just before.
    test::WaitUntil([&] {
      if (QApplication::activeWindow() != dialog) dialog->activateWindow();
      return QApplication::activeWindow() == dialog;
    });
  }
  std::string Text(const QLabel* label) { return label->text().toStdString(); }

  test::TempTree tree;
  std::optional<test::ScopedDataHome> dataHome;
  FixtureDriveSource drives;
  // Its path comes from tree, which is declared above and so built first; declaring tree below
  // this would read it before construction.
  ProfileStore store{tree.Abs("config/sorvane.ini")};
  Settings settings;
};

TEST_F(LargestFilesWindowTest, ListsTheLargestFilesWithTheirFoldersAndFollowsTheMainWindow) {
  auto window = Open();
  LargestFilesWindow* largest = OpenLargest(*window);
  ASSERT_NE(largest, nullptr);
  // Rows come in size order, largest first, each with its folder relative to the drive's root.
  EXPECT_EQ(Rows(*largest), (std::vector<std::string>{"data.bin in big", "a.tar.gz in old", "more.bin in big/deep",
                                                      "README in old", "notes.txt in big/deep", "top.bin in ."}));
  // Sizes are compared as allocated bytes on disk, not file lengths, as the window counts them.
  const std::uint64_t data = tree.AllocatedBytes("drive/big/data.bin");
  EXPECT_EQ(largest->Rows()->Row(0)->bytes, data);
  const QModelIndex size = largest->Rows()->index(0, LargestFilesModel::kSizeColumn);
  // The size cell's tool tip gives the exact count with thousands separators, whatever unit the
  // cell shows.
  EXPECT_EQ(size.data(Qt::ToolTipRole).toString().toStdString(), FormatThousands(data) + " bytes");
  std::uint64_t all = 0;
  for (const char* file : {"top.bin", "big/data.bin", "big/deep/more.bin", "big/deep/notes.txt", "old/a.tar.gz",
                           "old/README"})
    all += tree.AllocatedBytes(std::string("drive/") + file);
  EXPECT_EQ(Text(largest->Summary()), "6 files, " + FormatThousands(all) + " bytes in all.");
  // The heading's tool tip carries the drive's full path.
  EXPECT_NE(largest->Heading()->toolTip().toStdString().find(tree.Abs("drive")), std::string::npos);

  // The size column shows the largest size whole, in a large font too.
  QFont large = largest->List()->font();
  large.setPointSize(24);
  largest->List()->setFont(large);
  // The refill is what sizes the column again, so it must follow the font change.
  largest->Refill();
  EXPECT_GE(largest->List()->header()->sectionSize(LargestFilesModel::kSizeColumn),
            QFontMetrics(large).horizontalAdvance(size.data().toString()));

  // The unit of the status lines.
  settings.labels.spaceLabel = kSpaceKilobytes;
  largest->Refill();
  EXPECT_EQ(size.siblingAtRow(0).data().toString().toStdString(), SizeInSpaceUnit(data, kSpaceKilobytes));
  // Restores bytes, the unit the rest of the test's expectations were written for.
  settings.labels.spaceLabel = kSpaceBytes;

  // A header click sorts; the order stays through the refill a move brings.
  largest->List()->sortByColumn(LargestFilesModel::kNameColumn, Qt::AscendingOrder);
  EXPECT_EQ(largest->Rows()->Row(0)->name, "a.tar.gz");  // before "data.bin" and "README", whatever the case
  // Moving the main window into big refills the list for big alone.
  window->Controller().SelectEntry(test::PositionOf(*window, "big"));
  test::WaitUntil([&] { return window->Controller().State().shownPath == "/big/" && !window->Controller().Refreshing(); });
  // Folders are now relative to big, so data.bin is in "." and the deep files in "deep".
  EXPECT_EQ(Rows(*largest),
            (std::vector<std::string>{"data.bin in .", "more.bin in deep", "notes.txt in deep"}));
  largest->List()->sortByColumn(LargestFilesModel::kSizeColumn, Qt::AscendingOrder);
  // Ascending by size puts the smallest of big's three files, notes.txt at 30,000 bytes, first.
  EXPECT_EQ(largest->Rows()->Row(0)->name, "notes.txt");

  // Ctrl+C copies the chosen file's full path; Esc closes the window, and the menu opens a
  // new one.
  Activate(largest);
  largest->List()->setFocus();
  largest->List()->setCurrentIndex(largest->Rows()->index(RowNamed(*largest, "more.bin"), 0));
  // Clearing first keeps text already on the clipboard from passing the check.
  QApplication::clipboard()->clear();
  QTest::keyClick(largest->List(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), tree.Abs("drive/big/deep/more.bin"));
  QTest::keyClick(largest->List(), Qt::Key_Escape);
  EXPECT_FALSE(largest->isVisible());
  LargestFilesWindow* again = OpenLargest(*window);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->isVisible());
  // The new window still follows the main window, which shows big's three files.
  EXPECT_EQ(again->Rows()->rowCount(), 3);
}

TEST_F(LargestFilesWindowTest, ItsMenuHasTheLegendsActionsAndTheContainingFolder) {
  auto window = Open();
  LargestFilesWindow* largest = OpenLargest(*window);
  ASSERT_NE(largest, nullptr);
  QStringList texts;
  // The menu runs its own event loop inside ShowFileMenu, so this timer fires while it is open,
  // records each action as "text|shortcut" and closes it so the call returns.
  QTimer::singleShot(50, largest, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* a : menu->actions()) texts << a->text() + QLatin1Char('|') + a->shortcut().toString();
      menu->close();
    }
  });
  largest->ShowFileMenu(RowNamed(*largest, "more.bin"), largest->mapToGlobal(QPoint(20, 20)));
  EXPECT_EQ(texts, (QStringList{"&Open|", "Open Containing &Folder|", "&Copy Path|Ctrl+C", "Move to &Trash...|Del"}));
  // FileAt gives the file's absolute path and its place in the drive's form, with a trailing
  // slash.
  const std::optional<EntryTarget> target = largest->FileAt(RowNamed(*largest, "more.bin"));
  ASSERT_TRUE(target);
  EXPECT_EQ(target->path, tree.Abs("drive/big/deep/more.bin"));
  EXPECT_EQ(target->place, "/big/deep/");

  // The same menu from the keyboard, on the chosen file.
  texts.clear();
  largest->List()->setFocus();
  largest->List()->setCurrentIndex(largest->Rows()->index(RowNamed(*largest, "more.bin"), 0));
  QTimer::singleShot(50, largest, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* a : menu->actions()) texts << a->text();
      menu->close();
    }
  });
  // Shift+F10 opens the menu on the current row; only the texts are compared this time.
  QTest::keyClick(largest->List(), Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(texts, (QStringList{"&Open", "Open Containing &Folder", "&Copy Path", "Move to &Trash..."}));
}

// Answers the real question with Yes from a timer once ready() holds (or after ten seconds,
// so a failing test never hangs), and any other box with its default button, keeping what
// each said.
class BoxAnswerer {
 public:
  // Polls every 5 ms for the active modal box. A box with a Yes button counts as the question; any
  // other box is a notice.
  explicit BoxAnswerer(std::function<bool()> ready = [] { return true; }) {
    waited_.start();
    QObject::connect(&timer_, &QTimer::timeout, [this, ready] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
        // Holds the question open until ready() holds, or until ten seconds pass.
        if (!ready() && waited_.elapsed() < 10000) return;
        // False when the ten-second limit forced the answer rather than ready().
        answeredWhenReady = ready();
        asked.push_back(box->text().toStdString());
        yes->click();
      } else {
        told.push_back(box->text().toStdString());
        box->defaultButton()->click();
      }
    });
    timer_.start(5);
  }
  std::vector<std::string> asked;
  std::vector<std::string> told;
  bool answeredWhenReady = false;

 private:
  QTimer timer_;
  QElapsedTimer waited_;
};

TEST_F(LargestFilesWindowTest, TrashingFromItShrinksBothWindowsAndEveryAncestor) {
  auto window = Open();
  FileTypesWindow* types = OpenTypes(*window);
  LargestFilesWindow* largest = OpenLargest(*window);
  ASSERT_NE(types, nullptr);
  ASSERT_NE(largest, nullptr);
  const DirNode* root = window->Controller().View().root;
  const DirNode* big = Child(*root, "big");
  const DirNode* deep = Child(*big, "deep");
  const std::uint64_t rootBefore = root->treeBytes, bigBefore = big->treeBytes, deepBefore = deep->treeBytes;
  const std::uint64_t typesBefore = types->Types().Total().bytes;
  const std::uint64_t more = tree.AllocatedBytes("drive/big/deep/more.bin");

  Activate(largest);
  largest->List()->setFocus();
  largest->List()->setCurrentIndex(largest->Rows()->index(RowNamed(*largest, "more.bin"), 0));
  {
    // The answerer must exist before Delete is pressed: the question is modal, so keyClick returns
    // only after the timer has answered it from inside the box's loop.
    BoxAnswerer answerer;
    QTest::keyClick(largest->List(), Qt::Key_Delete);
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_NE(answerer.asked[0].find("more.bin"), std::string::npos) << answerer.asked[0];
    EXPECT_TRUE(answerer.told.empty()) << answerer.told.front();
  }
  EXPECT_FALSE(std::filesystem::exists(tree.Abs("drive/big/deep/more.bin")));
  // The file lands in the data home's trash, kept under its own name.
  EXPECT_TRUE(std::filesystem::exists(tree.Abs("data-home/Trash/files/more.bin")));
  // At once, before any rescan: the folder and every ancestor, the list, and the types.
  EXPECT_EQ(deep->treeBytes, deepBefore - more);
  EXPECT_EQ(big->treeBytes, bigBefore - more);
  EXPECT_EQ(root->treeBytes, rootBefore - more);
  EXPECT_EQ(RowNamed(*largest, "more.bin"), -1);
  EXPECT_EQ(largest->Rows()->rowCount(), 5);
  EXPECT_EQ(Text(largest->Summary()).substr(0, 9), "5 files, ");
  EXPECT_EQ(types->Types().Total().bytes, typesBefore - more);
  types->Pie()->repaint();
  const int bin = TypeRow(*types, ".bin");
  ASSERT_GE(bin, 0);
  // Of the three .bin files (top, data, more), two remain after more.bin is trashed.
  EXPECT_EQ(types->Types().RowAt(CodePosition(types->LegendCodes()->CodeAt(bin)))->count.files, 2u);
  // The next row is chosen, for the next Delete.
  EXPECT_EQ(largest->ChosenRow(), 2);

  // The refresh that follows finds the same sizes on disk.
  test::WaitUntil([&] { return !window->Controller().Refreshing() && !window->Controller().DisplayReplaced(); });
  // The disk's totals match the subtraction done in memory before the rescan.
  EXPECT_EQ(window->Controller().View().root->treeBytes, rootBefore - more);
  EXPECT_EQ(largest->Rows()->rowCount(), 5);
}

// The descent into big shows it from memory and refreshes it behind the display; the question
// about a file below it stays open until that refresh has replaced every record there.
TEST_F(LargestFilesWindowTest, AQuestionLeftOpenWhileTheRefreshLandsTrashesTheFileItNamed) {
  // With refresh on move, the move into big starts a refresh while big is shown from memory.
  settings.refreshOnMove = true;
  auto window = Open();
  LargestFilesWindow* largest = OpenLargest(*window);
  ASSERT_NE(largest, nullptr);
  Activate(largest);
  const std::uint64_t rootBefore = window->Controller().View().root->treeBytes;
  const std::uint64_t more = tree.AllocatedBytes("drive/big/deep/more.bin");

  window->Controller().SelectEntry(static_cast<std::uint32_t>(test::PositionOf(*window, "big")));
  bool refreshRunning = false;
  int rebuildsAtQuestion = 0;
  bool pressed = false;
  // Runs on the next turn of the event loop, after the move is shown but while its refresh still
  // runs, which refreshRunning records. Delete then blocks in the question.
  QTimer::singleShot(0, largest, [&] {
    refreshRunning = window->Controller().Refreshing();
    rebuildsAtQuestion = window->RebuildsDone();
    largest->List()->setFocus();
    largest->List()->setCurrentIndex(largest->Rows()->index(RowNamed(*largest, "more.bin"), 0));
    QTest::keyClick(largest->List(), Qt::Key_Delete);
    pressed = true;
  });
  // The question is answered only after the refresh has ended and a rebuild newer than the one
  // counted at the question has landed.
  BoxAnswerer answerer(
      [&] { return !window->Controller().Refreshing() && window->RebuildsDone() > rebuildsAtQuestion; });
  ASSERT_TRUE(test::RunEventsUntil([&] { return pressed; }));
  EXPECT_TRUE(refreshRunning);
  EXPECT_TRUE(answerer.answeredWhenReady);
  ASSERT_EQ(answerer.asked.size(), 1u);
  EXPECT_TRUE(answerer.told.empty()) << answerer.told.front();

  EXPECT_FALSE(std::filesystem::exists(tree.Abs("drive/big/deep/more.bin")));
  EXPECT_EQ(window->Controller().State().shownPath, "/big/");
  const DirNode* deep = Child(*window->Controller().View().shown, "deep");
  ASSERT_NE(deep, nullptr);
  // A folder's tree bytes include the directory's own allocation, so deep now holds notes.txt plus
  // itself.
  EXPECT_EQ(deep->treeBytes, tree.AllocatedBytes("drive/big/deep/notes.txt") + tree.AllocatedBytes("drive/big/deep"));
  EXPECT_EQ(window->Controller().View().root->treeBytes, rootBefore - more);
  EXPECT_EQ(Rows(*largest), (std::vector<std::string>{"data.bin in .", "notes.txt in deep"}));
}

TEST_F(LargestFilesWindowTest, TheTypesPieTotalsTheFilesBytesAndIsCountedForAFolderFromMemory) {
  // Without refresh on move, the move to old is shown from memory only, and the types window has
  // to ask for its own count.
  settings.refreshOnMove = false;
  auto window = Open();
  FileTypesWindow* types = OpenTypes(*window);
  ASSERT_NE(types, nullptr);
  std::uint64_t files = 0;
  for (const char* file : {"top.bin", "big/data.bin", "big/deep/more.bin", "big/deep/notes.txt", "old/a.tar.gz",
                           "old/README"})
    files += tree.AllocatedBytes(std::string("drive/") + file);
  EXPECT_EQ(types->Types().Total().bytes, files);
  EXPECT_EQ(types->Types().View().shown->treeBytes, files);
  EXPECT_EQ(types->Types().Total().files, 6u);
  std::vector<std::string> legend;
  for (int r = 0; r < types->LegendCodes()->rowCount(); ++r)
    legend.push_back(FilesLegendItemText(types->LegendCodes()->CodeAt(r), types->Types().View()).value_or("?"));
  // The legend order is by bytes: .bin holds three files (about 508,000 bytes), ahead of .gz at
  // 200,000, README with no extension at 50,000 and .txt at 30,000.
  EXPECT_EQ(legend, (std::vector<std::string>{".bin", ".gz", "(none)", ".txt"}));
  const QModelIndex bin = types->LegendCodes()->index(TypeRow(*types, ".bin"));
  const std::string tip = bin.data(Qt::ToolTipRole).toString().toStdString();
  // The tool tip puts the file count on a line of its own.
  EXPECT_NE(tip.find("\n3 files\n"), std::string::npos) << tip;
  EXPECT_NE(tip.find("% of " + FormatThousands(files) + " bytes"), std::string::npos) << tip;
  const std::string spoken = bin.data(Qt::AccessibleTextRole).toString().toStdString();
  EXPECT_EQ(spoken.substr(0, 15), ".bin, 3 files, ") << spoken;

  // Shown from memory without a refresh: no scan counted "old" yet, so the window asks
  // for one and fills in when it lands.
  window->Controller().SelectEntry(test::PositionOf(*window, "old"));
  test::WaitUntil([&] { return window->Controller().State().shownPath == "/old/"; });
  test::WaitUntil([&] { return !types->Counting(); });
  EXPECT_EQ(types->Types().Total().bytes,
            tree.AllocatedBytes("drive/old/a.tar.gz") + tree.AllocatedBytes("drive/old/README"));
  // Only old's two files are counted, one .gz and one without an extension, so there are two type
  // rows.
  EXPECT_EQ(types->Types().Rows().size(), 2u);
}

TEST_F(LargestFilesWindowTest, ChoosingATypeListsOnlyItsFiles) {
  auto window = Open();
  FileTypesWindow* types = OpenTypes(*window);
  ASSERT_NE(types, nullptr);
  Activate(types);

  // Enter on "(none)" in the legend.
  types->List()->setFocus();
  // Enter on a legend row opens the largest files list filtered to that type.
  types->List()->setCurrentIndex(types->LegendCodes()->index(TypeRow(*types, "(none)")));
  QTest::keyClick(types->List(), Qt::Key_Return);
  test::WaitUntil([&] { return window->LargestFiles() != nullptr; });
  LargestFilesWindow* largest = window->LargestFiles();
  ASSERT_NE(largest, nullptr);
  EXPECT_EQ(Rows(*largest), (std::vector<std::string>{"README in old"}));
  EXPECT_EQ(Text(largest->Summary()).substr(0, 21), "Type (none): 1 file, ");
  // The all-types button shows only while a filter is set.
  EXPECT_FALSE(largest->AllTypesButton()->isHidden());

  // A click on the largest slice, .bin.
  const PieGeometry g = types->Pie()->Geometry();
  ASSERT_GT(g.radius, 0);
  // The pie's first slice, .bin, starts at 3 o'clock and runs counterclockwise over share × 2π.
  // Its middle is therefore share × π, roughly 0.64 × π ≈ 2.0 radians.
  const double share = static_cast<double>(types->Types().RowAt(0)->count.bytes) / types->Types().Total().bytes;
  const double middle = share * 3.14159265;
  // Half the radius out along that angle; y is subtracted because screen y grows downward.
  const QPoint inside(g.centreX + static_cast<int>(g.radius / 2 * std::cos(middle)),
                      g.centreY - static_cast<int>(g.radius / 2 * std::sin(middle)));
  QTest::mouseClick(types->Pie(), Qt::LeftButton, {}, inside);
  EXPECT_EQ(window->LargestFiles(), largest);  // one at a time
  // The .bin filter keeps the three .bin files, largest first.
  EXPECT_EQ(Rows(*largest), (std::vector<std::string>{"data.bin in big", "more.bin in big/deep", "top.bin in ."}));

  // Clearing the filter brings back all six files and hides the button again.
  largest->AllTypesButton()->click();
  EXPECT_EQ(largest->Rows()->rowCount(), 6);
  EXPECT_TRUE(largest->AllTypesButton()->isHidden());
  EXPECT_EQ(Text(largest->Summary()).substr(0, 9), "6 files, ");
}

// Past 20,000 files the scan keeps the largest: the window says which were left out.
TEST_F(LargestFilesWindowTest, SaysWhenFilesBelowTheFloorWereNotKept) {
  // A memory-backed base keeps the 20,001 file writes quick.
  test::TempTree many(test::MemoryBackedBase());
  // Past 20,000 files the scan keeps only the largest, so the empty files are the ones dropped.
  many.MakeEmptyFiles("drive/empty", "f", 20001);
  many.WriteFile("drive/a.bin", 40000);
  many.WriteFile("drive/sub/b.bin", 20000);
  drives.AddDrive(many.Abs("drive"), kDriveFixed, "Many");
  MainWindowSetup setup{{many.Abs("drive"), "/"}, 2, &drives, &store};
  auto window = std::make_unique<MainWindow>(setup, settings);
  window->resize(700, 500);
  window->show();
  test::WaitForRebuilds(*window, 1);
  LargestFilesWindow* largest = OpenLargest(*window);
  ASSERT_NE(largest, nullptr);
  // Only the two files with content are listed, each with its folder.
  EXPECT_EQ(Rows(*largest), (std::vector<std::string>{"a.bin in .", "b.bin in sub"}));
  const std::string summary = Text(largest->Summary());
  EXPECT_NE(summary.find("Empty files were not kept."), std::string::npos) << summary;
}

}  // namespace
}  // namespace sorvane
