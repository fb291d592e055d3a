// The scene layout of the main window: every named object, material, image list and declared pose
// of the program, built into a scene. Data only: handlers, timers and behaviour are wired by TForm1.
#pragma once

#include <optional>
#include <string_view>

#include "scene/scene.h"

namespace korvex::app {

// The image id of the picture KXP_logo starts with (the art stores it under this id). The clicker
// replaces it by a casino's badge or by the switched-off badge ItemKX:0.
inline constexpr std::string_view kLogoStartPicture = "KXP_logo";
// The image id of the click cursor the clicker's prompt shows after each captured click.
inline constexpr std::string_view kClickCursorPicture = "ItemKX:1";
// The "Not a result" answer beside the message line, shown while a read result waits for the
// player's answer.
inline constexpr std::string_view kNotAResultControl = "txtNotResult";
inline constexpr std::string_view kNotAResultText = "\xE2\x9C\x95 Not a result";  // "✕"

// Builds every object of the main window into `scene`, in its start state; the textures at the
// scene's artDensity.
void buildLayout(scene::Scene& scene);

// ---------------------------------------------------------------------------------------------
// The layout's numbers that the handlers move objects back to. buildLayout places the objects by
// these same tables, so a view switch or a press that settles leaves an object where it started.

struct Scale2 {
  float x;
  float y;
};

// A view panel's pose. Only the dashboard's panel also moves in depth; the others keep their Z.
struct PanelPose {
  float y;
  std::optional<float> z;
  float rotationX;
};

// One view (botMainMenu 1 to 4): its panel's shown and hidden poses, its tab button's active and
// inactive scales, and the centre of the mascot's wandering while it is the active view.
struct ViewLayout {
  std::string_view panel;
  std::string_view tab;
  PanelPose shown;
  PanelPose hidden;
  Scale2 tabActive;
  Scale2 tabInactive;
  double mascotCentre;
};

inline constexpr int kStartView = 4;  // the atoms dashboard is up when the window opens
inline constexpr double kPanelPoseSeconds = 0.5;
inline constexpr double kTabScaleSeconds = 0.1;

// The view of `botMainMenu` 1 to 4; anything else throws std::out_of_range.
const ViewLayout& viewLayout(int botMainMenu);

// Round buttons: their scale at rest, and the smaller scale a press or a view showing them starts
// from before they grow back over kPressSeconds.
inline constexpr float kDiscRestScale = 2.2f;
inline constexpr float kDiscPulseScale = 1.7f;
inline constexpr double kPressSeconds = 0.2;

// Where a view shows the round button `name` (btnNext, btnDel, btnAdd, btnLeft, btnRight); another
// name throws std::out_of_range.
scene::Vec2 discPlace(std::string_view name);

// The switches on the bets and bankroll panels (btnAngry, btnSW2, btnSW4, btnSW10): at rest and
// pressed.
inline constexpr Scale2 kSwitchRestScale{0.1f, 0.3f};
inline constexpr Scale2 kSwitchPulseScale{0.09f, 0.27f};

// A number cell at rest in tableRoulette's frame. A press scales it by kCellPressFactor and brings
// it forward to kCellPressZ, then it settles back here over kPressSeconds.
struct CellRest {
  scene::Vec3 position;
  Scale2 scale;
};
// Cell 0 to 36; another number throws std::out_of_range.
CellRest cellRest(int number);
inline constexpr float kCellPressFactor = 1.1f;
inline constexpr float kCellPressZ = -0.3f;

}  // namespace korvex::app
