/*
 * Checks the scene's data model: property paths, objects and their parents, materials, and image
 * lists. A table pairs each path with a direct reader of its field, so Scene::set and Scene::get
 * are judged against the object itself rather than against each other. Calls that must be refused
 * run through expectInvalidArgument, and the tests then look at the scene again to see that the
 * refusal left it alone. Every test builds its own Scene, so the constant table is all they share.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include "expect_error.h"
#include "scene/properties.h"
#include "scene/scene.h"

namespace korvex::scene {
namespace {

using test_support::expectInvalidArgument;

// The reader goes straight to the member, so a path that set and get both map to the same wrong
// field is still caught.
struct Field {
  std::string_view path;
  std::function<float(const SceneObject&)> read;
};

// Built once, on the first call. The views in it point at string literals, so they stay valid. A
// path newly accepted by the scene needs an entry here, or the size check against propertyPaths()
// fails.
const std::vector<Field>& fields() {
  static const std::vector<Field> f{
      {"Position.X", [](const SceneObject& o) { return o.position.x; }},
      {"Position.Y", [](const SceneObject& o) { return o.position.y; }},
      {"Position.Z", [](const SceneObject& o) { return o.position.z; }},
      {"Scale.X", [](const SceneObject& o) { return o.scale.x; }},
      {"Scale.Y", [](const SceneObject& o) { return o.scale.y; }},
      {"Scale.Z", [](const SceneObject& o) { return o.scale.z; }},
      {"RotationAngle.X", [](const SceneObject& o) { return o.rotationAngle.x; }},
      {"RotationAngle.Y", [](const SceneObject& o) { return o.rotationAngle.y; }},
      {"RotationAngle.Z", [](const SceneObject& o) { return o.rotationAngle.z; }},
      {"Width", [](const SceneObject& o) { return o.width; }},
      {"Height", [](const SceneObject& o) { return o.height; }},
      {"Depth", [](const SceneObject& o) { return o.depth; }},
      {"Opacity", [](const SceneObject& o) { return o.opacity; }},
  };
  return f;
}

// Values come in table order, so two snapshots can be compared element by element. Only the fields
// in the table are covered; name, parent and material are not.
std::vector<float> snapshot(const SceneObject& o) {
  std::vector<float> values;
  for (const Field& f : fields()) values.push_back(f.read(o));
  return values;
}

TEST(PropertyPaths, EachPathReadsAndWritesItsOwnField) {
  Scene scene;
  const SceneObject& obj = scene.add(ObjectKind::Plane, "obj");
  // Distinct values everywhere: a path wired to the wrong field, or two paths to one field, shows.
  for (std::size_t i = 0; i < fields().size(); ++i) scene.set("obj", fields()[i].path, 100.0f + float(i));
  // Reading starts only after all writes are done, so a later write that lands in an earlier field
  // shows. Position.X must still hold 100 after Opacity, the thirteenth entry, was given 112;
  // whole numbers this small are exact in a float.
  for (std::size_t i = 0; i < fields().size(); ++i) {
    SCOPED_TRACE(fields()[i].path);
    EXPECT_EQ(fields()[i].read(obj), 100.0f + float(i));
    EXPECT_EQ(scene.get("obj", fields()[i].path), 100.0f + float(i));
  }
  // The accepted paths are exactly these.
  ASSERT_EQ(propertyPaths().size(), fields().size());
  for (std::string_view p : propertyPaths()) {
    EXPECT_TRUE(std::any_of(fields().begin(), fields().end(), [&](const Field& f) { return f.path == p; }))
        << p;
  }
}

TEST(PropertyPaths, UnknownPathFailsLoudlyAndChangesNothing) {
  Scene scene;
  const SceneObject& obj = scene.add(ObjectKind::TextLayer, "txtLogo");
  const std::vector<float> before = snapshot(obj);
  // Near misses: an unknown component, wrong case, a group without its component, a trailing
  // space, and a component on a plain number. Matching must therefore be exact, with no trimming
  // or case folding.
  for (std::string_view bad :
       {"Position.W", "position.x", "Position", "Scale.X ", "Opacity.X", "Visible", ""}) {
    SCOPED_TRACE(bad);
    expectInvalidArgument([&] { scene.set("txtLogo", bad, 5.0f); }, {"txtLogo", bad});
    expectInvalidArgument([&] { (void)scene.get("txtLogo", bad); }, {"txtLogo", bad});
  }
  // Compared once after all the refused calls, so a write made by any of them to a listed field
  // would show here.
  EXPECT_EQ(snapshot(obj), before);
}

TEST(SceneObjects, UnknownObjectNameFailsLoudly) {
  Scene scene;
  scene.add(ObjectKind::Plane, "pln1");
  scene.addColor("matRed", 0xFFDC143C);
  expectInvalidArgument([&] { scene.set("pln2", "Width", 1); }, {"pln2"});
  expectInvalidArgument([&] { (void)scene.get("pln2", "Width"); }, {"pln2"});
  // The material exists, so the unknown object is the only possible cause of the refusal.
  expectInvalidArgument([&] { scene.setMaterial("pln2", "matRed"); }, {"pln2"});
  // Unlike the calls above, find answers a missing name with null. It also shows that none of the
  // refused calls created the object.
  EXPECT_EQ(scene.find("pln2"), nullptr);
}

TEST(SceneObjects, BadAdditionsAreRejectedAndLeaveTheSceneUnchanged) {
  Scene scene;
  SceneObject& table = scene.add(ObjectKind::Plane, "tableRoulette");
  // A mark to recognise the object by: one built anew in its place would not be expected to carry
  // this width.
  table.width = 3;
  Scene other;
  SceneObject& foreign = other.add(ObjectKind::Plane, "foreign");

  // The kind differs from the existing object's, so an overwrite would also show in kind() below.
  expectInvalidArgument([&] { scene.add(ObjectKind::ImagePlane, "tableRoulette"); }, {"tableRoulette"});
  expectInvalidArgument([&] { scene.add(ObjectKind::Plane, ""); }, {"name"});
  expectInvalidArgument([&] { scene.add(ObjectKind::Plane, "pln0", "tableMissing"); },
                        {"tableMissing", "pln0"});
  // The parent is a real object but belongs to another scene, so a reference is accepted only from
  // the scene being added to.
  expectInvalidArgument([&] { scene.add(ObjectKind::Plane, "pln0", foreign); }, {"foreign"});

  ASSERT_EQ(scene.objects().size(), 1u);
  // Comparing addresses shows that the very same object is still there, not an equal replacement.
  EXPECT_EQ(&scene.at("tableRoulette"), &table);
  EXPECT_EQ(table.kind(), ObjectKind::Plane);
  EXPECT_EQ(table.width, 3);
}

TEST(SceneObjects, ChildrenFindTheirParentByNameOrReferenceInCreationOrder) {
  Scene scene;
  SceneObject& panel = scene.add(ObjectKind::Plane, "tableBankroll");
  const SceneObject& byName = scene.add(ObjectKind::Plane, "btnSW2", "tableBankroll");
  const SceneObject& byRef = scene.add(ObjectKind::Plane, "btnSW4", panel);
  // panel was taken before two further additions, so this also needs objects to keep their address
  // as the scene grows.
  EXPECT_EQ(byName.parent(), &panel);
  EXPECT_EQ(byRef.parent(), &panel);
  std::vector<std::string> order;
  for (const auto& o : scene.objects()) order.push_back(o->name());
  EXPECT_EQ(order, (std::vector<std::string>{"tableBankroll", "btnSW2", "btnSW4"}));
}

TEST(Materials, TextureAndColourNamesShareOneNamespace) {
  Scene scene;
  scene.addTexture("matBankroll", 771, 268);
  scene.addColor("matRed", 0xFFDC143C);
  // The clash is tried in both directions, a colour on a texture's name and then the reverse;
  // afterwards each name must still have its first kind.
  expectInvalidArgument([&] { scene.addColor("matBankroll", 0xFF000000); }, {"matBankroll"});
  expectInvalidArgument([&] { scene.addTexture("matRed", 4, 4); }, {"matRed"});
  EXPECT_EQ(scene.materialKind("matBankroll"), MaterialKind::Texture);
  EXPECT_EQ(scene.materialKind("matRed"), MaterialKind::Color);
  EXPECT_EQ(scene.materialKind("matNone"), std::nullopt);
  EXPECT_EQ(scene.color("matRed").argb, 0xFFDC143Cu);
  // The name exists but as a colour, so looking it up as a texture is refused rather than
  // converted.
  expectInvalidArgument([&] { scene.texture("matRed"); }, {"matRed"});
  expectInvalidArgument([&] { scene.addTexture("matEmpty", 0, 10); }, {"0 x 10"});
  // The refused size must not leave the name registered.
  EXPECT_EQ(scene.materialKind("matEmpty"), std::nullopt);
}

TEST(Materials, SettingAMaterialChecksItExists) {
  Scene scene;
  SceneObject& btn = scene.add(ObjectKind::Plane, "btnAngry");
  scene.addTexture("matAnger_1", 90, 90);
  scene.addTexture("matAnger_2", 90, 90);
  scene.setMaterial("btnAngry", "matAnger_1");
  expectInvalidArgument([&] { scene.setMaterial("btnAngry", "matAnger_3"); }, {"matAnger_3"});
  // A refused change keeps the earlier material instead of clearing it.
  EXPECT_EQ(btn.material, "matAnger_1");
  scene.setMaterial("btnAngry", "matAnger_2");
  EXPECT_EQ(btn.material, "matAnger_2");
}

TEST(Materials, TextureStartsTransparentAndCountsItsChanges) {
  Scene scene;
  TextureMaterial& paper = scene.addTexture("matPrognoz", 771, 268);
  ASSERT_EQ(paper.bitmap.pixels.size(), 771u * 268u);
  EXPECT_TRUE(
      std::all_of(paper.bitmap.pixels.begin(), paper.bitmap.pixels.end(), [](auto p) { return p == 0; }));

  const Bitmap clean = paper.bitmap;  // a saved clean copy
  // Saved before the pixel is touched, as a user of the bitmap would remember which state it last
  // took over.
  const auto uploaded = paper.generation;
  paper.bitmap.pixels[5] = 0xFF00FF00;
  // A direct write to the pixels is followed by an explicit markChanged(), while assign() below
  // has to change the generation by itself.
  paper.markChanged();
  EXPECT_NE(paper.generation, uploaded);
  const auto drawn = paper.generation;
  paper.assign(clean);
  EXPECT_EQ(paper.bitmap, clean);
  // The pixels equal the clean copy again, yet the generation must differ from the drawn state's,
  // or whoever compares generations would keep showing the drawn pixels. Only inequality is
  // required, not a rising count.
  EXPECT_NE(paper.generation, drawn);
}

TEST(ImageLists, ItemsAndBitmapsByIndex) {
  Scene scene;
  scene.addImageList("imgOCR", {{"ItemProfit", {"profit_banner", "profit_cell"}}, {"ItemKX", {"kx_banner"}}});
  const ImageList& list = scene.imageList("imgOCR");
  ASSERT_EQ(list.items.size(), 2u);
  EXPECT_EQ(list.items[1].name, "ItemKX");
  EXPECT_EQ(list.items[0].bitmaps[1], "profit_cell");
  // Passing just a name is allowed, so the repeated name is what gets this refused.
  expectInvalidArgument([&] { scene.addImageList("imgOCR"); }, {"imgOCR"});
  expectInvalidArgument([&] { scene.imageList("imgNone"); }, {"imgNone"});
}

}  // namespace
}  // namespace korvex::scene
