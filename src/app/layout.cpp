// The main window's scene in its start state. Coordinates are scene units (X right, Y down, Z away
// from the viewer); a child's pose is in its parent's frame, the parent's scale included, so the
// children of a 1 × 1 panel are placed in fractions of the panel.
//
// Sections:
//   1. Building blocks       poses and a helper that adds a posed object
//   2. Materials             texture sizes, colour materials, the image list imgOCR
//   3. Header row            the three logo letters' layers, logo picture, message line, mascot
//   4. Views and tab buttons the four views' poses and scales; btnSpins, btnBets, btnBankroll, btnAtoms
//   5. Status row            plnStat and txtStat1..txtStat10
//   6. Disc buttons          btnNext, btnDel, btnAdd, btnLeft, btnRight
//   7. View panels           the four panels, the number cells, bets and bankroll controls, tiles
//   8. Overlays              debug overlay and clicker overlay
//   9. buildLayout           and the lookups of the view, round button and cell tables
#include "app/layout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvex::app {
namespace {

using scene::ObjectKind;
using scene::Scene;
using scene::SceneObject;
using scene::TextLook;
using scene::Vec3;

// ---------------------------------------------------------------------------------------------
// 1. Building blocks

// Where an object stands in its parent's frame. Scale Z stays 1; only X is ever tilted at start,
// except the zero cell's small turn about Z.
struct Pose {
  Vec3 position;
  float scaleX = 1;
  float scaleY = 1;
  float rotationX = 0;
};

// Every plane the window tilts towards the viewer stands at this angle (the camera looks down 20°).
constexpr float kFacing = 340;

// Adds an object of `kind` under `parent` (top level when null) at `pose`, with `material` when
// one is named; the material must already exist.
SceneObject& addPosed(Scene& scene, ObjectKind kind, const std::string& name, SceneObject* parent,
                      const Pose& pose, std::string_view material = {}) {
  SceneObject& object = parent != nullptr ? scene.add(kind, name, *parent) : scene.add(kind, name);
  object.position = pose.position;
  object.scale = {pose.scaleX, pose.scaleY, 1};
  object.rotationAngle.x = pose.rotationX;
  if (!material.empty()) scene.setMaterial(name, material);
  return object;
}

SceneObject& addPlane(Scene& scene, const std::string& name, SceneObject* parent, const Pose& pose,
                      std::string_view material) {
  return addPosed(scene, ObjectKind::Plane, name, parent, pose, material);
}

std::string numbered(std::string_view prefix, int n, std::string_view suffix = {}) {
  return std::string(prefix) + std::to_string(n) + std::string(suffix);
}

// ---------------------------------------------------------------------------------------------
// 2. Materials

// ARGB colours of the layout.
constexpr std::uint32_t kNavy = 0xFF000080;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kChartreuse = 0xFF7FFF00;
constexpr std::uint32_t kCrimson = 0xFFDC143C;
constexpr std::uint32_t kGold = 0xFFFFD700;

struct TextureSize {
  std::string_view name;
  int width;
  int height;
};

// Bitmap sizes in pixels; the art drawn on them keeps these proportions. Numbered families (the
// cells mat0..mat36 and the tile faces matMod1..matMod10) are added by addMaterials.
constexpr TextureSize kTextures[] = {
    {"matTableRoulette", 1102, 383},
    {"matPrognoz", 771, 268},   // redrawn by the bets view
    {"matBankroll", 771, 268},  // redrawn by the bankroll view
    {"matNullPNG", 572, 268},   // transparent; the credit graph is drawn on it
    {"matAtomDashboard", 771, 268},
    {"matBlackDebug", 163, 163},
    {"matBtnSpins", 162, 61},
    {"matBtnBets", 162, 67},
    {"matBtnBankroll", 162, 61},
    {"matBtnAtoms", 162, 61},
    {"matBtnNext", 90, 90},
    {"matBtnDel", 90, 90},
    {"matBtnAdd", 90, 90},
    {"matLeft", 90, 90},
    {"matRight", 90, 90},
    {"matSW2_1", 90, 90},  // bankroll switches: _1 off, _2 on
    {"matSW4_1", 90, 90},
    {"matSW10_1", 90, 90},
    {"matSW2_2", 90, 90},
    {"matSW4_2", 90, 90},
    {"matSW10_2", 90, 90},
    {"matAnger_1", 90, 90},  // off
    {"matAnger_2", 90, 90},  // on
    {"matModON", 163, 163},  // tile frames: atom on, off, asleep, has bets for the next spin
    {"matModOFF", 163, 163},
    {"matSleep", 163, 163},
    {"matAmn1", 163, 163},
    {"matModLock", 94, 94},  // face of a slot without an atom
    {"matExpOff", 90, 90},   // faces of the Expert and debug switches
    {"matExpOn", 90, 90},
    {"matBugsOff", 90, 90},
    {"matBugsOn", 90, 90},
    {"matReadOff", 90, 90},  // faces of the "Read results" switch
    {"matReadOn", 90, 90},
    {"matLookOff", 90, 90},  // faces of the "Look before clicking" switch
    {"matLookOn", 90, 90},
    {"matVoda", 800, 232},
    {"matOCRplane", 314, 445},  // redrawn by the clicker
    {"matNowClick", 85, 80},
    {"matClick", 100, 100},
};

constexpr int kCellCount = 37;  // pln0..pln36
constexpr int kTileCount = 12;  // plnMod1..plnMod12
constexpr int kAtomCount = 10;  // tiles 1..10 hold an atom; the others are locked slots

struct ColorMaterialSpec {
  std::string_view name;
  std::uint32_t argb;
};

// Colours the status texts take for zero, red and black numbers (black numbers show in gold).
constexpr ColorMaterialSpec kColors[] = {
    {"matZerro", kChartreuse},
    {"matRed", kCrimson},
    {"matBlack", kGold},
};

// The clicker's image list, read by index: each casino item holds its banner and then one prompt
// picture per calibration step; ItemKX holds the product's banner and the click cursor.
constexpr int kCasinoBitmaps = 1 + 18;
struct ImageItemSpec {
  std::string_view name;
  int bitmaps;
};
constexpr ImageItemSpec kImageItems[] = {
    {"ItemProfit", kCasinoBitmaps},       {"ItemKX", 2},
    {"ItemAutoRoulette", kCasinoBitmaps}, {"ItemLightning", kCasinoBitmaps},
    {"ItemImmersive", kCasinoBitmaps},    {"ItemVIP", kCasinoBitmaps},
};

void addMaterials(Scene& scene) {
  const float d = scene.artDensity;
  for (const TextureSize& t : kTextures) scene.addTexture(std::string(t.name), t.width, t.height, d);
  scene.addTexture("mat0", 76, 369, d);
  for (int n = 1; n < kCellCount; ++n) scene.addTexture(numbered("mat", n), 75, 113, d);
  for (int n = 1; n <= kAtomCount; ++n) scene.addTexture(numbered("matMod", n), 94, 94, d);
  for (const ColorMaterialSpec& c : kColors) scene.addColor(std::string(c.name), c.argb);

  std::vector<scene::ImageListItem> items;
  for (const ImageItemSpec& spec : kImageItems) {
    scene::ImageListItem item{std::string(spec.name), {}};
    // Bitmap ids are "<item>:<index>"; whoever loads the art keys it by these ids.
    for (int i = 0; i < spec.bitmaps; ++i) item.bitmaps.push_back(numbered(std::string(spec.name) + ":", i));
    items.push_back(std::move(item));
  }
  scene.addImageList("imgOCR", std::move(items));
}

// ---------------------------------------------------------------------------------------------
// 3. Header row

struct TextLayerSpec {
  std::string_view name;
  Pose pose;
  float width;
  float height;
  std::string_view text;
  TextLook look;
  bool hitTest;
};

void addTextLayer(Scene& scene, const TextLayerSpec& spec) {
  SceneObject& o = addPosed(scene, ObjectKind::TextLayer, std::string(spec.name), nullptr, spec.pose);
  o.width = spec.width;
  o.height = spec.height;
  o.text = spec.text;
  o.look = spec.look;
  o.hitTest = spec.hitTest;
}

// An empty family leaves the face to the renderer.
const std::string kDefaultFace;

// The product name is one word in three layers: navy "Kor", the red "v" that turns once about its
// vertical axis when the window opens (so it keeps both faces), navy "ex". The letter stands centred
// in its box, so it turns about its own middle. The first part is set flush right and the last
// flush left, their boxes meeting the letter's box where the default face (bold, 80 layer pixels)
// sets "r" and "e" around a "v" in the whole word: the letter's ink leaves 0.05 of its box free on
// either side, "r" ends where the "v" begins and "e" begins 0.08 after it. So the three parts read
// as one word with the face's own letter spacing (the render tests measure it in window pixels).
// The letter's box is lower than the parts' boxes; their tops line up, so the baselines do too.
constexpr float kLogoY = -6.5f;
constexpr float kLogoLetterX = 3.346f;
constexpr float kLogoLetterWidth = 1.1f;
constexpr float kLogoLetterHeight = 1.8f;
constexpr float kLogoPartWidth = 6.4079f;
constexpr float kLogoPartHeight = 2.1235f;
constexpr float kLogoLetterY = kLogoY - (kLogoPartHeight - kLogoLetterHeight) / 2;
constexpr float kLogoFirstPartEnds = kLogoLetterX - kLogoLetterWidth / 2 + 0.1f;  // into the letter's box
constexpr float kLogoLastPartStarts = kLogoLetterX + kLogoLetterWidth / 2 + 0.02f;
constexpr float kLogoFirstPartX = kLogoFirstPartEnds - kLogoPartWidth / 2;
constexpr float kLogoLastPartX = kLogoLastPartStarts + kLogoPartWidth / 2;

void addHeaderRow(Scene& scene) {
  const TextLook navyLogo{.fontFamily = kDefaultFace,
                          .fontSize = 80,
                          .bold = true,
                          .color = kNavy,
                          .resolution = 50,
                          .twoSided = false};
  TextLook firstPart = navyLogo;
  firstPart.align = scene::TextAlign::Right;
  const TextLook redLetter{.fontFamily = kDefaultFace,
                           .fontSize = 80,
                           .bold = true,
                           .color = kRed,
                           .resolution = 50,
                           .align = scene::TextAlign::Centre};
  const TextLayerSpec layers[] = {
      {"txtLogo",
       {{kLogoFirstPartX, kLogoY, 0}, 1, 1, kFacing},
       kLogoPartWidth,
       kLogoPartHeight,
       "Kor",
       firstPart,
       false},
      {"txtLogoE",
       {{kLogoLetterX, kLogoLetterY, -0.2f}, 1, 1, kFacing},
       kLogoLetterWidth,
       kLogoLetterHeight,
       "v",
       redLetter,
       false},
      {"txtLogo2",
       {{kLogoLastPartX, kLogoY, 0}, 1, 1, kFacing},
       kLogoPartWidth,
       kLogoPartHeight,
       "ex",
       navyLogo,
       false},
      // The message line; it shows the tagline until a message replaces it. It stands nearer the
      // viewer than the mascot wherever the mascot drifts (the mascot is drawn behind it, so no
      // word is hidden), shrunk by the nearness so it shows at the size it had behind the mascot, and
      // its first letter stands clear of the clicker's banner.
      {"txtModuler",
       {{2.91f, -5.347f, -2.843f}, 0.7319f, 0.7319f, kFacing},
       14.8717f,
       2.0794f,
       "Modular Betting and Bankroll Analysis system",
       {.fontFamily = kDefaultFace, .fontSize = 32, .color = kBlack, .resolution = 50, .twoSided = false},
       true},
  };
  for (const TextLayerSpec& layer : layers) addTextLayer(scene, layer);

  // "Not a result": beside the second line of the question the message line asks, only while a read
  // result waits for an answer; clearly nearer than the message line, whose layer it lies on.
  addTextLayer(scene, {kNotAResultControl,
                       {{7.2f, -5.08f, -3.2f}, 0.7319f, 0.7319f, kFacing},
                       5.2f,
                       1.1f,
                       kNotAResultText,
                       {.fontFamily = kDefaultFace, .fontSize = 30, .bold = true, .color = kRed, .resolution = 50,
                        .twoSided = false},
                       true});
  scene.at(kNotAResultControl).visible = false;

  // The clicker's banner; the clicker swaps its bitmap and takes its clicks. It starts with its own
  // picture; the switched-off badge of imgOCR comes only once the clicker has been switched off.
  SceneObject& logo =
      addPosed(scene, ObjectKind::ImagePlane, "KXP_logo", nullptr, {{-6.55f, -6, 1}, 1, 0.95f, kFacing});
  logo.width = 6.6922f;
  logo.height = 3.5061f;
  logo.bitmap = std::string(kLogoStartPicture);
  logo.look.twoSided = false;

  // The mascot drifts along the header; it never takes clicks.
  SceneObject& bot =
      addPosed(scene, ObjectKind::ImagePlane, "imgBot", nullptr, {{4.269f, -4.8544f, -2}, 1, 1, kFacing});
  bot.width = 2.826f;
  bot.height = 2.9565f;
  bot.bitmap = "imgBot";
  bot.hitTest = false;
}

// ---------------------------------------------------------------------------------------------
// 4. Views and tab buttons

// The four views: panel poses, tab scales and the mascot's centre, by botMainMenu - 1.
constexpr float kShownY = 4.3f;
constexpr float kHiddenRotationX = 280;
constexpr ViewLayout kViews[] = {
    {"tableRoulette", "btnSpins", {kShownY, {}, kFacing}, {10.6f, {}, kHiddenRotationX}, {4.65f, 1.744f},
     {4.05f, 1.52f}, -7.5},
    {"tablePrognoz", "btnBets", {kShownY, {}, kFacing}, {11.6f, {}, kHiddenRotationX}, {4.879f, 2.089f},
     {4.25f, 1.82f}, -3.7},
    {"tableBankroll", "btnBankroll", {kShownY, {}, kFacing}, {12.6f, {}, kHiddenRotationX}, {4.65f, 1.744f},
     {4.05f, 1.52f}, 2.2},
    // The dashboard comes forward as it rises and goes back as it falls.
    {"tableAtoms", "btnAtoms", {kShownY, -0.5f, kFacing}, {10, -2.5f, kHiddenRotationX}, {4.65f, 1.744f},
     {4.05f, 1.52f}, 4.7},
};

// The tab of the active view stands at its active scale, the others at their inactive scale.
struct TabButtonSpec {
  int view;
  Vec3 position;
  float rotationX;
  std::string_view material;
};

constexpr TabButtonSpec kTabButtons[] = {
    {1, {-7.3755f, -3.4698f, -0.5f}, kFacing, "matBtnSpins"},
    {2, {-2.4954f, -3.5718f, -0.5f}, kFacing, "matBtnBets"},
    {3, {2.4181f, -3.5407f, -0.5f}, kFacing, "matBtnBankroll"},
    // Atoms keeps its own small tilt instead of facing the viewer like the others.
    {4, {7.2058f, -3.5769f, -0.5f}, 4.29f, "matBtnAtoms"},
};

void addTabButtons(Scene& scene) {
  for (const TabButtonSpec& b : kTabButtons) {
    const ViewLayout& view = viewLayout(b.view);
    const Scale2 scale = b.view == kStartView ? view.tabActive : view.tabInactive;
    addPlane(scene, std::string(view.tab), nullptr, {b.position, scale.x, scale.y, b.rotationX}, b.material);
  }
}

// ---------------------------------------------------------------------------------------------
// 5. Status row

// A black band across the window and ten 3D texts on it, empty until the first spin is entered.
// The first place is larger and bold; the others share one size.
constexpr float kStatusY = -1.158f;
constexpr float kStatusZ = -0.1f;
constexpr float kStatusDepth = 0.05f;
constexpr std::array<float, 9> kStatusRestX = {-5.57f, -4.33f, -3.09f, -1.85f, -0.63f,
                                               0.61f,  1.85f,  3.09f,  4.33f};

void addStatusText(Scene& scene, const std::string& name, float x, float width, float height, bool bold) {
  SceneObject& o =
      addPosed(scene, ObjectKind::Text3D, name, nullptr, {{x, kStatusY, kStatusZ}, 1, 1, kFacing});
  o.width = width;
  o.height = height;
  o.depth = kStatusDepth;
  o.look.bold = bold;
}

void addStatusRow(Scene& scene) {
  SceneObject& band =
      addPlane(scene, "plnStat", nullptr, {{0, -1, 0.5f}, 40, 1.6f, kFacing}, "matBlackDebug");
  band.hitTest = false;

  addStatusText(scene, "txtStat1", -6.8287f, 0.85f, 1.05f, true);
  for (std::size_t i = 0; i < kStatusRestX.size(); ++i) {
    addStatusText(scene, numbered("txtStat", static_cast<int>(i) + 2), kStatusRestX[i], 0.7444f, 0.9f, false);
  }
}

// ---------------------------------------------------------------------------------------------
// 6. Disc buttons

// Round buttons beside the status band. The spins view's Del/Add and the dashboard's Left/Right
// share the places at X 7.1 and 9.7; only the active view's buttons are visible, so at start (the
// dashboard) only btnRight shows. btnNext starts a little off its place and moves to it when the
// spins view shows it.
struct DiscButtonSpec {
  std::string_view name;
  scene::Vec2 place;  // where a view shows it
  float z;
  std::optional<scene::Vec2> start;  // where it stands before a view first shows it, when elsewhere
  bool visible;
  std::string_view material;
};

constexpr DiscButtonSpec kDiscButtons[] = {
    {"btnNext", {-9.7f, -1.2f}, 0, scene::Vec2{-10.0129f, -1.1126f}, false, "matBtnNext"},
    {"btnDel", {7.1f, -1.2f}, 0, {}, false, "matBtnDel"},
    {"btnAdd", {9.7f, -1.2f}, 0, {}, false, "matBtnAdd"},
    {"btnLeft", {7.1f, -1.2f}, -0.1f, {}, false, "matLeft"},
    {"btnRight", {9.7f, -1.2f}, -0.1f, {}, true, "matRight"},
};
constexpr float kDiscOpacity = 0.98f;

void addDiscButtons(Scene& scene) {
  for (const DiscButtonSpec& d : kDiscButtons) {
    const scene::Vec2 at = d.start.value_or(d.place);
    SceneObject& o = addPlane(scene, std::string(d.name), nullptr,
                              {{at.x, at.y, d.z}, kDiscRestScale, kDiscRestScale, kFacing}, d.material);
    o.opacity = kDiscOpacity;
    o.visible = d.visible;
  }
}

// ---------------------------------------------------------------------------------------------
// 7. View panels and what lies on them

// Four 1 × 1 panels scaled to the lower half of the window. The shown one faces the viewer at Y 4.3;
// the hidden ones lie tilted back below it. At start the dashboard is up, a little lower and further
// back than its shown pose; the others lie in their hidden poses.
struct PanelSpec {
  int view;
  std::string_view material;
  float x;
  float z;  // a panel whose poses leave Z alone keeps this one
};

constexpr float kPanelScaleX = 22.04f;
constexpr float kPanelScaleY = 7.66f;
constexpr PanelSpec kPanels[] = {
    {1, "matTableRoulette", -0.0515f, -0.5f},
    {2, "matPrognoz", -0.0515f, -0.5f},
    {3, "matBankroll", -0.0515f, -0.5f},
    {4, "matAtomDashboard", 0.0988f, -1.15f},
};
constexpr float kDashboardStartY = 4.0114f;

// Number cells on the table art, in tableRoulette's frame. Number N sits in column ⌈N/3⌉; its row
// follows N mod 3 (1 bottom, 2 middle, 0 top), so the top row reads 3, 6, … 36 left to right.
constexpr std::array<float, 12> kCellColumnX = {-0.38f,  -0.305f, -0.23f, -0.153f, -0.0775f, 0,
                                                0.0755f, 0.1515f, 0.229f, 0.305f,  0.3815f,  0.457f};
constexpr std::array<float, 3> kCellRowY = {0.323f /* bottom */, -0.002f /* middle */, -0.328f /* top */};
constexpr float kCellZ = -0.05f;

// Cells that sit slightly off their row to match the art.
struct CellOffset {
  int number;
  float y;
  float z;
};
constexpr CellOffset kCellOffsets[] = {
    {8, -0.009f, kCellZ}, {20, -0.009f, kCellZ}, {26, -0.009f, kCellZ},
    {6, -0.33f, kCellZ},  {15, -0.33f, -0.045f}, {24, -0.33f, -0.045f},
};

// Cells 1 to 36 are planes of this size and scale; the zero cell is taller and has its own.
constexpr Scale2 kCellScale{0.03f, 0.24f};
constexpr CellRest kZeroCell{{-0.455f, -0.0099f, -0.1f}, {0.029f, 0.69f}};

Vec3 cellPosition(int number) {
  const int column = (number - 1) / 3;
  const int row = (number - 1) % 3;  // 0 bottom, 1 middle, 2 top
  Vec3 p{kCellColumnX[static_cast<std::size_t>(column)], kCellRowY[static_cast<std::size_t>(row)], kCellZ};
  for (const CellOffset& o : kCellOffsets) {
    if (o.number == number) p = {p.x, o.y, o.z};
  }
  return p;
}

void addNumberCells(Scene& scene, SceneObject& table) {
  // The zero cell spans all three rows at the left end, turned half a degree to follow the art.
  const CellRest zeroRest = cellRest(0);
  SceneObject& zero = addPlane(scene, "pln0", &table,
                               {zeroRest.position, zeroRest.scale.x, zeroRest.scale.y, kFacing}, "mat0");
  zero.width = 2.285f;
  zero.height = 1.448f;
  zero.rotationAngle.z = 359.5f;

  for (int n = 1; n < kCellCount; ++n) {
    const CellRest rest = cellRest(n);
    SceneObject& cell = addPlane(scene, numbered("pln", n), &table,
                                 {rest.position, rest.scale.x, rest.scale.y, kFacing}, numbered("mat", n));
    cell.width = 2.2897f;
    cell.height = 1.2515f;
  }
}

// Controls that stand on a panel, in the panel's frame.
struct PanelControlSpec {
  std::string_view name;
  Pose pose;
  std::string_view material;
};

// The bets view's "angry" switch starts off.
constexpr PanelControlSpec kBetsControls[] = {
    {"btnAngry", {{0.42f, -0.3f, -0.5f}, kSwitchRestScale.x, kSwitchRestScale.y, kFacing}, "matAnger_1"},
};

// The bankroll view: the credit graph layer and the stop-win switches x2, x4, x10 in a column at
// the right; the stop-win factor starts at 2, so x2 is on.
constexpr PanelControlSpec kBankrollControls[] = {
    {"plnGraphBank", {{0.1315f, 0.09f, -0.05f}, 0.7f, 0.7f, 0}, "matNullPNG"},
    {"btnSW2", {{0.42f, -0.3f, -0.5f}, kSwitchRestScale.x, kSwitchRestScale.y, kFacing}, "matSW2_2"},
    {"btnSW4", {{0.42f, 0, -0.5f}, kSwitchRestScale.x, kSwitchRestScale.y, kFacing}, "matSW4_1"},
    {"btnSW10", {{0.42f, 0.3f, -0.5f}, kSwitchRestScale.x, kSwitchRestScale.y, kFacing}, "matSW10_1"},
};

template <std::size_t N>
void addPanelControls(Scene& scene, SceneObject& panel, const PanelControlSpec (&controls)[N]) {
  for (const PanelControlSpec& c : controls) addPlane(scene, std::string(c.name), &panel, c.pose, c.material);
}

// Dashboard tiles, in tableAtoms' frame: two rows of six. Each tile is a frame plane whose material
// shows as a border around its face, a child just in front of it.
constexpr std::array<float, 6> kTileColumnX = {-0.387f, -0.232f, -0.077f, 0.078f, 0.232f, 0.387f};
constexpr std::array<float, 2> kTileRowY = {-0.25f, 0.19f};

void addTiles(Scene& scene, SceneObject& dashboard) {
  for (int n = 1; n <= kTileCount; ++n) {
    const auto index = static_cast<std::size_t>(n - 1);
    const Vec3 at{kTileColumnX[index % kTileColumnX.size()], kTileRowY[index / kTileColumnX.size()], -1.2f};
    const bool hasAtom = n <= kAtomCount;
    SceneObject& frame = addPlane(scene, numbered("plnMod", n), &dashboard, {at, 0.14f, 0.4f, 0},
                                  hasAtom ? "matModON" : "matModOFF");
    addPlane(scene, numbered("plnMod", n, "title"), &frame, {{0, 0, -0.05f}, 0.9f, 0.9f, 0},
             hasAtom ? numbered("matMod", n) : std::string("matModLock"));
  }
}

void addViewPanels(Scene& scene) {
  for (const PanelSpec& p : kPanels) {
    const ViewLayout& view = viewLayout(p.view);
    const Pose start = p.view == kStartView
                           ? Pose{{p.x, kDashboardStartY, p.z}, kPanelScaleX, kPanelScaleY, view.shown.rotationX}
                           : Pose{{p.x, view.hidden.y, view.hidden.z.value_or(p.z)}, kPanelScaleX, kPanelScaleY,
                                  view.hidden.rotationX};
    addPlane(scene, std::string(view.panel), nullptr, start, p.material);
  }
  addNumberCells(scene, scene.at("tableRoulette"));
  addPanelControls(scene, scene.at("tablePrognoz"), kBetsControls);
  addPanelControls(scene, scene.at("tableBankroll"), kBankrollControls);
  addTiles(scene, scene.at("tableAtoms"));
}

// ---------------------------------------------------------------------------------------------
// 8. Overlays

// The debug overlay takes the logo row's place when debugging is switched on: a black band that
// does not hide what is drawn after it, and the debug text on it. Neither takes clicks.
void addDebugOverlay(Scene& scene) {
  SceneObject& band =
      addPlane(scene, "plnDebug", nullptr, {{0, -6.3f, -1.1f}, 20, 2.7f, kFacing}, "matBlackDebug");
  band.width = 1.14f;
  band.height = 1.1f;
  band.hitTest = false;
  band.writesDepth = false;
  band.visible = false;

  SceneObject& text =
      addPosed(scene, ObjectKind::TextLayer, "txtDebug", nullptr, {{0, -6.4f, -1.3f}, 0.9f, 0.7f, kFacing});
  text.width = 22.8985f;
  text.height = 4.2132f;
  // Its lines stand in the middle of the band: the layer reaches above the window's top edge.
  text.look = {.fontFamily = "Arial Rounded MT Bold",
               .fontSize = 17,
               .color = kChartreuse,
               .resolution = 25,
               .twoSided = false,
               .middle = true};
  text.hitTest = false;
  text.visible = false;
}

// The clicker's backdrop behind the lower half of the window, its prompt panel (which starts off to
// the right of the visible region) and the two pictures on the panel.
void addClickerOverlay(Scene& scene) {
  SceneObject& backdrop = addPlane(scene, "plnVoda", nullptr, {{-1, 6, 2.5f}, 11, 3.2f, kFacing}, "matVoda");
  backdrop.width = 4;
  backdrop.height = 4;

  SceneObject& prompt = addPlane(scene, "plnOCR", &backdrop, {{2, -1.5f, -9}, 1, 2.2f, 0}, "matOCRplane");
  prompt.width = 1;
  prompt.height = 2;

  addPlane(scene, "plnImgClick", &prompt, {{-0.1f, 0.5f, -1}, 0.25f, 0.35f, 0}, "matNowClick");
  addPlane(scene, "plnImgRez", &prompt, {{0.25f, 0.5f, -1}, 0.25f, 0.35f, 0}, "matClick");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// 9. buildLayout and the numbers the handlers share

void buildLayout(scene::Scene& scene) {
  addMaterials(scene);  // first: objects name their materials, and naming a missing one throws
  addHeaderRow(scene);
  addTabButtons(scene);
  addStatusRow(scene);
  addDiscButtons(scene);
  addViewPanels(scene);
  addDebugOverlay(scene);
  addClickerOverlay(scene);
}

const ViewLayout& viewLayout(int botMainMenu) {
  if (botMainMenu < 1 || botMainMenu > static_cast<int>(std::size(kViews))) {
    throw std::out_of_range("no view " + std::to_string(botMainMenu));
  }
  return kViews[botMainMenu - 1];
}

scene::Vec2 discPlace(std::string_view name) {
  for (const DiscButtonSpec& d : kDiscButtons) {
    if (d.name == name) return d.place;
  }
  throw std::out_of_range("no round button " + std::string(name));
}

CellRest cellRest(int number) {
  if (number < 0 || number >= kCellCount) throw std::out_of_range("no cell " + std::to_string(number));
  if (number == 0) return kZeroCell;
  return {cellPosition(number), kCellScale};
}

}  // namespace korvex::app
