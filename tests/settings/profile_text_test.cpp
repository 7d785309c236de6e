// Reading and editing private-profile text, hand-edited and damaged text included.
#include "settings/profile_text.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane {
namespace {

// One row of the lookup table: the text to search, the section and key asked for, and the value
// the lookup must return.
struct FindCase {
  const char* what;
  std::string text;
  const char* section;
  const char* key;
  // std::nullopt means the key was not found, which is not the same as the empty string returned
  // when a key is present with nothing after "=".
  std::optional<std::string> expected;
};

TEST(ProfileTextTest, FindsValuesTheWayHandEditedFilesNeed) {
  // 1 << 20 is 1,048,576 bytes, far longer than any real line, so the lookup is shown to have no
  // line-length limit that would skip keys or cut values.
  const std::string megaLine(1 << 20, 'x');
  const FindCase cases[] = {
      {"plain", "[Labels]\nSegmentLabel=Kilobytes\n", "Labels", "SegmentLabel", "Kilobytes"},
      {"names in any case", "[LABELS]\nsegmentlabel=k\n", "Labels", "SegmentLabel", "k"},
      {"blanks around name and value", "  [ Labels ]  \n\t SegmentLabel =  Mega  \n", "Labels",
       "SegmentLabel", "Mega"},
      {"present but empty", "[Labels]\nSegmentLabel=\n", "Labels", "SegmentLabel", ""},
      {"absent key", "[Labels]\nSpaceLabel=B\n", "Labels", "SegmentLabel", std::nullopt},
      {"absent section", "[Print]\nSegmentLabel=K\n", "Labels", "SegmentLabel", std::nullopt},
      {"key outside any section", "SegmentLabel=K\n[Labels]\n", "Labels", "SegmentLabel",
       std::nullopt},
      {"key in the next section", "[Labels]\n[Print]\nSegmentLabel=K\n", "Labels",
       "SegmentLabel", std::nullopt},
      {"CRLF line ends", "[Labels]\r\nSegmentLabel=Kilobytes\r\nSpaceLabel=M\r\n", "Labels",
       "SegmentLabel", "Kilobytes"},
      {"byte-order mark", "\xEF\xBB\xBF[Labels]\nSegmentLabel=K\n", "Labels", "SegmentLabel",
       "K"},
      {"no line break at the end", "[Labels]\nSegmentLabel=K", "Labels", "SegmentLabel", "K"},
      {"a 1 MB line before", "[Labels]\n" + megaLine + "\nSegmentLabel=K\n", "Labels",
       "SegmentLabel", "K"},
      {"a 1 MB value", "[Labels]\nSegmentLabel=" + megaLine + "\n", "Labels", "SegmentLabel",
       megaLine},
      {"key without =", "[Labels]\nSegmentLabel\nSpaceLabel=M\n", "Labels", "SegmentLabel",
       std::nullopt},
      {"= in the value", "[Font]\nFace=a=b\n", "Font", "Face", "a=b"},
      {"comment lines", "[Labels]\n;SegmentLabel=M\n#SegmentLabel=M\nSegmentLabel=K\n",
       "Labels", "SegmentLabel", "K"},
      {"first of duplicate keys", "[Labels]\nSegmentLabel=K\nSegmentLabel=M\n", "Labels",
       "SegmentLabel", "K"},
      {"first of duplicate sections", "[Labels]\nSegmentLabel=K\n[Labels]\nSegmentLabel=M\n",
       "Labels", "SegmentLabel", "K"},
      {"only the first duplicate section counts",
       "[Labels]\nSpaceLabel=K\n[Labels]\nSegmentLabel=M\n", "Labels", "SegmentLabel",
       std::nullopt},
      {"header without ] opens nothing", "[Labels]\nSegmentLabel=K\n[Print\nSpaceLabel=M\n",
       "Labels", "SpaceLabel", "M"},
      {"header without ] is no section", "[Print\nCountLimit=5\n", "Print", "CountLimit",
       std::nullopt},
      {"text after ]", "[Labels] ; mine\nSegmentLabel=K\n", "Labels", "SegmentLabel", "K"},
  };
  // Streaming c.what names the failing row, since every row is checked by the same line.
  for (const FindCase& c : cases)
    EXPECT_EQ(FindProfileValue(c.text, c.section, c.key), c.expected) << c.what;
}

TEST(ProfileTextTest, NulBytesMakeTextUnparsable) {
  // The length 27 is given explicitly because the header line and key line take 24 bytes and the
  // three NULs follow; building the string from the bare literal would stop at the first NUL and
  // leave them out.
  EXPECT_TRUE(IsUnparsableProfile(std::string("[Labels]\nSegmentLabel=K\n\0\0\0", 27)));
  EXPECT_TRUE(IsUnparsableProfile(std::string(4096, '\0')));
  // Bytes that are not valid UTF-8 do not make the text unparsable; in these cases only NUL bytes
  // do.
  EXPECT_FALSE(IsUnparsableProfile("[Font]\nFace=Bitstream Vera \xE9\xFF\n"));
  // Empty text is parsable, so a new or blank file is edited rather than rejected.
  EXPECT_FALSE(IsUnparsableProfile(""));
}

struct SetCase {
  const char* what;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  // The whole text expected after the edit, so any change to a line other than the target line
  // makes the case fail.
  std::string after;
};

TEST(ProfileTextTest, SetChangesOnlyItsOwnLine) {
  const std::string megaLine(1 << 20, 'y');
  // These rows require that only the target line changes or is added: a replaced line takes the
  // caller's spelling of the key with its blanks dropped, a new key goes after the section's last
  // key rather than after trailing blank or comment lines, and the line ending of the text is
  // reused.
  const SetCase cases[] = {
      {"new file", "", "Labels", "LabelPie", "1", "[Labels]\nLabelPie=1\n"},
      {"replace in place, spelling of our key",
       "; mine\n[labels]\n  labelpie = 5  \nLowerCase=0\n", "Labels", "LabelPie", "1",
       "; mine\n[labels]\nLabelPie=1\nLowerCase=0\n"},
      {"new key after the section's last key, before blank line and comment",
       "[Labels]\nLabelPie=1\n\n; about print\n[Print]\nShowAll=0\n", "Labels", "LowerCase",
       "0", "[Labels]\nLabelPie=1\nLowerCase=0\n\n; about print\n[Print]\nShowAll=0\n"},
      {"new key in an empty section", "[Labels]\n[Print]\n", "Labels", "LabelPie", "1",
       "[Labels]\nLabelPie=1\n[Print]\n"},
      {"new section after an unended last line", "[Labels]\nLabelPie=1", "Print", "ShowAll",
       "0", "[Labels]\nLabelPie=1\n[Print]\nShowAll=0\n"},
      {"new key after an unended last line", "[Labels]\nLabelPie=1", "Labels", "LowerCase", "0",
       "[Labels]\nLabelPie=1\nLowerCase=0\n"},
      {"CRLF kept on the changed line and used for new ones",
       "[Labels]\r\nLabelPie=5\r\n", "Labels", "LabelPie", "1", "[Labels]\r\nLabelPie=1\r\n"},
      {"CRLF for a new section", "[Labels]\r\nLabelPie=1\r\n", "Print", "ShowAll", "0",
       "[Labels]\r\nLabelPie=1\r\n[Print]\r\nShowAll=0\r\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[Labels]\nLabelPie=0\n", "Labels", "LabelPie", "1",
       "\xEF\xBB\xBF[Labels]\nLabelPie=1\n"},
      {"first duplicate section edited", "[Labels]\nLabelPie=0\n[Labels]\nLabelPie=0\n",
       "Labels", "LabelPie", "1", "[Labels]\nLabelPie=1\n[Labels]\nLabelPie=0\n"},
      {"first duplicate key edited", "[Labels]\nLabelPie=0\nLabelPie=0\n", "Labels",
       "LabelPie", "1", "[Labels]\nLabelPie=1\nLabelPie=0\n"},
      {"line break in the value cannot add a line", "", "Font", "Face", "Evil\n[Print]\nX=1",
       "[Font]\nFace=Evil\n"},
      {"1 MB line kept", "[Labels]\n" + megaLine + "\nLabelPie=0\n", "Labels", "LabelPie", "1",
       "[Labels]\n" + megaLine + "\nLabelPie=1\n"},
      {"garbage lines kept", "[Labels\n=novalue\nnoequals\n[Labels]\nLabelPie=0\n", "Labels",
       "LabelPie", "1", "[Labels\n=novalue\nnoequals\n[Labels]\nLabelPie=1\n"},
  };
  // Each row starts from its own before text, so no case depends on another.
  for (const SetCase& c : cases)
    EXPECT_EQ(SetProfileValue(c.before, c.section, c.key, c.value), c.after) << c.what;
}

TEST(ProfileTextTest, LeadingDecimalAndCapacity) {
  // Leading blanks are skipped and a sign is allowed only when a digit follows it directly; "- 5"
  // gives nullopt.
  EXPECT_EQ(LeadingDecimal(" \t-17"), -17);
  // Reading stops at the first non-digit, so "+12px" gives 12.
  EXPECT_EQ(LeadingDecimal("+12px"), 12);
  // An overflowing value is held at INT64_MAX instead of wrapping.
  EXPECT_EQ(LeadingDecimal("99999999999999999999999"), INT64_MAX);
  // The negative bound is -INT64_MAX, not INT64_MIN, so both signs saturate at the same magnitude.
  EXPECT_EQ(LeadingDecimal("-99999999999999999999999"), -INT64_MAX);
  EXPECT_EQ(LeadingDecimal("- 5"), std::nullopt);
  EXPECT_EQ(LeadingDecimal("abc"), std::nullopt);
  EXPECT_EQ(LeadingDecimal(""), std::nullopt);

  // The result keeps at most capacity minus one characters: a capacity of 4 keeps "abc", and
  // capacities of 1 and 0 both give the empty string.
  EXPECT_EQ(CutToCapacity("abcdef", 4), "abc");
  EXPECT_EQ(CutToCapacity("abc", 4), "abc");
  EXPECT_EQ(CutToCapacity("abc", 1), "");
  EXPECT_EQ(CutToCapacity("abc", 0), "");
  // Characters, not bytes: a cut never leaves half of a UTF-8 sequence.
  EXPECT_EQ(CutToCapacity("\xC3\x84\xC3\x96\xC3\x9C", 3), "\xC3\x84\xC3\x96");
  // Each character here takes three bytes, so a capacity of 2 keeps one whole character, which is
  // three bytes.
  EXPECT_EQ(CutToCapacity("\xE6\x98\x8E\xE6\x9C\x9D", 2), "\xE6\x98\x8E");
  // Bytes that are not UTF-8 count one each.
  EXPECT_EQ(CutToCapacity("\xFF\xFE\xFD", 3), "\xFF\xFE");
  // A lead byte followed by a byte that cannot continue it counts as one character on its own; a
  // capacity of 2 keeps one character, so "\xC3" stays and "(" is cut.
  EXPECT_EQ(CutToCapacity("\xC3(", 2), "\xC3");
}

}  // namespace
}  // namespace sorvane
