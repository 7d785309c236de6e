// Builds the benchmark's fixtures quickly: one process, descriptors all the way down.
//
//   bench_make_tree tree  DIR   25 x 40 x 20 folders (21,025 in all), 500,000 files of
//                               0 to 4,000 bytes, 500 hard links and 500 symbolic links
//   bench_make_tree million DIR  40 x 25 x 25 folders (26,041 in all), 1,000,000 files of
//                               0 to 4,000 bytes, 1,000 hard links and 1,000 symbolic links
//   bench_make_tree flat  DIR [COUNT]   one folder of COUNT files (default 200,000)
//   bench_make_tree chain DIR [DEPTH]   DEPTH nested folders (default 2,000), a file in each
//   bench_make_tree moves DIR   big/ with 4,000 folders of 100 files (400,000 of 0 to 4,000
//                               bytes), and ten small folders of ten files beside it
//   bench_make_tree home  DIR   1,000,000 entries laid out like a home folder: folders of
//                               uneven size (most hold a handful of files, a few thousands),
//                               up to 14 levels deep, 1,000 hard links, 1,000 symbolic links

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<char> g_data(4000, 'x');

bool Fail(const std::string& what) {
  std::perror(what.c_str());
  return false;
}

bool WriteFile(int dir, const std::string& name, std::size_t bytes) {
  const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(name);
  const bool ok = bytes == 0 || ::write(fd, g_data.data(), bytes) == static_cast<ssize_t>(bytes);
  ::close(fd);
  return ok || Fail(name);
}

int MakeDir(int parent, const std::string& name) {
  if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) {
    Fail(name);
    return -1;
  }
  return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// areas x groups x leaves folders of filesPerLeaf files each, and links between them.
bool MakeTree(int top, int areas, int groups, int leaves, int filesPerLeaf, int links) {
  std::mt19937 rng(42);
  auto size = [&] { return rng() % 4 == 0 ? 0 : 1 + rng() % 4000; };
  std::vector<std::string> someFiles;  // relative paths for links
  for (int a = 0; a < areas; ++a) {
    const std::string an = "area" + std::to_string(a);
    const int ad = MakeDir(top, an);
    if (ad < 0) return false;
    for (int b = 0; b < groups; ++b) {
      const std::string bn = "group" + std::to_string(b);
      const int bd = MakeDir(ad, bn);
      if (bd < 0) return false;
      for (int c = 0; c < leaves; ++c) {
        const std::string cn = "leaf" + std::to_string(c);
        const int cd = MakeDir(bd, cn);
        if (cd < 0) return false;
        for (int f = 0; f < filesPerLeaf; ++f)
          if (!WriteFile(cd, "file" + std::to_string(f) + ".dat", size())) return false;
        if (rng() % 20 == 0) someFiles.push_back(an + "/" + bn + "/" + cn + "/file0.dat");
        ::close(cd);
      }
      ::close(bd);
    }
    ::close(ad);
  }
  for (int i = 0; i < links; ++i) {
    const std::string& target = someFiles[rng() % someFiles.size()];
    const std::string link = "area" + std::to_string(rng() % areas) + "/link" + std::to_string(i);
    if (::linkat(top, target.c_str(), top, link.c_str(), 0) != 0) return Fail(link);
    const std::string sym = "area" + std::to_string(rng() % areas) + "/sym" + std::to_string(i);
    if (::symlinkat(("../" + target).c_str(), top, sym.c_str()) != 0) return Fail(sym);
  }
  return true;
}

bool MakeFlat(int top, long count) {
  std::mt19937 rng(7);
  for (long i = 0; i < count; ++i)
    if (!WriteFile(top, "entry" + std::to_string(i), rng() % 2000)) return false;
  return true;
}

bool MakeChain(int top, long depth) {
  int dir = ::dup(top);
  for (long i = 0; i < depth; ++i) {
    if (!WriteFile(dir, "level.txt", 100)) return false;
    const int next = MakeDir(dir, "d");
    ::close(dir);
    if (next < 0) return false;
    dir = next;
  }
  ::close(dir);
  return true;
}

// One big folder to move into and out of, beside a few small ones.
bool MakeMoves(int top) {
  std::mt19937 rng(26);
  auto size = [&] { return rng() % 4 == 0 ? 0 : 1 + rng() % 4000; };
  const auto folder = [&](int parent, const std::string& name, int files) {
    const int fd = MakeDir(parent, name);
    if (fd < 0) return false;
    bool ok = true;
    for (int f = 0; f < files && ok; ++f) ok = WriteFile(fd, "file" + std::to_string(f) + ".dat", size());
    ::close(fd);
    return ok;
  };
  const int big = MakeDir(top, "big");
  if (big < 0) return false;
  bool ok = true;
  for (int i = 0; i < 4000 && ok; ++i) ok = folder(big, "folder" + std::to_string(i), 100);
  ::close(big);
  for (int i = 0; i < 10 && ok; ++i) ok = folder(top, "small" + std::to_string(i), 10);
  return ok;
}

