// The report as a real one-page PDF, read back with pdftotext.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QBuffer>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <sstream>
#include <string>

#include "chart/test_views.h"
#include "gui/pdf_text.h"
#include "report/report_pdf_qt.h"
#include "support/temp_tree.h"

namespace sorvane {
namespace {

ReportInputs ExampleInputs(const UsageView& view) {
  ReportInputs inputs;
  inputs.view = &view;
  inputs.path = "/home/user/";
  inputs.drive = {"/home", "data", 12345678, 45};
  inputs.time.tm_year = 94;
  inputs.time.tm_mday = 3;
  inputs.time.tm_hour = 9;
  inputs.time.tm_min = 5;
  inputs.time.tm_sec = 7;
  inputs.time.tm_wday = 1;
  return inputs;
}

TEST(ReportPdf, OnePageWhoseTextIsTheReport) {
  UsageView view;
  test::BuildMainView(view, {524288, "COMMAND.COM", 54645},
                      {{"WINDOWS", 62914560, "WIN386.SWP", 10485760},
                       {"GAMES", 20971520, "LEVELS.DAT", 11159840},
                       {"DOS", 20447232, "QBASIC.EXE", 194309},
                       {"TEMP", 0}});
  const ReportInputs inputs = ExampleInputs(view);
  test::TempTree tree;
  const std::string file = tree.Abs("report.pdf");
  ASSERT_EQ(WriteReportPdf(file, inputs), "");

  EXPECT_EQ(test::PdfInfo(file, "Pages"), "1");
  EXPECT_EQ(test::PdfInfo(file, "Title"), "Sorvane Report");
  EXPECT_EQ(test::PageText(file), ReportText(inputs));
}

TEST(ReportPdf, UnwritableOutputIsAOneLineErrorAndNoFile) {
  UsageView view;
  test::BuildMainView(view, {1024}, {});
  test::TempTree tree;
  const std::string file = tree.Abs("missing/report.pdf");
  const std::string error = WriteReportPdf(file, ExampleInputs(view));
  EXPECT_EQ(error, "cannot write '" + file + "': No such file or directory");
  struct stat st;
  EXPECT_NE(::stat(file.c_str(), &st), 0);
}

}  // namespace
}  // namespace sorvane
