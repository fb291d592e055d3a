// paintArt: every picture of the scene, group by group (see art_draw.h for the groups).
//
// The pictures depend on nothing but the textures' pixel sizes, and painting them all takes far
// longer than copying them (Pango text and gradients over some three million pixels). So the
// first call paints and keeps a copy; every later call whose scene has the same textures at the
// same sizes gets the copy. Tests and tools build many windows in one process; each pays only the
// copy. The kept copy is never changed after it is made.
#include "render/art.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "render/art_draw.h"

namespace korvex::render {

namespace {

struct PaintedArt {
  std::vector<std::pair<std::string, scene::Bitmap>> textures;
  std::vector<std::pair<std::string, scene::Bitmap>> images;
};

PaintedArt keepOf(const scene::Scene& scene, const art::ArtTarget& target) {
  PaintedArt art;
  for (const std::string& name : target.textures()) art.textures.emplace_back(name, scene.texture(name).bitmap);
  for (const std::string& id : target.images()) art.images.emplace_back(id, scene.images.at(id).bitmap);
  return art;
}

// Copies the kept art into `scene`; false (and nothing copied) when a texture is missing or of
// another size there.
bool copyInto(const PaintedArt& art, scene::Scene& scene) {
  for (const auto& [name, bitmap] : art.textures) {
    const scene::TextureMaterial* t = scene.findTexture(name);
    if (t == nullptr || t->bitmap.width != bitmap.width || t->bitmap.height != bitmap.height) return false;
  }
  for (const auto& [name, bitmap] : art.textures) scene.texture(name).assign(bitmap);
  for (const auto& [id, bitmap] : art.images) {
    scene::Scene::StoredImage& image = scene.images[id];
    image.bitmap = bitmap;
    ++image.generation;
  }
  return true;
}

void paintOpening(art::ArtTarget& target) {
  art::paintTableArt(target);
  art::paintButtonArt(target);
  art::paintTileArt(target);
  art::paintPanelArt(target);
  art::paintHeaderArt(target);
}

void paintRest(art::ArtTarget& target) {
  art::paintCasinoArt(target);
}

std::mutex keptMutex;
std::unique_ptr<const PaintedArt> kept;  // guarded by keptMutex

}  // namespace

void forgetKeptArt() {
  const std::lock_guard<std::mutex> lock(keptMutex);
  kept.reset();
}

void paintArt(scene::Scene& scene, bool keep) {
  const std::lock_guard<std::mutex> lock(keptMutex);
  if (kept && copyInto(*kept, scene)) return;

  art::ArtTarget target(scene);
  paintOpening(target);
  paintRest(target);
  if (!kept && keep) kept = std::make_unique<const PaintedArt>(keepOf(scene, target));
}

void paintOpeningArt(scene::Scene& scene) {
  art::ArtTarget target(scene);
  paintOpening(target);
}

void paintRestOfArt(scene::Scene& scene) {
  art::ArtTarget target(scene);
  paintRest(target);
}

}  // namespace korvex::render
