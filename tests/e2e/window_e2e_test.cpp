// End to end under Xvfb: the real korvex binary in its own virtual X server, driven with xdotool
// clicks at the window positions of scene objects and checked on screenshots. The positions and
// the expected pictures come from the same program run headless on a virtual clock, clicked at
// the same points in lockstep.
//
// Screenshots go to KORVEX_E2E_SHOTS (default: e2e-shots in the build folder) for a look.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/tform1.h"
#include "render/draw_plan.h"
#include "render/text_raster.h"
#include "scene/hit_test.h"
#include "scene/runtime.h"
#include "screen_checks.h"
#include "views/cairo_form_drawing.h"
#include "x_session.h"

namespace korvex::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kCaption = "Korvex v 17.4.2021";
// Time the real program gets to finish a click's work and animations (0.5 s at most) before a
// screenshot; the headless twin advances its virtual clock by the same.
constexpr auto kSettle = 1500ms;

std::string shotsDir() {
  const char* env = std::getenv("KORVEX_E2E_SHOTS");
  std::string dir = env != nullptr && *env != '\0' ? env : KORVEX_E2E_SHOTS_DEFAULT;
  mkdir(dir.c_str(), 0755);
  return dir;
}

const Rgb kBackground{0x8F, 0xBC, 0x8F};

