// File, Print on the offscreen platform, printing to a PDF file chosen in the Print dialog.
#include "shell/print_job.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <sstream>

#include "gui/pdf_text.h"
#include "support/text_files.h"
#include "support/window_waits.h"
#include "print/print_dialogs.h"
#include "shell/main_window.h"
#include "shell/print_cancel_window.h"
#include "support/temp_tree.h"

namespace sorvane {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

using test::Lines;

// What the job looked like when its cancel window came up.
struct SeenWhileSending {
  bool ownerEnabled = true;
  bool enabled = false;
  QString title;
  QStringList texts;
  bool closeButton = true;
  QString defaultButton;
};

SeenWhileSending Look(PrintCancelWindow& window) {
  SeenWhileSending seen;
  seen.ownerEnabled = window.parentWidget()->isEnabled();
  seen.enabled = window.isEnabled();
  seen.title = window.windowTitle();
  for (QLabel* label : window.findChildren<QLabel*>()) seen.texts << label->text();
  seen.closeButton = window.windowFlags().testFlag(Qt::WindowCloseButtonHint);
  for (QPushButton* button : window.findChildren<QPushButton*>())
    if (button->isDefault()) seen.defaultButton = button->text();
  return seen;
}

class PrintJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.WriteFile("drive/big/inner/a.bin", 3 * 1024 * 1024);
    tree.WriteFile("drive/small/b.bin", 200 * 1024);
    tree.WriteFile("drive/top.bin", 100 * 1024);
    tree.MakeDir("out");
    drives.AddDrive(tree.Abs("drive"), kDriveFixed, "Data");
    window = test::OpenAfterFirstRebuild({{tree.Abs("drive"), "/"}, 2, &drives, &store}, settings);
  }

  // The next print goes to the file, as if chosen in the dialog.
  void PrintToFile(const std::string& file) {
    QPrinter& printer = window->Printing().Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
  }

  test::TempTree tree;
  FixtureDriveSource drives;
  ProfileStore store{tree.Abs("config/sorvane.ini")};
  Settings settings;
  std::unique_ptr<MainWindow> window;
};

TEST_F(PrintJobTest, MenuCommandPrintsTheReportPageThroughTheDialog) {
  const std::string file = tree.Abs("out/report.pdf");
  PrintToFile(file);
  bool pageRange = true;
  bool selection = true;
  test::AnswerPrintDialog([&](QPrintDialog& dialog) {
    pageRange = dialog.testOption(QAbstractPrintDialog::PrintPageRange);
    selection = dialog.testOption(QAbstractPrintDialog::PrintSelection);
    dialog.accept();
  });
  SeenWhileSending seen;
  test::OnCancelWindowShown watch([&](PrintCancelWindow& w) { seen = Look(w); });
  test::PrintMenuAction(*window)->trigger();

  EXPECT_FALSE(pageRange);
  EXPECT_FALSE(selection);
  ASSERT_EQ(watch.Shown(), 1);
  EXPECT_FALSE(seen.ownerEnabled);
  EXPECT_TRUE(seen.enabled);
  EXPECT_EQ(seen.title, "Sorvane: Print ");
  EXPECT_EQ(seen.texts, (QStringList{"Sending", "Sorvane report", "to print spooler."}));
  EXPECT_FALSE(seen.closeButton);
  EXPECT_EQ(seen.defaultButton, "Cancel");
  EXPECT_TRUE(window->isEnabled());
  EXPECT_EQ(window->Printing().CancelWindow(), nullptr);

  EXPECT_EQ(test::PdfInfo(file, "Pages"), "1");
  EXPECT_EQ(test::PdfInfo(file, "Title"), "Sorvane Report");
  const std::vector<std::string> page = Lines(test::PageText(file));
  ASSERT_EQ(page.size(), 8u + 3u);
  EXPECT_EQ(page[2], "Report for Path: " + tree.Abs("drive") + "/");
  EXPECT_NE(page[8].find("big"), std::string::npos) << page[8];
}

