// Widget tests run on Qt's offscreen platform inside one QApplication.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Every window records its scans: into a history of the run's own, never the user's.
  char state[] = "/tmp/sorvane-gui-state-XXXXXX";
  if (::mkdtemp(state) != nullptr) ::setenv("XDG_STATE_HOME", state, 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  std::system((std::string("rm -rf '") + state + "'").c_str());
  return status;
}
