// The screen port on Linux: XGetImage of the root window of the port's own display connection, so
// a copy holds whatever the screen shows there, whichever program drew it. Positions are root-window
// pixels of the default screen, as the mouse port's are. X errors during a copy (a screen resized
// between the bounds check and the copy) are caught for the copy alone and become its reason.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/screen.h"
#include "platform/screen_refusals.h"
#include "platform/screen_x11_pixels.h"
#include "platform/x11_error_trap.h"

namespace korvex::platform {

namespace {

// One channel of a pixel as 8 bits: its bits under `mask`, scaled from however many there are.
struct Channel {
  unsigned long mask = 0;
  int shift = 0;
  int bits = 0;

  explicit Channel(unsigned long m) : mask(m) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    bits = std::popcount(mask);
  }

  std::uint8_t of(unsigned long pixel) const {
    const unsigned long v = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<std::uint8_t>(v >> (bits - 8));
    const unsigned long top = (1ul << bits) - 1;
    return static_cast<std::uint8_t>((v * 255 + top / 2) / top);
  }
};

}  // namespace

std::optional<RgbImage> rgbFromXImage(XImage& image) {
  const Channel red(image.red_mask), green(image.green_mask), blue(image.blue_mask);
  if (red.bits == 0 || green.bits == 0 || blue.bits == 0) return std::nullopt;
  RgbImage out(image.width, image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // XGetPixel reads the pixel in the image's own byte and bit order and size.
      const unsigned long pixel = XGetPixel(&image, x, y);
      out.set(x, y, {red.of(pixel), green.of(pixel), blue.of(pixel)});
    }
  }
  return out;
}

namespace {

class X11Screen final : public ScreenPort {
 public:
  explicit X11Screen(Display* display) : display_(display), root_(DefaultRootWindow(display)) {}
  ~X11Screen() override { XCloseDisplay(display_); }
  X11Screen(const X11Screen&) = delete;
  X11Screen& operator=(const X11Screen&) = delete;

  bool capture(ScreenRect rect, RgbImage& out, std::string& whyNot) override {
    X11ErrorTrap trap(display_);
    // The root window's size now: the screen may have been resized since the connection opened.
    Window rootReturn = 0;
    int rootX = 0, rootY = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(display_, root_, &rootReturn, &rootX, &rootY, &width, &height, &border, &depth)) {
      whyNot = "the X server did not give the screen's size: " + trap.error();
      return false;
    }
    const ScreenRect bounds{0, 0, static_cast<int>(width), static_cast<int>(height)};
    if (std::string outside = screen_refusals::outsideBounds(rect, bounds); !outside.empty()) {
      whyNot = std::move(outside);
      return false;
    }
    XImage* image = XGetImage(display_, root_, rect.x, rect.y, static_cast<unsigned>(rect.width),
                              static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
    const std::string error = trap.error();
    if (image == nullptr || !error.empty()) {
      if (image != nullptr) XDestroyImage(image);
      whyNot = "the X server refused the copy" + (error.empty() ? std::string() : ": " + error);
      return false;
    }
    std::optional<RgbImage> rgb = rgbFromXImage(*image);
    const int imageDepth = image->depth;
    XDestroyImage(image);
    if (!rgb) {
      whyNot = "the screen's colours are not true colour (depth " + std::to_string(imageDepth) + ")";
      return false;
    }
    if (screen_refusals::allBlack(*rgb)) {
      whyNot = screen_refusals::allBlackReason();
      return false;
    }
    out = std::move(*rgb);
    return true;
  }

  std::optional<ScreenPoint> pointer() override {
    X11ErrorTrap trap(display_);
    Window rootReturn = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    // False: the pointer is on another screen of the display, where these pixels do not reach.
    if (!XQueryPointer(display_, root_, &rootReturn, &child, &rootX, &rootY, &winX, &winY, &mask)) {
      return std::nullopt;
    }
    if (!trap.error().empty()) return std::nullopt;
    return ScreenPoint{rootX, rootY};
  }

  ScreenRect desktop() override {
    X11ErrorTrap trap(display_);
    Window rootReturn = 0;
    int rootX = 0, rootY = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    // All monitors of an X screen lie in its root window.
    if (!XGetGeometry(display_, root_, &rootReturn, &rootX, &rootY, &width, &height, &border, &depth)) return {};
    return {0, 0, static_cast<int>(width), static_cast<int>(height)};
  }

 private:
  Display* display_;
  Window root_;
};

bool named(const char* variable) {
  const char* v = std::getenv(variable);
  return v != nullptr && *v != '\0';
}

}  // namespace

std::shared_ptr<ScreenPort> makeSystemScreen(std::string& whyNot) {
  if (!named("DISPLAY")) {
    whyNot = named("WAYLAND_DISPLAY")
                 ? "a Wayland session without X access (WAYLAND_DISPLAY is set, DISPLAY is not): Wayland "
                   "lets no program read other windows"
                 : "no X display (DISPLAY is not set)";
    return nullptr;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    whyNot = std::string("cannot open the X display ") + XDisplayName(nullptr);
    return nullptr;
  }
  return std::make_shared<X11Screen>(display);
}

}  // namespace korvex::platform
