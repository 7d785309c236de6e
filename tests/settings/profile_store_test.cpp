// The settings file on disk: reads with defaults, writes that keep the rest of the file,
// links, atomic replacement, concurrent writers and files that cannot be used.
#include "settings/profile_store.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <string>
#include <thread>

#include "settings/ini_files.h"
#include "settings/profile_text.h"
#include "settings/settings_location.h"
#include "support/temp_tree.h"

namespace sorvane {
namespace {

using test::Lines;
using test::ReadText;
using test::TempTree;
using test::WriteText;

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ProfileStoreTest, StringReadsTakeDefaultsOnlyForAbsentKeys) {
  TempTree tree;
  const std::string path = tree.Abs("sorvane.ini");
  WriteText(path,
            "[Labels]\nSegmentLabel=\nSpaceLabel=Kilobytes\nRootLabel=\xC3\x84\xC3\x96\xC3\x9C\n");
  const ProfileStore store(path);
  EXPECT_EQ(store.GetString("Labels", "SegmentLabel", "P", 19), "");
  EXPECT_EQ(store.GetString("Labels", "UpLabel", "F", 19), "F");
  EXPECT_EQ(store.GetString("Labels", "SpaceLabel", "B", 4), "Kil");
  EXPECT_EQ(store.GetString("Labels", "UpLabel", "Fullness", 5), "Full");
  EXPECT_EQ(store.GetString("Labels", "RootLabel", "", 3), "\xC3\x84\xC3\x96");
  EXPECT_EQ(store.GetString("labels", "spacelabel", "B", 19), "Kilobytes");
  const ProfileStore missing(tree.Abs("missing/sorvane.ini"));
  EXPECT_EQ(missing.GetString("Labels", "SpaceLabel", "B", 19), "B");
}

TEST(ProfileStoreTest, IntegerReads) {
  TempTree tree;
  const std::string path = tree.Abs("sorvane.ini");
  WriteText(path,
            "[Print]\nA=12\nB= -7\nC=+3\nD=12abc\nE=abc\nF=\nG=99999999999\nH=-99999999999\n");
  const ProfileStore store(path);
  const struct {
    const char* key;
    int expected;
  } cases[] = {{"A", 12},  {"B", -7},  {"C", 3},        {"D", 12},      {"E", 42},
               {"F", 42},  {"G", INT_MAX}, {"H", INT_MIN}, {"Absent", 42}};
  for (const auto& c : cases) EXPECT_EQ(store.GetInt("Print", c.key, 42), c.expected) << c.key;
}

TEST(ProfileStoreTest, WriteCreatesFolderFileSectionAndKey) {
  TempTree tree;
  const std::string path = tree.Abs("config/sorvane/sorvane.ini");
  ProfileStore store(path);
  ASSERT_TRUE(store.WriteString("Labels", "LabelPie", "1"));
  ASSERT_TRUE(store.WriteString("Labels", "LabelList", "0"));
  ASSERT_TRUE(store.WriteStrings("Print", {{"ShowAll", "0"}, {"CountLimit", "10"}}));
  EXPECT_EQ(ReadText(path),
            "[Labels]\nLabelPie=1\nLabelList=0\n[Print]\nShowAll=0\nCountLimit=10\n");
  struct stat st;
  ASSERT_EQ(::stat(tree.Abs("config/sorvane").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Only the file and its lock file; no temporary file is left behind.
  EXPECT_EQ(FolderEntries(tree.Abs("config/sorvane")),
            (std::vector<std::string>{"sorvane.ini", "sorvane.ini.lock"}));
}

TEST(ProfileStoreTest, WriteKeepsPermissions) {
  TempTree tree;
  const std::string path = tree.Abs("sorvane.ini");
  WriteText(path, "[Labels]\nLabelPie=0\n");
  ::chmod(path.c_str(), 0640);
  ProfileStore store(path);
  ASSERT_TRUE(store.WriteString("Labels", "LabelPie", "1"));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(ProfileStoreTest, LinkedFileStaysALinkAndItsTargetIsReplaced) {
  TempTree tree;
  tree.MakeDir("dotfiles");
  tree.MakeDir("config");
  WriteText(tree.Abs("dotfiles/sorvane.ini"), "; kept in git\n[Labels]\nLabelPie=0\n");
  tree.Symlink("../dotfiles/sorvane.ini", "config/sorvane.ini");
  const std::string link = tree.Abs("config/sorvane.ini");
  ProfileStore store(link);
  EXPECT_EQ(store.GetInt("Labels", "LabelPie", 1), 0);
  ASSERT_TRUE(store.WriteString("Labels", "LabelPie", "1"));

  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  char target[256] = {};
  ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "../dotfiles/sorvane.ini");
  EXPECT_EQ(ReadText(tree.Abs("dotfiles/sorvane.ini")), "; kept in git\n[Labels]\nLabelPie=1\n");
  EXPECT_EQ(FolderEntries(tree.Abs("dotfiles")), std::vector<std::string>{"sorvane.ini"});

  // A dangling link: the write creates the file it names.
  tree.Symlink(tree.Abs("dotfiles/new.ini"), "config/other.ini");
  ProfileStore dangling(tree.Abs("config/other.ini"));
  ASSERT_TRUE(dangling.WriteString("Print", "ShowAll", "1"));
  EXPECT_EQ(ReadText(tree.Abs("dotfiles/new.ini")), "[Print]\nShowAll=1\n");
  ASSERT_EQ(::lstat(tree.Abs("config/other.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(ProfileStoreTest, AReaderNeverSeesAPartialFile) {
  TempTree tree;
  const std::string path = tree.Abs("sorvane.ini");
  // Large enough that an in-place rewrite would be caught half done.
  const std::string padding = "; " + std::string(1 << 20, '=') + "\n";
  WriteText(path, padding + "[Scan]\nCounter=0\n");
  std::atomic<bool> writing{true};
  int partial = 0;
  int reads = 0;
  std::thread reader([&] {
    while (writing.load()) {
      const std::string text = ReadText(path);
      ++reads;
      const std::optional<std::string> counter = FindProfileValue(text, "Scan", "Counter");
      if (!text.starts_with(padding) || !text.ends_with("\n") || !counter) ++partial;
    }
  });
  ProfileStore store(path);
  for (int i = 1; i <= 40; ++i)
    ASSERT_TRUE(store.WriteString("Scan", "Counter", std::to_string(i)));
  writing = false;
  reader.join();
  EXPECT_EQ(partial, 0) << "of " << reads << " reads";
  EXPECT_EQ(store.GetInt("Scan", "Counter", -1), 40);
}

TEST(ProfileStoreTest, TwoProcessesWritingAtOnceLoseNothing) {
  TempTree tree;
  const std::string path = tree.Abs("sorvane/sorvane.ini");
  constexpr int kKeys = 30;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  const char* section = child == 0 ? "Child" : "Parent";
  ProfileStore store(path);
  bool allSaved = true;
  for (int i = 0; i < kKeys; ++i)
    allSaved = store.WriteString(section, "Key" + std::to_string(i), std::to_string(i)) && allSaved;
  if (child == 0) ::_exit(allSaved ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(allSaved);
  for (const char* s : {"Child", "Parent"})
    for (int i = 0; i < kKeys; ++i)
      EXPECT_EQ(store.GetInt(s, "Key" + std::to_string(i), -1), i) << s << " " << i;
  EXPECT_EQ(Lines(ReadText(path)).size(), 2u * (kKeys + 1));
  EXPECT_EQ(FolderEntries(tree.Abs("sorvane")),
            (std::vector<std::string>{"sorvane.ini", "sorvane.ini.lock"}));
}

TEST(ProfileStoreTest, UnreadableFileGivesDefaultsAndIsNotReplaced) {
  TempTree tree;
  tree.MakeDir("sorvane.ini");  // in the file's place: can be neither read nor replaced
  ProfileStore store(tree.Abs("sorvane.ini"));
  EXPECT_EQ(store.GetString("Labels", "SegmentLabel", "P", 19), "P");
  EXPECT_EQ(store.GetInt("Print", "CountLimit", 10), 10);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(store.WriteString("Labels", "LabelPie", "1"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(err).size(), 1u) << err;
  EXPECT_NE(err.find("sorvane.ini"), std::string::npos) << err;
  struct stat st;
  ASSERT_EQ(::stat(tree.Abs("sorvane.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(ProfileStoreTest, UnwritableFolderSaysSoOnceUntilAWriteSucceeds) {
  TempTree tree;
  WriteText(tree.Abs("config"), "a file where the folder should be");
  ProfileStore store(tree.Abs("config/sorvane/sorvane.ini"));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(store.WriteString("Labels", "LabelPie", "1"));
  EXPECT_FALSE(store.WriteString("Labels", "LabelList", "0"));
  EXPECT_FALSE(store.WriteStrings("Print", {{"ShowAll", "0"}}));
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(Lines(err).size(), 1u) << err;
  EXPECT_TRUE(err.starts_with("sorvane: settings not saved: ")) << err;
  EXPECT_EQ(store.GetString("Labels", "LabelPie", "default", 19), "default");

  // Once the folder can be made, writes succeed; a later failure is reported again.
  ::unlink(tree.Abs("config").c_str());
  testing::internal::CaptureStderr();
  EXPECT_TRUE(store.WriteString("Labels", "LabelPie", "1"));
  ::unlink(tree.Abs("config/sorvane/sorvane.ini").c_str());
  tree.MakeDir("config/sorvane/sorvane.ini");
  EXPECT_FALSE(store.WriteString("Labels", "LabelPie", "0"));
  EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()).size(), 1u);
}

TEST(ProfileStoreTest, NoLocationMeansDefaultsAndNoWrites) {
  ProfileStore store("");
  EXPECT_EQ(store.GetInt("Print", "CountLimit", 10), 10);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(store.WriteString("Print", "CountLimit", "5"));
  EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()).size(), 1u);
}

TEST(ProfileStoreTest, FileThatIsNotTextIsKeptAsBadBeforeItIsRewritten) {
  TempTree tree;
  const std::string path = tree.Abs("sorvane.ini");
  const std::string garbage = std::string("[Labels]\nSegmentLabel=K\n") + std::string(512, '\0') +
                              "\x7F" "ELF\x01\x02";
  WriteText(path, garbage);
  ProfileStore store(path);
  // Nothing in it is trusted: every key reads as absent.
  EXPECT_EQ(store.GetString("Labels", "SegmentLabel", "", 19), "");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(store.WriteString("Labels", "SegmentLabel", "Percent"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Lines(err).size(), 1u) << err;
  EXPECT_EQ(ReadText(path + ".bad"), garbage);
  EXPECT_EQ(ReadText(path), "[Labels]\nSegmentLabel=Percent\n");
  // The next write finds a clean file and keeps no second copy.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(store.WriteString("Labels", "SpaceLabel", "Bytes"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ReadText(path + ".bad"), garbage);
}

TEST(ProfileStoreTest, LocationFollowsTheXdgRules) {
  const struct {
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/cfg", "/home/ann", "/cfg/sorvane/sorvane.ini"},
      {"/cfg/", "/home/ann", "/cfg/sorvane/sorvane.ini"},
      {nullptr, "/home/ann", "/home/ann/.config/sorvane/sorvane.ini"},
      {"", "/home/ann/", "/home/ann/.config/sorvane/sorvane.ini"},
      {"relative/cfg", "/home/ann", "/home/ann/.config/sorvane/sorvane.ini"},
      {nullptr, nullptr, ""},
      {"/cfg", nullptr, "/cfg/sorvane/sorvane.ini"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SettingsPathFor(c.xdg, c.home), c.expected)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

}  // namespace
}  // namespace sorvane
