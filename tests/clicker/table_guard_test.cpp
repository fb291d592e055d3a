// The table guard on the fake screen: a reference taken from a drawn roulette table, then the
// screen as it may look at the next placement (chips, a lit cell, a new result, the pointer, the
// countdown), the table moved by a few pixels or by hundreds, covered by another window, replaced by
// another page, or beside a second table; a failed copy. The same with screenshots of a table page
// in Chromium (fixtures/, made by fixtures/make_fixtures.sh). Also the reference's rectangle and
// mask, and the shifting of a calibration.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "clicker/table_guard.h"
#include "drawn_table.h"
#include "platform/screen_fake.h"
#include "png_picture.h"

namespace korvex::clicker {
namespace {

using platform::FakeScreen;
using platform::RgbImage;
using platform::ScreenPoint;
using platform::ScreenRect;
using Kind = TableLook::Kind;
namespace drawn = testing;

constexpr int kScreenW = 1920, kScreenH = 1080;
// The browser window and the table in it when the player calibrated.
constexpr int kBrowserX = 300, kBrowserY = 200, kBrowserW = 1000, kBrowserH = 620;
constexpr int kTableX = kBrowserX + 40, kTableY = kBrowserY + 90;

const drawn::TableState kCalibrated{{}, -1, 17, 0};
const drawn::TableState kLater{{17, 4, 22, 29, 8, 33, 0, 14, 26, 36, 11, 19}, 14, 29, 6};
const drawn::TableState kCrowded{
    {1, 2, 3, 5, 7, 9, 12, 15, 17, 18, 20, 21, 23, 24, 25, 27, 28, 30, 31, 32, 34, 35, 36, 0}, 7, 0, 12};

// The browser with the table, moved by (dx, dy) from where it was calibrated.
void browserWithTable(cairo_t* cr, const drawn::TableState& state, int dx = 0, int dy = 0) {
  drawn::drawBrowser(cr, kBrowserX + dx, kBrowserY + dy, kBrowserW, kBrowserH);
  drawn::drawTable(cr, kTableX + dx, kTableY + dy, state);
}

RgbImage screenOf(const std::function<void(cairo_t*)>& paint) {
  return drawn::drawScreen(kScreenW, kScreenH, paint);
}

const drawn::TablePlaces& calibratedPlaces() {
  static const drawn::TablePlaces places = drawn::placesOf(kTableX, kTableY);
  return places;
}

const TableReference& calibratedReference() {
  static const TableReference ref = [] {
    FakeScreen screen(screenOf([](cairo_t* cr) { browserWithTable(cr, kCalibrated); }));
    std::string why;
    TableReference r = captureReference(screen, guardedPoints(calibratedPlaces().calibration),
                                        calibratedPlaces().result, why);
    EXPECT_FALSE(r.empty()) << why;
    return r;
  }();
  return ref;
}

// The pointer where the last chip went (cell 17), drawn on the screen and told by the port.
ScreenPoint pointerAtCell17() {
  const TAds at = calibratedPlaces().calibration.adsPLANE[17];
  return {at.X, at.Y};
}

struct ScreenCase {
  const char* name;
  std::function<void(cairo_t*)> paint;
  Kind check;          // checkTable's answer
  Kind find;           // findTable's answer
  int dx = 0, dy = 0;  // findTable's offset, when it finds the table
};

std::vector<ScreenCase> screenCases() {
  const auto moved = [](int dx, int dy) {
    return [dx, dy](cairo_t* cr) { browserWithTable(cr, kLater, dx, dy); };
  };
  const auto covered = [](double fx, double fy, double fw, double fh) {
    return [=](cairo_t* cr) {
      browserWithTable(cr, kLater);
      const ScreenRect r = calibratedReference().rect;
      drawn::drawWindow(cr, r.x + fx * r.width, r.y + fy * r.height, fw * r.width, fh * r.height);
    };
  };
  const ScreenPoint p = pointerAtCell17();
  return {
      {"chips, a lit cell, a new result and the pointer",
       [p](cairo_t* cr) {
         browserWithTable(cr, kLater);
         drawn::drawPointer(cr, p.x, p.y);
       },
       Kind::InPlace, Kind::InPlace},
      {"chips on two thirds of the numbers", [](cairo_t* cr) { browserWithTable(cr, kCrowded); },
       Kind::InPlace, Kind::InPlace},
      {"the countdown run down, nothing on the table",
       [](cairo_t* cr) {
         browserWithTable(cr, {{}, -1, 17, 14});
       },
       Kind::InPlace, Kind::InPlace},
      {"moved a pixel right", moved(1, 0), Kind::NotFound, Kind::Moved, 1, 0},
      {"moved a pixel up", moved(0, -1), Kind::NotFound, Kind::Moved, 0, -1},
      {"moved two left and three down", moved(-2, 3), Kind::NotFound, Kind::Moved, -2, 3},
      {"moved five right", moved(5, 0), Kind::NotFound, Kind::Moved, 5, 0},
      {"scrolled four up", moved(0, -4), Kind::NotFound, Kind::Moved, 0, -4},
      {"moved far right and down", moved(433, 187), Kind::NotFound, Kind::Moved, 433, 187},
      {"moved far left and up", moved(-291, -173), Kind::NotFound, Kind::Moved, -291, -173},
      {"a window over its left third", covered(-0.05, -0.1, 0.38, 1.2), Kind::NotFound, Kind::NotFound},
      {"a window over its top third", covered(-0.1, -0.05, 1.2, 0.38), Kind::NotFound, Kind::NotFound},
      {"a window over its right half", covered(0.5, -0.1, 0.6, 1.2), Kind::NotFound, Kind::NotFound},
      {"a window over its bottom-left corner", covered(-0.1, 0.4, 0.7, 0.7), Kind::NotFound, Kind::NotFound},
      {"another page in the browser",
       [](cairo_t* cr) {
         drawn::drawBrowser(cr, kBrowserX, kBrowserY, kBrowserW, kBrowserH);
         drawn::drawOtherPage(cr, kBrowserX, kBrowserY + 38, kBrowserW, kBrowserH - 38);
       },
       Kind::NotFound, Kind::NotFound},
      {"two tables side by side, neither where it was",
       [](cairo_t* cr) {
         drawn::drawBrowser(cr, 20, 260, 1880, 600);
         drawn::drawTable(cr, 60, 350, kLater);
         drawn::drawTable(cr, 1000, 350, kLater);
       },
       Kind::NotFound, Kind::Ambiguous},
      {"the table gone off the screen's bottom edge", moved(0, 700), Kind::NotFound, Kind::NotFound},
  };
}

TEST(TableGuard, TellsTheTableInPlaceMovedCoveredReplacedOrDoubled) {
  const TableReference& ref = calibratedReference();
  ASSERT_FALSE(ref.empty());
  for (const ScreenCase& c : screenCases()) {
    SCOPED_TRACE(c.name);
    FakeScreen screen(screenOf(c.paint));
    screen.setPointer(pointerAtCell17());
    const TableLook check = checkTable(screen, ref);
    EXPECT_EQ(kindName(check.kind), std::string(kindName(c.check)))
        << check.why << " (score " << check.score << ")";
    EXPECT_EQ(check.why.empty(), c.check == Kind::InPlace) << check.why;
    const TableLook find = findTable(screen, ref);
    EXPECT_EQ(kindName(find.kind), std::string(kindName(c.find)))
        << find.why << " (score " << find.score << ", runner-up " << find.runnerUp << ", at " << find.dx
        << "," << find.dy << ")";
    if (c.find == Kind::Moved || c.find == Kind::InPlace) {
      EXPECT_EQ(find.dx, c.dx);
      EXPECT_EQ(find.dy, c.dy);
      EXPECT_GE(find.score - find.runnerUp, kGuardRule.lead);
      // Followed there, the reference finds the table in place.
      EXPECT_EQ(checkTable(screen, shifted(ref, find.dx, find.dy)).kind, Kind::InPlace);
    }
    EXPECT_EQ(screen.captures(), c.find == Kind::Moved || c.find == Kind::InPlace ? 3 : 2)
        << "one copy per look";
  }
}

// Both halves of presence tell chips from a window over a part of the table, each without the
// other: the share of all tiles, and the share in the worst zone.
TEST(TableGuard, TheShareAndTheWorstZoneEachRejectAWindowOverTheTable) {
  const GuardRule shareAlone{kGuardRule.present, 0.0, kGuardRule.lead};
  const GuardRule zoneAlone{0.0, kGuardRule.zone, kGuardRule.lead};
  int covers = 0, inPlace = 0;
  for (const ScreenCase& c : screenCases()) {
    const bool cover = std::string(c.name).find("a window over") == 0;
    if (!cover && c.check != Kind::InPlace) continue;
    SCOPED_TRACE(c.name);
    (cover ? covers : inPlace) += 1;
    FakeScreen screen(screenOf(c.paint));
    screen.setPointer(pointerAtCell17());
    for (const GuardRule& rule : {shareAlone, zoneAlone}) {
      EXPECT_EQ(checkTable(screen, calibratedReference(), rule).kind, cover ? Kind::NotFound : Kind::InPlace);
    }
  }
  EXPECT_EQ(covers, 4);
  EXPECT_EQ(inPlace, 3);
}

// The check's second guard alone: with a rule that takes any share as present, a table a pixel off
// in any of eight directions is still told from one in place, by where its gradients correlate best.
TEST(TableGuard, ThePixelOverComparisonAloneTellsAMoveOfOnePixel) {
  const GuardRule anything{0.0, 0.0, kGuardRule.lead};
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      FakeScreen screen(screenOf([&](cairo_t* cr) { browserWithTable(cr, kLater, dx, dy); }));
      const TableLook look = checkTable(screen, calibratedReference(), anything);
      if (dx == 0 && dy == 0) {
        EXPECT_EQ(look.kind, Kind::InPlace) << look.why;
      } else {
        EXPECT_EQ(look.kind, Kind::NotFound) << dx << "," << dy;
        EXPECT_EQ(look.why, "the table has moved by a pixel or more") << dx << "," << dy;
      }
    }
  }
}

