// The pictures korvex-guard-probe shows, painted with GDI so that every pixel is known: a casino-like
// table (green cloth in a brown frame, the zero and the 3 × 12 grid of red and black numbered cells
// between light lines, chips on a few cells, the dozens, a row of chip buttons, two controls and
// the result box), another program's window to put over it (a title bar and lines of grey text on
// white), and the desktop's wallpaper beneath them all. Positions are the window's own pixels;
// placesAt says what a player's calibration of the table shown at a screen place clicked.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "clicker/calibration.h"
#include "platform/rgb_image.h"
#include "platform/screen.h"

namespace korvex::probe {

constexpr int kTableWidth = 500, kTableHeight = 290;
constexpr int kCoverWidth = 270, kCoverHeight = 330;

void paintDesktop(HDC dc);  // any size: it fills what it is given
void paintTable(HDC dc);
void paintCover(HDC dc);

// The pixels `paint` leaves on a width × height picture of its own: what its window shows once the
// screen has drawn it.
platform::RgbImage paintedPicture(void (*paint)(HDC), int width, int height);

// The calibration of the table whose window's top-left corner is at `corner` of the screen: the ten
// corner points around the grid, the number cells derived from them, the six chip buttons and the
// two controls; and its result box.
struct TablePlaces {
  clicker::CalibrationData calibration;
  platform::ScreenRect result;
};
TablePlaces placesAt(platform::ScreenPoint corner);

}  // namespace korvex::probe