// The real program and its headless twin.
class KorvexWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string xvfb = findOnPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb): end-to-end test skipped";
    for (const char* tool : {"xdotool", "import", "convert"}) {
      ASSERT_FALSE(findOnPath(tool).empty()) << tool << " is missing: bash scripts/install-deps.sh installs it";
    }
    xvfb_ = xvfb;
    dir_ = shotsDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A fresh folder: the program's journals and the screenshots of an earlier run go.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    std::filesystem::create_directories(dir_, ignored);
    // The program reports to its statistics server at start and keeps its views closed until the
    // reply names its version: the test runs one of its own on a free port.
    statd_ = std::make_unique<StatdServer>(KORVEX_STATD_BIN, dir_);
  }

  // `xvfbArgs`: more options for the X server (for example one that turns an extension off).
  void startProgram(const std::map<std::string, std::string>& env = {}, const std::vector<std::string>& xvfbArgs = {},
                    const std::string& screen = "1024x768x24") {
    server_ = std::make_unique<XServer>(xvfb_, screen, xvfbArgs);
    if (!xResources_.empty()) {
      // As a desktop sets them at login: in the server's resource database, which the server keeps
      // between clients since it never resets.
      ASSERT_TRUE(shell(server_->display(), "printf '%s\\n' '" + xResources_ + "' | xrdb -display " +
                                                server_->display() + " -nocpp -merge"))
          << "xrdb failed";
    }
    log_ = dir_ + "/korvex.log";
    program_ = std::make_unique<Child>(KORVEX_BIN, std::vector<std::string>{"--server", statd_->url()},
                                       server_->display(), log_, env);
    const auto found = findWindow(server_->display(), kCaption, 20s);
    ASSERT_TRUE(found) << "the korvex window did not appear; its log: " << log();
    window_ = *found;
    // The window keeps the scene's 3:2 client area, whatever its scale.
    ASSERT_EQ(window_.width * 400, window_.height * 600) << window_.width << " x " << window_.height;

    form_ = std::make_unique<app::TForm1>(twin_, app::FormOptions{.randomSeed = 7u, .drawing = views::makeCairoFormDrawing()});
    form_->Form3DCreate();
    settle();
  }

  std::string log() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void settle() {
    std::this_thread::sleep_for(kSettle);
    twin_.loop.advance(std::chrono::duration_cast<scene::Duration>(kSettle));
  }

  // Where the picture lies in the window: it keeps the client area's 3:2 shape at any window size,
  // centred between bars.
  PicturePlace place() const {
    const render::PixelRect r = render::pictureRect(window_.width, window_.height, 1.5f);
    return {static_cast<float>(r.x1 - r.x0) / 600.0f, r.x0, r.y0};
  }
  float scale() const { return place().scale; }
  // The window pixel of a client-area point.
  int windowX(float clientX) const { return place().x0 + static_cast<int>(std::lround(clientX * scale())); }
  int windowY(float clientY) const { return place().y0 + static_cast<int>(std::lround(clientY * scale())); }

  // Clicks the object at its local point in both programs, the button held `hold` as a person
  // holds it; the twin confirms it is what a click there reaches.
  // `sentToWindow`: the press and release go to the window as sent events (XSendEvent) instead of
  // through the XTest extension, for a server without it.
  void click(const std::string& object, float localX = 0, float localY = 0,
             std::chrono::milliseconds hold = 150ms, bool twinToo = true, bool sentToWindow = false) {
    const scene::Vec2 p = twin_.windowPointOf(object, localX, localY);
    ASSERT_EQ(twin_.hitTest(p.x, p.y), object) << "the point chosen for " << object << " reaches something else";
    const int x = windowX(p.x);
    const int y = windowY(p.y);
    const std::string id = std::to_string(window_.id);
    const std::string to = sentToWindow ? " --window " + id : "";
    ASSERT_TRUE(shell(server_->display(), "xdotool mousemove --window " + id + " " + std::to_string(x) + " " +
                                              std::to_string(y) + " mousedown" + to + " 1 sleep " +
                                              std::to_string(static_cast<double>(hold.count()) / 1000) +
                                              " mouseup" + to + " 1"))
        << "xdotool could not click";
    if (twinToo) twin_.click(p.x, p.y);
    settle();
  }

  // Whether a disc button shows: the screenshot agrees with its art where it is the front object.
  void expectButtonShows(const Image& image, const std::string& button) const {
    const auto samples = samplesOf(image, button);
    ASSERT_GT(samples.size(), 20u) << button << " lies in the window";
    EXPECT_GT(agreement(samples, 45), 0.75) << button << " is drawn, not only clickable";
  }

  Image screenshot(const std::string& name) {
    const std::string path = dir_ + "/" + name + ".png";
    const auto ok = shell(server_->display(), "import -window " + std::to_string(window_.id) + " '" + path + "'");
    if (!ok) throw std::runtime_error("import could not take " + path);
    Image image = readPng(path);
    if (image.width != window_.width || image.height != window_.height) {
      throw std::runtime_error("screenshot " + path + " is not the window's size");
    }
    return image;
  }

  // A screenshot once the picture holds still: the twin's clock ends the start's animations after
  // the settle, but a program that starts beside others on a busy machine draws them later. Two
  // shots 300 ms apart that differ in no more pixels than the drifting mascot covers twice over,
  // or the last one after 15 s.
  Image stillScreenshot(const std::string& name) {
    const scene::SceneObject& bot = twin_.scene.at("imgBot");
    const scene::Vec2 a = twin_.windowPointOf("imgBot", -bot.width / 2, -bot.height / 2);
    const scene::Vec2 b = twin_.windowPointOf("imgBot", bot.width / 2, bot.height / 2);
    const double mascot = std::abs((b.x - a.x) * (b.y - a.y)) * scale() * scale();
    const auto changed = [](const Image& x, const Image& y) {
      std::size_t n = 0;
      for (std::size_t i = 0; i + 2 < x.rgb.size() && i + 2 < y.rgb.size(); i += 3) {
        for (std::size_t c = 0; c < 3; ++c) {
          if (std::abs(static_cast<int>(x.rgb[i + c]) - static_cast<int>(y.rgb[i + c])) > 8) {
            ++n;
            break;
          }
        }
      }
      return n;
    };
    Image last = screenshot(name);
    for (const auto deadline = std::chrono::steady_clock::now() + 15s; std::chrono::steady_clock::now() < deadline;) {
      std::this_thread::sleep_for(300ms);
      Image next = screenshot(name);
      if (static_cast<double>(changed(last, next)) <= 2 * mascot) return next;
      last = std::move(next);
    }
    return last;
  }

  // The screenshot pixel at a client-area point.
  Rgb pixel(const Image& image, scene::Vec2 client) const {
    return image.at(place().x0 + static_cast<int>(client.x * scale()),
                    place().y0 + static_cast<int>(client.y * scale()));
  }
  Rgb pixelOf(const Image& image, const std::string& object, float localX, float localY) const {
    return pixel(image, twin_.windowPointOf(object, localX, localY));
  }

  std::vector<Sample> samplesOf(const Image& image, const std::string& object) const {
    return e2e::samplesOf(twin_, image, place(), object);
  }

  // Pixels of the screenshot inside a 3D text's box that have `colour`.
  int pixelsOfColourIn(const Image& image, const std::string& object, Rgb colour) const {
    const scene::SceneObject& o = twin_.scene.at(object);
    const scene::Vec2 a = twin_.windowPointOf(object, -o.width / 2, -o.height / 2);
    const scene::Vec2 b = twin_.windowPointOf(object, o.width / 2, o.height / 2);
    int count = 0;
    for (int y = static_cast<int>(std::min(a.y, b.y) * scale()); y < static_cast<int>(std::max(a.y, b.y) * scale()); ++y) {
      for (int x = static_cast<int>(std::min(a.x, b.x) * scale()); x < static_cast<int>(std::max(a.x, b.x) * scale()); ++x) {
        if (shadeOf(image.at(x, y), colour)) ++count;
      }
    }
    return count;
  }

  // Checks every filled slot of the status band: its number's colour (crimson, gold or
  // chartreuse) shows in its box on `image` and did not on the empty band of `empty`. Returns how
  // many slots are filled.
  int statusSlotsShown(const Image& image, const Image& empty) const {
    int filled = 0;
    for (int k = 1; k <= 10; ++k) {
      const std::string slot = "txtStat" + std::to_string(k);
      const scene::SceneObject& o = twin_.scene.at(slot);
      if (o.text.empty()) continue;
      ++filled;
      const Rgb colour = fromArgb(twin_.scene.color(o.material).argb);
      EXPECT_GT(pixelsOfColourIn(image, slot, colour), 12) << slot << " shows " << o.text << " in its colour";
      EXPECT_EQ(pixelsOfColourIn(empty, slot, colour), 0) << slot << " had nothing of that colour before";
    }
    return filled;
  }

  // The inputs the program wrote to its session journal so far, one a line ("spin 17").
  std::vector<std::string> journalInputs() const {
    const std::filesystem::path sessions = log_ + ".xdg/XDG_STATE_HOME/korvex/sessions";
    std::vector<std::string> inputs;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(sessions, error)) {
      if (entry.path().extension() != ".journal") continue;
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') inputs.push_back(line);
      }
    }
    return inputs;
  }

  // Waits up to 20 s for the window to take the size (a slow build may be found before it has it).
  void awaitWindowSize(int width, int height) {
    for (const auto deadline = std::chrono::steady_clock::now() + 20s;
         (window_.width != width || window_.height != height) &&
         std::chrono::steady_clock::now() < deadline;) {
      std::this_thread::sleep_for(100ms);
      if (const auto found = findWindow(server_->display(), kCaption, 5s)) window_ = *found;
    }
  }

  std::string xvfb_;
  std::string xResources_;  // merged into the server's resource database before the program starts
  std::string dir_;
  std::string log_;
  std::unique_ptr<StatdServer> statd_;  // declared before the program, so it stops after it
  std::unique_ptr<XServer> server_;
  std::unique_ptr<Child> program_;
  WindowGeometry window_;
  scene::VirtualClock clock_;
  scene::Runtime twin_{clock_};
  std::unique_ptr<app::TForm1> form_;
};

