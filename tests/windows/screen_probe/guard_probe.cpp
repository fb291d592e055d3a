// The table guard (clicker/table_guard.h) through the Windows screen port on a real desktop (Wine's,
// under tests/windows/screen_wine_test.cpp). korvex-guard-probe shows a top-most window of a
// casino-like table of known pixels on a wallpaper of its own (gdi_table.h), waits until the whole
// screen shows exactly those pixels, takes the guard's reference of the table from the
// calibration a player would have made there, and then, step by step, moves the window with
// SetWindowPos, puts another top-most window over half of it and takes that away, asking checkTable
// and findTable after each step; when the table is found moved, the reference and the calibration
// follow it, as the clicker does. One line per step on standard output, "ok ..." or "FAILED ...",
// with the scores and how long the check and the search took; exit 0 when every step answered as
// it should.
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "clicker/table_guard.h"
#include "gdi_table.h"
#include "platform/screen.h"
#include "probe_report.h"

namespace {

using korvex::clicker::CalibrationData;
using korvex::clicker::TableLook;
using korvex::clicker::TableReference;
using korvex::platform::RgbImage;
using korvex::platform::ScreenPoint;
using korvex::platform::ScreenPort;
using korvex::platform::ScreenRect;
using Kind = TableLook::Kind;
namespace probe = korvex::probe;

constexpr ScreenPoint kCalibratedAt{120, 90};  // the table window's top-left corner at calibration

template <void (*Paint)(HDC)>
LRESULT CALLBACK paintingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    Paint(dc);
    EndPaint(window, &paint);
    return 0;
  }
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcW(window, message, wParam, lParam);
}

// A top-most popup painted by `proc`, without a frame or a taskbar button, as a client's table or
// another program's window lies on the desktop; shown when `show`.
HWND openWindow(const wchar_t* className, WNDPROC proc, ScreenRect at, bool show) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = proc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = className;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, className, className, WS_POPUP, at.x, at.y,
                                at.width, at.height, nullptr, nullptr, instance, nullptr);
  if (window != nullptr && show) {
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
  }
  return window;
}

using korvex::probe::failures;
using korvex::probe::pumpMessages;
using korvex::probe::report;
using korvex::probe::text;

std::string decimals(double v, int places) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*f", places, v);
  return buffer;
}

// Waits until the screen shows `picture` at `where`, handling the windows' messages meanwhile: the
// desktop shows a window shown, moved or uncovered some time after the call (under Wine, once the X
// server has drawn it). Empty once it does; after 20 s, how the last copy differed.
std::string waitForScreen(ScreenPort& screen, ScreenRect where, const RgbImage& picture) {
  std::string problem = "not tried";
  for (const DWORD start = GetTickCount(); GetTickCount() - start < 20000;) {
    pumpMessages();
    RgbImage copy;
    std::string whyNot;
    if (!screen.capture(where, copy, whyNot)) {
      problem = "the copy was refused: " + whyNot;
    } else if (copy == picture) {
      return {};
    } else {
      int differ = 0;
      for (std::size_t i = 0; i < copy.rgb.size() && i < picture.rgb.size(); i += 3)
        differ += copy.rgb[i] != picture.rgb[i] || copy.rgb[i + 1] != picture.rgb[i + 1] ||
                  copy.rgb[i + 2] != picture.rgb[i + 2];
      problem = std::to_string(differ) + " pixels differ from the painted ones";
    }
    Sleep(50);
  }
  return problem;
}

// `picture` laid on `onto` with its top-left corner at (x, y), cut at the edges.
void paste(RgbImage& onto, const RgbImage& picture, int x, int y) {
  for (int j = 0; j < picture.height; ++j) {
    for (int i = 0; i < picture.width; ++i) {
      if (x + i >= 0 && y + j >= 0 && x + i < onto.width && y + j < onto.height)
        onto.set(x + i, y + j, picture.at(i, j));
    }
  }
}

std::string answer(const TableLook& look) {
  std::string said = korvex::clicker::kindName(look.kind);
  if (look.kind == Kind::Moved) said += " by " + std::to_string(look.dx) + "," + std::to_string(look.dy);
  return said;
}

std::string scores(const TableLook& look, bool runnerUp) {
  return "score " + decimals(look.score, 2) + ", worst zone " + decimals(look.worstZone, 2) +
         (runnerUp ? ", runner-up " + decimals(look.runnerUp, 2) : std::string());
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One step: what happens to the windows, and what the guard must answer after it.
struct Step {
  const char* name;
  ScreenPoint move;  // the table window moves by this
  bool covered;      // another window lies over the table's left half
  Kind check;        // checkTable's answer at the place the guard last knew
  Kind find;         // findTable's, with the move as its offset
};

}  // namespace