TEST_F(PrintJobTest, CancelledPrintDialogPrintsNothing) {
  const std::string file = tree.Abs("out/report.pdf");
  PrintToFile(file);
  test::AnswerPrintDialog([](QPrintDialog& dialog) { dialog.reject(); });
  test::OnCancelWindowShown watch([](PrintCancelWindow&) {});
  test::PrintMenuAction(*window)->trigger();
  EXPECT_EQ(watch.Shown(), 0);
  EXPECT_TRUE(window->isEnabled());
  EXPECT_FALSE(Exists(file));
}

TEST_F(PrintJobTest, CancelAbandonsTheJobAndRemovesTheWindowAtOnce) {
  const std::string file = tree.Abs("out/report.pdf");
  const struct {
    const char* how;
    std::function<void(PrintCancelWindow&)> cancel;
  } ways[] = {
      {"button", [](PrintCancelWindow& w) { w.Button(kIdCancel)->click(); }},
      {"Enter", [](PrintCancelWindow& w) { QTest::keyClick(&w, Qt::Key_Return); }},
      {"Escape", [](PrintCancelWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
  };
  for (const auto& way : ways) {
    std::ofstream(file) << "the page printed before";
    PrintToFile(file);
    bool goneAtOnce = false;
    bool ownerEnabled = false;
    test::OnCancelWindowShown watch([&](PrintCancelWindow& w) {
      way.cancel(w);
      goneAtOnce = !w.isVisible();
      ownerEnabled = window->isEnabled();
    });
    EXPECT_EQ(window->Printing().PrintChosen(), PrintOutcome::Cancelled) << way.how;
    EXPECT_TRUE(goneAtOnce) << way.how;
    EXPECT_TRUE(ownerEnabled) << way.how;
    EXPECT_EQ(window->Printing().CancelWindow(), nullptr);
    EXPECT_EQ(ReadFile(file), "the page printed before") << way.how;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window->findChildren<PrintCancelWindow*>().isEmpty()) << way.how;
  }
}

TEST_F(PrintJobTest, CloseIsRefused) {
  PrintToFile(tree.Abs("out/report.pdf"));
  bool stayed = false;
  test::OnCancelWindowShown watch([&](PrintCancelWindow& w) {
    w.close();
    stayed = w.isVisible();
  });
  EXPECT_EQ(window->Printing().PrintChosen(), PrintOutcome::Sent);
  EXPECT_TRUE(stayed);
}

TEST_F(PrintJobTest, FailedStartOfTheDocumentPrintsNothing) {
  const std::string file = tree.Abs("no/such/folder/report.pdf");
  PrintToFile(file);
  EXPECT_EQ(window->Printing().PrintChosen(), PrintOutcome::Failed);
  EXPECT_TRUE(window->isEnabled());
  EXPECT_EQ(window->Printing().CancelWindow(), nullptr);
  EXPECT_FALSE(Exists(file));
}

TEST_F(PrintJobTest, PrintDuringAScanWaitsForTheWholeTree) {
  // Enough directories that the rescan outlasts the job's first look at its messages.
  for (int i = 0; i < 3000; ++i) tree.MakeDir("drive/many/d" + std::to_string(i) + "/e");
  const std::string file = tree.Abs("out/report.pdf");
  PrintToFile(file);
  const int before = window->RebuildsDone();
  window->Controller().RescanDisk();
  QApplication::processEvents();  // the rebuild starts; the previous tree stays in view
  ASSERT_TRUE(window->Controller().Rebuilding());

  EXPECT_EQ(window->Printing().PrintChosen(), PrintOutcome::Sent);
  EXPECT_EQ(window->RebuildsDone(), before + 1);
  const std::vector<std::string> page = Lines(test::PageText(file));
  ASSERT_EQ(page.size(), 8u + 4u);
  EXPECT_NE(page[8].find("many"), std::string::npos);
  EXPECT_NE(page[9].find("big"), std::string::npos);
}

}  // namespace
}  // namespace sorvane
