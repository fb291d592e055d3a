// A fresh program on a virtual clock, created as at start-up, with report posting off.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/tform1.h"
#include "platform/mouse_fake.h"
#include "scene/clock.h"
#include "scene/runtime.h"

namespace korvex::app::testing {

// The member order matters: members are built as declared, the runtime takes the clock, and the
// form takes the runtime and the mouse.
struct FormFixture : ::testing::Test {
  scene::VirtualClock clock;
  scene::Runtime rt{clock};
  std::shared_ptr<platform::FakeMouse> mouse = std::make_shared<platform::FakeMouse>();
  TForm1 form{rt, FormOptions{.cBot_con = 0, .randomSeed = 7, .mouse = mouse}};

  void SetUp() override { form.Form3DCreate(); }

  bool click(const std::string& object) { return rt.clickObject(object); }
  // Moves virtual time only, so animations finish without the test really waiting.
  void settle(std::chrono::milliseconds span = std::chrono::milliseconds(1000)) { rt.loop.advance(span); }
  void spin(int n) {
    // Number cells count only in view 1, and the advice after an earlier spin may have opened the
    // bets view.
    if (form.botMainMenu != 1) click("btnSpins");
    click("pln" + std::to_string(n));
  }
  scene::SceneObject& obj(const std::string& name) { return rt.scene.at(name); }
};

}  // namespace korvex::app::testing
