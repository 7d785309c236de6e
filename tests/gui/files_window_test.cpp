// The Files window on the offscreen platform, opened from the main window over real trees.
#include "shell/files_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "chart/legend_sink.h"
#include "chart/legend_text.h"
#include "support/text_files.h"
#include "settings/profile_store.h"
#include "settings/settings_sections.h"
#include "shell/dialog_template.h"
#include "shell/label_options_dialog.h"
#include "shell/legend_list.h"
#include "shell/main_window.h"
#include "shell/progress_window.h"
#include "support/data_home.h"
#include "support/temp_tree.h"
#include "usage/drives/drives.h"
#include "support/window_waits.h"

namespace sorvane {
namespace {

using test::PositionOf;

class FilesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The drive's own files: two of them; "leaf" has files but no subdirectory; "empty"
    // has a subdirectory and no file.
    tree.WriteFile("drive/top.bin", 100 * 1024);
    tree.WriteFile("drive/.profile", 4 * 1024);
    tree.WriteFile("drive/leaf/only.txt", 64 * 1024);
    tree.WriteFile("drive/big/inner/a.bin", 2 * 1024 * 1024);
    tree.WriteFile("drive/big/b.bin", 300 * 1024);
    tree.MakeDir("drive/empty/sub");
    drives.AddDrive(tree.Abs("drive"), kDriveFixed, "Data");
  }

  std::unique_ptr<MainWindow> Open(const std::string& currentPath = "/") {
    MainWindowSetup setup{{tree.Abs("drive"), currentPath}, 2, &drives, &store};
    auto window = std::make_unique<MainWindow>(setup, settings);
    window->resize(700, 500);
    window->show();
    test::WaitForRebuilds(*window, 1);
    return window;
  }

  // Chooses the entry in the main window and waits until the Files window has listed it.
  FilesWindow* OpenFiles(MainWindow& window, const std::string& name, int scans = 1) {
    window.Controller().SelectEntry(PositionOf(window, name));
    FilesWindow* files = window.Files();
    if (files == nullptr) return nullptr;
    EXPECT_TRUE(test::RunEventsUntil([&] { return files->ScansDone() >= scans && !files->Controller().Scanning(); }));
    files->PieArea()->repaint();  // the paint that fills the list
    QApplication::processEvents();
    return files;
  }

  static std::vector<std::string> ListTexts(FilesWindow& files) {
    std::vector<std::string> texts;
    for (int row = 0; row < files.LegendCodes()->rowCount(); ++row)
      texts.push_back(FilesLegendItemText(files.LegendCodes()->CodeAt(row), files.Controller().View()).value_or("?"));
    return texts;
  }

  // Selects the file in the list, as a user would, ready for a key.
  static void Select(FilesWindow& files, const std::string& name) {
    files.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&files));
    files.List()->setFocus();
    for (int row = 0; row < files.LegendCodes()->rowCount(); ++row)
      if (FilesLegendItemText(files.LegendCodes()->CodeAt(row), files.Controller().View()) == name)
        files.List()->setCurrentIndex(files.LegendCodes()->index(row));
  }

  test::TempTree tree;
  FixtureDriveSource drives;
  ProfileStore store{tree.Abs("config/sorvane.ini")};
  Settings settings;
};

TEST_F(FilesWindowTest, TheSelfEntryListsTheDirectorysOwnFiles) {
  auto window = Open();
  FilesWindow* files = OpenFiles(*window, "<files>");
  ASSERT_NE(files, nullptr);
  EXPECT_TRUE(files->isVisible());
  EXPECT_EQ(files->windowTitle(), QStringLiteral("Sorvane: Files"));
  EXPECT_EQ(files->DirectoryLine()->text().toStdString(), tree.Abs("drive") + "/");
  EXPECT_EQ(ListTexts(*files), (std::vector<std::string>{"top.bin", ".profile"}));
  // Two slices, largest first, no navigation items.
  EXPECT_EQ(files->LegendCodes()->CodeAt(0), 0);
  EXPECT_EQ(files->LegendCodes()->CodeAt(1), 1);
  EXPECT_EQ(files->Controller().View().shown->entryCount, 2u);
  EXPECT_GT(files->PieArea()->Geometry().radius, 0);
  EXPECT_TRUE(files->OkButton()->isDefault());
}

