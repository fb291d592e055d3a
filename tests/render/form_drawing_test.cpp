// The window object with and without its drawing port: the Cairo drawing paints the prompt panel and
// the views' textures; a headless form (no port) leaves them blank and otherwise ends in exactly the
// state a drawn one does, which is what lets korvex-replay and the back-test do without Cairo.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/tform1.h"
#include "platform/mouse_fake.h"
#include "scene/clock.h"
#include "scene/runtime.h"
#include "views/cairo_form_drawing.h"

namespace korvex::render {
namespace {

// Members are built in this order and destroyed in reverse: the runtime refers to the clock and
// the form to the runtime, so the order must stay. Each session has its own clock and the same
// random seed, which makes two sessions given the same clicks comparable.
struct Session {
  scene::VirtualClock clock;
  scene::Runtime rt{clock};
  app::TForm1 form;

  // A null `drawing` makes the form headless. The create event runs here, so a test starts with a
  // form that is ready for clicks.
  explicit Session(std::shared_ptr<views::FormDrawing> drawing)
      : form(rt, app::FormOptions{.cBot_con = 0,
                                  .randomSeed = 7,
                                  .mouse = std::make_shared<platform::FakeMouse>(),
                                  .drawing = std::move(drawing)}) {
    form.Form3DCreate();
  }
  // Moves the virtual time on by 1.5 s after the click, so work due within that time is done
  // before the next click.
  void click(const std::string& object) {
    rt.clickObject(object);
    rt.loop.advance(std::chrono::milliseconds(1500));
  }
  const scene::Bitmap& tex(const std::string& name) const { return rt.scene.texture(name).bitmap; }
};

// Any non-zero pixel counts, whatever its channel; a bitmap without pixels has no ink.
bool hasInk(const scene::Bitmap& b) {
  for (std::uint32_t p : b.pixels) {
    if (p != 0) return true;
  }
  return false;
}

TEST(FormDrawing, ThePromptPanelShowsTheCalibrationInstructions) {
  Session s(views::makeCairoFormDrawing());
  // Must be a copy: `tex` returns a reference to the scene's own bitmap, which compared with
  // itself would never differ.
  const scene::Bitmap blank = s.tex("matOCRplane");
  int changed = -1;
  // The calibration waits for the first press; look at the panel meanwhile, then close the window.
  s.rt.loop.post([&] {
    ASSERT_FALSE(s.form.ocrPanelTexts.empty());
    const auto& box = s.form.ocrPanelTexts.front().box;
    const scene::Bitmap& panel = s.tex("matOCRplane");
    changed = 0;
    // The box is left, top, right, bottom with the last two excluded: an x range of 10 to 30 reads
    // columns 10 to 29.
    for (int y = static_cast<int>(box[1]); y < static_cast<int>(box[3]) && y < panel.height; ++y) {
      for (int x = static_cast<int>(box[0]); x < static_cast<int>(box[2]) && x < panel.width; ++x) {
        const auto i = static_cast<std::size_t>(y * panel.width + x);
        changed += panel.pixels[i] != blank.pixels[i] ? 1 : 0;
      }
    }
    s.form.Form3DClose();
  });
  // The task has to be queued before this call, since it runs while the click is waiting in the
  // calibration. If it never ran, `changed` would still be -1 and the check below would fail.
  s.rt.clickObject("KXP_logo");
  EXPECT_GT(changed, 20) << "ink of the first instruction inside its box";
}

TEST(FormDrawing, AHeadlessFormEndsInTheStateOfADrawnOne) {
  Session drawn(views::makeCairoFormDrawing());
  Session headless(nullptr);
  const std::vector<std::string> clicks{
      "btnSpins", "pln17",       "pln5",   "pln32",  "pln0",      "btnBets",     "btnAngry",
      "btnSpins", "pln12",       "btnDel", "pln26",  "btnBankroll", "btnSW4",    "btnAtoms",
      "plnMod3title", "btnRight", "plnMod11title", "btnSpins", "pln9", "pln9",  "btnBets",
  };
  for (const std::string& c : clicks) {
    drawn.click(c);
    headless.click(c);
  }
  // Without this, two empty histories would compare equal and prove nothing.
  ASSERT_GE(drawn.form.engine.ar_Stat.size(), 5u);
  EXPECT_EQ(headless.form.engine.ar_Stat, drawn.form.engine.ar_Stat);
  EXPECT_EQ(headless.form.engine.Bets_OVERALL.bet_money_ar, drawn.form.engine.Bets_OVERALL.bet_money_ar);
  EXPECT_EQ(headless.form.engine.Bets_OVERALL.dynamics_ar, drawn.form.engine.Bets_OVERALL.dynamics_ar);
  EXPECT_EQ(headless.form.engine.debuginfo, drawn.form.engine.debuginfo);
  EXPECT_EQ(headless.form.botMainMenu, drawn.form.botMainMenu);

  const auto& objects = drawn.rt.scene.objects();
  // The loop visits only the drawn form's names, so an extra object in the headless scene shows up
  // only in this count.
  ASSERT_EQ(objects.size(), headless.rt.scene.objects().size());
  for (const auto& d : objects) {
    const scene::SceneObject& h = headless.rt.scene.at(d->name());
    SCOPED_TRACE(d->name());
    EXPECT_EQ(h.text, d->text);
    EXPECT_EQ(h.material, d->material);
    EXPECT_EQ(h.bitmap, d->bitmap);
    EXPECT_EQ(h.visible, d->visible);
    EXPECT_FLOAT_EQ(h.opacity, d->opacity);
    for (const char* path : {"Position.X", "Position.Y", "Position.Z", "Scale.X", "Scale.Y"}) {
      EXPECT_FLOAT_EQ(headless.rt.scene.get(d->name(), path), drawn.rt.scene.get(d->name(), path)) << path;
    }
  }

  // The drawn half proves that these clicks do lead to painting, so the blank headless textures
  // mean something.
  for (const char* name : {"matPrognoz", "matBankroll", "matNullPNG", "matTableRoulette"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(hasInk(drawn.tex(name)));
    EXPECT_FALSE(hasInk(headless.tex(name))) << "nothing paints without the drawing port";
  }
}

}  // namespace
}  // namespace korvex::render