TEST_F(KorvexWindow, SpinsTabNumberCellsStatusBandAndBetsPaper) {
  startProgram();
  ASSERT_TRUE(program_->running()) << log();

  // 1. At start: the dashboard, an empty black status band, the background around the tabs.
  const Image start = stillScreenshot("1-start");
  EXPECT_TRUE(near(pixel(start, {3, 140}), kBackground, 6)) << "background at the left edge";
  EXPECT_TRUE(near(pixelOf(start, "plnStat", 0, 0), {0, 0, 0}, 10)) << "the black status band";
  const auto dashboard = samplesOf(start, "tableAtoms");
  ASSERT_GT(dashboard.size(), 500u);
  EXPECT_GT(agreement(dashboard, 40), 0.85) << "the dashboard panel shows its texture";
  // A point of the spins tab at its active size lies outside it while it is inactive.
  const float outside = 0.5f * (4.05f / 4.65f + 1) / 2;  // halfway between the two right edges
  scene::SceneObject& tab = twin_.scene.at("btnSpins");
  const scene::Vec2 tabEdgePoint = [&] {
    const scene::Vec3 saved = tab.scale;
    tab.scale = {4.65f, 1.744f, 1};
    const scene::Vec2 p = twin_.windowPointOf("btnSpins", outside, 0.3f);
    tab.scale = saved;
    return p;
  }();
  EXPECT_NE(twin_.hitTest(tabEdgePoint.x, tabEdgePoint.y), "btnSpins");
  EXPECT_TRUE(near(pixel(start, tabEdgePoint), kBackground, 6)) << "the inactive tab leaves the point uncovered";
  expectButtonShows(start, "btnRight");

  // 2. The spins tab: the table with its cells comes up and the tab grows.
  click("btnSpins");
  ASSERT_EQ(form_->botMainMenu, 1);
  const Image spins = screenshot("2-spins-view");
  EXPECT_EQ(twin_.hitTest(tabEdgePoint.x, tabEdgePoint.y), "btnSpins");
  EXPECT_FALSE(near(pixel(spins, tabEdgePoint), kBackground, 20)) << "the active tab covers the point";
  int cellPixels = 0, feltPixels = 0;
  for (int n : {0, 5, 17, 32, 34}) {
    const auto cell = samplesOf(spins, "pln" + std::to_string(n));
    EXPECT_GT(cell.size(), 15u) << "pln" << n << " shows";
    EXPECT_GT(agreement(cell, 50), 0.8) << "pln" << n << " shows its cut of the table";
    for (const auto& s : cell) {
      ++cellPixels;
      if (greenish(s.seen)) ++feltPixels;
    }
  }
  EXPECT_GT(feltPixels * 4, cellPixels) << "green felt around the numbers in the cells";
  EXPECT_GT(agreement(samplesOf(spins, "tableRoulette"), 50), 0.8) << "the table under the cells";

  // 3. Three spins without advice: the status band shows them in their colours.
  for (int n : {17, 5, 0}) click("pln" + std::to_string(n));
  ASSERT_EQ(form_->botMainMenu, 1) << "no advice yet, the spins view stays";
  const Image three = screenshot("3-three-spins");
  EXPECT_EQ(statusSlotsShown(three, start), 3) << "the three spins on the band";
  for (const char* button : {"btnAdd", "btnNext", "btnDel"}) expectButtonShows(three, button);
  EXPECT_NE(form_->messageLine(), "Modular Betting and Bankroll Analysis system");

  // 4. A fourth spin brings advice: the bets view comes up with the bet list on its paper.
  click("pln32");
  ASSERT_EQ(form_->botMainMenu, 2) << "the advice opens the bets view";
  const Image bets = screenshot("4-bets-view");
  const auto paper = samplesOf(bets, "tablePrognoz");
  ASSERT_GT(paper.size(), 2000u);
  EXPECT_GT(agreement(paper, 45), 0.85) << "the bets paper shows the drawn advice";
  const auto ink = std::count_if(paper.begin(), paper.end(), [](const auto& s) {
    return s.expected.r + s.expected.g + s.expected.b < 300;
  });
  const auto inkSeen = std::count_if(paper.begin(), paper.end(), [](const auto& s) {
    return s.expected.r + s.expected.g + s.expected.b < 300 && s.seen.r + s.seen.g + s.seen.b < 450;
  });
  EXPECT_GT(ink, 100) << "the advice's text on the paper";
  EXPECT_GT(inkSeen * 10, ink * 7) << "the text shows where it is drawn";
  EXPECT_EQ(statusSlotsShown(bets, start), 4) << "the fourth spin joins the band";

  // 5. The window manager's close ends the program at once.
  ASSERT_TRUE(askWindowToClose(server_->display(), window_.id));
  EXPECT_EQ(program_->waitExit(2s), std::optional<int>(0)) << log();
}

