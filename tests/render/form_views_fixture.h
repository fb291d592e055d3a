// A fresh program on a virtual clock with report posting off and the Cairo drawing, as at start-up,
// for the drawn views.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/tform1.h"
#include "scene/clock.h"
#include "scene/runtime.h"
#include "views/cairo_form_drawing.h"

namespace korvex::render::testing {

struct FormViews : ::testing::Test {
  scene::VirtualClock clock;
  scene::Runtime rt{clock};
  app::TForm1 form{rt, app::FormOptions{.cBot_con = 0, .randomSeed = 7, .drawing = views::makeCairoFormDrawing()}};

  void SetUp() override { form.Form3DCreate(); }
  bool click(const std::string& object) { return rt.clickObject(object); }
  void settle() { rt.loop.advance(std::chrono::milliseconds(1000)); }
  const scene::Bitmap& tex(const std::string& name) { return rt.scene.texture(name).bitmap; }
};

}  // namespace korvex::render::testing
