// The settings file on disk: reads with defaults, writes that keep the rest of the file,
// links, atomic replacement, concurrent writers and files that cannot be used.
#include "settings/profile_store.h"

#include <dirent.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "support/text_files.h"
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
}

TEST(ProfileStoreTest, ALinkIsFollowedOnlyToAnExistingRegularFileOfThisUser) {
  TempTree tree;
  tree.MakeDir("elsewhere/folder");
  tree.MakeDir("config");
  const std::string program = "#!/bin/sh\necho a program\n";
  WriteText(tree.Abs("elsewhere/program"), program);
  WriteText(tree.Abs("elsewhere/theirs.ini"), "[Labels]\nLabelPie=0\n");
  // Someone else's: nobody's when the test runs as root, root's otherwise.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(tree.Abs("elsewhere/theirs.ini").c_str(), 65534, 65534), 0);
  }
  const std::string others = ::geteuid() == 0 ? tree.Abs("elsewhere/theirs.ini") : "/etc/passwd";
  const std::string othersText = ReadText(others);
  ASSERT_EQ(::chmod(tree.Abs("elsewhere/program").c_str(), 0755), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(tree.Abs("elsewhere/program").c_str(), 65534, 65534), 0);
  }
  const struct {
    const char* name;
    std::string target;
    const char* reason;
  } cases[] = {
      {"dangling", tree.Abs("elsewhere/new.ini"), "which does not exist"},
      {"folder", tree.Abs("elsewhere/folder"), "which is not a regular file"},
      {"program", tree.Abs("elsewhere/program"), ::geteuid() == 0 ? "which belongs to another user" : nullptr},
      {"others", others, "which belongs to another user"},
      {"device", "/dev/null", "which is not a regular file"},
  };
  for (const auto& c : cases) {
    const std::string link = tree.Abs("config/" + std::string(c.name) + ".ini");
    ASSERT_EQ(::symlink(c.target.c_str(), link.c_str()), 0);
    ProfileStore store(link);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.WriteString("Labels", "LabelPie", "1")) << c.name;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(err).size(), 1u) << c.name << ": " << err;
    if (c.reason != nullptr) {
      EXPECT_NE(err.find(c.reason), std::string::npos) << c.name << ": " << err;
    }
    struct stat st;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.name;
  }
  // Nor is the lock file opened through a link planted in its place.
  tree.MakeDir("locked");
  tree.Symlink(tree.Abs("elsewhere/made-by-the-lock"), "locked/sorvane.ini.lock");
  ProfileStore locked(tree.Abs("locked/sorvane.ini"));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(locked.WriteString("Labels", "LabelPie", "1"));
  EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()).size(), 1u);

  struct stat st;
  EXPECT_NE(::lstat(tree.Abs("elsewhere/new.ini").c_str(), &st), 0);
  EXPECT_EQ(ReadText(tree.Abs("elsewhere/program")), program);
  EXPECT_EQ(ReadText(others), othersText);
  EXPECT_EQ(FolderEntries(tree.Abs("elsewhere")), (std::vector<std::string>{"folder", "program", "theirs.ini"}));
}

// Runs check as nobody when the test runs as root (as the user itself otherwise) in a child
// process; returns check's result, or 100 and more when the child did not get that far.
int AsUnprivilegedUser(const std::function<int()>& check) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                             ::setresuid(65534, 65534, 65534) != 0))
      ::_exit(100);
    ::_exit(check());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(ProfileStoreTest, AFileTheUserMayNotWriteIsNotReplaced) {
  TempTree tree;
  tree.MakeDir("config");
  const std::string path = tree.Abs("config/sorvane.ini");
  const std::string text = "; read only on purpose\n[Labels]\nLabelPie=0\n";
  WriteText(path, text);
  if (::geteuid() == 0) {
    // The folder stays writable for the user: only the file's own mode says no.
    ASSERT_EQ(::chmod(tree.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chown(tree.Abs("config").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const std::string errPath = tree.Abs("stderr");
  WriteText(errPath, "");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(errPath.c_str(), 65534, 65534), 0);
  }
  const int result = AsUnprivilegedUser([&] {
    if (std::freopen(errPath.c_str(), "w", stderr) == nullptr) return 1;
    ProfileStore store(path);
    const bool written = store.WriteString("Labels", "LabelPie", "1");
    std::fflush(stderr);
    if (written) return 2;
    return store.GetInt("Labels", "LabelPie", -1) == 0 ? 0 : 3;
  });
  EXPECT_EQ(result, 0);
  const std::string err = ReadText(errPath);
  EXPECT_EQ(Lines(err).size(), 1u) << err;
  EXPECT_NE(err.find(path + ": Permission denied"), std::string::npos) << err;
  EXPECT_EQ(ReadText(path), text);
  EXPECT_EQ(FolderEntries(tree.Abs("config")), (std::vector<std::string>{"sorvane.ini", "sorvane.ini.lock"}));
}

TEST(ProfileStoreTest, ASaveRemovesTheTemporariesOfSavesThatWereKilled) {
  TempTree tree;
  const std::string path = tree.Abs("sorvane.ini");
  WriteText(path, "[Labels]\nLabelPie=0\n");
  // What a save killed between creating its temporary file and the rename leaves behind...
  for (const char* left : {"sorvane.ini.tmp-AbC123", "sorvane.ini.tmp-9zY8xW", "sorvane.ini.bad.tmp-Q1w2E3"})
    WriteText(tree.Abs(left), "[Labels]\nLab");
  // ...and names that only look like it.
  const std::vector<std::string> kept = {"other.ini.tmp-AbC123", "sorvane.ini.tmp-12345", "sorvane.ini.tmp-my-copy",
                                         "sorvane.ini.tmp-Folder"};
  for (std::size_t i = 0; i + 1 < kept.size(); ++i) WriteText(tree.Abs(kept[i]), "mine");
  tree.MakeDir(kept.back());
  ProfileStore store(path);
  ASSERT_TRUE(store.WriteString("Labels", "LabelPie", "1"));
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), {"sorvane.ini", "sorvane.ini.lock"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderEntries(tree.Path()), expected);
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