// A desktop whose top-left corner is not the origin (a monitor left of and above the primary, as
// Windows places them): the fake's picture stands for the desktop from `origin` on.
class ShiftedDesktop final : public platform::ScreenPort {
 public:
  ShiftedDesktop(RgbImage picture, ScreenPoint origin) : screen_(std::move(picture)), origin_(origin) {}
  bool capture(ScreenRect rect, RgbImage& out, std::string& whyNot) override {
    return screen_.capture(shifted(rect, -origin_.x, -origin_.y), out, whyNot);
  }
  std::optional<ScreenPoint> pointer() override { return std::nullopt; }
  ScreenRect desktop() override {
    return {origin_.x, origin_.y, screen_.picture().width, screen_.picture().height};
  }

 private:
  FakeScreen screen_;
  ScreenPoint origin_;
};

TEST(TableGuard, OffsetsAreInScreenPixelsOnADesktopThatStartsLeftOfTheOrigin) {
  const ScreenPoint origin{-1280, -200};
  // Calibrated on the screen as the port copies it: the table at kTableX - 1280, kTableY - 200.
  ShiftedDesktop calibrated(screenOf([](cairo_t* cr) { browserWithTable(cr, kCalibrated); }), origin);
  const drawn::TablePlaces places = drawn::placesOf(kTableX + origin.x, kTableY + origin.y);
  std::string why;
  const TableReference ref = captureReference(calibrated, guardedPoints(places.calibration),
                                              shifted(calibratedPlaces().result, origin.x, origin.y), why);
  ASSERT_FALSE(ref.empty()) << why;
  EXPECT_EQ(ref.rect.x, calibratedReference().rect.x + origin.x);
  EXPECT_EQ(checkTable(calibrated, ref).kind, Kind::InPlace);

  ShiftedDesktop later(screenOf([](cairo_t* cr) { browserWithTable(cr, kLater, 517, -96); }), origin);
  EXPECT_EQ(checkTable(later, ref).kind, Kind::NotFound);
  const TableLook found = findTable(later, ref);
  EXPECT_EQ(found.kind, Kind::Moved) << found.why;
  EXPECT_EQ(found.dx, 517);
  EXPECT_EQ(found.dy, -96);
  EXPECT_EQ(checkTable(later, shifted(ref, found.dx, found.dy)).kind, Kind::InPlace);
}