// A press on one object released over another clicks nothing; a logo click held 300 ms opens the
// clicker's first profile and its prompt waits for the first point, not the click that opened it.
TEST_F(KorvexWindow, AClickIsAPressAndAReleaseOverTheSameObject) {
  startProgram();
  const std::string spins = "btnSpins";
  const scene::Vec2 from = twin_.windowPointOf(spins);
  const scene::Vec2 to = twin_.windowPointOf("btnBets");
  auto at = [&](scene::Vec2 p) { return std::to_string(windowX(p.x)) + " " + std::to_string(windowY(p.y)); };
  const std::string id = std::to_string(window_.id);
  ASSERT_TRUE(shell(server_->display(), "xdotool mousemove --window " + id + " " + at(from) +
                                            " mousedown 1 sleep 0.2 mousemove --window " + id + " " + at(to) +
                                            " sleep 0.1 mouseup 1"));
  settle();
  const Image afterDrag = screenshot("drag-between-tabs");
  EXPECT_GT(agreement(samplesOf(afterDrag, "tableAtoms"), 40), 0.85) << "the dashboard is still up";

  // The logo, held 300 ms: profile 1 starts and prompts for point 0 (its picture 1).
  click("KXP_logo", 0, 0, 300ms, false);
  std::this_thread::sleep_for(1500ms);  // the prompt panel slides in
  const Image prompt = screenshot("logo-held-300ms");
  scene::SceneObject& panel = twin_.scene.at("plnOCR");
  panel.position.x = 0.5f;  // where the panel rests once slid in
  scene::SceneObject& picture = twin_.scene.at("plnImgClick");
  picture.visible = true;
  picture.scale = {0.25f, 0.35f, 1};
  auto agreementWith = [&](const std::string& image) {
    twin_.scene.texture("matNowClick").assign(twin_.scene.images.at(image).bitmap);
    return agreement(samplesOf(prompt, "plnImgClick"), 40);
  };
  const double point0 = agreementWith("ItemProfit:1");
  const double point1 = agreementWith("ItemProfit:2");
  EXPECT_GT(point0, 0.85) << "the prompt shows the first point's picture";
  EXPECT_GT(point0, point1 + 0.02) << "and not the second's: the logo click was no calibration point";
}

