#include "shell/window_app.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/line_escape.h"
#include "io/output_file.h"
#include "settings/settings_location.h"
#include "settings/settings_sections.h"
#include "shell/app_identity.h"
#include "shell/main_window.h"
#include "usage/tree/alloc_node.h"
#include "usage/drives/drives.h"
#include "usage/dump/dump_source.h"

namespace sorvane {
namespace {

bool EnvSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool NoDisplay() {
  if (EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY")) return false;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform == nullptr || *platform == '\0') return true;
  const std::string name = platform;
  return name.rfind("xcb", 0) == 0 || name.rfind("wayland", 0) == 0;
}

namespace {

// The dump of --import, read through once so that a bad one is refused before the window
// opens (and its root name known for the title); standard input is kept for later reads.
std::shared_ptr<DumpSource> OpenDump(const std::string& file) {
  auto dump = std::make_shared<DumpSource>(file, true);
  UsageView probe;
  DirNode* root = AllocNode();
  probe.root = probe.scanDir = root;
  ScanControl control;
  const DumpRead read = dump->Read(probe, "/", DumpPart::Files, ScanOptions{}, control);
  probe.scanDir = nullptr;
  if (read.status != OpStatus::Done) {
    std::fprintf(stderr, "sorvane: %s: %s\n", dump->FileLabel().c_str(),
                 read.status == OpStatus::BadInput ? read.error.c_str() : kAllocErrorText);
    return nullptr;
  }
  dump->SetRootName(read.rootName);
  return dump;
}

// Everything a main window lives on, made in the start-up order: the start drive, the
// saved placement, then the window (whose creation reads the rest of the settings).
struct WindowRun {
  SystemDriveSource drives;
  ProfileStore store{DefaultSettingsPath()};
  Settings settings;
  std::unique_ptr<MainWindow> window;

  // Returns an exit status, or -1 when the window is up.
  int Open(const WindowOptions& cl, bool usePlacement) {
    std::shared_ptr<DumpSource> dump;
    StartResult start;
    if (!cl.importFile.empty()) {
      dump = OpenDump(cl.importFile);
      if (!dump) return 2;
      start.place = StartPlace{dump->RootName(), "/"};
    } else {
      start = StartDrive(cl.directory, drives);
    }
    if (!start.place) {
      std::fprintf(stderr, "%s\n", start.error.c_str());
      return 2;
    }
    const WindowPlacement placement = ReadWindowPlacement(store, settings.labels);
    MainWindowSetup setup{*start.place, cl.threads, &drives, &store, cl.apparentSize, !usePlacement, dump};
    TakeWindowOptions(cl, setup);
    window = std::make_unique<MainWindow>(setup, settings);
    if (usePlacement) {
      const bool position = placement.x != kUseDefaultPosition && placement.y != kUseDefaultPosition;
      window->ShowWithOuterGeometry(QRect(placement.x, placement.y, placement.width, placement.height), position);
    } else {
      window->resize(cl.windowWidth, cl.windowHeight);
      window->show();
    }
    return -1;
  }
};

}  // namespace

int RunWindow(const WindowOptions& cl, int argc, char** argv) {
  QApplication app(argc, argv);
  SetApplicationIdentity();
  WindowRun run;
  if (const int status = run.Open(cl, true); status >= 0) return status;
  QObject::connect(&app, &QGuiApplication::commitDataRequest, [&run] { FlushSettings(run.store); });
  app.exec();
  return 0;
}

int RunScreenshot(const WindowOptions& cl, int argc, char** argv) {
  if (!EnvSet("QT_QPA_PLATFORM") && NoDisplay()) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  SetApplicationIdentity();
  WindowRun run;
  if (const int status = run.Open(cl, false); status >= 0) return status;
  MainWindow& window = *run.window;
  while ((window.RebuildsDone() < 1 && window.RebuildsFailed() == 0 && window.RebuildsRefused() == 0) ||
         window.Controller().Rebuilding()) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(5);
  }
  // Said on stderr: a dump refused on this read, or memory that ran out.
  if (window.RebuildsDone() < 1) return window.RebuildsRefused() > 0 ? 2 : 1;
  // Two more rounds: the paint that fills the legend, then the legend's own paint.
  for (int i = 0; i < 3; ++i) {
    window.repaint();
    QApplication::processEvents();
  }
  const QImage picture = window.grab().toImage();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(picture)) {
    std::fprintf(stderr, "sorvane: cannot write '%s': %s\n", Escaped(cl.outputFile).c_str(),
                 writer.errorString().toStdString().c_str());
    return 2;
  }
  const std::string error =
      WriteOutputFile(cl.outputFile, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
  if (!error.empty()) {
    std::fprintf(stderr, "sorvane: %s\n", error.c_str());
    return 2;
  }
  return 0;
}

}  // namespace sorvane
