/*
 * Stores objects, materials and image lists, each allocated on its own so that references stay
 * valid while the containers grow. Objects sit in a vector for creation order and in a name index
 * for lookup. The add functions check everything first and store last, so a refused call changes
 * nothing. Lookups come in two forms: the find functions return null for an absent name, and the
 * others build on them or on the map and throw.
 */
#include "scene/scene.h"

#include <algorithm>
#include <stdexcept>

#include "scene/properties.h"

namespace korvex::scene {
namespace {

std::string quoted(std::string_view s) {
  return "'" + std::string(s) + "'";
}

}  // namespace

SceneObject& Scene::add(ObjectKind kind, std::string name) {
  return insert(kind, std::move(name), nullptr);
}

SceneObject& Scene::add(ObjectKind kind, std::string name, SceneObject& parent) {
  // Compares addresses, not just names: a parent from another scene is refused even when this
  // scene has an object of the same name.
  if (find(parent.name()) != &parent) {
    throw std::invalid_argument("scene: parent " + quoted(parent.name()) + " of " + quoted(name) +
                                " belongs to another scene");
  }
  return insert(kind, std::move(name), &parent);
}

SceneObject& Scene::add(ObjectKind kind, std::string name, std::string_view parentName) {
  SceneObject* parent = find(parentName);
  if (parent == nullptr) {
    throw std::invalid_argument("scene: parent " + quoted(parentName) + " of " + quoted(name) +
                                " does not exist");
  }
  return insert(kind, std::move(name), parent);
}

// The shared end of the three add() overloads, which have already resolved the parent; null means
// a top-level object.
SceneObject& Scene::insert(ObjectKind kind, std::string name, SceneObject* parent) {
  if (name.empty()) throw std::invalid_argument("scene: an object needs a name");
  if (byName_.contains(name)) {
    throw std::invalid_argument("scene: an object named " + quoted(name) + " already exists");
  }
  // The name is copied into the object here because the index takes the original by move two lines
  // down. Both must hold the same text, or find() would miss the object.
  objects_.push_back(std::make_unique<SceneObject>(kind, name, parent));
  SceneObject& object = *objects_.back();
  byName_.emplace(std::move(name), &object);
  return object;
}

// The index hashes string views directly, so a lookup builds no temporary string. The result is
// mutable even from a const scene.
SceneObject* Scene::find(std::string_view name) const {
  const auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

SceneObject& Scene::at(std::string_view name) const {
  SceneObject* object = find(name);
  if (object == nullptr) throw std::invalid_argument("scene: no object named " + quoted(name));
  return *object;
}

float Scene::get(std::string_view object, std::string_view path) const {
  // The cast picks the const overload of property(), which returns the value instead of a
  // reference.
  return property(static_cast<const SceneObject&>(at(object)), path);
}

void Scene::set(std::string_view object, std::string_view path, float value) {
  // Writes straight into the object's field: the value is not range-checked and nobody is
  // notified.
  property(at(object), path) = value;
}

void Scene::checkNewMaterialName(const std::string& name) const {
  if (name.empty()) throw std::invalid_argument("scene: a material needs a name");
  // Looks through textures and colours alike, so a colour cannot take a texture's name. That keeps
  // materialKind() unambiguous, since it returns the first match.
  if (materialKind(name)) {
    throw std::invalid_argument("scene: a material named " + quoted(name) + " already exists");
  }
}

TextureMaterial& Scene::addTexture(std::string name, int width, int height, float density) {
  checkNewMaterialName(name);
  // At density 1 units and pixels are the same, so the size goes to the constructor without
  // rounding. At density 2, 100 x 50 units become 200 x 100 pixels.
  Bitmap bitmap = density == 1 ? Bitmap(width, height) : Bitmap::ofUnits(width, height, density);
  auto material = std::make_unique<TextureMaterial>(TextureMaterial{name, std::move(bitmap), 0});
  // Taken before the pointer moves into the map; the material itself stays where it is, so the
  // reference remains good.
  TextureMaterial& ref = *material;
  textures_.emplace(std::move(name), std::move(material));
  return ref;
}

ColorMaterial& Scene::addColor(std::string name, std::uint32_t argb) {
  checkNewMaterialName(name);
  auto material = std::make_unique<ColorMaterial>(ColorMaterial{name, argb});
  ColorMaterial& ref = *material;
  colors_.emplace(std::move(name), std::move(material));
  return ref;
}

TextureMaterial* Scene::findTexture(std::string_view name) const {
  const auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second.get();
}

std::vector<std::string> Scene::textureNames() const {
  std::vector<std::string> names;
  names.reserve(textures_.size());
  for (const auto& entry : textures_) names.push_back(entry.first);
  // The hash map has no defined order, so sorting is what makes the result the same from run to
  // run.
  std::sort(names.begin(), names.end());
  return names;
}

ColorMaterial* Scene::findColor(std::string_view name) const {
  const auto it = colors_.find(name);
  return it == colors_.end() ? nullptr : it->second.get();
}

TextureMaterial& Scene::texture(std::string_view name) const {
  TextureMaterial* material = findTexture(name);
  if (material == nullptr) throw std::invalid_argument("scene: no texture material named " + quoted(name));
  return *material;
}

ColorMaterial& Scene::color(std::string_view name) const {
  ColorMaterial* material = findColor(name);
  if (material == nullptr) throw std::invalid_argument("scene: no colour material named " + quoted(name));
  return *material;
}

std::optional<MaterialKind> Scene::materialKind(std::string_view name) const {
  if (findTexture(name) != nullptr) return MaterialKind::Texture;
  if (findColor(name) != nullptr) return MaterialKind::Color;
  return std::nullopt;
}

void Scene::setMaterial(std::string_view object, std::string_view material) {
  SceneObject& target = at(object);
  // An empty name fails here as well, since no material can have one; to leave an object without a
  // material, clear its field directly.
  if (!materialKind(material)) {
    throw std::invalid_argument("scene: no material named " + quoted(material) + " (for " + quoted(object) +
                                ")");
  }
  target.material = std::string(material);
}

// Image lists have their own names, apart from objects and materials. The bitmap ids in the items
// are stored as given and not looked up in `images`.
ImageList& Scene::addImageList(std::string name, std::vector<ImageListItem> items) {
  if (name.empty()) throw std::invalid_argument("scene: an image list needs a name");
  if (imageLists_.contains(name)) {
    throw std::invalid_argument("scene: an image list named " + quoted(name) + " already exists");
  }
  auto list = std::make_unique<ImageList>(ImageList{name, std::move(items)});
  ImageList& ref = *list;
  imageLists_.emplace(std::move(name), std::move(list));
  return ref;
}

ImageList& Scene::imageList(std::string_view name) const {
  const auto it = imageLists_.find(name);
  if (it == imageLists_.end()) throw std::invalid_argument("scene: no image list named " + quoted(name));
  return *it->second;
}

}  // namespace korvex::scene
