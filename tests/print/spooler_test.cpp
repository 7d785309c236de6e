// File, Print through a real spooler: a CUPS daemon of the test's own with PDF queues.
#include <gtest/gtest.h>

#include <cups/ipp.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QPrinter>
#include <sstream>

#include "gui/pdf_text.h"
#include "support/window_waits.h"
#include "print/cups_spooler.h"
#include "print/print_dialogs.h"
#include "shell/main_window.h"
#include "shell/print_job.h"
#include "support/temp_tree.h"

namespace sorvane {
namespace {

std::vector<std::string> TrimmedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line.erase(line.find_last_not_of(" \f") + 1);
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The Print dialog's list of printers.
QComboBox* PrinterList(QPrintDialog& dialog) { return dialog.findChild<QComboBox*>("printers"); }

class SpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!spooler.Failure().empty()) GTEST_SKIP() << "no spooler here: " << spooler.Failure();
    spooler.AddPdfQueue("SorvaneFirst");
    spooler.AddPdfQueue("SorvaneSecond");
    tree.WriteFile("data/videos/film.mkv", 3 * 1024 * 1024);
    tree.WriteFile("data/music/song.ogg", 512 * 1024);
    tree.WriteFile("data/notes.txt", 8192);
    // The window starts where the command line would, as sorvane --report does.
    const StartResult start = StartDrive(tree.Abs("data"), drives);
    ASSERT_TRUE(start.place.has_value());
    window = test::OpenAfterFirstRebuild({*start.place, 2, &drives, &store}, settings);
  }

  // Picks the queue in the Print dialog and prints; waits until the spooler is done.
  void PrintTo(const std::string& queue) {
    test::AnswerPrintDialog([queue](QPrintDialog& dialog) {
      QComboBox* printers = PrinterList(dialog);
      ASSERT_NE(printers, nullptr);
      const int index = printers->findText(QString::fromStdString(queue));
      ASSERT_GE(index, 0) << queue;
      printers->setCurrentIndex(index);
      dialog.accept();
    });
    test::PrintMenuAction(*window)->trigger();
    ASSERT_TRUE(spooler.WaitUntilIdle());
  }

  test::CupsSpooler spooler;
  test::TempTree tree;
  SystemDriveSource drives;
  ProfileStore store{tree.Abs("config/sorvane/sorvane.ini")};
  Settings settings;
  std::unique_ptr<MainWindow> window;
};

TEST_F(SpoolerTest, OneReadablePageNamedSorvaneReportAndThePrinterStaysChosen) {
  PrintTo("SorvaneSecond");
  const std::vector<test::SpooledJob> jobs = spooler.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].queue, "SorvaneSecond");
  EXPECT_EQ(jobs[0].title, "Sorvane Report");
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_COMPLETED);
  EXPECT_TRUE(spooler.OutputFiles("SorvaneFirst").empty());
  const std::vector<std::string> files = spooler.OutputFiles("SorvaneSecond");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(test::PdfInfo(files[0], "Pages"), "1");

  // The page reads as the text report of the same directory, with the same settings.
  int status = -1;
  const std::vector<std::string> report = TrimmedLines(test::RunCommand(
      "XDG_CONFIG_HOME=" + test::ShellQuote(tree.Abs("config")) + " " + SORVANE_BINARY + " --report " +
          test::ShellQuote(tree.Abs("data")) + " 2>/dev/null",
      &status));
  ASSERT_EQ(status, 0);
  // Read on the font's grid: pdftotext's -layout moves table columns by a blank or two.
  const std::vector<std::string> page = TrimmedLines(test::PageText(files[0]));
  ASSERT_EQ(page.size(), report.size()) << test::PageText(files[0]);
  EXPECT_EQ(page[0].rfind("Sorvane Disk Report at ", 0), 0u);
  // Line 0 holds the time and line 3 the free space, both of which move between runs.
  for (std::size_t i = 1; i < report.size(); ++i) {
    if (i == 3) continue;
    EXPECT_EQ(page[i], report[i]) << "line " << i;
  }

  // The next Print dialog of the run opens on the printer chosen.
  QString offered;
  test::AnswerPrintDialog([&offered](QPrintDialog& dialog) {
    offered = PrinterList(dialog)->currentText();
    dialog.reject();
  });
  test::PrintMenuAction(*window)->trigger();
  EXPECT_EQ(offered, "SorvaneSecond");
  EXPECT_EQ(spooler.Jobs().size(), 1u);
}

TEST_F(SpoolerTest, CancelledJobNeverReachesTheQueue) {
  test::OnCancelWindowShown cancel([](PrintCancelWindow& w) { w.Button(kIdCancel)->click(); });
  PrintTo("SorvaneFirst");
  EXPECT_EQ(cancel.Shown(), 1);
  EXPECT_TRUE(window->isEnabled());
  EXPECT_EQ(window->Printing().CancelWindow(), nullptr);
  EXPECT_TRUE(spooler.Jobs().empty());
  EXPECT_TRUE(spooler.OutputFiles("SorvaneFirst").empty());
}

}  // namespace
}  // namespace sorvane
