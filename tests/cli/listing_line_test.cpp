// The lines of --list and --files: names escaped so that one entry is always one line, and
// a saturated size marked as a lower bound.
#include "cli/listing_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <set>
#include <string>

#include "io/line_escape.h"
#include "support/temp_tree.h"

namespace sorvane {
namespace {

// Every byte class a name can hold, and what the line shows for it.
const struct {
  std::string name;
  std::string shown;
} kNames[] = {
    {"plain name.txt", "plain name.txt"},
    {"big\ntotal\t999999999999", "big\\ntotal\\t999999999999"},
    {"back\\slash", "back\\\\slash"},
    {"\\x41 looks escaped", "\\\\x41 looks escaped"},
    {"title\x1b]0;owned\x07", "title\\x1b]0;owned\\x07"},
    {"red\x1b[31m", "red\\x1b[31m"},
    {"cr\rdel\x7f", "cr\\x0ddel\\x7f"},
    {std::string("nul\x01\x1f") + " end", "nul\\x01\\x1f end"},
    {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // UTF-8 as it is
    {"bad\xff\xfe\x80", "bad\xff\xfe\x80"},                    // and so are bytes that are not
    {" ~space~ ", " ~space~ "},
};

TEST(ListingLine, EscapesOnlyBackslashAndControlBytes) {
  for (const auto& c : kNames) {
    std::string out;
    AppendEscaped(out, c.name);
    EXPECT_EQ(out, c.shown) << c.shown;
  }
}

TEST(ListingLine, ASaturatedSizeReadsAsAtLeast) {
  std::string out;
  AppendEntryLine(out, 4096, "a");
  AppendEntryLine(out, UINT64_MAX, "b");
  AppendEntryLine(out, UINT64_MAX - 1, "c");
  AppendTotalLine(out, UINT64_MAX);
  EXPECT_EQ(out,
            "4096\ta\n"
            ">=18446744073709551615\tb\n"
            "18446744073709551614\tc\n"
            "total\t>=18446744073709551615\n");
}

// The same names as real folders and files: --list and --files print each on a line of its
// own, and a name cannot forge the total line.
TEST(ListingLine, ListAndFilesPrintEveryNameOnOneLine) {
  test::TempTree tree;
  std::multiset<std::string> expected;
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    tree.WriteFile("dirs/" + kNames[i].name + "/f", 100);
    tree.WriteFile("files/" + kNames[i].name, (i + 1) * 10);
    expected.insert(kNames[i].shown);
  }
  for (const char* mode : {"--list", "--files"}) {
    const std::string folder = tree.Abs(std::string(mode) == "--list" ? "dirs" : "files");
    const std::string out = test::RunCommand(std::string(SORVANE_BINARY) + " " + mode + " --apparent-size " +
                                             test::ShellQuote(folder));
    std::multiset<std::string> names;
    std::size_t totals = 0;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = out.substr(start, end - start);
      const std::size_t tab = line.find('\t');
      ASSERT_NE(tab, std::string::npos) << line;
      if (line.starts_with("total\t")) {
        ++totals;
        continue;
      }
      if (line.substr(tab + 1) != "<files>") names.insert(line.substr(tab + 1));
    }
    EXPECT_EQ(start, out.size()) << mode << ": the output ends with a line break";
    EXPECT_EQ(totals, 1u) << mode << ":\n" << out;
    EXPECT_EQ(names, expected) << mode;
    EXPECT_TRUE(out.ends_with(std::string("total\t") + (std::string(mode) == "--list" ? "1100" : "660") + "\n")) << out;
  }
}

}  // namespace
}  // namespace sorvane