// Without the XTest extension there is no system mouse to click with: korvex says so at start and
// a logo click explains it on the message line instead of starting a calibration.
TEST_F(KorvexWindow, WithoutXTestTheClickerIsOffAndTheLogoSaysWhy) {
  startProgram({}, {"-extension", "XTEST"});
  EXPECT_NE(log().find("the clicker is off"), std::string::npos) << log();
  const Image before = screenshot("no-xtest-before");
  click("KXP_logo", 0, 0, 200ms, true, true);
  const Image after = screenshot("no-xtest-after");
  ASSERT_EQ(form_->messageLine(), "Clicker unavailable: no access to the system mouse");
  auto changedPixels = [&](const std::string& object) {
    const scene::SceneObject& o = twin_.scene.at(object);
    const scene::Vec2 a = twin_.windowPointOf(object, -o.width / 2, -o.height / 2);
    const scene::Vec2 b = twin_.windowPointOf(object, o.width / 2, o.height / 2);
    int changed = 0;
    for (int y = static_cast<int>(std::min(a.y, b.y) * scale()); y < static_cast<int>(std::max(a.y, b.y) * scale()); ++y) {
      for (int x = static_cast<int>(std::min(a.x, b.x) * scale()); x < static_cast<int>(std::max(a.x, b.x) * scale()); ++x) {
        if (!near(before.at(x, y), after.at(x, y), 30)) ++changed;
      }
    }
    return changed;
  };
  EXPECT_GT(changedPixels("txtModuler"), 100) << "the message line shows the explanation";
  EXPECT_LT(changedPixels("KXP_logo"), 50) << "the logo keeps its picture: no profile started";
  EXPECT_TRUE(program_->running()) << log();
}

// On a dense screen (192 dpi) the window opens at twice the size and draws its frames there; the
// resize used to end the program with an X error on its first partial frame.
TEST_F(KorvexWindow, ADenseScreenDoublesTheWindowAndItsPicture) {
  // SDL reads the dots per inch through XRandR, which Xvfb answers with a fixed size: without it,
  // SDL takes the -dpi of the server.
  startProgram({{"SDL_VIDEO_X11_XRANDR", "0"}}, {"-dpi", "192"}, "1600x1000x24");
  // The window opens at its base size and then doubles; a slow build may be found in between.
  for (const auto deadline = std::chrono::steady_clock::now() + 20s;
       window_.width != 1200 && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(100ms);
    if (const auto found = findWindow(server_->display(), kCaption, 5s)) window_ = *found;
  }
  ASSERT_EQ(window_.width, 1200) << log();
  ASSERT_EQ(window_.height, 800) << log();
  ASSERT_TRUE(program_->running()) << log();
  const Image start = stillScreenshot("dense-start");
  EXPECT_GT(agreement(samplesOf(start, "tableAtoms"), 40), 0.85);
  expectButtonShows(start, "btnRight");
  click("btnSpins");
  const Image spins = screenshot("dense-spins");
  EXPECT_GT(agreement(samplesOf(spins, "pln17"), 50), 0.8);
  EXPECT_TRUE(program_->running()) << log();
}