TEST(TableGuard, AFailedCopyIsUnreadableWithItsReason) {
  FakeScreen screen(screenOf([](cairo_t* cr) { browserWithTable(cr, kLater); }));
  screen.failNext("the server refused the copy");
  for (const TableLook& look :
       {checkTable(screen, calibratedReference()), findTable(screen, calibratedReference())}) {
    EXPECT_EQ(look.kind, Kind::Unreadable);
    EXPECT_EQ(look.why, "the server refused the copy");
  }
  // An all-black copy, as a compositor that hides other windows hands out.
  screen.recover();
  screen.setPicture(RgbImage(kScreenW, kScreenH));
  const TableLook black = checkTable(screen, calibratedReference());
  EXPECT_EQ(black.kind, Kind::Unreadable);
  EXPECT_NE(black.why.find("all black"), std::string::npos) << black.why;
}

TEST(TableGuard, TheResultBoxIsLeftOutOfTheComparison) {
  const TableReference& ref = calibratedReference();
  // Whatever the box shows, even a picture of another table part, nothing of it is compared.
  FakeScreen screen(screenOf([](cairo_t* cr) {
    browserWithTable(cr, kCalibrated);
    const ScreenRect box = calibratedPlaces().result;
    drawn::drawOtherPage(cr, box.x, box.y, box.width, box.height);
  }));
  const PlaceScores scores =
      scoresAt(screen.picture(), {0, 0, kScreenW, kScreenH}, ref.rect.x, ref.rect.y, ref, {});
  EXPECT_DOUBLE_EQ(scores.presence, 1.0);
  EXPECT_EQ(checkTable(screen, ref).kind, Kind::InPlace);
  // The tiles it touches are not counted; without the mask they would be.
  std::string why;
  RgbImage picture(ref.rect.width, ref.rect.height);
  for (int y = 0; y < ref.rect.height; ++y) {
    for (int x = 0; x < ref.rect.width; ++x)
      picture.set(x, y, screen.picture().at(ref.rect.x + x, ref.rect.y + y));
  }
  const TableReference unmasked = makeReference(picture, ref.rect, std::nullopt, why);
  const PlaceScores all =
      scoresAt(screen.picture(), {0, 0, kScreenW, kScreenH}, ref.rect.x, ref.rect.y, unmasked, {});
  EXPECT_GT(all.counted, scores.counted);
}

