// The X11 screen port on a private Xvfb of each true-colour depth (16, 24 and 30 bits): a plain
// window of coloured blocks at a known place, once drawn, is copied pixel for pixel, the root's
// white around it included; rectangles off the screen are refused with the reason; an all-black
// copy is refused as such; a colour-mapped screen says so. X errors inside a trap go to the trap
// and to no one else. Without a display, makeSystemScreen says why.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen.h"
#include "platform/x11_error_trap.h"
#include "x_session.h"

namespace korvex::platform {
namespace {

using namespace std::chrono_literals;
using Rgb = std::array<std::uint8_t, 3>;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr ScreenRect kWindow{70, 50, 160, 80};  // where the test's window lies on the screen
constexpr int kBlock = 40;                      // its blocks: 4 across, 2 down
// Colours every depth shows exactly: each channel off or full.
const std::array<Rgb, 8> kBlocks{Rgb{255, 0, 0},   Rgb{0, 255, 0},   Rgb{0, 0, 255},     Rgb{255, 255, 0},
                                 Rgb{0, 255, 255}, Rgb{255, 0, 255}, Rgb{255, 255, 255}, Rgb{0, 0, 0}};
// Single pixels of a colour only 24 and 30 bits show exactly, at the window's corners and inside.
constexpr Rgb kOdd{0x12, 0x34, 0x56};
constexpr std::array<std::array<int, 2>, 4> kOddPixels{{{0, 0}, {159, 0}, {0, 79}, {57, 23}}};
constexpr Rgb kRoot{255, 255, 255};  // Xvfb -wr

// The colour the test drew at a screen position (the root's outside the window).
Rgb drawnAt(int x, int y, bool oddPixels) {
  if (x < kWindow.x || y < kWindow.y || x >= kWindow.x + kWindow.width || y >= kWindow.y + kWindow.height) {
    return kRoot;
  }
  const int wx = x - kWindow.x, wy = y - kWindow.y;
  if (oddPixels) {
    for (const auto& p : kOddPixels) {
      if (p[0] == wx && p[1] == wy) return kOdd;
    }
  }
  return kBlocks[static_cast<std::size_t>((wy / kBlock) * 4 + wx / kBlock)];
}

std::string xvfbPath() {
  return e2e::findOnPath("Xvfb");
}

// Sets an environment variable for one test and puts the earlier value back.
class EnvOverride {
 public:
  EnvOverride(const char* name, const char* value) : name_(name) {
    if (const char* v = std::getenv(name)) before_ = v;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvOverride() {
    if (before_) {
      setenv(name_, before_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

 private:
  const char* name_;
  std::optional<std::string> before_;
};

// A plain override-redirect window of the test's own connection, drawn once it is mapped.
class BlockWindow {
 public:
  BlockWindow(const std::string& display, bool oddPixels) {
    x_ = XOpenDisplay(display.c_str());
    if (x_ == nullptr) throw std::runtime_error("cannot open " + display);
    const int screen = DefaultScreen(x_);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(x_, screen);
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    window_ =
        XCreateWindow(x_, RootWindow(x_, screen), kWindow.x, kWindow.y, static_cast<unsigned>(kWindow.width),
                      static_cast<unsigned>(kWindow.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XMapWindow(x_, window_);
    waitFor(Expose);
    GC gc = XCreateGC(x_, window_, 0, nullptr);
    for (int i = 0; i < 8; ++i) {
      XSetForeground(x_, gc, pixelOf(kBlocks[static_cast<std::size_t>(i)]));
      XFillRectangle(x_, window_, gc, (i % 4) * kBlock, (i / 4) * kBlock, kBlock, kBlock);
    }
    if (oddPixels) {
      XSetForeground(x_, gc, pixelOf(kOdd));
      for (const auto& p : kOddPixels) XDrawPoint(x_, window_, gc, p[0], p[1]);
    }
    XFreeGC(x_, gc);
    XSync(x_, False);  // drawn: the server has done every request
  }
  ~BlockWindow() { XCloseDisplay(x_); }
  BlockWindow(const BlockWindow&) = delete;
  BlockWindow& operator=(const BlockWindow&) = delete;

 private:
  unsigned long pixelOf(Rgb c) {
    XColor colour{};
    colour.red = static_cast<unsigned short>(c[0] * 257);
    colour.green = static_cast<unsigned short>(c[1] * 257);
    colour.blue = static_cast<unsigned short>(c[2] * 257);
    colour.flags = DoRed | DoGreen | DoBlue;
    if (!XAllocColor(x_, DefaultColormap(x_, DefaultScreen(x_)), &colour))
      throw std::runtime_error("XAllocColor");
    return colour.pixel;
  }

  void waitFor(int type) {
    XEvent event{};
    for (const auto deadline = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < deadline;) {
      if (XCheckTypedWindowEvent(x_, window_, type, &event)) return;
      std::this_thread::sleep_for(5ms);
    }
    throw std::runtime_error("the window did not show");
  }

  Display* x_ = nullptr;
  Window window_ = 0;
};

class X11ScreenAtDepth : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    const std::string xvfb = xvfbPath();
    ASSERT_FALSE(xvfb.empty()) << "Xvfb is missing: bash scripts/install-deps.sh installs it";
    server_ = std::make_unique<e2e::XServer>(
        xvfb,
        std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x" + std::to_string(GetParam()),
        std::vector<std::string>{"-wr"});
    display_ = std::make_unique<EnvOverride>("DISPLAY", server_->display().c_str());
    wayland_ = std::make_unique<EnvOverride>("WAYLAND_DISPLAY", nullptr);
  }

  std::shared_ptr<ScreenPort> port() {
    std::string whyNot;
    auto screen = makeSystemScreen(whyNot);
    EXPECT_TRUE(screen) << whyNot;
    return screen;
  }

  bool exact() const { return GetParam() >= 24; }

  std::unique_ptr<e2e::XServer> server_;
  std::unique_ptr<EnvOverride> display_, wayland_;
};

TEST_P(X11ScreenAtDepth, CopiesAWindowsPixelsExactly) {
  auto screen = port();
  ASSERT_TRUE(screen);
  const BlockWindow window(server_->display(), exact());
  const std::vector<ScreenRect> rects{
      kWindow,                                    // the whole window
      {kWindow.x - 12, kWindow.y - 7, 70, 60},    // its top-left part and the root around it
      {kWindow.x + 150, kWindow.y + 30, 25, 55},  // across its right and bottom edges
      {kWindow.x + 57, kWindow.y + 23, 1, 1},     // one pixel
      {0, 0, kScreenWidth, kScreenHeight},        // the whole screen
  };
  for (const ScreenRect& rect : rects) {
    RgbImage copy;
    std::string whyNot;
    ASSERT_TRUE(screen->capture(rect, copy, whyNot)) << whyNot;
    ASSERT_EQ(copy.width, rect.width);
    ASSERT_EQ(copy.height, rect.height);
    int wrong = 0;
    for (int y = 0; y < rect.height; ++y) {
      for (int x = 0; x < rect.width; ++x) {
        const Rgb want = drawnAt(rect.x + x, rect.y + y, exact());
        if (copy.at(x, y) != want && ++wrong <= 5) {
          ADD_FAILURE() << "at " << rect.x + x << "," << rect.y + y << ": " << int{copy.at(x, y)[0]} << " "
                        << int{copy.at(x, y)[1]} << " " << int{copy.at(x, y)[2]} << ", drawn " << int{want[0]}
                        << " " << int{want[1]} << " " << int{want[2]};
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "rectangle " << rect.width << "x" << rect.height << " at " << rect.x << ","
                        << rect.y;
  }
}

TEST_P(X11ScreenAtDepth, RefusesRectanglesOffTheScreenAndAllBlackCopies) {
  auto screen = port();
  ASSERT_TRUE(screen);
  const BlockWindow window(server_->display(), false);
  struct Case {
    ScreenRect rect;
    const char* reason;
  };
  const std::vector<Case> cases{
      {{-1, 0, 10, 10}, "not wholly on the screen"},
      {{0, -1, 10, 10}, "not wholly on the screen"},
      {{kScreenWidth - 9, 0, 10, 10}, "not wholly on the screen"},
      {{0, kScreenHeight - 5, 10, 6}, "not wholly on the screen"},
      {{kScreenWidth, kScreenHeight, 1, 1}, "not wholly on the screen"},
      {{5, 5, 0, 10}, "empty"},
      // The window's black block: what a compositor hands out for windows it hides.
      {{kWindow.x + 3 * kBlock + 2, kWindow.y + kBlock + 2, 30, 30}, "all black"},
  };
  for (const Case& c : cases) {
    RgbImage copy;
    std::string whyNot;
    EXPECT_FALSE(screen->capture(c.rect, copy, whyNot)) << c.reason;
    EXPECT_NE(whyNot.find(c.reason), std::string::npos) << whyNot;
  }
  RgbImage copy;
  std::string whyNot;
  EXPECT_TRUE(screen->capture(kWindow, copy, whyNot)) << "the port copies again after refusals: " << whyNot;
}

INSTANTIATE_TEST_SUITE_P(TrueColour, X11ScreenAtDepth, ::testing::Values(16, 24, 30),
                         [](const ::testing::TestParamInfo<int>& depth) {
                           return "Depth" + std::to_string(depth.param);
                         });

TEST(X11Screen, AColourMappedScreenIsRefusedWithItsDepth) {
  const std::string xvfb = xvfbPath();
  ASSERT_FALSE(xvfb.empty()) << "Xvfb is missing: bash scripts/install-deps.sh installs it";
  const e2e::XServer server(xvfb, "320x200x8", {"-wr"});
  const EnvOverride display("DISPLAY", server.display().c_str());
  std::string whyNot;
  auto screen = makeSystemScreen(whyNot);
  ASSERT_TRUE(screen) << whyNot;
  RgbImage copy;
  EXPECT_FALSE(screen->capture({0, 0, 10, 10}, copy, whyNot));
  EXPECT_NE(whyNot.find("not true colour (depth 8)"), std::string::npos) << whyNot;
}

TEST(X11Screen, WithoutADisplayMakeSystemScreenSaysWhy) {
  const std::string xvfb = xvfbPath();
  ASSERT_FALSE(xvfb.empty()) << "Xvfb is missing: bash scripts/install-deps.sh installs it";
  // A display that answered once and is gone: its number is nobody's now.
  std::string gone;
  {
    const e2e::XServer server(xvfb, "64x64x24");
    gone = server.display();
  }
  struct Case {
    const char* display;
    const char* wayland;
    std::string reason;
  };
  const std::vector<Case> cases{
      {nullptr, nullptr, "no X display (DISPLAY is not set)"},
      {"", nullptr, "no X display (DISPLAY is not set)"},
      {nullptr, "wayland-0", "a Wayland session without X access"},
      {gone.c_str(), nullptr, "cannot open the X display " + gone},
      {gone.c_str(), "wayland-0", "cannot open the X display " + gone},
  };
  for (const Case& c : cases) {
    const EnvOverride display("DISPLAY", c.display);
    const EnvOverride wayland("WAYLAND_DISPLAY", c.wayland);
    std::string whyNot;
    EXPECT_EQ(makeSystemScreen(whyNot), nullptr) << c.reason;
    EXPECT_NE(whyNot.find(c.reason), std::string::npos) << whyNot;
  }
}

int countedErrors = 0;
int countingHandler(Display*, XErrorEvent*) {
  ++countedErrors;
  return 0;
}

// A request that fails: the geometry of a window no client made.
void failingRequest(Display* x) {
  Window root = 0;
  int px = 0, py = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  XGetGeometry(x, 0x1fffff0, &root, &px, &py, &w, &h, &border, &depth);
}

TEST(X11ErrorTrap, TakesItsConnectionsErrorsAloneAndPutsTheEarlierHandlerBack) {
  const std::string xvfb = xvfbPath();
  ASSERT_FALSE(xvfb.empty()) << "Xvfb is missing: bash scripts/install-deps.sh installs it";
  const e2e::XServer server(xvfb, "64x64x24");
  Display* ours = XOpenDisplay(server.display().c_str());
  Display* other = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(ours && other);
  const XErrorHandler before = XSetErrorHandler(countingHandler);
  countedErrors = 0;
  {
    X11ErrorTrap trap(ours);
    failingRequest(ours);
    const std::string error = trap.error();
    EXPECT_NE(error.find("Bad"), std::string::npos) << "the trap names the error: " << error;
    // Another connection's error, meanwhile, goes to the handler the trap replaced.
    failingRequest(other);
    XSync(other, False);
    EXPECT_EQ(countedErrors, 1);
  }
  {
    X11ErrorTrap trap(ours);
    XSync(ours, False);
    EXPECT_EQ(trap.error(), "") << "a trap without errors";
  }
  // After the traps, the earlier handler is in place again.
  EXPECT_EQ(XSetErrorHandler(before), countingHandler);
  XSetErrorHandler(countingHandler);
  failingRequest(ours);
  XSync(ours, False);
  EXPECT_EQ(countedErrors, 2);
  XSetErrorHandler(before);
  XCloseDisplay(other);
  XCloseDisplay(ours);
}

}  // namespace
}  // namespace korvex::platform
