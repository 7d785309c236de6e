// The tree-size line's tool tip, from the notes a window gathers.
#include "chart/tree_size_tip.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

TEST(TreeSizeTip, CountsPathsAndExclusions) {
  std::vector<std::string> ten;
  for (int i = 0; i < 10; ++i) ten.push_back("/d/" + std::to_string(i));
  std::string tenLines;
  for (const std::string& path : ten) tenLines += "\n  " + path;
  const struct {
    TreeSizeNotes notes;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{1, {"/home/u/locked"}, 0, {}, false}, "1 directory could not be read\n  /home/u/locked"},
      {{10, ten, 0, {}, false}, "10 directories could not be read" + tenLines},
      {{12, ten, 0, {}, false}, "12 directories could not be read" + tenLines + "\n  and 2 more"},
      // A name that is not text is shown with a replacement character.
      {{1, {"/x/bad\xff"}, 0, {}, false}, "1 directory could not be read\n  /x/bad\xEF\xBF\xBD"},
      {{0, {}, 3, {"*.o", "build"}, false}, "3 entries were excluded (excluding *.o, build)"},
      {{0, {}, 1, {}, true}, "1 entry was excluded (excluding cache directories)"},
      {{0, {}, 0, {"*.tmp"}, true}, "No entries were excluded (excluding *.tmp, cache directories)"},
      {{2, {"/a", "/b"}, 5, {"*.o"}, false},
       "2 directories could not be read\n  /a\n  /b\n5 entries were excluded (excluding *.o)"},
      // Counts only, as the progress of a scan knows them.
      {{4, {}, 7, {}, false}, "4 directories could not be read\n7 entries were excluded"},
  };
  for (const auto& c : cases) EXPECT_EQ(TreeSizeTipText(c.notes), c.text);
}

}  // namespace
}  // namespace sorvane