// A name as a home folder has them: a stem, a number, an extension.
std::string HomeName(std::mt19937& rng, long n, bool folder) {
  static const char* const kStems[] = {"notes", "IMG_", "report-", "index", "data", "track", "config",
                                       "draft", "Screenshot_", "part", "module", "cache-", "invoice"};
  static const char* const kExts[] = {".txt", ".jpg", ".pdf", ".js", ".json", ".mp3", ".png", ".c",
                                      ".h", ".md", ".html", "", ".o", ".py"};
  std::string name = kStems[rng() % std::size(kStems)] + std::to_string(n);
  if (!folder) name += kExts[rng() % std::size(kExts)];
  return name;
}

class HomeMaker {
 public:
  explicit HomeMaker(int top) : top_(top), rng_(1234) {}

  bool Make(long entries) {
    // A photo import, a mail folder and a thumbnail cache: the big folders a home holds.
    const long big[] = {20000, 8000, 3000, 3000};
    long rest = entries - 2000;
    for (long i = 0; i < static_cast<long>(std::size(big)); ++i) {
      const std::string name = "big" + std::to_string(i);
      const int fd = MakeDir(top_, name);
      if (fd < 0 || !Files(fd, name + "/", big[i])) return false;
      ::close(fd);
      rest -= big[i] + 1;
    }
    if (!Fill(top_, "", rest, 0)) return false;
    for (int i = 0; i < 1000; ++i) {
      const std::string& target = linkable_[rng_() % linkable_.size()];
      const std::string& where = folders_[rng_() % folders_.size()];
      const std::string link = where + "hardlink" + std::to_string(i);
      if (::linkat(top_, target.c_str(), top_, link.c_str(), 0) != 0) return Fail(link);
      const std::string sym = where + "symlink" + std::to_string(i);
      if (::symlinkat(target.c_str(), top_, sym.c_str()) != 0) return Fail(sym);
    }
    return true;
  }

 private:
  // Most folders hold a few files, some hundreds: a log-normal count, median 5.
  long FileCount() {
    std::lognormal_distribution<double> dist(std::log(5.0), 1.3);
    return std::min(5000L, std::lround(dist(rng_)));
  }

  bool Files(int dir, const std::string& rel, long count) {
    for (long i = 0; i < count; ++i) {
      const std::string name = HomeName(rng_, next_++, false);
      if (!WriteFile(dir, name, rng_() % 4 == 0 ? 0 : 1 + rng_() % 4000)) return false;
      if (rng_() % 200 == 0) linkable_.push_back(rel + name);
    }
    return true;
  }

  // budget entries below dir: some files in it, the rest shared unevenly among subfolders.
  bool Fill(int dir, const std::string& rel, long budget, int depth) {
    folders_.push_back(rel);
    const long files = depth >= 14 || budget < 8 ? budget : std::min(budget, FileCount());
    if (!Files(dir, rel, files)) return false;
    budget -= files;
    if (budget == 0) return true;
    const long subs = std::max(1L, std::min<long>(budget / 8, 1 + rng_() % 12));
    std::exponential_distribution<double> share(1.0);
    std::vector<double> weights(subs);
    for (double& w : weights) w = 0.2 + share(rng_);
    double left = 0;
    for (double w : weights) left += w;
    for (long i = 0; i < subs; ++i) {
      // Each subfolder takes at least itself; the last takes what remains.
      long take = i + 1 == subs ? budget : std::lround(budget * weights[i] / left);
      take = std::clamp(take, 1L, budget - (subs - 1 - i));
      left -= weights[i];
      budget -= take;
      const std::string name = HomeName(rng_, next_++, true);
      const int fd = MakeDir(dir, name);
      if (fd < 0) return false;
      const bool ok = Fill(fd, rel + name + "/", take - 1, depth + 1);
      ::close(fd);
      if (!ok) return false;
    }
    return true;
  }

  int top_;
  std::mt19937 rng_;
  long next_ = 0;
  std::vector<std::string> linkable_;  // files, relative to the top
  std::vector<std::string> folders_;   // relative to the top, with a trailing slash
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s tree|million|flat|chain|moves|home DIR [COUNT]\n", argv[0]);
    return 2;
  }
  const std::string kind = argv[1];
  ::mkdir(argv[2], 0755);
  const int top = ::open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) {
    Fail(argv[2]);
    return 1;
  }
  const long count = argc > 3 ? std::atol(argv[3]) : 0;
  bool ok = false;
  if (kind == "tree") ok = MakeTree(top, 25, 40, 20, 25, 500);
  else if (kind == "million") ok = MakeTree(top, 40, 25, 25, 40, 1000);
  else if (kind == "flat") ok = MakeFlat(top, count > 0 ? count : 200000);
  else if (kind == "chain") ok = MakeChain(top, count > 0 ? count : 2000);
  else if (kind == "moves") ok = MakeMoves(top);
  else if (kind == "home") ok = HomeMaker(top).Make(count > 0 ? count : 1000000);
  else std::fprintf(stderr, "unknown fixture '%s'\n", argv[1]);
  ::close(top);
  return ok ? 0 : 1;
}
