// Looking before clicking, in the headless program: a casino table drawn on the fake screen, the
// clicker calibrated on it, and a placement of known advice while the table stays, moves, is
// covered, is replaced by another page, or the screen cannot be read. Every click must land on
// the table's own cells and buttons wherever the table is, or none must be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "app/tform1.h"
#include "drawn_table.h"
#include "platform/mouse_fake.h"
#include "platform/screen_fake.h"
#include "scene/clock.h"
#include "scene/runtime.h"
#include "session/messages.h"

namespace korvex::app {
namespace {

using clicker::TAds;
using platform::RgbImage;
using namespace clicker::testing;

constexpr int kScreenW = 1600, kScreenH = 900;
constexpr int kTableX = 200, kTableY = 120;  // where the table was calibrated

// The screen with the browser and its table at (x, y), `state` on the table, and what else lies
// over it.
enum class Over { Nothing, HalfCovered, OtherPage };
RgbImage screenWithTable(int x, int y, const TableState& state = {}, Over over = Over::Nothing) {
  return drawScreen(kScreenW, kScreenH, [&](cairo_t* cr) {
    drawBrowser(cr, x - 20, y - 60, table::kWidth + 40, table::kHeight + 80);
    if (over == Over::OtherPage) {
      drawOtherPage(cr, x - 20, y - 22, table::kWidth + 40, table::kHeight + 42);
      return;
    }
    drawTable(cr, x, y, state);
    if (over == Over::HalfCovered) drawWindow(cr, x + table::kWidth / 2, y - 30, table::kWidth / 2 + 60, table::kHeight + 60);
  });
}

// A larger desktop of plain black, the browser and its table at (x, y).
RgbImage blackDesktopWithTable(int x, int y) {
  return drawScreen(2400, 1200, [&](cairo_t* cr) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    drawBrowser(cr, x - 20, y - 60, table::kWidth + 40, table::kHeight + 80);
    drawTable(cr, x, y, {});
  });
}

// One program on its own clock.
struct Session {
  scene::VirtualClock clock;
  scene::Runtime rt{clock};
  TForm1 form;
  Session(FormOptions options) : form(rt, std::move(options)) {}
};

struct Look : ::testing::Test {
  std::shared_ptr<platform::FakeMouse> mouse = std::make_shared<platform::FakeMouse>();
  std::shared_ptr<platform::FakeScreen> screen =
      std::make_shared<platform::FakeScreen>(screenWithTable(kTableX, kTableY));
  std::unique_ptr<Session> session;
  TForm1* form = nullptr;

  void start(bool placeWithoutLooking = false) {
    session.reset();
    session = std::make_unique<Session>(FormOptions{.cBot_con = 0,
                                                    .randomSeed = 7,
                                                    .mouse = mouse,
                                                    .screen = screen,
                                                    .placeWithoutLooking = placeWithoutLooking});
    form = &session->form;
    form->Form3DCreate();
    // Profile 2 (no closing spin) calibrated on the table as drawn at its place.
    form->reg_OCR = 2;
    form->ready_OCR = clicker::kCalibrated;
    form->ocr = placesOf(kTableX, kTableY).calibration;
    form->takeTableReference();
  }

