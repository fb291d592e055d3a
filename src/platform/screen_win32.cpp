// The screen port on Windows: BitBlt from the screen's DC (GetDC(nullptr), the whole virtual screen)
// into a 32-bit top-down DIB section, whose bytes are then read as blue, green, red and an unused
// fourth. The process is per-monitor DPI aware from SDL's start, so positions are physical pixels,
// the same the mouse port reports; the virtual screen's bounds (all monitors, the primary's corner
// at the origin) are checked before each copy. The copy leaves out the cursor and is made without
// CAPTUREBLT, which makes the cursor flicker on some systems at every copy; the desktop compositor
// of current Windows hands layered windows to the copy without it.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/screen.h"
#include "platform/screen_refusals.h"

namespace korvex::platform {

namespace {

std::string lastError(const char* what) {
  return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")";
}

// The GDI objects of one copy, released in reverse order whatever way the copy ends.
struct CopyObjects {
  HDC screen = nullptr;
  HDC memory = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ replaced = nullptr;

  CopyObjects() = default;
  CopyObjects(const CopyObjects&) = delete;
  CopyObjects& operator=(const CopyObjects&) = delete;
  ~CopyObjects() {
    if (replaced != nullptr) SelectObject(memory, replaced);
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (memory != nullptr) DeleteDC(memory);
    if (screen != nullptr) ReleaseDC(nullptr, screen);
  }
};

class Win32Screen final : public ScreenPort {
 public:
  std::optional<ScreenPoint> pointer() override {
    POINT p{};
    if (!GetCursorPos(&p)) return std::nullopt;
    return ScreenPoint{static_cast<int>(p.x), static_cast<int>(p.y)};
  }

  ScreenRect desktop() override {
    return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  }

  bool capture(ScreenRect rect, RgbImage& out, std::string& whyNot) override {
    const ScreenRect bounds = desktop();
    if (std::string outside = screen_refusals::outsideBounds(rect, bounds); !outside.empty()) {
      whyNot = std::move(outside);
      return false;
    }
    CopyObjects gdi;
    gdi.screen = GetDC(nullptr);
    if (gdi.screen == nullptr) {
      whyNot = lastError("GetDC of the screen");
      return false;
    }
    gdi.memory = CreateCompatibleDC(gdi.screen);
    if (gdi.memory == nullptr) {
      whyNot = lastError("CreateCompatibleDC");
      return false;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = rect.width;
    info.bmiHeader.biHeight = -rect.height;  // negative: rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    gdi.bitmap = CreateDIBSection(gdi.screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (gdi.bitmap == nullptr || bits == nullptr) {
      whyNot = lastError("CreateDIBSection");
      return false;
    }
    gdi.replaced = SelectObject(gdi.memory, gdi.bitmap);
    if (!BitBlt(gdi.memory, 0, 0, rect.width, rect.height, gdi.screen, rect.x, rect.y, SRCCOPY)) {
      whyNot = "the screen refused the copy: " + lastError("BitBlt");
      return false;
    }
    GdiFlush();
    RgbImage copy(rect.width, rect.height);
    const auto* bgrx = static_cast<const std::uint8_t*>(bits);
    const std::size_t pixels = static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height);
    for (std::size_t i = 0; i < pixels; ++i) {
      copy.rgb[i * 3] = bgrx[i * 4 + 2];
      copy.rgb[i * 3 + 1] = bgrx[i * 4 + 1];
      copy.rgb[i * 3 + 2] = bgrx[i * 4];
    }
    if (screen_refusals::allBlack(copy)) {
      whyNot = screen_refusals::allBlackReason();
      return false;
    }
    out = std::move(copy);
    return true;
  }
};

}  // namespace

std::shared_ptr<ScreenPort> makeSystemScreen(std::string& whyNot) {
  // A process without a desktop (a service, a locked session's other desktop) has no screen DC.
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) {
    whyNot = "this process has no desktop to read (" + lastError("GetDC of the screen") + ")";
    return nullptr;
  }
  ReleaseDC(nullptr, screen);
  return std::make_shared<Win32Screen>();
}

}  // namespace korvex::platform
