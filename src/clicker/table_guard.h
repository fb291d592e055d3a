// Looking before clicking: a picture of the casino table taken when the clicker is calibrated, and
// the two questions asked of the screen before chips go down: is the table still where it was
// (checkTable, before each placement and before the closing spin click), and if not, where has it
// gone (findTable, a search of the whole desktop). Pure code over the screen port's pictures: no
// scene, no window, no mouse. The caller decides what to do with the answer.
//
// The picture is grey (the mean of red, green and blue) at full size with three halved copies
// (a pyramid down to an eighth). Two measures:
//   - presence, at one place: the picture is cut into 16 × 16 tiles. A tile with edges matches when
//     the correlation of its brightness gradients with the screen's is high (so a lit cell, whose
//     edges stay, still matches); a plain tile matches when the screen is plain there too, of the
//     same colour. The result box and the tiles under the pointer are left out. The table is
//     present when enough of all its tiles match, and enough in each of its 3 x 3 zones: chips, a
//     lit cell or a small animation cost scattered tiles; a window over a third of the table costs
//     a third of them and nearly all of some zone; another page costs nearly all.
//   - place: the normalized cross-correlation of the grey pictures (mean removed), which peaks
//     where the table lies and is used to search: at an eighth of the size over the whole desktop,
//     then refined at each size within two pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clicker/calibration.h"
#include "platform/rgb_image.h"
#include "platform/screen.h"

namespace korvex::clicker {

// Grey pixels, row by row from the top.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> v;
  std::uint8_t at(int x, int y) const {
    return v[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

// The table as calibrated. About 1.4 bytes per pixel of its rectangle (some 370 kB for a table of
// 750 × 350 pixels); built once per calibration and kept beside it.
struct TableReference {
  static constexpr int kLevels = 4;  // full size, a half, a quarter, an eighth
  static constexpr int kTile = 16;   // side of the presence measure's tiles, full-size pixels

  platform::ScreenRect rect;      // where the picture was taken, screen pixels
  platform::ScreenRect excluded;  // left out (the result box), relative to rect; empty when none
  // levels[k]: the picture reduced 2^k times (2 × 2 means), the excluded part set to 0.
  GreyImage levels[kLevels];

  // Per tile of the full-size picture, row by row, kTile apart: its mean colour and kind.
  enum class TileKind : std::uint8_t { Left, Plain, Edged };  // Left out: touches the excluded part
  struct Tile {
    std::uint8_t r = 0, g = 0, b = 0;
    TileKind kind = TileKind::Left;
    std::uint32_t energy = 0;  // sum of squared gradients, for the Edged ones
  };
  int tilesX = 0, tilesY = 0;
  std::vector<Tile> tiles;

  bool empty() const { return rect.width <= 0 || rect.height <= 0; }
  std::size_t bytes() const;  // memory held, for the record
};

// What the screen showed.
struct TableLook {
  enum class Kind {
    InPlace,     // the table is where the reference says (dx = dy = 0)
    Moved,       // found once, clearly, (dx, dy) from where the reference says
    NotFound,    // not where it was (checkTable), or nowhere on the desktop (findTable)
    Ambiguous,   // two or more places look like it alike: nothing to click
    Unreadable,  // the screen could not be copied; `why` says why
  };
  Kind kind = Kind::NotFound;
  int dx = 0, dy = 0;
  double score = 0;      // presence at the place looked at or found: the share of tiles that match
  double worstZone = 0;  // the same share in the zone of the table (3 x 3) where it is least
  double runnerUp = 0;   // presence at the best other place (findTable), 0 when none
  std::string why;       // for the message line, when not InPlace or Moved
};
const char* kindName(TableLook::Kind kind);

// The thresholds. The defaults come from measured scores (see table_guard.cpp and
// bench/table_guard_measure.sh).
struct GuardRule {
  double present;  // least share of matching tiles of a table in place or found
  double zone;     // least share in each of the table's 3 x 3 zones (a window over a part of it)
  double lead;     // least lead of the best place's share over the runner-up's for a table found
};
extern const GuardRule kGuardRule;

// --- The reference --------------------------------------------------------------------------
constexpr int kReferenceMargin = 24;  // pixels around the calibrated points

// The points a calibration clicked or derived: the ten corner points, the 37 number cells and the
// eight button slots every profile fills.
std::vector<TAds> guardedPoints(const CalibrationData& calibration);

// The rectangle a reference covers: the points' bounding box grown by `margin`, cut to `desktop`
// (not cut when the desktop is empty, that is unknown). Empty for no points.
platform::ScreenRect referenceRect(const std::vector<TAds>& points, platform::ScreenRect desktop,
                                   int margin = kReferenceMargin);

// A reference from a picture of `rect` (the picture's size is the rectangle's); `excluded`, in
// screen pixels, is left out of every comparison. Empty (with the reason) when there is too little
// to go by: a rectangle under 48 × 48 pixels, or fewer than 8 tiles with edges.
TableReference makeReference(const platform::RgbImage& picture, platform::ScreenRect rect,
                             std::optional<platform::ScreenRect> excluded, std::string& whyNot);

// The same from the screen: copies referenceRect(points, desktop) through the port.
TableReference captureReference(platform::ScreenPort& screen, const std::vector<TAds>& points,
                                std::optional<platform::ScreenRect> excluded, std::string& whyNot);

// --- Looking ----------------------------------------------------------------------------------
// Is the table where the reference says? One copy of the reference's rectangle, grown by a pixel:
// InPlace when the table is present there by the rule and its gradients correlate better there than
// a pixel left, right, up or down; otherwise NotFound (the caller may then search), or Unreadable.
TableLook checkTable(platform::ScreenPort& screen, const TableReference& reference,
                     const GuardRule& rule = kGuardRule);

// Where is the table? One copy of the whole desktop, searched coarse to fine. InPlace or Moved with
// the exact offset when the table is present at one place and its share there leads the best other
// place's by `lead`; Ambiguous when the table is present at two places or the lead is smaller;
// otherwise NotFound, or Unreadable.
TableLook findTable(platform::ScreenPort& screen, const TableReference& reference,
                    const GuardRule& rule = kGuardRule);

// --- Following the table ----------------------------------------------------------------------
// The calibration moved by (dx, dy): corner points, number cells 0 to 36 and button slots 0 to 7
// (entry 37 and the unused slots stay as they are, as does the last captured click).
CalibrationData shifted(const CalibrationData& calibration, int dx, int dy);
platform::ScreenRect shifted(platform::ScreenRect rect, int dx, int dy);
TableReference shifted(const TableReference& reference, int dx, int dy);

// --- Measuring --------------------------------------------------------------------------------
// The two measures at one place, for tests and for bench/table_guard_measure.sh: the reference's
// top-left corner at (x, y) of `picture` (which stands for the screen rectangle `where`, so that
// `pointer`, in screen pixels, leaves out the tiles under it).
struct PlaceScores {
  double presence = 0;     // share of counted tiles that match
  double worstZone = 0;    // the same in the zone of the table (3 x 3) where it is least
  double correlation = 0;  // normalized correlation of the gradients over the counted tiles
  double grey = 0;         // normalized cross-correlation of the grey pictures
  int counted = 0;         // tiles counted
};
PlaceScores scoresAt(const platform::RgbImage& picture, platform::ScreenRect where, int x, int y,
                     const TableReference& reference, std::optional<platform::ScreenPoint> pointer);

}  // namespace korvex::clicker
