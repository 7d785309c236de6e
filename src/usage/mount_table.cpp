#include "usage/mount_table.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace sorvane {
namespace {

// mountinfo writes blanks, tabs, newlines and backslashes in paths as \ooo.
std::string DecodeOctal(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() &&
        field[i + 1] >= '0' && field[i + 1] <= '3' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
        field[i + 3] >= '0' && field[i + 3] <= '7') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(const std::string& text) {
  std::vector<MountEntry> mounts;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
    const std::size_t separator = line.find(" - ");
    if (separator == std::string::npos) continue;
    std::istringstream head(line.substr(0, separator));
    const std::vector<std::string> f{std::istream_iterator<std::string>(head), std::istream_iterator<std::string>()};
    // Behind the separator the fields are split by single blanks: an empty source (a
    // mount made with "") shows as two blanks in a row.
    std::vector<std::string> tail;
    const std::string rest = line.substr(separator + 3);
    for (std::size_t start = 0;;) {
      const std::size_t blank = rest.find(' ', start);
      tail.push_back(rest.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
      if (blank == std::string::npos) break;
      start = blank + 1;
    }
    if (f.size() < 6 || tail.size() < 2) continue;
    MountEntry m;
    try {
      m.mountId = std::stoull(f[0]);
      const std::size_t colon = f[2].find(':');
      if (colon == std::string::npos) continue;
      m.major = static_cast<unsigned>(std::stoul(f[2].substr(0, colon)));
      m.minor = static_cast<unsigned>(std::stoul(f[2].substr(colon + 1)));
    } catch (const std::exception&) {
      continue;
    }
    m.mountPoint = DecodeOctal(f[4]);
    m.fsType = DecodeOctal(tail[0]);
    m.source = DecodeOctal(tail[1]);
    for (auto it = mounts.begin(); it != mounts.end(); ++it) {
      if (it->mountPoint == m.mountPoint) {
        mounts.erase(it);
        break;
      }
    }
    mounts.push_back(std::move(m));
  }
  return mounts;
}

std::vector<MountEntry> ReadMountTable() {
  std::ifstream in("/proc/self/mountinfo");
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseMountInfo(text);
}

}  // namespace sorvane