// Where the platform cannot show part of a frame, the whole frame is swapped: the same picture.
TEST_F(KorvexWindow, WholeFrameSwapsShowTheSamePicture) {
  startProgram({{"KORVEX_SWAP_WHOLE", "1"}});
  const Image start = stillScreenshot("swap-whole-start");
  EXPECT_TRUE(near(pixel(start, {3, 140}), kBackground, 6));
  EXPECT_TRUE(near(pixelOf(start, "plnStat", 0, 0), {0, 0, 0}, 10));
  EXPECT_GT(agreement(samplesOf(start, "tableAtoms"), 40), 0.85);
  click("btnSpins");
  const Image spins = screenshot("swap-whole-spins");
  EXPECT_GT(agreement(samplesOf(spins, "pln17"), 50), 0.8);
}

// The desktop's scale, as GNOME, KDE, Xfce and Cinnamon tell it on X11 (the Xft.dpi resource) or as
// the toolkit variables do: the window opens at 600 × 400 times it, its picture is the twin's at
// that scale, a held click on a number cell enters that number, and the logo still reads as one
// word.
struct ScaleCase {
  const char* name;
  std::string resources;  // merged with xrdb before the program starts
  std::map<std::string, std::string> env;
  float scale;
  const char* said;  // on standard error; empty at scale 1
};

void PrintTo(const ScaleCase& c, std::ostream* out) {
  *out << c.name;
}

class KorvexWindowScale : public KorvexWindow, public ::testing::WithParamInterface<ScaleCase> {
 protected:
  // Columns of the screenshot in the logo's band holding navy ink (the parts) and red ink (the
  // letter), left to right, as [first, last] runs of each colour around the letter.
  struct LogoInk {
    int navyBefore = -1;  // the last navy column left of the letter
    int redFirst = -1, redLast = -1;
    int navyAfter = -1;  // the first navy column right of the letter
    std::string box;     // where it was looked for, for messages
  };
  LogoInk logoInk(const Image& image) const {
    auto box = [&](const std::string& name) {
      const scene::SceneObject& o = twin_.scene.at(name);
      return std::pair{twin_.windowPointOf(name, -o.width / 2, -o.height / 2),
                       twin_.windowPointOf(name, o.width / 2, o.height / 2)};
    };
    const auto [firstTopLeft, firstBottomRight] = box("txtLogo");
    const auto [lastTopLeft, lastBottomRight] = box("txtLogo2");
    const int x0 = std::max(0, windowX(firstTopLeft.x));
    const int x1 = std::min(image.width, windowX(lastBottomRight.x));
    const int y0 = std::max(0, windowY(firstTopLeft.y));
    const int y1 = std::min(image.height, windowY(firstBottomRight.y));
    // The letter's pure red (not the mascot's shaded antenna, which may drift by) and the parts' navy
    // (not the tagline's black or the mascot's blue), mostly covered by ink.
    auto navy = [](Rgb c) { return c.b > 70 && c.r < 60 && c.g < 60 && c.b > c.r + 40; };
    auto red = [](Rgb c) { return c.r > 200 && c.g < 40 && c.b < 40; };
    const auto [letterTopLeft, letterBottomRight] = box("txtLogoE");
    const int letterX0 = windowX(letterTopLeft.x);
    const int letterX1 = windowX(letterBottomRight.x);
    std::vector<int> kind(static_cast<std::size_t>(std::max(0, x1 - x0)), 0);  // 0 none, 1 navy, 2 red
    for (int x = x0; x < x1; ++x) {
      for (int y = y0; y < y1; ++y) {
        const Rgb c = image.at(x, y);
        if (red(c) && x >= letterX0 && x < letterX1) kind[static_cast<std::size_t>(x - x0)] = 2;
        if (navy(c) && kind[static_cast<std::size_t>(x - x0)] == 0)
          kind[static_cast<std::size_t>(x - x0)] = 1;
      }
    }
    LogoInk ink;
    ink.box = "x " + std::to_string(x0) + ".." + std::to_string(x1) + ", y " + std::to_string(y0) + ".." +
              std::to_string(y1);
    for (int i = 0; i < static_cast<int>(kind.size()); ++i) {
      if (kind[static_cast<std::size_t>(i)] == 2) {
        if (ink.redFirst < 0) ink.redFirst = x0 + i;
        ink.redLast = x0 + i;
      }
    }
    for (int i = 0; i < static_cast<int>(kind.size()); ++i) {
      const int x = x0 + i;
      if (kind[static_cast<std::size_t>(i)] != 1) continue;
      if (x < ink.redFirst) ink.navyBefore = x;
      if (x > ink.redLast && ink.navyAfter < 0) ink.navyAfter = x;
    }
    return ink;
  }

