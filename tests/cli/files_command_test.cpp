// sorvane --files, run as a program: the Files window's listing on standard output.
#include <gtest/gtest.h>

#include "support/temp_tree.h"

namespace sorvane::test {
namespace {

std::string FilesCommand(const std::string& args) { return std::string(SORVANE_BINARY) + " --files " + args; }

TEST(FilesCommand, PrintsTheFilesLargestFirstAndTheirTotal) {
  TempTree tree;
  tree.WriteFile("dir/small", 3);
  tree.WriteFile("dir/.hidden", 500);
  tree.WriteFile("dir/empty", 0);
  tree.WriteFile("dir/sub/huge", 100000);
  tree.Symlink("small", "dir/link");
  EXPECT_EQ(RunCommand(FilesCommand("--apparent-size " + ShellQuote(tree.Abs("dir")))),
            "500\t.hidden\n"
            "5\tlink\n"
            "3\tsmall\n"
            "0\tempty\n"
            "total\t508\n");

  // Allocated sizes by default: the total is what the files occupy, as du counts them.
  const std::uint64_t allocated =
      tree.AllocatedBytes("dir/small") + tree.AllocatedBytes("dir/.hidden") + tree.AllocatedBytes("dir/link");
  const std::string out = RunCommand(FilesCommand(ShellQuote(tree.Abs("dir"))));
  EXPECT_NE(out.find("total\t" + std::to_string(allocated) + "\n"), std::string::npos) << out;
}

TEST(FilesCommand, ADirectoryWithoutFilesPrintsOnlyTheTotal) {
  TempTree tree;
  tree.WriteFile("dir/sub/file", 100);
  EXPECT_EQ(RunCommand(FilesCommand(ShellQuote(tree.Abs("dir")))), "total\t0\n");
}

TEST(FilesCommand, BadInputIsAnErrorWithStatusTwo) {
  TempTree tree;
  tree.WriteFile("file", 10);
  for (const std::string& args : {ShellQuote(tree.Abs("missing")), ShellQuote(tree.Abs("file")),
                                  std::string("--list ") + ShellQuote(tree.Path())}) {
    const CommandResult result = RunCapturing(FilesCommand(args));
    EXPECT_EQ(result.status, 2) << args;
    EXPECT_TRUE(result.out.empty()) << args;
    EXPECT_NE(result.err.find("sorvane"), std::string::npos) << args;
  }
}

}  // namespace
}  // namespace sorvane::test
