// Times the main window's moves as a user meets them, under a real X server: from a click
// on the largest slice (or the Backspace key back) to the first pixel of the window that
// changes, and to the last change before the window settles. The input goes through the
// XTEST extension, the window is captured through shared memory every 2 to 4 ms, so the
// figures hold the whole path: the X server, Qt's event delivery, the move,
// the paint and the copy to the screen.
//
//   bench_window_moves_x11 [--rounds N] [--pause MS]
// DISPLAY names the server; the window titled "Sorvane V..." must show a directory whose
// largest entry is a folder. Each round descends into that folder and goes back; --pause
// is how long each move is left alone after the window settles before the next one comes
// (0: at once, while the refresh of the move before still runs; clicks still come at
// least 700 ms apart, beyond the double-click interval).
// Prints one line per move: "descend|back<TAB>first-change ms<TAB>last-change ms<TAB>changes".
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::optional<Window> FindWindow(Display* dpy, Window w) {
  char* name = nullptr;
  if (XFetchName(dpy, w, &name) != 0 && name != nullptr) {
    const bool match = std::strncmp(name, "Sorvane V", 9) == 0;
    XFree(name);
    if (match) return w;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(dpy, w, &root, &parent, &children, &count) == 0) return std::nullopt;
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i) found = FindWindow(dpy, children[i]);
  if (children != nullptr) XFree(children);
  return found;
}

class Capture {
 public:
  Capture(Display* dpy, Window w) : dpy_(dpy), w_(w) {
    XWindowAttributes a;
    XGetWindowAttributes(dpy, w, &a);
    width_ = a.width;
    height_ = a.height;
    image_ = XShmCreateImage(dpy, a.visual, static_cast<unsigned>(a.depth), ZPixmap, nullptr, &shm_,
                             static_cast<unsigned>(width_), static_cast<unsigned>(height_));
    shm_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * height_, IPC_CREAT | 0600);
    shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    shm_.readOnly = False;
    XShmAttach(dpy, &shm_);
    XSync(dpy, False);
    shmctl(shm_.shmid, IPC_RMID, nullptr);  // gone once both sides detach
  }
  ~Capture() {
    XShmDetach(dpy_, &shm_);
    XDestroyImage(image_);
    shmdt(shm_.shmaddr);
  }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // The window's pixels now.
  std::vector<char> Take() {
    XShmGetImage(dpy_, w_, image_, 0, 0, AllPlanes);
    return std::vector<char>(image_->data, image_->data + static_cast<std::size_t>(image_->bytes_per_line) * height_);
  }
  unsigned long Pixel(int x, int y) const { return XGetPixel(image_, x, y); }

 private:
  Display* dpy_;
  Window w_;
  int width_ = 0;
  int height_ = 0;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_{};
};

// A point well inside the largest slice: slice 0 is pure red, and on the row where red
// runs longest (the pie, not the legend's swatch) the middle of that run.
std::optional<std::pair<int, int>> LargestSlice(Capture& capture) {
  capture.Take();
  int bestRun = 0, bestX = 0, bestY = 0;
  for (int y = 0; y < capture.Height(); ++y) {
    int run = 0;
    for (int x = 0; x < capture.Width(); ++x) {
      run = (capture.Pixel(x, y) & 0xffffff) == 0xff0000 ? run + 1 : 0;
      if (run > bestRun) {
        bestRun = run;
        bestX = x - run / 2;
        bestY = y;
      }
    }
  }
  if (bestRun < 20) return std::nullopt;
  return std::make_pair(bestX, bestY);
}

struct Move {
  double first = -1;  // ms to the first changed pixel; -1: nothing changed
  double last = -1;   // ms to the last change before the window settled
  int changes = 0;    // captures that differed from the one before
};

// Watches the window from start until it has not changed for settleMs (or timeoutMs).
Move Watch(Capture& capture, std::vector<char> before, Clock::time_point start, double settleMs, double timeoutMs) {
  Move m;
  Clock::time_point lastChange = start;
  for (;;) {
    std::vector<char> now = capture.Take();
    const Clock::time_point t = Clock::now();
    if (now != before) {
      if (m.first < 0) m.first = Ms(start, t);
      m.last = Ms(start, t);
      ++m.changes;
      lastChange = t;
      before = std::move(now);
    }
    if (m.first >= 0 && Ms(lastChange, t) >= settleMs) break;
    if (Ms(start, t) >= timeoutMs) break;
    // A capture loop without a pause would hold a core of its own and one of the display
    // server's, and slow the very window it watches.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  int pauseMs = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--pause") == 0) pauseMs = std::atoi(argv[i + 1]);
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(dpy, &event, &error, &major, &minor) || !XShmQueryExtension(dpy)) {
    std::fprintf(stderr, "the X server lacks XTEST or MIT-SHM\n");
    return 2;
  }
  const std::optional<Window> window = FindWindow(dpy, DefaultRootWindow(dpy));
  if (!window) {
    std::fprintf(stderr, "no Sorvane window\n");
    return 2;
  }
  {
  Capture capture(dpy, *window);
  const KeyCode backspace = XKeysymToKeycode(dpy, XK_BackSpace);
  // Long enough for a move's one paint to be whole; short beside a refresh of a big tree.
  const double settleMs = 120;
  const double timeoutMs = 3000;
  // A press soon after the one before, at the same place, is the second click of a
  // double-click, which the window ignores: clicks stay further apart than that.
  const auto clickGap = std::chrono::milliseconds(700);
  Clock::time_point lastClick = Clock::now() - clickGap;
  for (int round = 0; round < rounds; ++round) {
    const std::optional<std::pair<int, int>> slice = LargestSlice(capture);
    if (!slice) {
      std::fprintf(stderr, "no red slice in the window\n");
      return 1;
    }
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(dpy, *window, DefaultRootWindow(dpy), slice->first, slice->second, &rootX, &rootY, &child);
    XTestFakeMotionEvent(dpy, -1, rootX, rootY, CurrentTime);
    XSync(dpy, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_until(lastClick + clickGap);

    std::vector<char> before = capture.Take();
    Clock::time_point start = Clock::now();
    lastClick = start;
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);
    const Move descend = Watch(capture, std::move(before), start, settleMs, timeoutMs);
    std::printf("descend\t%.1f\t%.1f\t%d\n", descend.first, descend.last, descend.changes);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));

    before = capture.Take();
    start = Clock::now();
    XTestFakeKeyEvent(dpy, backspace, True, CurrentTime);
    XTestFakeKeyEvent(dpy, backspace, False, CurrentTime);
    XFlush(dpy);
    const Move back = Watch(capture, std::move(before), start, settleMs, timeoutMs);
    std::printf("back\t%.1f\t%.1f\t%d\n", back.first, back.last, back.changes);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
  }
  XCloseDisplay(dpy);
  return 0;
}
