// Prints the colour of a pixel of an X window as RRGGBB: x-pixel WINDOW-ID X Y. What the
// desktop shows, not what the program last composed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: x-pixel WINDOW-ID X Y\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x-pixel: no display\n");
    return 2;
  }
  Window window = std::strtoul(argv[1], nullptr, 0);
  XImage* image =
      XGetImage(display, window, std::atoi(argv[2]), std::atoi(argv[3]), 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) {
    std::fprintf(stderr, "x-pixel: cannot read window %s\n", argv[1]);
    XCloseDisplay(display);
    return 2;
  }
  std::printf("%06lx\n", XGetPixel(image, 0, 0) & 0xFFFFFF);
  XDestroyImage(image);
  XCloseDisplay(display);
  return 0;
}
