// The mouse port on Linux: Xlib for the pointer's position and button state, the XTest extension for
// synthetic moves and clicks. Positions are root-window pixels of the default screen, which are the
// screen's physical pixels.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <string>

#include "platform/mouse.h"

namespace korvex::platform {

namespace {

// The port's whole state: one display connection for the life of the port.
struct X11MouseState {
  Display* display = nullptr;
  Window root = 0;
  int screen = 0;
};

class X11Mouse final : public MousePort {
 public:
  explicit X11Mouse(X11MouseState s) : s_(s) {}
  ~X11Mouse() override { XCloseDisplay(s_.display); }
  X11Mouse(const X11Mouse&) = delete;
  X11Mouse& operator=(const X11Mouse&) = delete;

  ScreenPoint cursorPos() override {
    const Pointer p = query();
    return {p.x, p.y};
  }

  void moveCursor(ScreenPoint p) override {
    XTestFakeMotionEvent(s_.display, s_.screen, p.x, p.y, CurrentTime);
    XFlush(s_.display);
  }

  void leftDown() override { button(True); }
  void leftUp() override { button(False); }

  bool leftButtonDown() override { return (query().mask & Button1Mask) != 0; }

 private:
  struct Pointer {
    int x = 0, y = 0;
    unsigned mask = 0;
  };

  Pointer query() {
    Window rootReturn = 0, child = 0;
    int winX = 0, winY = 0;
    Pointer p;
    XQueryPointer(s_.display, s_.root, &rootReturn, &child, &p.x, &p.y, &winX, &winY, &p.mask);
    return p;
  }

  void button(Bool press) {
    XTestFakeButtonEvent(s_.display, 1, press, CurrentTime);
    XFlush(s_.display);
  }

  X11MouseState s_;
};

}  // namespace

std::shared_ptr<MousePort> makeSystemMouse(std::string& whyNot) {
  X11MouseState s;
  s.display = XOpenDisplay(nullptr);
  if (s.display == nullptr) {
    const char* name = XDisplayName(nullptr);
    whyNot = name != nullptr && *name != '\0' ? std::string("cannot open the X display ") + name
                                               : std::string("no X display (DISPLAY is not set)");
    return nullptr;
  }
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(s.display, &eventBase, &errorBase, &major, &minor)) {
    whyNot = std::string("the X display ") + DisplayString(s.display) + " has no XTest extension";
    XCloseDisplay(s.display);
    return nullptr;
  }
  s.screen = DefaultScreen(s.display);
  s.root = RootWindow(s.display, s.screen);
  return std::make_shared<X11Mouse>(s);
}

}  // namespace korvex::platform
