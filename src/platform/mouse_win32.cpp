// The mouse port on Windows: GetCursorPos / SetCursorPos for the cursor, SendInput for the button,
// GetAsyncKeyState for the global button state. The process declares per-monitor DPI awareness
// before the first call, so every position is in physical pixels at any display scaling (at 125 %
// or 150 % an unaware process would read and set scaled points, and captured and clicked points
// would disagree).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/mouse.h"

namespace korvex::platform {

namespace {

// The port's whole state.
struct Win32MouseState {
  bool perMonitorAware = false;  // the DPI declaration took effect (or was made before us)
};

// Per-monitor awareness (v2) where the system has it (Windows 10 1703 and later), found at run time so
// the program still starts on older systems, which get the system-wide declaration instead.
bool declarePerMonitorDpiAwareness() {
  using SetContextFn = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 != nullptr) {
    // Through void(*)(void), the one function type any other converts from without a warning.
    const auto generic = reinterpret_cast<void (*)(void)>(GetProcAddress(user32, "SetProcessDpiAwarenessContext"));
    if (generic != nullptr) {
      const auto setContext = reinterpret_cast<SetContextFn>(generic);
      if (setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return true;
      // Already declared (by a manifest or earlier call): access denied, which is fine.
      return GetLastError() == ERROR_ACCESS_DENIED;
    }
  }
  return SetProcessDPIAware() != FALSE;
}

void sendButton(DWORD flags) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = 0;
  in.mi.dy = 0;
  in.mi.mouseData = 0;
  in.mi.dwFlags = flags;
  in.mi.time = 0;
  in.mi.dwExtraInfo = 0;
  SendInput(1, &in, sizeof(INPUT));
}

class Win32Mouse final : public MousePort {
 public:
  explicit Win32Mouse(Win32MouseState s) : s_(s) {}

  ScreenPoint cursorPos() override {
    POINT p{};
    if (!GetCursorPos(&p)) return {};
    return {static_cast<int>(p.x), static_cast<int>(p.y)};
  }

  void moveCursor(ScreenPoint p) override { SetCursorPos(p.x, p.y); }

  void leftDown() override { sendButton(MOUSEEVENTF_LEFTDOWN); }
  void leftUp() override { sendButton(MOUSEEVENTF_LEFTUP); }

  bool leftButtonDown() override {
    const SHORT state = GetAsyncKeyState(VK_LBUTTON);
    return (static_cast<unsigned short>(state) & 0x8000u) != 0;  // high bit: down now
  }

 private:
  Win32MouseState s_;
};

}  // namespace

std::shared_ptr<MousePort> makeSystemMouse(std::string& /*whyNot*/) {
  Win32MouseState s;
  s.perMonitorAware = declarePerMonitorDpiAwareness();
  return std::make_shared<Win32Mouse>(s);
}

}  // namespace korvex::platform
