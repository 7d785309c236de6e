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

TEST(DisplayText, PadsAndCutsByColumnsOnScreen) {
  const struct {
    const char* text;
    std::size_t width;
  } widths[] = {
      {"TEMP", 4},
      {"caf\xc3\xa9", 4},                               // precomposed
      {"cafe\xcc\x81", 4},                              // combining acute accent
      {"\xe6\x97\xa5\xe6\x9c\xac", 4},                  // CJK
      {"\xed\x95\x9c\xea\xb8\x80", 4},                  // Hangul syllables
      {"\xef\xbc\xa1\xef\xbd\x82", 4},                  // full-width letters
      {"\xef\xbd\xb1", 1},                              // half-width katakana
      {"\xf0\x9f\x93\x81", 2},                          // emoji
      {"a\xe2\x80\x8b" "b", 2},                         // zero-width space
      {"\xe1\x84\x80\xe1\x85\xa1", 2},                  // conjoining Hangul jamo
      {"\xef\xbf\xbd", 1},                              // replacement character
  };
  for (const auto& w : widths) EXPECT_EQ(DisplayWidth(w.text), w.width) << w.text;

  EXPECT_EQ(PadRight("TEMP", 13), "TEMP         ");
  EXPECT_EQ(PadRight("cafe\xcc\x81", 6), "cafe\xcc\x81  ");
  EXPECT_EQ(PadRight("\xe6\x97\xa5\xe6\x9c\xac", 6), "\xe6\x97\xa5\xe6\x9c\xac  ");
  EXPECT_EQ(PadRight("a-name-longer-than-13", 13), "a-name-longer-than-13");
  EXPECT_EQ(CharCount("\xe6\x97\xa5\xe6\x9c\xac"), 2u);

  // A wide character that would straddle the edge goes; an accent stays with its letter.
  EXPECT_EQ(CutToWidth("ab\xe6\x97\xa5" "c", 3), "ab");
  EXPECT_EQ(CutToWidth("ab\xe6\x97\xa5" "c", 4), "ab\xe6\x97\xa5");
  EXPECT_EQ(CutToWidth("cafe\xcc\x81s", 4), "cafe\xcc\x81");
  EXPECT_EQ(CutToWidth("short", 10), "short");
  EXPECT_EQ(CutToWidth("\xe6\x97\xa5", 1), "");
}

}  // namespace
}  // namespace sorvane