TEST_F(FilesWindowTest, ALeafDirectoryWithBranchMarksListsItsFiles) {
  settings.labels.flags |= kShowExpBranch;
  auto window = Open();
  FilesWindow* files = OpenFiles(*window, "leaf");
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(files->DirectoryLine()->text().toStdString(), tree.Abs("drive") + "/leaf/");
  EXPECT_EQ(ListTexts(*files), (std::vector<std::string>{"only.txt"}));
  EXPECT_EQ(files->Controller().View().shown->entryCount, 1u);  // one slice for one file
  EXPECT_EQ(window->Controller().State().currentPath, "/");     // the main window stays put
}

TEST_F(FilesWindowTest, ADirectoryWithoutFilesKeepsOneNoFilesItemAcrossRepaints) {
  auto window = Open("/empty/");
  FilesWindow* files = OpenFiles(*window, "<files>");
  ASSERT_NE(files, nullptr);
  for (int i = 0; i < 5; ++i) {
    files->repaint();
    files->PieArea()->repaint();
    QApplication::processEvents();
    EXPECT_EQ(ListTexts(*files), (std::vector<std::string>{"No Files"}));
  }
  EXPECT_EQ(files->PieArea()->Geometry().radius, 0);  // no pie
  EXPECT_EQ(files->ScansDone(), 1);
}

TEST_F(FilesWindowTest, RepaintsRedrawWithoutListingAgain) {
  auto window = Open();
  FilesWindow* files = OpenFiles(*window, "<files>");
  ASSERT_NE(files, nullptr);
  for (int i = 0; i < 3; ++i) {
    files->hide();
    files->show();
    files->repaint();
    QApplication::processEvents();
  }
  EXPECT_EQ(files->ScansDone(), 1);
  EXPECT_EQ(files->Controller().View().shown->entryCount, 2u);  // corrected once, not per paint
  EXPECT_EQ(files->LegendCodes()->rowCount(), 2);
}