TEST(TableGuard, TheReferenceCoversEveryCalibratedPointWithAMarginCutToTheDesktop) {
  const drawn::TablePlaces& places = calibratedPlaces();
  const std::vector<TAds> points = guardedPoints(places.calibration);
  EXPECT_EQ(points.size(), 10u + 37u + 8u);
  const ScreenRect rect = referenceRect(points, {0, 0, kScreenW, kScreenH});
  for (const TAds& p : points) {
    EXPECT_GE(p.X - rect.x, kReferenceMargin);
    EXPECT_GE(p.Y - rect.y, kReferenceMargin);
    EXPECT_GE(rect.x + rect.width - 1 - p.X, kReferenceMargin);
    EXPECT_GE(rect.y + rect.height - 1 - p.Y, kReferenceMargin);
  }
  // Zero lies left of the ten points, the buttons below them: both widen the rectangle.
  EXPECT_EQ(rect.x, places.calibration.adsPLANE[0].X - kReferenceMargin);
  EXPECT_EQ(rect.y + rect.height - 1, places.calibration.adsINTER[0].Y + kReferenceMargin);

  struct Cut {
    ScreenRect desktop;
    ScreenRect want;
  };
  const std::vector<TAds> corner{{5, 10}, {100, 60}};
  const Cut cuts[] = {
      {{0, 0, 1920, 1080}, {0, 0, 100 + 24 + 1, 60 + 24 + 1}},
      {{-1280, -200, 3200, 1280},
       {5 - 24, 10 - 24, 95 + 49, 50 + 49}},      // a monitor left of and above the primary
      {{}, {5 - 24, 10 - 24, 95 + 49, 50 + 49}},  // the desktop unknown: not cut
      {{200, 200, 100, 100}, {}},                 // nothing of it on the desktop
  };
  for (const Cut& c : cuts)
    EXPECT_EQ(referenceRect(corner, c.desktop), c.want) << c.desktop.x << "," << c.desktop.y;
  EXPECT_EQ(referenceRect({}, {0, 0, 1920, 1080}), ScreenRect{});
}

