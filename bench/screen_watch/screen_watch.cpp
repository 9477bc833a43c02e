// Watches one pixel of the X screen until it shows a colour, then prints the moment (realtime
// clock, nanoseconds) and exits: the same outside eye on every program the launch benchmark
// times, whatever the program itself reports.
//   screen_watch X Y RRGGBB [TOLERANCE] [TIMEOUT_SECONDS]
// It prints "watching" once connected, so that the caller starts the program only then. Exit
// status 1 on a timeout, 2 on bad arguments or no display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

int64_t RealtimeNs() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The channel of an X pixel under its visual's mask, scaled to 0..255.
int Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long top = mask >> shift;
  return int(((pixel >> shift) & top) * 255 / top);
}

bool Near(int a, int b, int tolerance) {
  return std::abs(a - b) <= tolerance;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: screen_watch X Y RRGGBB [TOLERANCE] [TIMEOUT_SECONDS]\n");
    return 2;
  }
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  const unsigned long want = std::strtoul(argv[3], nullptr, 16);
  const int tolerance = argc > 4 ? std::atoi(argv[4]) : 12;
  const double timeout = argc > 5 ? std::atof(argv[5]) : 20.0;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "screen_watch: no display\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  Visual* visual = DefaultVisual(display, DefaultScreen(display));
  const int red = int((want >> 16) & 255), green = int((want >> 8) & 255), blue = int(want & 255);
  std::printf("watching\n");
  std::fflush(stdout);

  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
  while (std::chrono::steady_clock::now() < end) {
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image) {
      const unsigned long pixel = XGetPixel(image, 0, 0);
      XDestroyImage(image);
      if (Near(Channel(pixel, visual->red_mask), red, tolerance) &&
          Near(Channel(pixel, visual->green_mask), green, tolerance) &&
          Near(Channel(pixel, visual->blue_mask), blue, tolerance)) {
        std::printf("%lld\n", static_cast<long long>(RealtimeNs()));
        XCloseDisplay(display);
        return 0;
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  XCloseDisplay(display);
  return 1;
}
