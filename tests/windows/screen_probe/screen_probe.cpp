// The Windows screen port on a real desktop (Wine's, under the Wine tests), reading another
// program's window as it reads a casino client's:
//   korvex-screen-probe window   opens a top-most popup window of coloured blocks at a known place,
//                                says "window shown" once it is painted and stays until it is
//                                closed or 120 s have passed;
//   korvex-screen-probe check    copies rectangles covering parts of that window through
//                                makeSystemScreen and checks every pixel, and checks that rectangles
//                                off the virtual screen are refused with the reason.
// Each check is one line on standard output; the check ends with 0 when every one passed, 1
// otherwise. tests/windows/screen_wine_test.cpp runs both under Wine on a private Xvfb;
// scripts/windows/build.sh builds the probe beside the zip, not into it.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "probe_report.h"

namespace {

using korvex::platform::RgbImage;
using korvex::platform::ScreenRect;
using Rgb = std::array<std::uint8_t, 3>;

constexpr ScreenRect kWindow{60, 40, 160, 80};  // where the window lies on the screen
constexpr int kBlock = 40;                      // its blocks: 4 across, 2 down
const std::array<Rgb, 8> kBlocks{Rgb{255, 0, 0},        Rgb{0, 255, 0},    Rgb{0, 0, 255},
                                 Rgb{255, 255, 0},      Rgb{0, 255, 255},  Rgb{255, 0, 255},
                                 Rgb{0x12, 0x34, 0x56}, Rgb{255, 255, 255}};
// Single pixels of their own at the window's corners and inside it.
constexpr Rgb kDot{0xc8, 0x64, 0x0a};
constexpr std::array<std::array<int, 2>, 4> kDots{{{0, 0}, {159, 0}, {0, 79}, {57, 23}}};

Rgb windowPixel(int wx, int wy) {
  for (const auto& d : kDots) {
    if (d[0] == wx && d[1] == wy) return kDot;
  }
  return kBlocks[static_cast<std::size_t>((wy / kBlock) * 4 + wx / kBlock)];
}

COLORREF colourRef(Rgb c) {
  return RGB(c[0], c[1], c[2]);
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    for (int i = 0; i < 8; ++i) {
      HBRUSH brush = CreateSolidBrush(colourRef(kBlocks[static_cast<std::size_t>(i)]));
      const RECT r{(i % 4) * kBlock, (i / 4) * kBlock, (i % 4 + 1) * kBlock, (i / 4 + 1) * kBlock};
      FillRect(dc, &r, brush);
      DeleteObject(brush);
    }
    for (const auto& d : kDots) SetPixel(dc, d[0], d[1], colourRef(kDot));
    EndPaint(window, &paint);
    return 0;
  }
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcW(window, message, wParam, lParam);
}

using korvex::probe::failures;
using korvex::probe::pumpMessages;
using korvex::probe::report;
using korvex::probe::text;

// The pixels of `copy` that differ from the window's, described (the first few), or empty.
std::string wrongPixels(const RgbImage& copy, ScreenRect rect) {
  std::string wrong;
  int count = 0;
  for (int y = 0; y < rect.height; ++y) {
    for (int x = 0; x < rect.width; ++x) {
      const Rgb want = windowPixel(rect.x + x - kWindow.x, rect.y + y - kWindow.y);
      const Rgb seen = copy.at(x, y);
      if (seen == want) continue;
      if (++count <= 4) {
        wrong += " (" + std::to_string(rect.x + x) + "," + std::to_string(rect.y + y) + ": " +
                 std::to_string(seen[0]) + " " + std::to_string(seen[1]) + " " + std::to_string(seen[2]) +
                 ", painted " + std::to_string(want[0]) + " " + std::to_string(want[1]) + " " +
                 std::to_string(want[2]) + ")";
      }
    }
  }
  return count == 0 ? std::string() : std::to_string(count) + " pixels differ:" + wrong;
}

int showWindow() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"KorvexScreenProbe";
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, windowClass.lpszClassName,
                                L"Korvex screen probe", WS_POPUP, kWindow.x, kWindow.y, kWindow.width,
                                kWindow.height, nullptr, nullptr, instance, nullptr);
  report(window != nullptr, "the window opens");
  if (window == nullptr) return 1;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  std::printf("window shown\n");
  std::fflush(stdout);
  for (const DWORD start = GetTickCount(); GetTickCount() - start < 120000 && IsWindow(window);) {
    pumpMessages();
    Sleep(20);
  }
  return 0;
}

int check() {
  std::string whyNot;
  const std::shared_ptr<korvex::platform::ScreenPort> screen = korvex::platform::makeSystemScreen(whyNot);
  report(screen != nullptr, "makeSystemScreen" + (whyNot.empty() ? std::string() : ": " + whyNot));
  if (!screen) return 1;

  const std::vector<ScreenRect> rects{
      kWindow,                                    // the whole window
      {kWindow.x + 30, kWindow.y + 10, 70, 50},   // across four blocks
      {kWindow.x + 150, kWindow.y + 70, 10, 10},  // its bottom-right corner
      {kWindow.x + 57, kWindow.y + 23, 1, 1},     // one pixel
  };
  // The desktop shows the window some time after it is painted (under Wine, once the X server has
  // drawn it): each rectangle is tried until it matches, for at most 20 s.
  for (const ScreenRect& rect : rects) {
    std::string problem = "not tried";
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 20000;) {
      RgbImage copy;
      whyNot.clear();
      if (!screen->capture(rect, copy, whyNot)) {
        problem = "refused: " + whyNot;
      } else if (copy.width != rect.width || copy.height != rect.height) {
        problem = "a copy of " + std::to_string(copy.width) + "x" + std::to_string(copy.height);
      } else {
        problem = wrongPixels(copy, rect);
      }
      if (problem.empty()) break;
      Sleep(50);
    }
    report(problem.empty(), "the copy of " + text(rect) + " holds the painted pixels" +
                                (problem.empty() ? std::string() : ": " + problem));
  }

  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  const std::vector<ScreenRect> offScreen{{left - 1, top, 10, 10},
                                          {left, top - 1, 10, 10},
                                          {left + width - 9, top, 10, 10},
                                          {left, top + height - 5, 10, 6},
                                          {left + width, top + height, 1, 1}};
  for (const ScreenRect& rect : offScreen) {
    RgbImage copy;
    whyNot.clear();
    const bool copied = screen->capture(rect, copy, whyNot);
    report(!copied && whyNot.find("not wholly on the screen") != std::string::npos,
           "the copy of " + text(rect) + " is refused: " + whyNot);
  }
  std::printf("%s\n", failures == 0 ? "every check passed" : "some checks failed");
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // As korvex.exe is from SDL's start: positions are physical pixels.
  SetProcessDPIAware();
  const std::string mode = argc == 2 ? argv[1] : "";
  if (mode == "window") return showWindow();
  if (mode == "check") return check();
  std::fprintf(stderr, "usage: korvex-screen-probe window|check\n");
  return 2;
}
