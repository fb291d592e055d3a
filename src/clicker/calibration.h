// Calibration data of the clicker: the casino profiles, the guided steps of a calibration, the cell
// geometry derived from the ten clicked corner points, and the texts drawn on the prompt panel.
// Plain data and functions: no scene, no event loop, no mouse.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::clicker {

// A screen point, physical pixels as the mouse port reports them.
struct TAds {
  int X = 0;
  int Y = 0;
  bool operator==(const TAds&) const = default;
};

using Plane8 = std::array<TAds, 10>;     // the ten calibration points, in the order clicked
using PlaneAds = std::array<TAds, 38>;   // number cell n at index n; index 37 is never computed
using InterAds = std::array<TAds, 11>;   // chip and control buttons; slots 8 to 10 unused

constexpr int kProfileCount = 5;

// One built-in casino client layout.
struct CasinoProfile {
  int reg;                               // 1..5, the value of reg_OCR
  std::string_view imageItem;            // item of imgOCR with the badge and the prompt pictures
  std::string_view chipLabel;            // drawn on the prompt panel
  float chipLabelFontSize;
  std::vector<int> chips;                // ascending
  std::vector<std::string_view> controls;  // in calibration order
};

// The profile for reg_OCR 1..5; throws std::out_of_range for any other value.
const CasinoProfile& casinoProfile(int reg);

// The calibration data a profile's calibration fills.
struct CalibrationData {
  Plane8 _plane8{};
  PlaneAds adsPLANE{};
  InterAds adsINTER{};
  int x_mouse = -1, y_mouse = -1;  // the last captured click; -1: nothing captured yet
  int x_cur = -1, y_cur = -1;      // the cursor at the last capture tick

  void zero() {
    _plane8 = {};
    adsPLANE = {};
    adsINTER = {};
  }
};

// --- Steps ----------------------------------------------------------------------------------
struct Scale2 {
  float x, y;
  bool operator==(const Scale2&) const = default;
};

enum class StepGroupKind { Corners, Chips, Controls };
enum class StepTarget { Corner, Button };  // _plane8 or adsINTER

struct CalibrationStep {
  int picture;   // index in the profile's image item
  int progress;  // the value ready_OCR takes while the step waits
  StepTarget target;
  int slot;      // entry of _plane8 or slot of adsINTER
};

struct StepGroup {
  StepGroupKind kind;
  Scale2 promptScale;  // plnImgClick while the group runs
  Scale2 rezScale;     // plnImgRez after each capture
  std::vector<CalibrationStep> steps;
};

// The three step groups of a profile's calibration, in order. The last step's progress is 16.
std::vector<StepGroup> calibrationGroups(int reg);

constexpr int kLastStepProgress = 16;
constexpr int kCalibrated = 100;  // ready_OCR once a calibration has completed

// --- Geometry -------------------------------------------------------------------------------
// Rounds to the nearest integer, halves to the even neighbour (112.5 → 112, 113.5 → 114).
int roundHalfEven(double v);

// The click position of every number cell (0 to 36) from the ten points; entry 37 stays (0, 0).
PlaneAds NumPlaneXY(const Plane8& p);

// --- Prompt panel ---------------------------------------------------------------------------
// One text on the panel texture: font size, box (left, top, right, bottom) in texture pixels,
// drawn in the canvas's default fill colour, one line, top-left aligned.
struct PanelText {
  float fontSize;
  std::array<float, 4> box;
  std::string text;
  bool operator==(const PanelText&) const = default;
};

// The instructions drawn when a profile's calibration starts.
std::vector<PanelText> promptTexts(int reg);
// The instructions of the result box's two steps (reading results off the screen): corner 0 the
// top-left, 1 the bottom-right corner of the client's display of the newest result.
std::vector<PanelText> resultBoxTexts(int corner);
// The coordinate table drawn when a calibration completes: 13 rows of three cells "X : Y",
// columns showing entries r, r + 13 and r + 25 (entry 25 twice, and entry 37 last).
std::vector<PanelText> coordinateTable(const PlaneAds& ads);

}  // namespace korvex::clicker