  // Places advice of 2 chips on 17 and 1 on 32 and returns the points clicked.
  std::vector<platform::ScreenPoint> place() {
    const std::size_t before = mouse->clicks().size();
    auto& o = form->engine.Bets_OVERALL;
    o.bet_money_ar = {};
    o.bet_money_ar[17] = 2;
    o.bet_money_ar[32] = 1;
    form->engine.ar_Stat.push_back(0);
    form->placementCheck();
    const auto all = mouse->clicks();
    return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
  }
};

TEST_F(Look, EveryClickLandsOnTheTableWhereverItIsOrNoneIsMade) {
  struct Case {
    const char* what;
    RgbImage screen;
    int dx, dy;        // where the clicks must go, from the calibrated points
    bool placed;
    std::string message;
  };
  const TableState busy{.chips = {4, 17, 23, 30}, .lit = 17, .result = 12};
  const Case cases[] = {
      {"in place, chips and a lit cell on it", screenWithTable(kTableX, kTableY, busy), 0, 0, true, ""},
      {"moved by a few pixels", screenWithTable(kTableX + 3, kTableY - 2, busy), 3, -2, true,
       session::tableFollowedMessage(3, -2)},
      {"moved by hundreds", screenWithTable(kTableX + 410, kTableY + 260), 410, 260, true,
       session::tableFollowedMessage(410, 260)},
      {"moved off to a black desktop: its old place copies all black", blackDesktopWithTable(kTableX + 1000, kTableY + 560),
       1000, 560, true, session::tableFollowedMessage(1000, 560)},
      {"half covered by another window", screenWithTable(kTableX, kTableY, {}, Over::HalfCovered), 0, 0, false,
       std::string(session::kTableNotThere)},
      {"another page", screenWithTable(kTableX, kTableY, {}, Over::OtherPage), 0, 0, false,
       std::string(session::kTableNotThere)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    screen->setPicture(screenWithTable(kTableX, kTableY));
    start();
    screen->setPicture(c.screen);
    const auto clicks = place();
    if (!c.placed) {
      EXPECT_TRUE(clicks.empty()) << clicks.size() << " clicks";
      EXPECT_EQ(form->messageLine(), c.message);
      continue;
    }
    // Chip 1's button, then 17 twice and 32 once (in either order), each where the table now is
    // (within the driver's two pixels of scatter).
    const clicker::CalibrationData moved = placesOf(kTableX + c.dx, kTableY + c.dy).calibration;
    const auto near = [](platform::ScreenPoint p, TAds a) { return std::abs(p.x - a.X) <= 2 && std::abs(p.y - a.Y) <= 2; };
    ASSERT_EQ(clicks.size(), 4u);
    EXPECT_TRUE(near(clicks[0], moved.adsINTER[0])) << clicks[0].x << ", " << clicks[0].y;
    int on17 = 0, on32 = 0;
    for (std::size_t i = 1; i < clicks.size(); ++i) {
      on17 += near(clicks[i], moved.adsPLANE[17]) ? 1 : 0;
      on32 += near(clicks[i], moved.adsPLANE[32]) ? 1 : 0;
    }
    EXPECT_EQ(on17, 2);
    EXPECT_EQ(on32, 1);
    if (!c.message.empty()) {
      EXPECT_EQ(form->messageLine(), c.message);
    }
    // Followed for good: the next placement finds the table in place at its new point.
    const auto again = place();
    EXPECT_FALSE(again.empty());
  }
}

TEST_F(Look, AScreenThatCannotBeReadPlacesNothingUnlessThePlayerChoseToPlaceWithoutLooking) {
  start();
  screen->failNext("the X server refused the copy");
  EXPECT_TRUE(place().empty());
  EXPECT_EQ(form->messageLine(), session::kTableCannotBeChecked);
  screen->recover();
  EXPECT_EQ(place().size(), 4u) << "the next spin tries again";

  start(/*placeWithoutLooking=*/true);
  screen->failNext("the X server refused the copy");
  EXPECT_EQ(place().size(), 4u);

  // The same choice on the dashboard's last page: "Look before clicking" off, then on again. The
  // switch is no betting input: the expert mode it sits beside stays as it was.
  start();
  form->engine.fl_Expert = true;
  form->btnRightClick();
  ASSERT_EQ(form->Atoms_page, form->max_page);
  form->plnModTitleClick(9);
  EXPECT_FALSE(form->looksBeforeClicking());
  EXPECT_EQ(session->rt.scene.at("plnMod9title").material, "matLookOff");
  EXPECT_EQ(form->messageLine(), session::kLookingOff);
  EXPECT_TRUE(form->engine.fl_Expert);
  screen->failNext("the X server refused the copy");
  EXPECT_EQ(place().size(), 4u) << "placed without looking";
  form->plnModTitleClick(9);
  EXPECT_TRUE(form->looksBeforeClicking());
  EXPECT_EQ(session->rt.scene.at("plnMod9title").material, "matLookOn");
  screen->failNext("the X server refused the copy");
  EXPECT_TRUE(place().empty()) << "looking again";
  EXPECT_EQ(form->messageLine(), session::kTableCannotBeChecked);
}

TEST_F(Look, ATableThatGoesDuringAPlacementStopsItBeforeTheNextClick) {
  start();
  // After the chip button's click the page goes (another tab): no cell is clicked.
  mouse->state().onCall = [&](const platform::MouseCall& call) {
    if (call.kind == platform::MouseCallKind::LeftUp) {
      screen->setPicture(screenWithTable(kTableX, kTableY, {}, Over::OtherPage));
    }
  };
  const auto clicks = place();
  EXPECT_EQ(clicks.size(), 1u) << "the chip's click, then nothing";
  EXPECT_EQ(form->messageLine(), session::kTableNotThere);
}

}  // namespace
}  // namespace korvex::app
