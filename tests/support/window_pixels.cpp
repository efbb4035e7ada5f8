#include "support/window_pixels.h"
#include "platform/window/native_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <algorithm>
#include <string>

namespace zarvo::test {

namespace {

// XGetImage on an area the server cannot read raises BadMatch; the default handler would end
// the process, so errors are caught for the length of one read.
int g_xError = 0;
int CatchXError(Display*, XErrorEvent* e) {
  g_xError = e->error_code;
  return 0;
}

int ChannelShift(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// Empty when the handles were found; otherwise why not, so that a failing read says which step failed.
std::string X11Handles(window::Window* w, Display** display, ::Window* xwindow) {
  SDL_Window* sdl = window::NativeWindow(w);
  if (!sdl) return "the engine has no window";
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdl, &info)) return std::string("no window handles: ") + SDL_GetError();
  if (info.subsystem != SDL_SYSWM_X11) return "not an X11 window (SDL video driver " + std::to_string(info.subsystem) + ")";
  *display = info.info.x11.display;
  *xwindow = info.info.x11.window;
  return {};
}

}  // namespace

void KeepWindowContents(window::Window* w) {
  Display* display = nullptr;
  ::Window xwindow = 0;
  int event = 0, error = 0;
  if (!X11Handles(w, &display, &xwindow).empty() || !XCompositeQueryExtension(display, &event, &error)) return;
  g_xError = 0;
  XErrorHandler previous = XSetErrorHandler(CatchXError);
  // Automatic redirection: the server still shows the window on the screen as before, and
  // also holds its whole contents.
  XCompositeRedirectWindow(display, xwindow, CompositeRedirectAutomatic);
  XSync(display, False);
  XSetErrorHandler(previous);
}

int WindowPixels::Count(uint32_t colour, int x0, int y0, int x1, int y1) const {
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, width); ++x)
      if ((Pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu)) ++n;
  return n;
}

WindowPixels ReadWindowPixels(window::Window* w) {
  WindowPixels out;
  Display* display = nullptr;
  ::Window xwindow = 0;
  out.error = X11Handles(w, &display, &xwindow);
  if (!out.error.empty()) return out;
  KeepWindowContents(w);
  XSync(display, False);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, xwindow, &attributes)) {
    out.error = "XGetWindowAttributes failed";
    return out;
  }
  if (attributes.map_state != IsViewable) {
    out.error = "the window is not viewable";
    return out;
  }
  out.width = attributes.width;
  out.height = attributes.height;
  out.pixels.assign(size_t(out.width) * size_t(out.height), 0u);
  // Only the part of the window on the screen can be read.
  int rootX = 0, rootY = 0;
  ::Window child = 0;
  XTranslateCoordinates(display, xwindow, attributes.root, 0, 0, &rootX, &rootY, &child);
  out.screenX = rootX;
  out.screenY = rootY;
  const int x0 = std::max(0, -rootX), y0 = std::max(0, -rootY);
  const int x1 = std::min(out.width, WidthOfScreen(attributes.screen) - rootX);
  const int y1 = std::min(out.height, HeightOfScreen(attributes.screen) - rootY);
  if (x1 <= x0 || y1 <= y0) return out;

  g_xError = 0;
  XErrorHandler previous = XSetErrorHandler(CatchXError);
  XImage* image = XGetImage(display, xwindow, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (!image || g_xError) {
    if (image) XDestroyImage(image);
    out.error = "XGetImage failed (X error " + std::to_string(g_xError) + ")";
    return out;
  }
  const int rs = ChannelShift(image->red_mask), gs = ChannelShift(image->green_mask), bs = ChannelShift(image->blue_mask);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const unsigned long p = XGetPixel(image, x - x0, y - y0);
      const uint32_t r = uint32_t((p & image->red_mask) >> rs) & 0xFF, g = uint32_t((p & image->green_mask) >> gs) & 0xFF,
                     b = uint32_t((p & image->blue_mask) >> bs) & 0xFF;
      out.pixels[size_t(y) * size_t(out.width) + size_t(x)] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  XDestroyImage(image);
  return out;
}

}  // namespace zarvo::test
