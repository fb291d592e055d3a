// The handlers move objects back to where the layout puts them: after a view switch settles, every
// panel and tab stands in its view's pose from the layout's table; after a press settles, a cell,
// round button or switch is back at the pose buildLayout gave it.
#include <functional>
#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

#include "app/layout.h"
#include "form_fixture.h"

namespace korvex::app {
namespace {

using testing::FormFixture;

constexpr float kEps = 1e-5f;

class RestState : public FormFixture {
 protected:
  RestState() { buildLayout(reference); }

  // The object as buildLayout placed it.
  const scene::SceneObject& built(const std::string& name) const { return reference.at(name); }

  // Every panel and tab as the table says for `active` being the active view.
  void expectViewPoses(int active) {
    for (int v = 1; v <= 4; ++v) {
      const ViewLayout& view = viewLayout(v);
      SCOPED_TRACE(std::string(view.panel) + (v == active ? " shown" : " hidden"));
      const PanelPose& pose = v == active ? view.shown : view.hidden;
      const scene::SceneObject& panel = obj(std::string(view.panel));
      EXPECT_NEAR(panel.position.y, pose.y, kEps);
      EXPECT_NEAR(panel.position.z, pose.z.value_or(built(std::string(view.panel)).position.z), kEps);
      EXPECT_NEAR(panel.rotationAngle.x, pose.rotationX, kEps);
      EXPECT_NEAR(panel.position.x, built(std::string(view.panel)).position.x, kEps) << "X never changes";
      const Scale2 tab = v == active ? view.tabActive : view.tabInactive;
      EXPECT_NEAR(obj(std::string(view.tab)).scale.x, tab.x, kEps);
      EXPECT_NEAR(obj(std::string(view.tab)).scale.y, tab.y, kEps);
    }
    EXPECT_DOUBLE_EQ(form.bot_fly_center, viewLayout(active).mascotCentre);
  }

  void expectAsBuilt(const std::string& name) {
    SCOPED_TRACE(name);
    const scene::SceneObject& now = obj(name);
    const scene::SceneObject& then = built(name);
    EXPECT_NEAR(now.scale.x, then.scale.x, kEps);
    EXPECT_NEAR(now.scale.y, then.scale.y, kEps);
    EXPECT_NEAR(now.position.x, then.position.x, kEps);
    EXPECT_NEAR(now.position.y, then.position.y, kEps);
    EXPECT_NEAR(now.position.z, then.position.z, kEps);
  }

  scene::Scene reference;
};

TEST_F(RestState, TheLayoutStartsTabsAndHiddenPanelsInTheirTablesPoses) {
  for (int v = 1; v <= 4; ++v) {
    const ViewLayout& view = viewLayout(v);
    SCOPED_TRACE(view.tab);
    const Scale2 tab = v == kStartView ? view.tabActive : view.tabInactive;
    EXPECT_FLOAT_EQ(built(std::string(view.tab)).scale.x, tab.x);
    EXPECT_FLOAT_EQ(built(std::string(view.tab)).scale.y, tab.y);
    if (v == kStartView) continue;  // the dashboard opens the window a little off its shown pose
    EXPECT_FLOAT_EQ(built(std::string(view.panel)).position.y, view.hidden.y);
    EXPECT_FLOAT_EQ(built(std::string(view.panel)).rotationAngle.x, view.hidden.rotationX);
  }
  EXPECT_THROW(viewLayout(0), std::out_of_range);
  EXPECT_THROW(viewLayout(5), std::out_of_range);
}

TEST_F(RestState, EveryViewSwitchSettlesInTheTablesPoses) {
  const std::vector<std::pair<const char*, int>> switches{
      {"btnSpins", 1}, {"btnBets", 2}, {"btnBankroll", 3}, {"btnAtoms", 4},
      {"btnBankroll", 3}, {"btnSpins", 1}, {"btnAtoms", 4},
  };
  for (const auto& [tab, view] : switches) {
    SCOPED_TRACE(tab);
    click(tab);
    ASSERT_EQ(form.botMainMenu, view);
    settle();
    expectViewPoses(view);
  }
}

TEST_F(RestState, RoundButtonsShownByAViewStandAtTheirPlacesAtRestScale) {
  spin(17);  // btnDel shows only with a history
  click("btnAtoms");
  click("btnSpins");
  settle();
  for (const char* name : {"btnDel", "btnAdd", "btnNext"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(obj(name).visible);
    EXPECT_NEAR(obj(name).position.x, discPlace(name).x, kEps);
    EXPECT_NEAR(obj(name).position.y, discPlace(name).y, kEps);
    EXPECT_NEAR(obj(name).scale.x, built(name).scale.x, kEps);
    EXPECT_NEAR(obj(name).scale.y, kDiscRestScale, kEps);
  }
  EXPECT_THROW(discPlace("btnSpins"), std::out_of_range);
}

// Each press, then a settle: the object is back where buildLayout put it.
TEST_F(RestState, EveryPressSettlesWhereTheLayoutPutTheObject) {
  struct Case {
    std::string object;
    std::function<void()> press;
  };
  const auto onPanel = [this](const char* tab, const char* object) {
    return [this, tab, object] {
      click(tab);
      settle();
      click(object);
    };
  };
  const std::vector<Case> cases{
      // Number cells: the zero cell, two that sit a little further back than their row, a plain one.
      {"pln0", [this] { spin(0); }},
      {"pln15", [this] { spin(15); }},
      {"pln24", [this] { spin(24); }},
      {"pln36", [this] { spin(36); }},
      // Switches on the bets and bankroll panels, the one switched off included.
      {"btnAngry", onPanel("btnBets", "btnAngry")},
      {"btnSW4", onPanel("btnBankroll", "btnSW4")},
      {"btnSW2", onPanel("btnBankroll", "btnSW2")},
  };
  for (const Case& c : cases) {
    c.press();
    settle();
    expectAsBuilt(c.object);
  }
}

// Round buttons pulse when pressed and settle at their rest scale, at the place their view shows
// them in.
TEST_F(RestState, EveryRoundButtonPressSettlesAtRestScaleInItsPlace) {
  const auto inSpinsView = [this](const char* button) {
    return [this, button] {
      if (form.botMainMenu != 1) click("btnSpins");
      settle();
      ASSERT_TRUE(click(button));
    };
  };
  const std::vector<std::pair<std::string, std::function<void()>>> presses{
      {"btnAdd", inSpinsView("btnAdd")},
      {"btnDel", inSpinsView("btnDel")},
      {"btnNext", [this, add = inSpinsView("btnAdd"), next = inSpinsView("btnNext")] {
         add();
         settle();
         next();
       }},
      {"btnRight", [this] {
         click("btnAtoms");
         settle();
         ASSERT_TRUE(click("btnRight"));
       }},
      {"btnLeft", [this] { ASSERT_TRUE(click("btnLeft")); }},
  };
  for (const auto& [name, press] : presses) {
    SCOPED_TRACE(name);
    press();
    settle();
    EXPECT_NEAR(obj(name).scale.x, built(name).scale.x, kEps);
    EXPECT_NEAR(obj(name).scale.y, built(name).scale.y, kEps);
    EXPECT_NEAR(obj(name).position.x, discPlace(name).x, kEps);
    EXPECT_NEAR(obj(name).position.y, discPlace(name).y, kEps);
    EXPECT_NEAR(obj(name).position.z, built(name).position.z, kEps);
  }
}

}  // namespace
}  // namespace korvex::app
