// Paths handed to other programs: a file URI and a shell word that give back the bytes.
#include "io/path_quote.h"

#include <gtest/gtest.h>

#include "support/temp_tree.h"

namespace sorvane {
namespace {

TEST(PathQuote, UrisAndShellWordsKeepEveryByte) {
  const struct {
    std::string path;
    std::string uri;
    std::string word;
  } cases[] = {
      {"/home/u/notes.txt", "file:///home/u/notes.txt", "/home/u/notes.txt"},
      {"/a b/%x#?", "file:///a%20b/%25x%23%3F", "/a b/%x#?"},  // valid text stays as it is
      {"/été", "file:///%C3%A9t%C3%A9", "/été"},
      {"/x/bad\xff", "file:///x/bad%FF", "$'/x/bad\\xff'"},
      // Bytes that follow an escape and look like hex digits stay apart from it.
      {"/x/\xfe" "AB", "file:///x/%FEAB", "$'/x/\\xfeAB'"},
      {"/it's \\ \xc3\xa9\xc3", "file:///it%27s%20%5C%20%C3%A9%C3", "$'/it\\'s \\\\ \xc3\xa9\\xc3'"},
      {"/new\nline", "file:///new%0Aline", "$'/new\\x0aline'"},
      // An overlong slash and a surrogate are not valid UTF-8.
      {"/\xc0\xaf", "file:///%C0%AF", "$'/\\xc0\\xaf'"},
      {"/\xed\xa0\x80", "file:///%ED%A0%80", "$'/\\xed\\xa0\\x80'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileUri(c.path), c.uri) << c.path;
    EXPECT_EQ(ShellWord(c.path), c.word) << c.path;
  }
}

// What a user pastes into a shell is the path itself, byte for byte.
TEST(PathQuote, BashReadsTheWordBackAsTheBytes) {
  test::TempTree tree;
  for (const std::string name : {"plain", "bad\xff\xfe", "it's\\q\x01", "\xc3\xa9t\xc3\xa9 \xc3"}) {
    const std::string path = tree.Abs(name);
    tree.WriteFile(name, 10);
    int status = -1;
    const std::string echoed =
        test::RunCommand("bash -c " + test::ShellQuote("printf %s " + ShellWord(path) + " | od -An -tx1 -v"), &status);
    EXPECT_EQ(status, 0);
    const std::string expected = test::RunCommand("printf %s " + test::ShellQuote(path) + " | od -An -tx1 -v");
    EXPECT_EQ(echoed, expected) << ShellWord(path);
  }
}

}  // namespace
}  // namespace sorvane