TEST_F(FilesWindowTest, OkAndEnterCloseEscDoesNot) {
  auto window = Open();
  QPointer<FilesWindow> files = OpenFiles(*window, "<files>");
  ASSERT_TRUE(files);
  QTest::keyClick(files.data(), Qt::Key_Escape);
  QApplication::processEvents();
  ASSERT_TRUE(files);
  EXPECT_TRUE(files->isVisible());

  QTest::keyClick(files.data(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_FALSE(files);  // closed and gone
  EXPECT_EQ(window->Files(), nullptr);

  // Reopening makes a fresh window, which lists again.
  files = OpenFiles(*window, "<files>");
  ASSERT_TRUE(files);
  EXPECT_EQ(files->ScansDone(), 1);
  QTest::mouseClick(files->OkButton(), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(files);

  files = OpenFiles(*window, "<files>");
  ASSERT_TRUE(files);
  files->close();  // the window's own close button
  QApplication::processEvents();
  EXPECT_FALSE(files);
}

TEST_F(FilesWindowTest, TabMovesBetweenTheListAndOk) {
  auto window = Open();
  FilesWindow* files = OpenFiles(*window, "<files>");
  ASSERT_NE(files, nullptr);
  files->activateWindow();
  files->List()->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(files->List()->hasFocus());
  QTest::keyClick(files->List(), Qt::Key_Tab);
  EXPECT_TRUE(files->OkButton()->hasFocus());
  QTest::keyClick(files->OkButton(), Qt::Key_Tab);
  EXPECT_TRUE(files->List()->hasFocus());
}

TEST_F(FilesWindowTest, ANewChoiceWhileOpenListsTheNewDirectory) {
  settings.labels.flags |= kShowExpBranch;
  auto window = Open();
  FilesWindow* files = OpenFiles(*window, "<files>");
  ASSERT_NE(files, nullptr);
  FilesWindow* again = OpenFiles(*window, "leaf", 2);
  EXPECT_EQ(again, files);  // the same window follows the choice
  EXPECT_EQ(files->DirectoryLine()->text().toStdString(), tree.Abs("drive") + "/leaf/");
  EXPECT_EQ(ListTexts(*files), (std::vector<std::string>{"only.txt"}));
}

TEST_F(FilesWindowTest, ClosingDuringALongListingCancelsIt) {
  test::TempTree many(test::MemoryBackedBase());
  many.MakeEmptyFiles("drive", "f", 60000);
  drives.AddDrive(many.Abs("drive"), kDriveFixed, "Many");
  MainWindowSetup setup{{many.Abs("drive"), "/"}, 1, &drives, &store};
  MainWindow window(setup, settings);
  window.show();
  test::WaitForRebuilds(window, 1);
  window.Controller().SelectEntry(0);  // the self entry: the drive holds only files
  QPointer<FilesWindow> files = window.Files();
  ASSERT_TRUE(files);
  ASSERT_TRUE(test::RunEventsUntil([&] { return files->Controller().Scanning(); }));
  ASSERT_NE(files->Progress(), nullptr);
  EXPECT_EQ(files->Progress()->windowTitle(), QStringLiteral("Sorvane: File Status"));
  files->close();  // joins the worker, which stops at its next file
  QApplication::processEvents();
  EXPECT_FALSE(files);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // Nothing is left to arrive at the destroyed window.
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

TEST_F(FilesWindowTest, TheListTakesANewChartFont) {
  auto window = Open();
  FilesWindow* files = OpenFiles(*window, "<files>");
  ASSERT_NE(files, nullptr);
  settings.chartLogFont.height = -40;
  window->ApplyFont();
  EXPECT_EQ(files->List()->font().pixelSize(), 40);
  EXPECT_EQ(files->List()->sizeHintForRow(0), window->Metrics().lineHeight);
}

TEST_F(FilesWindowTest, ItsFilesHaveTheLegendsMenuAndCtrlCCopiesTheFullPath) {
  auto window = Open();
  FilesWindow* files = OpenFiles(*window, "<files>");
  ASSERT_NE(files, nullptr);
  Select(*files, "top.bin");

  // The menu key opens the real menu on the selected file; a timer reads it and closes it.
  QStringList texts;
  QTimer::singleShot(50, files, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* a : menu->actions())
        texts << a->text() + QLatin1Char('|') + a->shortcut().toString() + (a->isEnabled() ? "" : " (off)");
      menu->close();
    }
  });
  QTest::keyClick(files->List(), Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(texts, (QStringList{"&Open|", "&Copy Path|Ctrl+C", "Move to &Trash...|Del"}));

  QApplication::clipboard()->clear();
  QTest::keyClick(files->List(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), tree.Abs("drive/top.bin"));
}

// Trashing a file changes the Files window at once, and the main display's sizes from its
// directory up to the root, before any rescan has run.
TEST_F(FilesWindowTest, TrashingAFileShrinksTheListAndEveryMainSizeUpToTheRoot) {
  tree.MakeDir("data-home");
  const test::ScopedDataHome dataHome(tree.Abs("data-home"));
  auto window = Open();
  window->Controller().SelectEntry(PositionOf(*window, "big"));
  ASSERT_TRUE(test::RunEventsUntil([&] {
    return window->Controller().State().shownPath == "/big/" && !window->Controller().Refreshing();
  }));
  const DirNode* big = window->Controller().View().shown;
  const DirNode* root = window->Controller().View().root;
  const std::uint64_t bigBefore = big->treeBytes;
  const std::uint64_t rootBefore = root->treeBytes;
  const std::uint64_t fileBytes = tree.AllocatedBytes("drive/big/b.bin");
  EXPECT_EQ(big->largestName, "b.bin");

  FilesWindow* files = OpenFiles(*window, "<files>");
  ASSERT_NE(files, nullptr);
  std::vector<std::string> questions;
  files->SetEntryDialogs({[&](const QString& q) {
                            questions.push_back(q.toStdString());
                            return true;
                          },
                          [](const QString& m) { ADD_FAILURE() << m.toStdString(); }});
  Select(*files, "b.bin");
  QTest::keyClick(files->List(), Qt::Key_Delete);

  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("\u201cb.bin\u201d"), std::string::npos) << questions[0];
  EXPECT_TRUE(std::filesystem::exists(tree.Abs("data-home/Trash/files/b.bin")));
  EXPECT_EQ(ListTexts(*files), (std::vector<std::string>{"No Files"}));
  EXPECT_EQ(files->Controller().View().shown->entryCount, 0u);
  // The main display, at once: big, its own files and the root, and big's largest file.
  EXPECT_EQ(big->treeBytes, bigBefore - fileBytes);
  EXPECT_EQ(root->treeBytes, rootBefore - fileBytes);
  EXPECT_EQ(big->largestName, "");
  EXPECT_EQ(big->largestBytes, 0u);
  // The refresh behind the display finds the disk as the display already shows it.
  ASSERT_TRUE(test::RunEventsUntil([&] { return !window->Controller().State().refresh && !window->Controller().Refreshing(); }));
  EXPECT_EQ(window->Controller().View().shown->treeBytes, bigBefore - fileBytes);
  EXPECT_EQ(window->Controller().View().root->treeBytes, rootBefore - fileBytes);
}

// The same refusals as in the main window: what changed while the question was open.
TEST_F(FilesWindowTest, AFileIsNotTrashedWhenTheListingOrTheFileChangedWhileAsked) {
  tree.MakeDir("data-home");
  const test::ScopedDataHome dataHome(tree.Abs("data-home"));
  struct Case {
    const char* what;
    std::function<void(MainWindow&)> meanwhile;
    std::string told;
  };
  const std::vector<Case> cases = {
      {"listed again", [](MainWindow& window) { window.Controller().SelectEntry(PositionOf(window, "<files>")); },
       "was not moved to the trash: the display changed"},
      {"replaced by another file",
       [this](MainWindow&) {
         std::filesystem::rename(tree.Abs("drive/top.bin"), tree.Abs("drive/top.old"));
         tree.WriteFile("drive/top.bin", 10);
       },
       "was not moved to the trash: " + tree.Abs("drive/top.bin") + " is no longer the entry on display"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto window = Open();
    FilesWindow* files = OpenFiles(*window, "<files>");
    ASSERT_NE(files, nullptr);
    std::vector<std::string> told;
    files->SetEntryDialogs({[&](const QString&) {
                              c.meanwhile(*window);
                              return true;
                            },
                            [&](const QString& m) { told.push_back(m.toStdString()); }});
    const std::uint64_t rootBefore = window->Controller().View().root->treeBytes;
    Select(*files, "top.bin");
    QTest::keyClick(files->List(), Qt::Key_Delete);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(c.told), std::string::npos) << told[0];
    EXPECT_TRUE(std::filesystem::exists(tree.Abs("drive/top.bin")));
    EXPECT_FALSE(std::filesystem::exists(tree.Abs("data-home/Trash/files/top.bin")));
    EXPECT_EQ(window->Controller().View().root->treeBytes, rootBefore);
  }
}

// The template's size is the first and the smallest; a larger window gives its extra room
// to the list and the pie, and Ok stays under the list.
TEST_F(FilesWindowTest, OpensAtTheTemplateSizeAndGrowsTheListAndThePie) {
  auto window = Open();
  FilesWindow* files = OpenFiles(*window, "<files>");
  ASSERT_NE(files, nullptr);
  const DialogBaseUnits units = BaseUnitsOf(files->font());
  const QSize templateSize = DialogUnitsToPixels(units, 18, 18, 225, 135).size();
  EXPECT_EQ(files->size(), templateSize);
  EXPECT_EQ(files->minimumSize(), templateSize);
  EXPECT_NE(files->maximumSize(), templateSize);  // not fixed
  EXPECT_EQ(files->List()->geometry(), DialogUnitsToPixels(units, 2, 14, 70, 80));
  EXPECT_EQ(files->PieArea()->geometry(), DialogUnitsToPixels(units, 73, 14, 150, 120));
  const QRect list = files->List()->geometry(), pie = files->PieArea()->geometry();
  const QRect ok = files->OkButton()->geometry(), line = files->DirectoryLine()->geometry();

  files->resize(templateSize + QSize(300, 200));
  QApplication::processEvents();
  EXPECT_EQ(files->List()->width(), list.width() + 150);
  EXPECT_EQ(files->List()->height(), list.height() + 200);
  EXPECT_EQ(files->PieArea()->geometry(), QRect(pie.x() + 150, pie.y(), pie.width() + 150, pie.height() + 200));
  EXPECT_EQ(files->OkButton()->geometry(), ok.translated(0, 200));
  EXPECT_EQ(files->DirectoryLine()->width(), line.width() + 300);
  EXPECT_GT(files->PieArea()->Geometry().radius, 0);
  EXPECT_LE(files->PieArea()->geometry().right(), files->width());

  files->resize(templateSize - QSize(50, 50));  // never below the template
  QApplication::processEvents();
  EXPECT_EQ(files->size(), templateSize);
  EXPECT_EQ(files->List()->geometry(), list);
}

// Beside each name its size, right-aligned at the list's right edge however wide the list
// is; the item's name text is the file's name alone.
TEST_F(FilesWindowTest, EachNameHasItsSizeRightAlignedAtTheListsEdge) {
  auto window = Open();
  FilesWindow* files = OpenFiles(*window, "<files>");
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(files->LegendCodes()->data(files->LegendCodes()->index(0), Qt::DisplayRole).toString(),
            QStringLiteral("top.bin"));
  // The rightmost dark pixel of the first item: the last digit or unit of its size.
  const auto rightmostInk = [&] {
    QApplication::processEvents();
    QWidget* viewport = files->List()->viewport();
    const QImage image = viewport->grab().toImage();
    const QRect item = files->List()->visualRect(files->LegendCodes()->index(0));
    int right = -1;
    for (int y = item.top(); y <= item.bottom(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128) right = std::max(right, x);
    return std::pair(right, viewport->width());
  };
  for (int wider : {0, 250}) {
    files->resize(files->minimumSize() + QSize(wider, 100));
    QApplication::processEvents();  // the items follow the list's new width
    const auto [right, viewportWidth] = rightmostInk();
    EXPECT_GE(right, viewportWidth - 10) << wider;
    // Every name has room for itself and its size; a narrow list scrolls to them.
    const int needed = FilesItemWidth(files->Controller().View(), settings.labels, files->List()->fontMetrics());
    const int itemWidth = files->List()->visualRect(files->LegendCodes()->index(0)).width();
    EXPECT_EQ(itemWidth, std::max(needed, viewportWidth)) << wider;  // short names: no scrolling
    EXPECT_EQ(files->List()->horizontalScrollBar()->maximum() > 0, itemWidth > viewportWidth) << wider;
  }
}

// A new unit for the status lines reaches the open Files window: its items make room for
// the sizes as they are now written.
TEST_F(FilesWindowTest, ANewSizeUnitWidensTheItemsForTheLongerSizes) {
  settings.labels.spaceLabel = kSpaceKilobytes;
  auto window = Open();
  FilesWindow* files = OpenFiles(*window, "<files>");
  ASSERT_NE(files, nullptr);
  const auto itemWidth = [&] {
    QApplication::processEvents();
    return files->List()->visualRect(files->LegendCodes()->index(0)).width();
  };
  const int narrow = itemWidth();
  QAction* labelling = nullptr;
  for (QAction* popup : window->menuBar()->actions())
    for (QAction* item : popup->menu()->actions())
      if (item->text() == QStringLiteral("&Labelling...")) labelling = item;
  ASSERT_NE(labelling, nullptr);
  labelling->trigger();
  LabelOptionsDialog* dialog = window->OptionsDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->Button(kSpaceBytes)->click();
  dialog->Button(kIdOk)->click();
  ASSERT_EQ(settings.labels.spaceLabel, kSpaceBytes);
  const int needed = FilesItemWidth(files->Controller().View(), settings.labels, files->List()->fontMetrics());
  EXPECT_EQ(itemWidth(), std::max(needed, files->List()->viewport()->width()));
  EXPECT_GT(itemWidth(), narrow);  // "102,400 bytes" is wider than "100.00K"
}

// The size is in the status lines' unit (allocated sizes differ by file system, so the
// figures come from a view built here).
TEST(FilesLegendItemSize, InTheStatusLinesUnit) {
  UsageView view;
  view.root = view.shown = AllocNode();
  DirNode* big = AllocNode();
  big->name = "big.iso";
  big->treeBytes = 3 * 1048576 + 524288;
  DirNode* small = AllocNode();
  small->name = "a.txt";
  small->treeBytes = 1536;
  AppendChild(*view.root, *big);
  AppendChild(*view.root, *small);
  view.root->entryCount = 2;
  view.root->order = {big, small};
  struct Case {
    std::uint16_t unit;
    std::int32_t code;
    std::optional<std::string> text;
  } cases[] = {
      {kSpaceBytes, 0, "3,670,016 bytes"}, {kSpaceBytes, 1, "1,536 bytes"},
      {kSpaceKilobytes, 0, "3584.00K"},    {kSpaceKilobytes, UndrawnCode(1), "1.50K"},
      {kSpaceMegabytes, 0, "3.50M"},       {kSpaceMegabytes, 1, "1.50K"},  // below 1M: kilobytes
      {kSpaceBytes, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    LabelSettings labels = kDefaultLabelSettings;
    labels.spaceLabel = c.unit;
    EXPECT_EQ(FilesLegendItemSize(c.code, view, labels), c.text) << c.unit << " " << c.code;
  }
  view.root->entryCount = 0;  // the "No Files" item has no size
  EXPECT_EQ(FilesLegendItemSize(0, view, kDefaultLabelSettings), std::nullopt);
}

// A path too long for its line shows its head and tail with "…" between, the whole of it
// in the tool tip; a wider window shows more of it.
TEST_F(FilesWindowTest, TheFilesInPathIsElidedInTheMiddleWithTheWholePathAsToolTip) {
  const std::string deep = "a-rather-long-folder-name-to-fill-the-line/and-another-one-below-it/last";
  tree.WriteFile("drive/" + deep + "/f.bin", 1024);
  auto window = Open("/" + deep + "/");
  FilesWindow* files = OpenFiles(*window, "<files>");
  ASSERT_NE(files, nullptr);
  const QString whole = QString::fromStdString(tree.Abs("drive") + "/" + deep + "/");
  EXPECT_EQ(files->DirectoryPath(), whole);
  EXPECT_EQ(files->DirectoryLine()->toolTip(), whole);
  const QString shown = files->DirectoryLine()->text();
  ASSERT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(whole.startsWith(shown.section(QChar(0x2026), 0, 0)));
  EXPECT_TRUE(whole.endsWith(shown.section(QChar(0x2026), 1)));
  EXPECT_TRUE(shown.endsWith(QStringLiteral("/last/")));
  EXPECT_LE(files->DirectoryLine()->fontMetrics().horizontalAdvance(shown), files->DirectoryLine()->width());

  files->resize(files->fontMetrics().horizontalAdvance(whole) * 2, files->height());
  QApplication::processEvents();
  EXPECT_EQ(files->DirectoryLine()->text(), whole);
}

// Save Windows Position keeps the Files window's size in a key of its own; the next run
// opens the window at that size, and a saved size below the template opens at the
// template's.
TEST_F(FilesWindowTest, SaveWindowsPositionKeepsItsSize) {
  QSize templateSize;
  {
    auto window = Open();
    FilesWindow* files = OpenFiles(*window, "<files>");
    ASSERT_NE(files, nullptr);
    templateSize = files->size();
    files->resize(templateSize + QSize(120, 90));
    QApplication::processEvents();
    files->close();  // the size outlives the window
    QApplication::processEvents();
    window->SaveWindowPosition();
  }
  const std::string ini = test::ReadText(tree.Abs("config/sorvane.ini"));
  const QSize saved = templateSize + QSize(120, 90);
  EXPECT_NE(ini.find("FilesWinSize=" + std::to_string(saved.width()) + "," + std::to_string(saved.height()) + "\n"),
            std::string::npos) << ini;
  EXPECT_NE(ini.find("MainWinPos="), std::string::npos);
  {
    auto window = Open();
    FilesWindow* files = OpenFiles(*window, "<files>");
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->size(), saved);
  }
  ASSERT_TRUE(WriteFilesWindowSize(store, {10, 10}));
  {
    auto window = Open();
    FilesWindow* files = OpenFiles(*window, "<files>");
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->size(), templateSize);
  }
}

}  // namespace
}  // namespace sorvane
