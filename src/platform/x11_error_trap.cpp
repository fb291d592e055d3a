// The error trap of the X11 ports (x11_error_trap.h).
#include "platform/x11_error_trap.h"

#include <atomic>
#include <mutex>
#include <string>

namespace korvex::platform {

namespace {

// The trap in place, if any, and the handler it replaced. Traps are taken one at a time (the
// thread holding trapMutex for the trap's life); Xlib calls the handler from whichever thread reads
// an error, of any connection, hence the atomics. Only the trap's own thread uses its connection.
std::mutex trapMutex;
std::atomic<Display*> trappedDisplay = nullptr;
std::atomic<XErrorHandler> handlerBeforeTrap = nullptr;
XErrorEvent firstTrappedError{};
bool errorTrapped = false;

int trapHandler(Display* display, XErrorEvent* event) {
  if (display == trappedDisplay) {
    if (!errorTrapped) {
      firstTrappedError = *event;
      errorTrapped = true;
    }
    return 0;
  }
  const XErrorHandler before = handlerBeforeTrap;
  return before != nullptr ? before(display, event) : 0;
}

}  // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) : display_(display) {
  trapMutex.lock();
  XSync(display_, False);
  trappedDisplay = display_;
  errorTrapped = false;
  previous_ = XSetErrorHandler(trapHandler);
  handlerBeforeTrap = previous_;
}

X11ErrorTrap::~X11ErrorTrap() {
  XSync(display_, False);
  XSetErrorHandler(previous_);
  trappedDisplay = nullptr;
  handlerBeforeTrap = nullptr;
  trapMutex.unlock();
}

std::string X11ErrorTrap::error() {
  XSync(display_, False);
  if (!errorTrapped) return {};
  char text[256] = {};
  XGetErrorText(display_, firstTrappedError.error_code, text, sizeof text);
  return std::string(text) + " in request " + std::to_string(firstTrappedError.request_code);
}

}  // namespace korvex::platform