int main() {
  // As korvex.exe is from SDL's start: positions are physical pixels.
  SetProcessDPIAware();
  std::string whyNot;
  const std::shared_ptr<ScreenPort> screen = korvex::platform::makeSystemScreen(whyNot);
  report(screen != nullptr, "makeSystemScreen" + (whyNot.empty() ? std::string() : ": " + whyNot));
  if (!screen) return 1;

  // A wallpaper beneath every other window: Wine's bare desktop is black, and a copy of black
  // alone is refused as unreadable, where a player's desktop shows its wallpaper.
  const ScreenRect desktop = screen->desktop();
  const RgbImage wallpaperPicture = probe::paintedPicture(probe::paintDesktop, desktop.width, desktop.height);
  const RgbImage tablePicture =
      probe::paintedPicture(probe::paintTable, probe::kTableWidth, probe::kTableHeight);
  const RgbImage coverPicture =
      probe::paintedPicture(probe::paintCover, probe::kCoverWidth, probe::kCoverHeight);
  ScreenPoint tableAt = kCalibratedAt;
  const auto tableRect = [&] {
    return ScreenRect{tableAt.x, tableAt.y, probe::kTableWidth, probe::kTableHeight};
  };
  // The whole screen as it must look: the wallpaper, the table where it is, the cover when shown.
  // Each step waits for it all, the place a window left as much as the one it went to.
  const auto screenShowing = [&](std::optional<ScreenRect> coverAt) {
    RgbImage picture = wallpaperPicture;
    paste(picture, tablePicture, tableAt.x - desktop.x, tableAt.y - desktop.y);
    if (coverAt) paste(picture, coverPicture, coverAt->x - desktop.x, coverAt->y - desktop.y);
    return picture;
  };

  HWND wallpaper = openWindow(L"KorvexGuardProbeDesktop", paintingProc<probe::paintDesktop>, desktop, true);
  HWND table = openWindow(L"KorvexGuardProbeTable", paintingProc<probe::paintTable>, tableRect(), true);
  HWND cover = openWindow(L"KorvexGuardProbeCover", paintingProc<probe::paintCover>,
                          {0, 0, probe::kCoverWidth, probe::kCoverHeight}, false);
  report(wallpaper != nullptr && table != nullptr && cover != nullptr,
         "the wallpaper's, the table's and the cover's windows open");
  if (wallpaper == nullptr || table == nullptr || cover == nullptr) return 1;
  std::string shown = waitForScreen(*screen, desktop, screenShowing(std::nullopt));
  report(shown.empty(), "the screen shows the table at " + text(tableRect()) + " on the wallpaper" +
                            (shown.empty() ? "" : ": " + shown));
  if (!shown.empty()) return 1;

  // Calibrated on the table where it is; the guard's reference taken as the clicker takes it.
  CalibrationData calibration = probe::placesAt(tableAt).calibration;
  auto started = std::chrono::steady_clock::now();
  TableReference reference = korvex::clicker::captureReference(
      *screen, korvex::clicker::guardedPoints(calibration), probe::placesAt(tableAt).result, whyNot);
  const double referenceMs = millisecondsSince(started);
  report(!reference.empty(), "the reference of the table: " + text(reference.rect) + ", " +
                                 std::to_string(reference.bytes() / 1024) + " kB, taken in " +
                                 decimals(referenceMs, 1) + " ms" + (reference.empty() ? ": " + whyNot : ""));
  if (reference.empty()) return 1;

  const Step steps[] = {
      {"in place", {0, 0}, false, Kind::InPlace, Kind::InPlace},
      {"moved by 3,2", {3, 2}, false, Kind::NotFound, Kind::Moved},
      {"moved by 340,300", {340, 300}, false, Kind::NotFound, Kind::Moved},
      {"half covered by another window", {0, 0}, true, Kind::NotFound, Kind::NotFound},
      {"uncovered", {0, 0}, false, Kind::InPlace, Kind::InPlace},
  };
  for (const Step& step : steps) {
    tableAt = {tableAt.x + step.move.x, tableAt.y + step.move.y};
    SetWindowPos(table, nullptr, tableAt.x, tableAt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const ScreenRect coverRect{tableAt.x - 20, tableAt.y - 20, probe::kCoverWidth, probe::kCoverHeight};
    if (step.covered) {
      SetWindowPos(cover, HWND_TOPMOST, coverRect.x, coverRect.y, 0, 0,
                   SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    } else {
      ShowWindow(cover, SW_HIDE);
    }
    shown = waitForScreen(*screen, desktop,
                          screenShowing(step.covered ? std::optional(coverRect) : std::nullopt));
    if (!shown.empty()) {
      report(false, std::string(step.name) + ": the screen does not show the windows: " + shown);
      continue;
    }

    started = std::chrono::steady_clock::now();
    const TableLook checked = korvex::clicker::checkTable(*screen, reference);
    const double checkMs = millisecondsSince(started);
    started = std::chrono::steady_clock::now();
    const TableLook found = korvex::clicker::findTable(*screen, reference);
    const double searchMs = millisecondsSince(started);
    const bool foundRight = found.kind == step.find && (step.find == Kind::NotFound ||
                                                        (found.dx == step.move.x && found.dy == step.move.y));
    const bool ok = checked.kind == step.check && foundRight;
    std::string line = std::string(step.name) + ": checkTable " + answer(checked) + " (" +
                       scores(checked, false) + ") in " + decimals(checkMs, 1) + " ms; findTable " +
                       answer(found) + " (" + scores(found, true) + ") in " + decimals(searchMs, 1) + " ms";
    if (!ok) {
      if (!checked.why.empty()) line += "; checkTable: " + checked.why;
      if (!found.why.empty()) line += "; findTable: " + found.why;
    }
    report(ok, line);

    // The clicker follows a table found moved: its reference and its calibration, by the offset.
    if (ok && found.kind == Kind::Moved) {
      reference = korvex::clicker::shifted(reference, found.dx, found.dy);
      calibration = korvex::clicker::shifted(calibration, found.dx, found.dy);
      const bool onTable = korvex::clicker::guardedPoints(calibration) ==
                           korvex::clicker::guardedPoints(probe::placesAt(tableAt).calibration);
      report(onTable, "the calibration follows the table to " + std::to_string(tableAt.x) + "," +
                          std::to_string(tableAt.y) +
                          (onTable ? "" : ": its points are not where a calibration there puts them"));
    }
  }
  DestroyWindow(cover);
  DestroyWindow(table);
  DestroyWindow(wallpaper);
  std::printf("%s\n", failures == 0 ? "every step passed" : "some steps failed");
  return failures == 0 ? 0 : 1;
}