  // The same gaps in window pixels as the twin sets the three layers, from their pictures' ink.
  std::pair<float, float> twinLogoGaps() const {
    auto inkEdges = [](const scene::Bitmap& b) {
      int left = -1, right = -1;
      for (int x = 0; x < b.width; ++x) {
        for (int y = 0; y < b.height; ++y) {
          if ((b.pixels[static_cast<std::size_t>(y * b.width + x)] >> 24) > 0x40) {
            if (left < 0) left = x;
            right = x + 1;
            break;
          }
        }
      }
      return std::pair{left, right};
    };
    auto at = [&](const std::string& name, int column) {
      const scene::SceneObject& o = twin_.scene.at(name);
      return twin_.windowPointOf(name, -o.width / 2 + static_cast<float>(column) / o.look.resolution, 0).x *
             scale();
    };
    const auto first = inkEdges(render::rasterizeTextLayer(twin_.scene.at("txtLogo")));
    const auto letter = inkEdges(render::rasterizeTextLayer(twin_.scene.at("txtLogoE")));
    const auto last = inkEdges(render::rasterizeTextLayer(twin_.scene.at("txtLogo2")));
    return {at("txtLogoE", letter.first) - at("txtLogo", first.second),
            at("txtLogo2", last.first) - at("txtLogoE", letter.second)};
  }
};

TEST_P(KorvexWindowScale, TheWindowItsPictureAndItsClicksFollowTheDesktopsScale) {
  const ScaleCase& c = GetParam();
  xResources_ = c.resources;
  std::map<std::string, std::string> env{{"KORVEX_SCALE", ""}, {"GDK_SCALE", ""}, {"QT_SCALE_FACTOR", ""}};
  for (const auto& [name, value] : c.env) env[name] = value;
  startProgram(env, {}, "1600x1000x24");
  const int width = static_cast<int>(std::lround(600 * c.scale));
  const int height = static_cast<int>(std::lround(400 * c.scale));
  awaitWindowSize(width, height);
  ASSERT_EQ(window_.width, width) << log();
  ASSERT_EQ(window_.height, height) << log();
  if (*c.said != '\0') {
    EXPECT_NE(log().find(c.said), std::string::npos) << "standard error names the scale's source: " << log();
  } else {
    EXPECT_EQ(log().find("window scale"), std::string::npos) << log();
  }

  const Image start = stillScreenshot("start");
  EXPECT_GT(agreement(samplesOf(start, "tableAtoms"), 40), 0.85)
      << "the dashboard where the twin projects it";
  expectButtonShows(start, "btnRight");
  for (const char* tab : {"btnSpins", "btnBets", "btnBankroll", "btnAtoms"}) {
    EXPECT_GT(agreement(samplesOf(start, tab), 45), 0.75) << tab << " where the twin projects it";
  }

  // The logo: the red letter stands between the navy parts at the gaps the twin sets them with.
  const LogoInk ink = logoInk(start);
  ASSERT_GE(ink.redFirst, 0) << "the red letter in " << ink.box;
  ASSERT_GE(ink.navyBefore, 0) << "navy ink left of the letter in " << ink.box;
  ASSERT_GE(ink.navyAfter, 0) << "navy ink right of the letter in " << ink.box;
  const auto [wantBefore, wantAfter] = twinLogoGaps();
  const float tolerance = 2 + 2 * scale() * 0.5f;  // antialiasing, and two layer pixels
  EXPECT_NEAR(static_cast<float>(ink.redFirst - ink.navyBefore - 1), wantBefore, tolerance)
      << "\"Kor\" to \"v\"";
  EXPECT_NEAR(static_cast<float>(ink.navyAfter - ink.redLast - 1), wantAfter, tolerance) << "\"v\" to \"ex\"";

  click("btnSpins");
  ASSERT_EQ(form_->botMainMenu, 1);
  const Image spins = screenshot("spins");
  for (int n : {0, 17, 34}) {
    EXPECT_GT(agreement(samplesOf(spins, "pln" + std::to_string(n)), 50), 0.8) << "pln" << n;
  }
  click("pln17");  // held 150 ms, as a person clicks
  const Image entered = screenshot("entered-17");
  EXPECT_EQ(statusSlotsShown(entered, start), 1) << "17 entered: it shows on the status band";
  const std::vector<std::string> inputs = journalInputs();
  ASSERT_FALSE(inputs.empty());
  EXPECT_EQ(inputs.back(), "spin 17");
  EXPECT_TRUE(program_->running()) << log();
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, KorvexWindowScale,
    ::testing::Values(
        ScaleCase{"XftDpi96", "Xft.dpi: 96", {}, 1, ""},
        ScaleCase{"XftDpi120", "Xft.dpi: 120", {}, 1.25f, "window scale 1.25 (from Xft.dpi 120)"},
        ScaleCase{"XftDpi144", "Xft.dpi: 144", {}, 1.5f, "window scale 1.5 (from Xft.dpi 144)"},
        ScaleCase{"XftDpi192", "Xft.dpi: 192", {}, 2, "window scale 2 (from Xft.dpi 192)"},
        ScaleCase{"GdkScale2", "", {{"GDK_SCALE", "2"}}, 2, "window scale 2 (from GDK_SCALE=2)"}),
    [](const ::testing::TestParamInfo<ScaleCase>& param) { return std::string(param.param.name); });

