// The frame plan over the program's whole layout: in every view, each object a player could see (shown,
// with a surface, some opacity, inside the view volume) is planned, and each planned object had its
// surface prepared, see-through ones included: the renderer draws only what it prepared.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "form_views_fixture.h"
#include "render/draw_plan.h"
#include "scene/transform.h"
#include "views/cairo_form_drawing.h"

namespace korvex::render {
namespace {

using scene::ObjectKind;
using scene::SceneObject;

bool hasSurface(const scene::Scene& scene, const SceneObject& o) {
  switch (o.kind()) {
    case ObjectKind::Plane:
      if (const auto* t = scene.findTexture(o.material)) return t->bitmap.width > 0 && t->bitmap.height > 0;
      return scene.findColor(o.material) != nullptr;
    case ObjectKind::TextLayer:
    case ObjectKind::Text3D:
      return !o.text.empty();
    case ObjectKind::ImagePlane: {
      const auto it = scene.images.find(o.bitmap);
      return it != scene.images.end() && it->second.bitmap.width > 0;
    }
  }
  return false;
}

float absoluteOpacity(const SceneObject& o) {
  float opacity = 1;
  for (const SceneObject* p = &o; p != nullptr; p = p->parent()) opacity *= p->opacity;
  return opacity;
}

bool centreInViewVolume(const scene::Camera& camera, const SceneObject& o) {
  const scene::Vec4 c = camera.projection() * camera.view() * scene::worldMatrix(o) * scene::Vec4{0, 0, 0, 1};
  return c.w > 0 && std::abs(c.x) <= c.w && std::abs(c.y) <= c.w && std::abs(c.z) <= c.w;
}

struct LayoutPlan : testing::FormViews {
  struct Frame {
    std::set<std::string> planned;
    std::set<std::string> prepared;
  };

  // Plans a frame the way the renderer does: a surface is prepared only when asked for.
  Frame plan() {
    Frame f;
    for (const DrawItem& item :
         planFrame(rt.scene, rt.camera, [&](const SceneObject& o) -> std::optional<bool> {
           if (!hasSurface(rt.scene, o)) return std::nullopt;
           f.prepared.insert(o.name());
           return o.kind() != ObjectKind::Plane;
         })) {
      f.planned.insert(item.object->name());
    }
    return f;
  }

  // Every visible object is planned and prepared; returns the frame for further checks.
  Frame expectEverythingVisibleIsDrawn(const std::string& view) {
    const Frame f = plan();
    for (const std::string& name : f.planned) {
      EXPECT_TRUE(f.prepared.count(name)) << view << ": " << name << " is planned without its surface";
    }
    for (const auto& owned : rt.scene.objects()) {
      const SceneObject& o = *owned;
      if (!scene::isShown(o) || !hasSurface(rt.scene, o) || absoluteOpacity(o) <= 0) continue;
      if (!centreInViewVolume(rt.camera, o)) continue;
      EXPECT_TRUE(f.planned.count(o.name())) << view << ": " << o.name() << " is visible but not drawn";
    }
    return f;
  }
};

TEST_F(LayoutPlan, EveryVisibleObjectOfEachViewIsDrawnTranslucentButtonsIncluded) {
  settle();
  Frame atoms = expectEverythingVisibleIsDrawn("atoms dashboard");
  EXPECT_TRUE(atoms.planned.count("btnRight"));
  EXPECT_TRUE(atoms.prepared.count("btnRight"));

  click("btnSpins");
  settle();
  click("pln17");
  settle();
  if (form.botMainMenu != 1) {  // advice moved to the bets view: back to the table
    click("btnSpins");
    settle();
  }
  ASSERT_EQ(form.botMainMenu, 1);
  Frame spins = expectEverythingVisibleIsDrawn("spins view");
  for (const char* b : {"btnAdd", "btnNext", "btnDel"}) {
    EXPECT_TRUE(spins.planned.count(b)) << b;
    EXPECT_TRUE(spins.prepared.count(b)) << b;
  }

  click("btnBets");
  settle();
  ASSERT_EQ(form.botMainMenu, 2);
  expectEverythingVisibleIsDrawn("bets view");

  click("btnBankroll");
  settle();
  ASSERT_EQ(form.botMainMenu, 3);
  expectEverythingVisibleIsDrawn("bankroll view");
}

// The program paints only the art its first frame shows before that frame, and the rest when the
// window is created: the first frame must look as if all of it were painted, and afterwards every
// picture must be what painting it all at once gives.
TEST(OpeningArt, TheFirstFrameNeedsNothingOfTheRestAndTheCreateEventPaintsIt) {
  struct Program {
    scene::VirtualClock clock;
    scene::Runtime rt{clock};
    app::TForm1 form;
    explicit Program(views::ArtPainting painting)
        : form(rt, app::FormOptions{
                       .cBot_con = 0, .randomSeed = 7, .drawing = views::makeCairoFormDrawing(painting)}) {}
    const scene::Bitmap& surface(const SceneObject& o) const {
      if (o.kind() == ObjectKind::ImagePlane) return rt.scene.images.at(o.bitmap).bitmap;
      return rt.scene.texture(o.material).bitmap;
    }
  };
  Program opening(views::ArtPainting::OpeningFirst);
  Program whole(views::ArtPainting::Kept);

  int pictures = 0;
  planFrame(opening.rt.scene, opening.rt.camera, [&](const SceneObject& o) -> std::optional<bool> {
    if (!hasSurface(opening.rt.scene, o)) return std::nullopt;
    const bool textured =
        o.kind() == ObjectKind::ImagePlane ||
        (o.kind() == ObjectKind::Plane && opening.rt.scene.findTexture(o.material) != nullptr);
    if (textured) {
      ++pictures;
      EXPECT_TRUE(opening.surface(o) == whole.surface(whole.rt.scene.at(o.name())))
          << o.name() << " shows a picture the first frame has not painted";
    }
    return o.kind() != ObjectKind::Plane;
  });
  EXPECT_GT(pictures, 40) << "the table's cells, the buttons and the tiles are in the first frame";

  opening.form.Form3DCreate();
  whole.form.Form3DCreate();
  for (const std::string& name : whole.rt.scene.textureNames()) {
    EXPECT_TRUE(opening.rt.scene.texture(name).bitmap == whole.rt.scene.texture(name).bitmap) << name;
  }
  ASSERT_EQ(opening.rt.scene.images.size(), whole.rt.scene.images.size());
  for (const auto& [id, image] : whole.rt.scene.images) {
    EXPECT_TRUE(opening.rt.scene.images.at(id).bitmap == image.bitmap) << id;
  }
}

}  // namespace
}  // namespace korvex::render
