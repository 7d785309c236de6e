// The export's own lines: the metadata names this program and its real version.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "io/output_file.h"
#include "support/temp_tree.h"
#include "usage/dump/dump_writer.h"
#include "version.h"

namespace sorvane::test {
namespace {

// Exports a one-file tree to a committed output file and reads back the first line, which must
// open a JSON array with 1, 2 and an object giving the program name, the compiled-in version and
// the timestamp set in the options.
TEST(DumpWriter, TheFirstLineNamesTheProgramItsVersionAndTheTime) {
  TempTree tree;
  tree.WriteFile("top/file", 100);
  OutputFile out(tree.Abs("dump.json"));
  ASSERT_TRUE(out.Open());
  ScanControl control;
  ExportOptions options;
  options.timestamp = 1700000000;
  std::string error;
  ASSERT_TRUE(ExportTree(tree.Abs("top"), out, options, control, error)) << error;
  ASSERT_TRUE(out.Commit());
  std::ifstream in(tree.Abs("dump.json"));
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "[1,2,{\"progname\":\"sorvane\",\"progver\":\"" SORVANE_VERSION "\",\"timestamp\":1700000000},");
  // An empty version string would still match the expected line above, so it is refused
  // separately.
  EXPECT_STRNE(SORVANE_VERSION, "");
}

}  // namespace
}  // namespace sorvane::test
