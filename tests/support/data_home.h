#pragma once
// A trash of the test's own: XDG_DATA_HOME, where the trash lives, points at a folder of the
// test's tree for the life of the object and is given back after.

#include <QByteArray>
#include <string>

namespace sorvane::test {

class ScopedDataHome {
 public:
  explicit ScopedDataHome(const std::string& path) : previous_(qgetenv("XDG_DATA_HOME")) { Set(path); }
  ~ScopedDataHome() { qputenv("XDG_DATA_HOME", previous_); }
  ScopedDataHome(const ScopedDataHome&) = delete;
  ScopedDataHome& operator=(const ScopedDataHome&) = delete;

  static void Set(const std::string& path) { qputenv("XDG_DATA_HOME", QByteArray::fromStdString(path)); }

 private:
  QByteArray previous_;
};

}  // namespace sorvane::test
