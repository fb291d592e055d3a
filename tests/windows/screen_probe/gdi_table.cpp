#include "gdi_table.h"

#include <array>
#include <cstdint>
#include <string>

namespace korvex::probe {

namespace {

// The table's layout, window pixels.
constexpr int kGridLeft = 64, kGridTop = 40, kCellW = 32, kCellH = 40;
constexpr int kGridRight = kGridLeft + 12 * kCellW, kGridBottom = kGridTop + 3 * kCellH;
constexpr int kOutsideH = 32;
constexpr int kButtonsY = 236;  // centre row of the chip buttons and the controls
constexpr int kButtonR = 15;
constexpr std::array<int, 6> kButtonX{84, 124, 164, 204, 244, 284};
constexpr std::array<int, 2> kControlX{330, 390};
constexpr RECT kResult{424, 214, 472, 258};

constexpr std::uint32_t kCloth = 0x128644, kFrame = 0x6b4a25, kLine = 0xe9e3cf, kRed = 0xb3121f,
                        kBlack = 0x1b1b1d, kZero = 0x0f8a3c, kOutside = 0x0f7a38, kWhite = 0xffffff;
constexpr std::array<std::uint32_t, 6> kChipColours{0xc62828, 0x1565c0, 0xef6c00,
                                                    0x6a1b9a, 0x2e7d32, 0x424242};

COLORREF colour(std::uint32_t rgb) {
  return RGB((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
}

void fill(HDC dc, RECT r, std::uint32_t rgb) {
  HBRUSH brush = CreateSolidBrush(colour(rgb));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// Runs `draw` with a pen and a brush of its own selected, and puts the DC's back afterwards.
template <typename Draw>
void withPenAndBrush(HDC dc, std::uint32_t line, int lineWidth, std::uint32_t inside, Draw draw) {
  HPEN pen = CreatePen(PS_SOLID, lineWidth, colour(line));
  HBRUSH brush = CreateSolidBrush(colour(inside));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  draw();
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

void box(HDC dc, RECT r, std::uint32_t inside, std::uint32_t line = kLine, int lineWidth = 2) {
  withPenAndBrush(dc, line, lineWidth, inside, [&] { Rectangle(dc, r.left, r.top, r.right, r.bottom); });
}

void disc(HDC dc, int cx, int cy, int radius, std::uint32_t inside) {
  withPenAndBrush(dc, kWhite, 3, inside,
                  [&] { Ellipse(dc, cx - radius, cy - radius, cx + radius + 1, cy + radius + 1); });
}

bool isRed(int n) {
  constexpr std::array<int, 18> kReds{1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36};
  for (int r : kReds) {
    if (r == n) return true;
  }
  return false;
}

// Number n's cell (1 to 36): twelve columns of three, 1 at the bottom left.
RECT cell(int n) {
  const int column = (n - 1) / 3, row = 2 - (n - 1) % 3;
  const int left = kGridLeft + column * kCellW, top = kGridTop + row * kCellH;
  return {left, top, left + kCellW, top + kCellH};
}

// Number n centred on (cx, cy) in seven-segment digits of 2-pixel strokes, where a client writes
// it: the cells then differ as a real table's do, not only in colour, and the grid does not look
// alike a column or two over.
void number(HDC dc, int cx, int cy, int n) {
  constexpr int kDigitW = 7, kDigitH = 12, kStroke = 2, kGap = 2;
  // Segments a to g (top, upper right, lower right, bottom, lower left, upper left, middle) lit
  // for each digit, bit 0 for a.
  constexpr std::array<unsigned, 10> kLit{0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
  const std::string digits = std::to_string(n);
  const int width = static_cast<int>(digits.size()) * (kDigitW + kGap) - kGap;
  int left = cx - width / 2;
  const int top = cy - kDigitH / 2, middle = top + kDigitH / 2;
  for (const char d : digits) {
    const int right = left + kDigitW, bottom = top + kDigitH;
    const RECT segments[7] = {
        {left, top, right, top + kStroke},                                    // a
        {right - kStroke, top, right, middle + 1},                            // b
        {right - kStroke, middle, right, bottom},                             // c
        {left, bottom - kStroke, right, bottom},                              // d
        {left, middle, left + kStroke, bottom},                               // e
        {left, top, left + kStroke, middle + 1},                              // f
        {left, middle - kStroke / 2, right, middle - kStroke / 2 + kStroke},  // g
    };
    const unsigned lit = kLit[static_cast<std::size_t>(d - '0')];
    for (unsigned k = 0; k < 7; ++k) {
      if ((lit >> k) & 1U) fill(dc, segments[k], kWhite);
    }
    left = right + kGap;
  }
}

}  // namespace

void paintDesktop(HDC dc) {
  fill(dc, {0, 0, 8192, 8192}, 0x243447);
  // A column of icons down its left side.
  for (int k = 0; k < 5; ++k) {
    fill(dc, {24, 20 + 80 * k, 64, 60 + 80 * k}, kChipColours[static_cast<std::size_t>(k)]);
    fill(dc, {18, 66 + 80 * k, 70, 72 + 80 * k}, 0xdddddd);
  }
}

void paintTable(HDC dc) {
  fill(dc, {0, 0, kTableWidth, kTableHeight}, kFrame);
  fill(dc, {6, 6, kTableWidth - 6, kTableHeight - 6}, kCloth);
  // The countdown's bar, above the grid.
  fill(dc, {kGridLeft, 16, kGridLeft + 300, 22}, 0xffd54a);

  box(dc, {kGridLeft - kCellW, kGridTop, kGridLeft + 1, kGridBottom + 1}, kZero);
  number(dc, kGridLeft - kCellW / 2, (kGridTop + kGridBottom) / 2, 0);
  for (int n = 1; n <= 36; ++n) {
    const RECT r = cell(n);
    box(dc, {r.left, r.top, r.right + 1, r.bottom + 1}, isRed(n) ? kRed : kBlack);
    number(dc, (r.left + r.right) / 2, (r.top + r.bottom) / 2, n);
  }
  for (int row = 0; row < 3; ++row)
    box(dc, {kGridRight, kGridTop + row * kCellH, kGridRight + kCellW + 1, kGridTop + (row + 1) * kCellH + 1},
        kOutside);
  for (int dozen = 0; dozen < 3; ++dozen) {
    const int left = kGridLeft + dozen * 4 * kCellW;
    box(dc, {left, kGridBottom, left + 4 * kCellW + 1, kGridBottom + kOutsideH + 1}, kOutside);
  }

  // Chips on three numbers.
  constexpr std::array<int, 3> kBets{7, 17, 26};
  for (std::size_t k = 0; k < kBets.size(); ++k) {
    const RECT r = cell(kBets[k]);
    disc(dc, (r.left + r.right) / 2 + 4, (r.top + r.bottom) / 2 - 6, 11, kChipColours[k]);
  }

  for (std::size_t k = 0; k < kButtonX.size(); ++k)
    disc(dc, kButtonX[k], kButtonsY, kButtonR, kChipColours[k]);
  for (std::size_t k = 0; k < kControlX.size(); ++k) {
    const int cx = kControlX[k];
    box(dc, {cx - 26, kButtonsY - 14, cx + 26, kButtonsY + 14}, 0x2b3a48, 0x9fb3c8);
    fill(dc, {cx - 14, kButtonsY - 2, cx + 8 + 6 * static_cast<int>(k), kButtonsY + 2}, 0xe8edf2);
  }
  box(dc, kResult, 0x0a4d26);
  fill(dc, {kResult.left + 10, kResult.top + 8, kResult.right - 10, kResult.bottom - 8}, kRed);
}

void paintCover(HDC dc) {
  fill(dc, {0, 0, kCoverWidth, kCoverHeight}, 0xf6f6f2);
  fill(dc, {0, 0, kCoverWidth, 28}, 0x3a3f4b);
  for (int line = 0; 44 + line * 26 + 10 <= kCoverHeight; ++line) {
    const int length = 120 + (line * 37) % 110;
    fill(dc, {20, 44 + line * 26, 20 + length, 54 + line * 26}, 0x9a9a9a);
  }
}

platform::RgbImage paintedPicture(void (*paint)(HDC), int width, int height) {
  platform::RgbImage picture;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // negative: rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (memory != nullptr && bitmap != nullptr && bits != nullptr) {
    HGDIOBJ replaced = SelectObject(memory, bitmap);
    paint(memory);
    GdiFlush();
    picture = platform::RgbImage(width, height);
    const auto* bgrx = static_cast<const std::uint8_t*>(bits);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * static_cast<std::size_t>(height); ++i) {
      picture.rgb[i * 3] = bgrx[i * 4 + 2];
      picture.rgb[i * 3 + 1] = bgrx[i * 4 + 1];
      picture.rgb[i * 3 + 2] = bgrx[i * 4];
    }
    SelectObject(memory, replaced);
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (memory != nullptr) DeleteDC(memory);
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return picture;
}

TablePlaces placesAt(platform::ScreenPoint corner) {
  const auto at = [&](int x, int y) { return clicker::TAds{corner.x + x, corner.y + y}; };
  TablePlaces p;
  const int l = kGridLeft, t = kGridTop, w = kCellW, h = kCellH;
  p.calibration._plane8 = {at(l, t),
                           at(l + 4 * w, t),
                           at(l + 8 * w, t),
                           at(l + 12 * w, t),
                           at(l + 12 * w, t + h),
                           at(l + 12 * w, t + 2 * h),
                           at(l + 12 * w, t + 3 * h),
                           at(l + 8 * w, t + 3 * h),
                           at(l + 4 * w, t + 3 * h),
                           at(l, t + 3 * h)};
  p.calibration.adsPLANE = clicker::NumPlaneXY(p.calibration._plane8);
  for (std::size_t k = 0; k < kButtonX.size(); ++k) p.calibration.adsINTER[k] = at(kButtonX[k], kButtonsY);
  for (std::size_t k = 0; k < kControlX.size(); ++k)
    p.calibration.adsINTER[kButtonX.size() + k] = at(kControlX[k], kButtonsY);
  p.result = {corner.x + kResult.left, corner.y + kResult.top, kResult.right - kResult.left,
              kResult.bottom - kResult.top};
  return p;
}

}  // namespace korvex::probe
