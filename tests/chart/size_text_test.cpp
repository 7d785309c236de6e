#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "chart/recording_canvas.h"
#include "chart/size_text.h"
#include "chart/status_lines.h"
#include "chart/test_views.h"

namespace sorvane {
namespace {

TEST(FormatThousands, GroupsDigitsByThree) {
  const struct {
    std::uint64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {65536, "65,536"},
      {999999, "999,999"},
      {1234567, "1,234,567"},
      {4294967295u, "4,294,967,295"},
      {4294967296u, "4,294,967,296"},
      {UINT64_MAX, "18,446,744,073,709,551,615"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatThousands(c.value), c.text) << c.value;
  EXPECT_EQ(FormatThousands(UINT64_MAX).size(), 26u);
}

TEST(StatusLines, FreeSpaceLineInTheThreeUnits) {
  const struct {
    FreeSpaceInfo drive;
    std::uint16_t spaceLabel;
    const char* text;
  } cases[] = {
      {{"C:", "system", 12345678, 45}, kSpaceBytes, "C: [system] 12,345,678 bytes (45%) free"},
      {{"C:", "system", 12345678, 5}, kSpaceBytes, "C: [system] 12,345,678 bytes ( 5%) free"},
      {{"C:", "system", 12345678, 100}, kSpaceBytes, "C: [system] 12,345,678 bytes (100%) free"},
      {{"C:", "", 0, 0}, kSpaceBytes, "C: [] 0 bytes ( 0%) free"},
      {{"C:", "system", 12345678, 45}, kSpaceKilobytes, "C: [system] 12056.33K (45%) free"},
      {{"C:", "system", 1536, 7}, kSpaceKilobytes, "C: [system] 1.50K ( 7%) free"},
      {{"C:", "system", 12345678, 45}, kSpaceMegabytes, "C: [system] 11.77M (45%) free"},
      // No fall-back from megabytes to kilobytes on this line.
      {{"C:", "system", 262144, 1}, kSpaceMegabytes, "C: [system] 0.25M ( 1%) free"},
      {{"/home", "data", UINT64_MAX, 99}, kSpaceBytes,
       "/home [data] 18,446,744,073,709,551,615 bytes (99%) free"},
  };
  for (const auto& c : cases) EXPECT_EQ(FreeSpaceLine(c.drive, c.spaceLabel), c.text);
}

TEST(StatusLines, TreeSizeLineInTheThreeUnits) {
  const struct {
    std::uint64_t bytes;
    std::uint16_t spaceLabel;
    const char* text;
  } cases[] = {
      {0, kSpaceBytes, "Size of tree: 0 bytes"},
      {123456789, kSpaceBytes, "Size of tree: 123,456,789 bytes"},
      {1536, kSpaceKilobytes, "Size of tree: 1.50K"},
      {123456789, kSpaceKilobytes, "Size of tree: 120563.27K"},
      {0, kSpaceMegabytes, "Size of tree: 0.00K"},
      {1048575, kSpaceMegabytes, "Size of tree: 1024.00K"},
      {1048576, kSpaceMegabytes, "Size of tree: 1.00M"},
      {123456789, kSpaceMegabytes, "Size of tree: 117.74M"},
      {1ull << 40, kSpaceMegabytes, "Size of tree: 1048576.00M"},
      // A sum that saturated is at least what it shows.
      {UINT64_MAX, kSpaceBytes, "Size of tree: >=18,446,744,073,709,551,615 bytes"},
      {UINT64_MAX, kSpaceKilobytes, "Size of tree: >=18014398509481984.00K"},
      {UINT64_MAX, kSpaceMegabytes, "Size of tree: >=17592186044416.00M"},
      {UINT64_MAX - 1, kSpaceBytes, "Size of tree: 18,446,744,073,709,551,614 bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(TreeSizeLine(c.bytes, c.spaceLabel), c.text) << c.bytes;
}

TEST(StatusLines, VolumeNameFollowsTheMountPointAndColon) {
  EXPECT_EQ(SelectedVolumeName("/: system", "/"), "system");
  EXPECT_EQ(SelectedVolumeName("/home: my data", "/home"), "my data");
  EXPECT_EQ(SelectedVolumeName("/media/usb: ", "/media/usb"), "");
  EXPECT_EQ(SelectedVolumeName("/media/usb:", "/media/usb"), "");
  // No selected item: no name, and the line reads "[]".
  EXPECT_EQ(SelectedVolumeName("", "/"), "");
  // The label may itself hold ": ".
  EXPECT_EQ(SelectedVolumeName("/srv: host: share", "/srv"), "host: share");
}

TEST(StatusLines, PathJoinsMountPointAndCurrentPath) {
  const struct {
    const char* mount;
    const char* path;
    const char* line;
  } cases[] = {
      {"/", "/", "Path: /"},
      {"/", "/usr/share/", "Path: /usr/share/"},
      {"/home", "/", "Path: /home/"},
      {"/home", "/user/docs/", "Path: /home/user/docs/"},
      {"/media/usb", "/caf\xc3\xa9/", "Path: /media/usb/caf\xc3\xa9/"},
      {"/", "/bad\xff/", "Path: /bad\xef\xbf\xbd/"},
  };
  for (const auto& c : cases) EXPECT_EQ(PathLine(c.mount, c.path), c.line);
}

TEST(StatusLines, EachLineIsOneTextCallAtItsTopLeft) {
  UsageView view;
  test::BuildMainView(view, {1536}, {});
  LabelSettings labels = kDefaultLabelSettings;
  labels.spaceLabel = kSpaceKilobytes;
  RecordingCanvas canvas(8, 16);
  DrawPathLine(canvas, 5, 100, "/home", "/a/");
  DrawTreeSizeLine(canvas, 5, 116, view, labels);
  DrawFreeSpaceLine(canvas, 5, 132, {"/home", "data", 2048, 50}, labels);
  const std::vector<RecordedText> expected = {
      {{5, 100}, TextAlign::LeftTop, "Path: /home/a/", std::nullopt},
      {{5, 116}, TextAlign::LeftTop, "Size of tree: 1.50K", std::nullopt},
      {{5, 132}, TextAlign::LeftTop, "/home [data] 2.00K (50%) free", std::nullopt},
  };
  EXPECT_EQ(canvas.Texts(), expected);
  EXPECT_EQ(canvas.Calls().size(), 3u);
}

}  // namespace
}  // namespace sorvane