// Tiling window managers and a maximise ignore the size hints: at whatever size the window is
// given, and back, the program keeps running, shows its whole picture at that size between bars,
// and a held click on a number cell enters that number.
TEST_F(KorvexWindow, AnySizeTheWindowIsGivenShowsTheWholePictureAndTakesClicks) {
  startProgram({}, {}, "1280x800x24");
  click("btnSpins");
  ASSERT_EQ(form_->botMainMenu, 1);
  const std::string id = std::to_string(window_.id);
  // At the top-left corner, so every size tried lies wholly on the screen (a screenshot shows only
  // what is on it).
  ASSERT_TRUE(shell(server_->display(), "xdotool windowmove " + id + " 0 0"));
  struct Size {
    int width, height;
    int number;  // clicked at this size
  };
  for (const Size size : {Size{700, 450, 17}, Size{1000, 500, 5}, Size{480, 320, 32}, Size{600, 400, 0}}) {
    const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
    ASSERT_TRUE(shell(server_->display(), "xdotool windowsize " + id + " " + std::to_string(size.width) +
                                              " " + std::to_string(size.height)));
    awaitWindowSize(size.width, size.height);
    ASSERT_EQ(window_.width, size.width) << name;
    std::this_thread::sleep_for(500ms);  // the first frame at the new size
    ASSERT_TRUE(program_->running()) << "resized to " << name << ": " << log();
    const Image shot = screenshot("resize-" + name);
    EXPECT_GT(agreement(samplesOf(shot, "tableRoulette"), 50), 0.8)
        << name << ": the table, whole and in place";
    for (const char* tab : {"btnSpins", "btnAtoms"}) {
      EXPECT_GT(agreement(samplesOf(shot, tab), 45), 0.75) << name << ": " << tab;
    }
    const PicturePlace p = place();
    if (p.x0 > 2) {
      EXPECT_TRUE(near(shot.at(p.x0 / 2, size.height / 2), kBackground, 6)) << name << ": the left bar";
    }
    if (p.y0 > 2) {
      EXPECT_TRUE(near(shot.at(size.width / 2, p.y0 / 2), kBackground, 6)) << name << ": the top bar";
    }
    click("pln" + std::to_string(size.number));
    const std::vector<std::string> inputs = journalInputs();
    ASSERT_FALSE(inputs.empty()) << name;
    EXPECT_EQ(inputs.back(), "spin " + std::to_string(size.number)) << name << ": the held click entered it";
    screenshot("resize-" + name + "-entered");
  }
  EXPECT_TRUE(program_->running()) << log();
}

}  // namespace
}  // namespace korvex::e2e