TEST(TableGuard, AReferenceNeedsEnoughToGoBy) {
  struct Refusal {
    const char* name;
    RgbImage picture;
    ScreenRect rect;
    const char* why;
  };
  RgbImage plain(400, 200);
  for (std::size_t i = 0; i < plain.rgb.size(); i += 3) plain.rgb[i + 1] = 120;
  const Refusal refusals[] = {
      {"too small", RgbImage(40, 300), {0, 0, 40, 300}, "too small"},
      {"one colour", plain, {0, 0, 400, 200}, "too little"},
      {"not the rectangle's size", RgbImage(100, 100), {0, 0, 120, 100}, "not of the table's rectangle"},
  };
  for (const Refusal& r : refusals) {
    std::string why;
    EXPECT_TRUE(makeReference(r.picture, r.rect, std::nullopt, why).empty()) << r.name;
    EXPECT_NE(why.find(r.why), std::string::npos) << r.name << ": " << why;
  }
  // An empty reference answers NotFound and copies nothing.
  FakeScreen screen(RgbImage(64, 64));
  EXPECT_EQ(checkTable(screen, TableReference{}).kind, Kind::NotFound);
  EXPECT_EQ(findTable(screen, TableReference{}).kind, Kind::NotFound);
  EXPECT_EQ(screen.captures(), 0);
}

TEST(TableGuard, ACopyThatFailsAtCalibrationGivesNoReference) {
  FakeScreen screen(screenOf([](cairo_t* cr) { browserWithTable(cr, kCalibrated); }));
  screen.failNext("the server refused the copy", 1);
  std::string why;
  EXPECT_TRUE(
      captureReference(screen, guardedPoints(calibratedPlaces().calibration), std::nullopt, why).empty());
  EXPECT_EQ(why, "the server refused the copy");
  why.clear();
  EXPECT_FALSE(
      captureReference(screen, guardedPoints(calibratedPlaces().calibration), std::nullopt, why).empty())
      << why;
}

TEST(TableGuard, ShiftingMovesEveryCalibratedPointAndNothingElse) {
  CalibrationData c = calibratedPlaces().calibration;
  c.x_mouse = 7;
  c.y_mouse = 9;
  const CalibrationData moved = shifted(c, 31, -12);
  for (std::size_t k = 0; k < 10; ++k)
    EXPECT_EQ(moved._plane8[k], (TAds{c._plane8[k].X + 31, c._plane8[k].Y - 12}));
  for (std::size_t n = 0; n <= 36; ++n)
    EXPECT_EQ(moved.adsPLANE[n], (TAds{c.adsPLANE[n].X + 31, c.adsPLANE[n].Y - 12}));
  EXPECT_EQ(moved.adsPLANE[37], c.adsPLANE[37]);
  for (std::size_t s = 0; s < 8; ++s)
    EXPECT_EQ(moved.adsINTER[s], (TAds{c.adsINTER[s].X + 31, c.adsINTER[s].Y - 12}));
  for (std::size_t s = 8; s < 11; ++s) EXPECT_EQ(moved.adsINTER[s], c.adsINTER[s]);
  EXPECT_EQ(moved.x_mouse, 7);
  EXPECT_EQ(moved.y_mouse, 9);
  // The cells derived from the moved corners are the moved cells.
  EXPECT_EQ(NumPlaneXY(moved._plane8), moved.adsPLANE);
  // Every profile's calibration fills slots below 8 only: those are the ones that move.
  for (int reg = 1; reg <= kProfileCount; ++reg) {
    for (const StepGroup& g : calibrationGroups(reg)) {
      for (const CalibrationStep& s : g.steps) {
        if (s.target == StepTarget::Button) {
          EXPECT_LT(s.slot, 8) << "profile " << reg;
        }
      }
    }
  }
  EXPECT_EQ(shifted(ScreenRect{10, 20, 30, 40}, -5, 6), (ScreenRect{5, 26, 30, 40}));
  const TableReference moved_ref = shifted(calibratedReference(), 3, 4);
  EXPECT_EQ(moved_ref.rect, shifted(calibratedReference().rect, 3, 4));
  EXPECT_EQ(moved_ref.excluded, calibratedReference().excluded) << "kept relative to the rectangle";
}

