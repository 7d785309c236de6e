#include <gtest/gtest.h>

#include "chart/display_text.h"

namespace sorvane {
namespace {

TEST(DisplayText, KeepsValidUtf8AndReplacesWhatCannotBeShown) {
  const struct {
    const char* bytes;
    const char* text;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\x81", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\x81"},
      {"latin1 \xe9t\xe9", "latin1 \xef\xbf\xbdt\xef\xbf\xbd"},
      // A truncated sequence is one replacement, and the byte after it is read afresh.
      {"\xe6\x97x", "\xef\xbf\xbdx"},
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},          // overlong
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // surrogate
      {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // above U+10FFFF
      {"two\nlines\ttab\x7f", "two\xef\xbf\xbdlines\xef\xbf\xbdtab\xef\xbf\xbd"},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayText(c.bytes), c.text) << c.bytes;
}

TEST(DisplayText, PadsByCharactersNotBytes) {
  EXPECT_EQ(PadRight("TEMP", 13), "TEMP         ");
  EXPECT_EQ(PadRight("caf\xc3\xa9", 6), "caf\xc3\xa9  ");
  EXPECT_EQ(PadRight("a-name-longer-than-13", 13), "a-name-longer-than-13");
  EXPECT_EQ(CharCount("\xe6\x97\xa5\xe6\x9c\xac"), 2u);
}

}  // namespace
}  // namespace sorvane
