// The sections of sorvane.ini read into and written from the settings records, the first
// run, and hand-edited files.
#include "settings/settings_sections.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/chart_font_section.h"
#include "support/text_files.h"
#include "settings/start_up_settings.h"
#include "support/temp_tree.h"

namespace sorvane {
namespace {

using test::Lines;
using test::ReadText;
using test::TempTree;
using test::WriteText;
using namespace std::string_literals;

// Everything one load produces, kept together so that a single table can check any field of it.
struct Loaded {
  bool firstRun;
  LabelSettings labels;
  PrintSettings print;
  WindowPlacement placement;
};

// Each call writes the ini text into a fresh temporary tree, so no case sees a file left by
// another.
Loaded LoadFrom(const std::string& ini) {
  TempTree tree;
  WriteText(tree.Abs("sorvane.ini"), ini);
  const ProfileStore store(tree.Abs("sorvane.ini"));
  // Labels and print start from the defaults, so keys the file lacks keep their default values.
  // First-run status is taken before any section is read.
  Loaded loaded{IsFirstRun(store), kDefaultLabelSettings, kDefaultPrintSettings, {}};
  ReadLabelSettings(store, loaded.labels);
  ReadPrintSettings(store, loaded.print);
  // ReadWindowPlacement also writes the placement into loaded.labels, so it has to run after
  // ReadLabelSettings, which would otherwise be read on top of it.
  loaded.placement = ReadWindowPlacement(store, loaded.labels);
  return loaded;
}

enum class Field {
  FirstRun, LabelFlags, Segment, Space, Root, Up, PrintFlags, Count, Percent, X, Y, Width, Height
};

// Turns the chosen field into an int so every row can be compared the same way; the bool firstRun
// becomes 0 or 1.
int Get(const Loaded& l, Field field) {
  switch (field) {
    case Field::FirstRun: return l.firstRun;
    case Field::LabelFlags: return l.labels.flags;
    case Field::Segment: return l.labels.segmentLabel;
    case Field::Space: return l.labels.spaceLabel;
    case Field::Root: return l.labels.rootLabel;
    case Field::Up: return l.labels.upLabel;
    case Field::PrintFlags: return l.print.flags;
    case Field::Count: return l.print.countLimit;
    case Field::Percent: return l.print.percentLimit;
    case Field::X: return l.placement.x;
    case Field::Y: return l.placement.y;
    case Field::Width: return l.placement.width;
    case Field::Height: return l.placement.height;
  }
  // Reached only for a value outside the enumerators, since every enumerator has its own case
  // above.
  return 0;
}

struct Case {
  std::string ini;
  Field field;
  int expected;
};

TEST(SettingsSectionsTest, ReadsAsTheTablesSay) {
  // The defaults seen here are a percent limit of 90, a count limit of 10, and a placement of
  // kUseDefaultPosition with width 500 and height 400. A header without "]" leaves the keys after
  // it outside any section. Text containing NULs is taken as a first run.
  const Case cases[] = {
      // First letters only, either case; anything else is the first choice.
      {"[Labels]\nSegmentLabel=kilo\n", Field::Segment, kSegmentKilobytes},
      {"[Labels]\nSegmentLabel=Megabytes\n", Field::Segment, kSegmentMegabytes},
      {"[Labels]\nSegmentLabel=Kb\n", Field::Segment, kSegmentKilobytes},
      {"[Labels]\nSegmentLabel=\xC3\x9C" "ber\n", Field::Segment, kSegmentPercent},
      {"[Labels]\nSpaceLabel=mega\n", Field::Space, kSpaceMegabytes},
      {"[Labels]\nSpaceLabel=k\n", Field::Space, kSpaceKilobytes},
      {"[Labels]\nSpaceLabel=\n", Field::Space, kSpaceBytes},
      {"[Labels]\nRootLabel=medium\n", Field::Root, kRootMedium},
      {"[Labels]\nRootLabel=Short\n", Field::Root, kRootShort},
      {"[Labels]\nRootLabel=Bytes\n", Field::Root, kRootFull},
      {"[Labels]\nUpLabel=s\n", Field::Up, kUpShort},
      {"[Labels]\nUpLabel=M\n", Field::Up, kUpMedium},
      // Flags: any number but 0 sets the bit; absent keys take the defaults' bits.
      {"[Labels]\nSegmentLabel=P\nLabelPie=5\n", Field::LabelFlags, kLabelPie},
      {"[Labels]\nLabelPie=0\nLowerCase=-1\nFreeSpaceSlice=1\n", Field::LabelFlags,
       kLowerCase | kFreeSpaceSlice},
      {"[Labels]\nShowExpBranch=1\nLabelList=1\n", Field::LabelFlags,
       kLabelPie | kShowExpBranch | kLabelList},
      {"[Labels]\nSegmentLabel=Percent\n", Field::LabelFlags, kLabelPie},
      {"[Print]\nShowAll=1\nFileInDir=0\n", Field::PrintFlags,
       kShowLargeTree | kFileInTree | kLimitByCount | kShowAll},
      {"[Print]\nShowLargeTree=0\nFileInTree=0\nShowLargeDir=7\nLimitByCount=0\n",
       Field::PrintFlags, kShowLargeDir | kFileInDir},
      // The first-run test looks at SegmentLabel only.
      {"", Field::FirstRun, 1},
      {"[Labels]\nSpaceLabel=Bytes\n", Field::FirstRun, 1},
      {"[Labels]\nSegmentLabel=\n", Field::FirstRun, 1},
      {"[Labels]\nSegmentLabel=   \n", Field::FirstRun, 1},
      {"[Labels]\nSegmentLabel=x\n", Field::FirstRun, 0},
      // Limits.
      {"[Print]\nPercentLimit=250\n", Field::Percent, 100},
      {"[Print]\nPercentLimit=100\n", Field::Percent, 100},
      {"[Print]\nPercentLimit=-5\n", Field::Percent, -5},
      {"[Print]\nPercentLimit=-99999\n", Field::Percent, -32768},
      {"[Print]\n", Field::Percent, 90},
      {"[Print]\nCountLimit=25\n", Field::Count, 25},
      {"[Print]\nCountLimit=ten\n", Field::Count, 10},
      // The placement: the leading numbers that parse replace the defaults.
      {"", Field::X, kUseDefaultPosition},
      {"", Field::Height, 400},
      {"[Dimensions]\nMainWinPos=10,20\n", Field::X, 10},
      {"[Dimensions]\nMainWinPos=10,20\n", Field::Y, 20},
      {"[Dimensions]\nMainWinPos=10,20\n", Field::Width, 500},
      {"[Dimensions]\nMainWinPos=10,20\n", Field::Height, 400},
      {"[Dimensions]\nMainWinPos=10;20,30,40\n", Field::X, 10},
      {"[Dimensions]\nMainWinPos=10;20,30,40\n", Field::Y, kUseDefaultPosition},
      {"[Dimensions]\nMainWinPos=10;20,30,40\n", Field::Height, 400},
      {"[Dimensions]\nMainWinPos=1, 2,3,4\n", Field::Y, 2},
      {"[Dimensions]\nMainWinPos=1 ,2,3,4\n", Field::Y, kUseDefaultPosition},
      {"[Dimensions]\nMainWinPos=96,64,500,400\n", Field::Height, 400},
      {"[Dimensions]\nMainWinPos=-1920,1080,1920,1080\n", Field::Height, 1080},
      {"[Dimensions]\nMainWinPos=x\n", Field::X, kUseDefaultPosition},
      // Damaged files: what can be read is read, the rest is the defaults.
      {"[Labels]\r\nSegmentLabel=Kilobytes\r\nLabelPie=0\r\n", Field::Segment, kSegmentKilobytes},
      {"[Labels]\r\nSegmentLabel=Kilobytes\r\nLabelPie=0\r\n", Field::LabelFlags, 0},
      {"\xEF\xBB\xBF[Labels]\nSegmentLabel=M\n", Field::Segment, kSegmentMegabytes},
      {"[labels]\nsegmentlabel=m\n", Field::Segment, kSegmentMegabytes},
      {"[Labels]\nSegmentLabel\nSpaceLabel=K\n", Field::Space, kSpaceKilobytes},
      {"[Labels]\nSegmentLabel=K\n[Labels]\nSegmentLabel=M\n", Field::Segment, kSegmentKilobytes},
      {"[Labels]\nSegmentLabel=K\nSegmentLabel=M\n", Field::Segment, kSegmentKilobytes},
      {"[Labels\nSegmentLabel=K\n[Print]\nCountLimit=3\n", Field::Segment, kSegmentPercent},
      {"[Labels\nSegmentLabel=K\n[Print]\nCountLimit=3\n", Field::Count, 3},
      {"[Labels]\nSegmentLabel=K\n\0\0\0garbage"s, Field::FirstRun, 1},
  };
  // PrintToString shows the ini with control and NUL bytes escaped, so a failing row can be
  // identified.
  for (const Case& c : cases)
    EXPECT_EQ(Get(LoadFrom(c.ini), c.field), c.expected) << testing::PrintToString(c.ini);
}

TEST(SettingsSectionsTest, AMegabyteLineDoesNotHideTheKeys) {
  // The comment line is 1 MiB of dashes placed before the key, so the lookup has to read past it.
  const std::string ini = "[Labels]\n; " + std::string(1 << 20, '-') + "\nSegmentLabel=m\n";
  EXPECT_EQ(LoadFrom(ini).labels.segmentLabel, kSegmentMegabytes);
}

TEST(SettingsSectionsTest, ReadPlacementCopiesItIntoTheLabels) {
  TempTree tree;
  WriteText(tree.Abs("sorvane.ini"), "[Dimensions]\nMainWinPos=10,20\n");
  const ProfileStore store(tree.Abs("sorvane.ini"));
  LabelSettings labels = kDefaultLabelSettings;
  // The file gives only x and y, so width and height come from the defaults, 500 and 400, and
  // those four values are also copied into labels.x through labels.height.
  EXPECT_EQ(ReadWindowPlacement(store, labels), (WindowPlacement{10, 20, 500, 400}));
  EXPECT_EQ(labels.x, 10);
  EXPECT_EQ(labels.y, 20);
  EXPECT_EQ(labels.width, 500);
  EXPECT_EQ(labels.height, 400);
}

// The file after a first run, with the system font of SystemFont().
const char* const kFirstRunFile[] = {
    "[Labels]",
    "LabelPie=1",
    "LabelList=0",
    "ShowExpBranch=0",
    "LowerCase=0",
    "FreeSpaceSlice=0",
    "SegmentLabel=Percent",
    "SpaceLabel=Bytes",
    "RootLabel=Full",
    "UpLabel=Full",
    "[Font]",
    "Face=DejaVu Sans",
    "Weight=400",
    "Size=-13",
    "[Print]",
    "ShowLargeTree=1",
    "FileInTree=1",
    "ShowLargeDir=0",
    "FileInDir=1",
    "LimitByCount=1",
    "ShowAll=0",
    "CountLimit=10",
    "PercentLimit=90",
};

// Stands in for the system font callback with fixed values, so the file written on a first run can
// be compared line for line.
ChartLogFont SystemFont() {
  ChartLogFont font;
  font.faceName = "DejaVu Sans";
  font.weight = 400;
  font.height = -13;
  return font;
}

TEST(SettingsSectionsTest, FirstRunWritesTheDefaultsLineForLine) {
  TempTree tree;
  // The folders above the file do not exist yet, so the first-run write must create them before
  // the file can be read back.
  const std::string path = tree.Abs("config/sorvane/sorvane.ini");
  ProfileStore store(path);
  Settings settings;
  // True reports a first run, which writes every default section and takes the font from the
  // callback.
  EXPECT_TRUE(ReadOrWriteStartUpSettings(store, settings, SystemFont));
  EXPECT_EQ(Lines(ReadText(path)),
            std::vector<std::string>(std::begin(kFirstRunFile), std::end(kFirstRunFile)));
  EXPECT_EQ(settings.chartLogFont, SystemFont());
  EXPECT_EQ(settings.labels, kDefaultLabelSettings);
  EXPECT_EQ(settings.print, kDefaultPrintSettings);

  // The next run reads what the first one wrote and asks for no system font.
  Settings next;
  // Any call to this callback fails the test. A later run must read the font from the file and
  // return false.
  EXPECT_FALSE(ReadOrWriteStartUpSettings(store, next, [] {
    ADD_FAILURE() << "system font asked for on a later run";
    return ChartLogFont{};
  }));
  EXPECT_EQ(next.labels, kDefaultLabelSettings);
  EXPECT_EQ(next.print, kDefaultPrintSettings);
  EXPECT_EQ(next.chartLogFont, SystemFont());
  // The start-up write leaves out [Dimensions]; the placement is written only by
  // WriteWindowPlacement.
  EXPECT_EQ(ReadText(path).find("Dimensions"), std::string::npos);
}

TEST(SettingsSectionsTest, EmptySegmentLabelCountsAsFirstRunAndRewritesEverything) {
  TempTree tree;
  const std::string path = tree.Abs("sorvane.ini");
  // An empty SegmentLabel makes this a first run even though other keys hold values of their own.
  WriteText(path,
            "[Labels]\nSegmentLabel=\nLowerCase=1\n[Font]\nFace=Courier\nWeight=700\nSize=-20\n"
            "[Print]\nCountLimit=25\n[Scan]\nApparentSize=1\n");
  ProfileStore store(path);
  Settings settings;
  // The existing Courier font and LowerCase=1 are replaced by the system font and the defaults.
  EXPECT_TRUE(ReadOrWriteStartUpSettings(store, settings, SystemFont));
  EXPECT_EQ(settings.chartLogFont, SystemFont());
  EXPECT_EQ(settings.labels, kDefaultLabelSettings);
  // [Scan] is still read on a first run, so ApparentSize=1 from the file survives.
  EXPECT_TRUE(settings.apparentSize);
  // Keys already in the file are rewritten where they stand, in their old order, and missing keys
  // are added after them. That is why SegmentLabel and LowerCase lead [Labels] and CountLimit
  // leads [Print]. [Scan] is left as it was.
  EXPECT_EQ(Lines(ReadText(path)),
            (std::vector<std::string>{"[Labels]", "SegmentLabel=Percent", "LowerCase=0",
                                      "LabelPie=1", "LabelList=0", "ShowExpBranch=0",
                                      "FreeSpaceSlice=0", "SpaceLabel=Bytes", "RootLabel=Full",
                                      "UpLabel=Full", "[Font]", "Face=DejaVu Sans", "Weight=400",
                                      "Size=-13", "[Print]", "CountLimit=10", "ShowLargeTree=1",
                                      "FileInTree=1", "ShowLargeDir=0", "FileInDir=1",
                                      "LimitByCount=1", "ShowAll=0", "PercentLimit=90", "[Scan]",
                                      "ApparentSize=1"}));
}

TEST(SettingsSectionsTest, HandEditedFileSurvivesAWriteOutsideTheChangedLines) {
  TempTree tree;
  const std::string path = tree.Abs("sorvane.ini");
  // The text uses CRLF, has comments, blank lines, an unknown key and an unknown section, and
  // spells the key names in mixed case.
  const std::string before =
      "; Sorvane settings, edited by hand\r\n"
      "\r\n"
      "[Labels]\r\n"
      "  labelpie = 5   ; five is on\r\n"
      "SegmentLabel = kilo\r\n"
      "Colour=blue\r\n"
      "\r\n"
      "[Mine]\r\n"
      "Anything=goes here\r\n"
      "[Print]\r\n"
      "ShowAll=1\r\n";
  WriteText(path, before);
  ProfileStore store(path);
  LabelSettings labels = kDefaultLabelSettings;
  ReadLabelSettings(store, labels);
  EXPECT_EQ(labels.flags, kLabelPie);  // "5   ; five is on" starts with a number
  labels.upLabel = kUpShort;
  // Every label key is written. Existing lines take the canonical key spelling and value text
  // ("kilo" becomes "Kilobytes"), new keys go after Colour and before the blank line, and CRLF is
  // used for them.
  ASSERT_TRUE(WriteLabelSettings(store, labels));
  EXPECT_EQ(ReadText(path),
            "; Sorvane settings, edited by hand\r\n"
            "\r\n"
            "[Labels]\r\n"
            "LabelPie=1\r\n"
            "SegmentLabel=Kilobytes\r\n"
            "Colour=blue\r\n"
            "LabelList=0\r\n"
            "ShowExpBranch=0\r\n"
            "LowerCase=0\r\n"
            "FreeSpaceSlice=0\r\n"
            "SpaceLabel=Bytes\r\n"
            "RootLabel=Full\r\n"
            "UpLabel=Short\r\n"
            "\r\n"
            "[Mine]\r\n"
            "Anything=goes here\r\n"
            "[Print]\r\n"
            "ShowAll=1\r\n");
}

TEST(SettingsSectionsTest, WrittenValuesReadBack) {
  TempTree tree;
  ProfileStore store(tree.Abs("sorvane.ini"));
  // The last four members are a placement. The expected read-back below shows them replaced by the
  // values that ReadWindowPlacement copies in, not by these.
  const LabelSettings labels{kShowExpBranch | kLowerCase | kFreeSpaceSlice | kLabelList,
                             kSegmentMegabytes, kSpaceKilobytes, kRootShort, kUpMedium,
                             1, 2, 3, 4};
  // A negative limit and a percent under 100 must come back unchanged in the comparison below.
  const PrintSettings print{kShowLargeDir | kShowAll, -3, 45};
  Settings settings;
  settings.apparentSize = true;
  ASSERT_TRUE(WriteLabelSettings(store, labels));
  ASSERT_TRUE(WritePrintSettings(store, print));
  ASSERT_TRUE(WriteScanSettings(store, settings));
  // Negative coordinates are allowed. The read-back below checks that they are written as plain
  // signed numbers.
  ASSERT_TRUE(WriteWindowPlacement(store, {-1920, 1080, 1920, 1080}));

  LabelSettings labelsRead = kDefaultLabelSettings;
  PrintSettings printRead = kDefaultPrintSettings;
  Settings scanRead;
  ReadLabelSettings(store, labelsRead);
  ReadPrintSettings(store, printRead);
  ReadScanSettings(store, scanRead);
  EXPECT_EQ(ReadWindowPlacement(store, labelsRead), (WindowPlacement{-1920, 1080, 1920, 1080}));
  EXPECT_EQ(labelsRead, (LabelSettings{labels.flags, kSegmentMegabytes, kSpaceKilobytes,
                                       kRootShort, kUpMedium, -1920, 1080, 1920, 1080}));
  EXPECT_EQ(printRead, print);
  EXPECT_TRUE(scanRead.apparentSize);
  // The file is new, so its lines end in "\n" and not in CRLF.
  EXPECT_NE(ReadText(tree.Abs("sorvane.ini")).find("MainWinPos=-1920,1080,1920,1080\n"),
            std::string::npos);
}

TEST(SettingsSectionsTest, UnwritableFolderKeepsTheSettingsInMemoryWithOneLine) {
  TempTree tree;
  // A plain file named "config" blocks the folder the profile needs, so the write cannot succeed.
  WriteText(tree.Abs("config"), "not a folder");
  ProfileStore store(tree.Abs("config/sorvane/sorvane.ini"));
  Settings settings;
  testing::internal::CaptureStderr();
  // A failed write still counts as a first run and keeps the defaults and the system font in
  // memory.
  EXPECT_TRUE(ReadOrWriteStartUpSettings(store, settings, SystemFont));
  const std::string err = testing::internal::GetCapturedStderr();
  // The failure must be reported in exactly one line on stderr, which CaptureStderr collects.
  EXPECT_EQ(Lines(err).size(), 1u) << err;
  EXPECT_EQ(settings.labels, kDefaultLabelSettings);
  EXPECT_EQ(settings.chartLogFont, SystemFont());
}

// The Files window's size sits in a key of its own beside the main window's placement;
// anything but two positive numbers reads as no size.
TEST(FilesWindowSize, WrittenBesideTheMainPlacementAndReadBack) {
  TempTree tree;
  ProfileStore store(tree.Abs("sorvane.ini"));
  // Before any write there is no file, so no size is read.
  EXPECT_EQ(ReadFilesWindowSize(store), std::nullopt);
  ASSERT_TRUE(WriteWindowPlacement(store, {10, 20, 500, 400}));
  ASSERT_TRUE(WriteFilesWindowSize(store, {640, 480}));
  EXPECT_EQ(ReadFilesWindowSize(store), (WindowSize{640, 480}));
  LabelSettings labels = kDefaultLabelSettings;
  EXPECT_EQ(ReadWindowPlacement(store, labels), (WindowPlacement{10, 20, 500, 400}));
  const std::string text = ReadText(tree.Abs("sorvane.ini"));
  // FilesWinSize must sit right after MainWinPos in the same [Dimensions] section.
  EXPECT_NE(text.find("[Dimensions]\nMainWinPos=10,20,500,400\nFilesWinSize=640,480\n"), std::string::npos) << text;

  // The rejected forms are: empty, one number, a trailing or leading comma, three numbers, zero, a
  // negative number, non-numbers, and a number with text after it.
  for (const char* bad : {"", "640", "640,", ",480", "640,480,1", "0,480", "640,-1", "a,b", "640, 480x"}) {
    WriteText(tree.Abs("bad.ini"), "[Dimensions]\nFilesWinSize="s + bad + "\n");
    // The file is rewritten for each value and a new ProfileStore reads it, so no earlier value
    // carries over.
    EXPECT_EQ(ReadFilesWindowSize(ProfileStore(tree.Abs("bad.ini"))), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace sorvane