// --- Screenshots of a table page in Chromium ----------------------------------------------------

// The fixtures are the same rectangle of the screen; the reference's lies 10 pixels inside it, and
// the result box at (760, 316), 96 × 68, runs past its right edge.
constexpr int kFixtureInset = 10;
constexpr ScreenRect kFixtureResult{760, 316, 96, 68};

std::string fixture(const char* name) {
  return std::string(KORVEX_TABLE_FIXTURES) + "/" + name;
}

TEST(TableGuardOnChromium, TheTableWithChipsInPlaceAndMovedIsFoundTheCoveredOneIsNot) {
  const RgbImage clean = drawn::readPng(fixture("table_clean.png"));
  const RgbImage busy = drawn::readPng(fixture("table_busy.png"));
  ASSERT_GT(clean.width, 0);
  ASSERT_EQ(busy.width, clean.width);
  ASSERT_EQ(busy.height, clean.height);
  constexpr int kAtX = 420, kAtY = 310;  // where the page showed the table at calibration
  const ScreenRect rect{kAtX + kFixtureInset, kAtY + kFixtureInset, clean.width - 2 * kFixtureInset,
                        clean.height - 2 * kFixtureInset};
  const ScreenRect result{kAtX + kFixtureResult.x, kAtY + kFixtureResult.y, kFixtureResult.width,
                          kFixtureResult.height};
  std::string why;
  RgbImage inner(rect.width, rect.height);
  for (int y = 0; y < rect.height; ++y) {
    for (int x = 0; x < rect.width; ++x) inner.set(x, y, clean.at(x + kFixtureInset, y + kFixtureInset));
  }
  const TableReference ref = makeReference(inner, rect, result, why);
  ASSERT_FALSE(ref.empty()) << why;

  struct Case {
    const char* name;
    int dx, dy;    // where the busy table lies, from the calibrated place
    double cover;  // the share of the reference's width another window covers from the left
    Kind check, find;
  };
  const Case cases[] = {
      {"in place, with 24 chips, a lit cell and a new result", 0, 0, 0, Kind::InPlace, Kind::InPlace},
      {"scrolled by three pixels", 0, -3, 0, Kind::NotFound, Kind::Moved},
      {"moved a pixel left", -1, 0, 0, Kind::NotFound, Kind::Moved},
      {"moved far", 611, -240, 0, Kind::NotFound, Kind::Moved},
      {"a third of it covered", 0, 0, 0.34, Kind::NotFound, Kind::NotFound},
      {"half of it covered", 0, 0, 0.5, Kind::NotFound, Kind::NotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RgbImage whole = screenOf([](cairo_t*) {});
    drawn::paste(whole, busy, kAtX + c.dx, kAtY + c.dy);
    if (c.cover > 0) {
      const RgbImage window = drawn::drawScreen(
          static_cast<int>(c.cover * rect.width) + 40, rect.height + 80,
          [&](cairo_t* cr) { drawn::drawWindow(cr, 0, 0, c.cover * rect.width + 40, rect.height + 80); });
      drawn::paste(whole, window, rect.x - 40, rect.y - 40);
    }
    FakeScreen screen(whole);
    const TableLook check = checkTable(screen, ref);
    EXPECT_EQ(kindName(check.kind), std::string(kindName(c.check))) << check.why;
    const TableLook find = findTable(screen, ref);
    EXPECT_EQ(kindName(find.kind), std::string(kindName(c.find))) << find.why;
    if (c.find != Kind::NotFound) {
      EXPECT_EQ(find.dx, c.dx);
      EXPECT_EQ(find.dy, c.dy);
    }
  }
}

}  // namespace
}  // namespace korvex::clicker
