#include "system_root.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace sorvane::test {
namespace {

void WriteText(const TempTree& t, const std::string& rel, const std::string& text) {
  t.WriteFile(rel, 0);
  std::ofstream(t.Abs(rel)) << text;
}

// A disk and its partitions, linked from sys/dev/block by their numbers.
void MakeDisk(const TempTree& t, const std::string& devicePath, const std::string& disk, unsigned major,
              unsigned firstMinor, const std::vector<unsigned>& partitions, bool removable) {
  const std::string dir = "sys/devices/" + devicePath + "/block/" + disk;
  WriteText(t, dir + "/removable", removable ? "1\n" : "0\n");
  t.MakeDir("sys/dev/block");
  for (unsigned p : partitions) {
    const std::string name = disk + std::to_string(p);
    t.WriteFile(dir + "/" + name + "/partition", 0);
    WriteText(t, dir + "/" + name + "/uevent", "MAJOR=" + std::to_string(major) + "\nDEVNAME=" + name + "\nDEVTYPE=partition\n");
    t.Symlink("../../devices/" + devicePath + "/block/" + disk + "/" + name,
              "sys/dev/block/" + std::to_string(major) + ":" + std::to_string(firstMinor + p));
  }
}

}  // namespace

std::string ReadData(const std::string& name) {
  std::ifstream in(std::string(SORVANE_SOURCE_DIR) + "/tests/usage/data/" + name);
  EXPECT_TRUE(in.good()) << name;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void MakeSysfs(const TempTree& t) {
  MakeDisk(t, "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0", "sda", 8, 0, {1, 2}, false);
  MakeDisk(t, "pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0", "sdb", 8, 16, {1}, false);
  MakeDisk(t, "pci0000:00/0000:00:04.0/virtio1", "vda", 254, 0, {1}, false);
}

void WriteMountTable(const TempTree& t, const std::string& text) { WriteText(t, "proc/self/mountinfo", text); }

void WriteExtImage(const TempTree& t, const std::string& rel, const std::string& label) {
  std::string image(64 * 1024, '\0');
  const std::size_t super = 1024;
  image[super + 0x38] = '\x53';  // magic 0xEF53, little-endian
  image[super + 0x39] = '\xEF';
  image[super + 0x04] = 16;      // blocks
  image.replace(super + 0x78, label.size(), label);
  t.WriteFile(rel, 0);
  std::ofstream(t.Abs(rel), std::ios::binary) << image;
}

}  // namespace sorvane::test
