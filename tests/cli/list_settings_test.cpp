// sorvane --list reads the settings file as every mode does: [Scan] ApparentSize counts,
// --apparent-size and --disk-usage override it for one run, and the names stay as the file
// system gives them whatever [Labels] LowerCase says.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_tree.h"

namespace sorvane::test {
namespace {

// The last line of a listing: "total\t<bytes>".
std::string Total(const std::string& listing) {
  const std::size_t line = listing.rfind("total\t");
  return line == std::string::npos ? "" : listing.substr(line + 6, listing.size() - line - 7);
}

TEST(ListSettings, ScanSettingAndTheOptionsThatOverrideIt) {
  TempTree tree;
  tree.WriteSparseFile("Photos/Holiday.img", 50'000'000);
  tree.WriteFile("Photos/Small.txt", 100);
  tree.WriteFile("README", 20'000);
  tree.MakeDir("config/sorvane");
  {
    std::ofstream ini(tree.Abs("config/sorvane/sorvane.ini"));
    ini << "[Labels]\nSegmentLabel=Percent\nLowerCase=1\nFreeSpaceSlice=1\n[Scan]\nApparentSize=1\n";
  }
  const std::string list = "XDG_CONFIG_HOME=" + ShellQuote(tree.Abs("config")) + " " + SORVANE_BINARY + " --list ";
  const std::string dir = " " + ShellQuote(tree.Abs("Photos"));
  const std::string du = RunCommand("du -sxB1" + dir + " | cut -f1");

  const std::string fromSettings = RunCommand(list + dir);
  // Apparent sizes count folders as 0.
  EXPECT_EQ(Total(fromSettings), std::to_string(50'000'100));
  EXPECT_EQ(Total(RunCommand(list + "--disk-usage" + dir)) + "\n", du);
  EXPECT_EQ(Total(RunCommand(list + "--disk-usage --apparent-size" + dir)), Total(fromSettings));

  const std::string top = RunCommand(list + ShellQuote(tree.Path()));
  EXPECT_NE(top.find("\tPhotos\n"), std::string::npos) << top;
}

}  // namespace
}  // namespace sorvane::test
