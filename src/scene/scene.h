// The scene container: owns the objects (in creation order, found by name), the materials and the
// image lists. Pure data and lookups; time, animation and hit-testing live in other units.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "scene/materials.h"
#include "scene/object.h"

namespace korvex::scene {

class Scene {
 public:
  Scene() = default;
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Objects. Names are unique and non-empty; a parent must already be in this scene, so creation
  // order is also a valid drawing order (parents before children). Objects are never removed:
  // references and pointers to them stay valid for the scene's life. Bad input throws
  // std::invalid_argument and leaves the scene unchanged.
  SceneObject& add(ObjectKind kind, std::string name);
  SceneObject& add(ObjectKind kind, std::string name, SceneObject& parent);
  SceneObject& add(ObjectKind kind, std::string name, std::string_view parentName);

  SceneObject* find(std::string_view name) const;  // nullptr when absent
  SceneObject& at(std::string_view name) const;    // throws std::invalid_argument when absent
  const std::vector<std::unique_ptr<SceneObject>>& objects() const { return objects_; }

  // Float properties by object name and path (see properties.h); unknown names throw.
  float get(std::string_view object, std::string_view path) const;
  void set(std::string_view object, std::string_view path, float value);

  // Materials. Texture and colour materials share one namespace of unique names.
  // A texture of width × height units, painted at `density` pixels per unit (see Bitmap).
  TextureMaterial& addTexture(std::string name, int width, int height, float density = 1);
  ColorMaterial& addColor(std::string name, std::uint32_t argb);
  TextureMaterial* findTexture(std::string_view name) const;
  ColorMaterial* findColor(std::string_view name) const;
  TextureMaterial& texture(std::string_view name) const;  // throws when absent
  std::vector<std::string> textureNames() const;          // sorted
  ColorMaterial& color(std::string_view name) const;      // throws when absent
  std::optional<MaterialKind> materialKind(std::string_view name) const;
  // Sets an object's material after checking both names exist; throws otherwise.
  void setMaterial(std::string_view object, std::string_view material);

  // Image lists.
  ImageList& addImageList(std::string name, std::vector<ImageListItem> items = {});
  ImageList& imageList(std::string_view name) const;  // throws when absent

  // Bitmaps of image planes and image-list items, by id (an image plane's `bitmap` names one).
  // Whoever changes one bumps its generation so a renderer uploads it again.
  struct StoredImage {
    Bitmap bitmap;
    std::uint64_t generation = 0;
  };
  std::map<std::string, StoredImage, std::less<>> images;

  // Pixels per unit the program's pictures are painted at (the layout's textures and the stored
  // images): 1 for a window at its base size, more for a large one.
  float artDensity = 1;

 private:
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  template <typename T>
  using ByName = std::unordered_map<std::string, std::unique_ptr<T>, NameHash, std::equal_to<>>;

  SceneObject& insert(ObjectKind kind, std::string name, SceneObject* parent);
  void checkNewMaterialName(const std::string& name) const;

  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::unordered_map<std::string, SceneObject*, NameHash, std::equal_to<>> byName_;
  ByName<TextureMaterial> textures_;
  ByName<ColorMaterial> colors_;
  ByName<ImageList> imageLists_;
};

}  // namespace korvex::scene
