// Names as shown under LowerCase: Unicode rules for UTF-8, ASCII letters only otherwise.

#include "usage/tree/lower_case.h"

#include <gtest/gtest.h>

namespace sorvane::test {
namespace {

TEST(LowerCase, LowersByUnicodeRulesAndLeavesOtherBytesAlone) {
  struct Case {
    const char* name;
    const char* lowered;
  };
  const Case cases[] = {
      {"README.TXT", "readme.txt"},
      {"already lower", "already lower"},
      {"", ""},
      {"ÄÖÜ-Straße", "äöü-straße"},
      {"ΣΟΦΙΑ", "σοφια"},
      {"ПРИВЕТ", "привет"},
      {"\xff" "ABC", "\xff" "abc"},             // not UTF-8: only ASCII letters change
      {"\xc3" "ABC", "\xc3" "abc"},             // a cut-off sequence
      {"\xc0\xaf" "X", "\xc0\xaf" "x"},         // an overlong form is not UTF-8
      {"\xed\xa0\x80" "Y", "\xed\xa0\x80" "y"},  // nor is a surrogate
      {"Line\nBreak", "line\nbreak"},
  };
  for (const Case& c : cases) EXPECT_EQ(LowerName(c.name), c.lowered) << c.name;
}

}  // namespace
}  // namespace sorvane::test
