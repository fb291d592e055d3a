// Sections:
//   1. Shaders and GL helpers
//   2. Texture cache: materials, stored images, rasterized texts
//   3. GlRenderer: one frame
#include "render/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "render/draw_plan.h"
#include "render/text_raster.h"
#include "scene/transform.h"

namespace korvex::render {
namespace {

using scene::ObjectKind;
using scene::SceneObject;

// Values keyed by scene object for one frame: a vector sorted by address, searched by bisection.
// Refilled every frame, it allocates nothing once its capacity has grown (a hash map would free
// and allocate a node per object per frame).
template <typename T>
class ByObject {
 public:
  using Item = std::pair<const SceneObject*, T>;
  void clear() { items_.clear(); }
  void add(const SceneObject* object, const T& value) { items_.emplace_back(object, value); }
  // Call after the last add() and before find().
  void sort() {
    std::sort(items_.begin(), items_.end(),
              [](const Item& a, const Item& b) { return std::less<const SceneObject*>()(a.first, b.first); });
  }
  T* find(const SceneObject* object) {
    const auto it = std::lower_bound(items_.begin(), items_.end(), object, [](const Item& item, const SceneObject* o) {
      return std::less<const SceneObject*>()(item.first, o);
    });
    return it != items_.end() && it->first == object ? &it->second : nullptr;
  }
  std::vector<Item>& items() { return items_; }

 private:
  std::vector<Item> items_;
};

// ---------------------------------------------------------------------------------------------
// 1. Shaders and GL helpers

// Every object is the unit quad (-0.5..0.5 in its local X and Y) under its model matrix; local
// (-0.5, -0.5) is the top-left corner of its picture, which is the first row of the bitmap.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 corner;
uniform mat4 mvp;
out vec2 uv;
void main() {
  uv = corner + vec2(0.5);
  gl_Position = mvp * vec4(corner, 0.0, 1.0);
}
)";

// Premultiplied colours throughout: the texel times the premultiplied tint (opacity, colour).
// Fully transparent fragments are dropped so they neither blend nor write depth.
constexpr const char* kFragmentShader = R"(#version 330 core
in vec2 uv;
uniform sampler2D picture;
uniform vec4 tint;
out vec4 color;
void main() {
  vec4 c = texture(picture, uv) * tint;
  if (c.a < 0.004) discard;
  color = c;
}
)";

GLuint compile(GLenum type, const char* source) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == 0) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    glDeleteShader(shader);
    throw std::runtime_error(std::string("renderer: shader does not compile: ") + log);
  }
  return shader;
}

GLuint link(GLuint vertex, GLuint fragment) {
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  glDetachShader(program, vertex);
  glDetachShader(program, fragment);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == 0) {
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    glDeleteProgram(program);
    throw std::runtime_error(std::string("renderer: shaders do not link: ") + log);
  }
  return program;
}

// Premultiplied RGBA floats of an ARGB colour (straight alpha), times `opacity`.
std::array<float, 4> premultiplied(std::uint32_t argb, float opacity) {
  const float a = static_cast<float>((argb >> 24) & 0xFF) / 255.0f * opacity;
  auto channel = [&](int shift) { return static_cast<float>((argb >> shift) & 0xFF) / 255.0f * a; };
  return {channel(16), channel(8), channel(0), a};
}

// ---------------------------------------------------------------------------------------------
// 2. Texture cache

struct GlTexture {
  GLuint id = 0;
  int width = 0;
  int height = 0;
  bool alpha = false;       // some texel is not fully opaque
  std::uint64_t serial = 0;  // changes with every upload, so a frame knows the picture changed
};

std::uint64_t nextUploadSerial() {
  static std::uint64_t serial = 0;
  return ++serial;
}

// Uploads a premultiplied ARGB32 bitmap (native 32-bit words) with mipmaps; false when the bitmap
// is empty or inconsistent, leaving the texture as it was.
bool upload(GlTexture& t, const scene::Bitmap& b, bool knownAlpha) {
  const auto count = static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height);
  if (b.width <= 0 || b.height <= 0 || b.pixels.size() != count) return false;
  if (t.id == 0) glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // GL_UNSIGNED_INT_8_8_8_8_REV with GL_BGRA reads each native word as A,R,G,B from high to low
  // byte on any byte order: exactly Cairo's ARGB32.
  const bool sameSize = t.width == b.width && t.height == b.height;
  if (!sameSize) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  // The whole mipmap chain, down to 1 × 1, each level halved from the one before (halveInto).
  static thread_local scene::Bitmap levels[2];
  const scene::Bitmap* level = &b;
  for (int i = 0;; ++i) {
    if (sameSize) {
      glTexSubImage2D(GL_TEXTURE_2D, i, 0, 0, level->width, level->height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                      level->pixels.data());
    } else {
      glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, level->width, level->height, 0, GL_BGRA,
                   GL_UNSIGNED_INT_8_8_8_8_REV, level->pixels.data());
    }
    if (level->width == 1 && level->height == 1) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, i);
      break;
    }
    scene::Bitmap& next = levels[i % 2];
    halveInto(*level, next);
    level = &next;
  }
  t.width = b.width;
  t.height = b.height;
  t.alpha = knownAlpha || hasTransparentPixels(b);
  t.serial = nextUploadSerial();
  return true;
}

void release(GlTexture& t) {
  if (t.id != 0) glDeleteTextures(1, &t.id);
  t = {};
}

struct VersionedTexture {
  GlTexture gl;
  std::uint64_t generation = 0;
  bool loaded = false;
};

struct TextTexture {
  GlTexture gl;
  std::string key;  // what the bitmap was rasterized from
  bool loaded = false;
};

// A 3D text's face is rasterized at about the density it shows with on screen (rounded up to a
// step of 8 pixels per unit so small moves do not rasterize it again): small text stays crisp
// instead of being shrunk from a larger picture.
float text3DPixelsPerUnit(const SceneObject& o, const scene::Camera& camera, int pictureHeight) {
  const float depth = -scene::transformPoint(camera.view() * scene::worldMatrix(o), {0, 0, 0}).z;
  if (!(depth > camera.nearPlane)) return 64;
  const float onScreen =
      static_cast<float>(pictureHeight) / (2 * depth * std::tan(scene::radians(camera.fovYDegrees) / 2));
  const float stretch = std::max({std::abs(o.scale.x), std::abs(o.scale.y), 0.25f});
  return std::clamp(std::ceil(onScreen * stretch / 8) * 8, 8.0f, 512.0f);
}

// How many times its own resolution a text layer is rasterized at so that it is not stretched on
// screen: 1 at the window's base size, more on a large window, in quarter steps. Measured at the
// camera's distance, where the view panels stand, so animations do not rasterize it again.
float textLayerDensity(const SceneObject& o, const scene::Camera& camera, int pictureHeight) {
  const float resolution = o.look.resolution > 0 ? o.look.resolution : 1;
  const float onScreen = static_cast<float>(pictureHeight) /
                         (2 * camera.distance * std::tan(scene::radians(camera.fovYDegrees) / 2));
  return std::clamp(std::ceil(onScreen / resolution * 4 - 0.05f) / 4, 1.0f, 4.0f);
}

// What a text's picture is rasterized from, as bytes to compare each frame without formatting.
std::string textKey(const SceneObject& o, float perUnit) {
  std::string key = o.text;
  key += '\x1f';
  key += o.look.fontFamily;
  key += '\x1f';
  const float numbers[] = {o.look.fontSize, o.look.resolution, o.width, o.height, perUnit};
  key.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
  const std::uint32_t flags[] = {o.look.color, o.look.bold ? 1u : 0u, static_cast<std::uint32_t>(o.look.align),
                                  o.look.middle ? 1u : 0u};
  key.append(reinterpret_cast<const char*>(flags), sizeof flags);
  return key;
}

// What one object draws with in this frame.
struct Surface {
  GLuint texture = 0;
  std::uint64_t serial = 0;
  std::array<float, 4> tint{1, 1, 1, 1};  // premultiplied, opacity not yet applied
  bool alpha = false;
  bool cullBack = false;
};

}  // namespace

struct GlRenderer::State {
  GLuint program = 0;
  GLint mvpLocation = -1;
  GLint tintLocation = -1;
  GLint pictureLocation = -1;
  GLuint vao = 0;
  GLuint vbo = 0;
  GLuint white = 0;  // 1 × 1 opaque white: colour materials draw it tinted

  std::unordered_map<const scene::TextureMaterial*, VersionedTexture> materials;
  std::unordered_map<std::string, VersionedTexture> images;
  std::unordered_map<const SceneObject*, TextTexture> texts;
  ByObject<Surface> frame;  // this frame's surfaces

  RendererStats* stats = nullptr;
  const scene::Camera* camera = nullptr;  // of the frame being prepared
  int pictureHeight = 0;                  // framebuffer rows the client area's height fills

  ~State() {
    for (auto& [_, t] : materials) release(t.gl);
    for (auto& [_, t] : images) release(t.gl);
    for (auto& [_, t] : texts) release(t.gl);
    if (white != 0) glDeleteTextures(1, &white);
    if (vbo != 0) glDeleteBuffers(1, &vbo);
    if (vao != 0) glDeleteVertexArrays(1, &vao);
    if (program != 0) glDeleteProgram(program);
  }

  const GlTexture* versioned(VersionedTexture& t, const scene::Bitmap& bitmap, std::uint64_t generation) {
    if (!t.loaded || t.generation != generation) {
      if (!upload(t.gl, bitmap, false)) return nullptr;
      t.loaded = true;
      t.generation = generation;
      ++stats->uploads;
    }
    return &t.gl;
  }

  const GlTexture* text(const SceneObject& o) {
    TextTexture& t = texts[&o];
    // A 3D text's pixels per unit; a text layer's density over its own resolution.
    const float perUnit = o.kind() == ObjectKind::Text3D ? text3DPixelsPerUnit(o, *camera, pictureHeight)
                                                         : textLayerDensity(o, *camera, pictureHeight);
    std::string key = textKey(o, perUnit);
    if (!t.loaded || t.key != key) {
      const scene::Bitmap bitmap =
          o.kind() == ObjectKind::Text3D ? rasterizeText3D(o, perUnit) : rasterizeTextLayer(o, perUnit);
      if (!upload(t.gl, bitmap, true)) return nullptr;
      t.loaded = true;
      t.key = std::move(key);
      ++stats->uploads;
    }
    return &t.gl;
  }

  // Prepares the object's texture (uploading what changed); nullopt when it has nothing to show.
  std::optional<Surface> prepare(const scene::Scene& scene, const SceneObject& o) {
    Surface s;
    const GlTexture* t = nullptr;
    switch (o.kind()) {
      case ObjectKind::Plane:
        if (auto* m = scene.findTexture(o.material)) {
          t = versioned(materials[m], m->bitmap, m->generation);
        } else if (auto* c = scene.findColor(o.material)) {
          s.texture = white;
          s.tint = premultiplied(c->argb, 1);
          s.alpha = (c->argb >> 24) != 0xFF;
          return s;
        } else {
          return std::nullopt;
        }
        break;
      case ObjectKind::TextLayer:
        t = text(o);
        s.cullBack = !o.look.twoSided;
        break;
      case ObjectKind::Text3D: {
        t = text(o);
        const auto* c = scene.findColor(o.material);
        s.tint = premultiplied(c != nullptr ? c->argb : o.look.color, 1);
        break;
      }
      case ObjectKind::ImagePlane: {
        const auto it = scene.images.find(o.bitmap);
        if (it == scene.images.end()) return std::nullopt;
        t = versioned(images[o.bitmap], it->second.bitmap, it->second.generation);
        s.cullBack = !o.look.twoSided;
        break;
      }
    }
    if (t == nullptr) return std::nullopt;
    s.texture = t->id;
    s.serial = t->serial;
    s.alpha = t->alpha;
    return s;
  }
};

// ---------------------------------------------------------------------------------------------
// 3. GlRenderer: one frame
//
// The scene is drawn into an offscreen framebuffer that keeps the last frame. Each frame compares
// every drawn object's state (matrix, tint, picture, culling, depth writing) with the last frame's
// and redraws only the pixels where something changed: the union of the changed objects' old and
// new screen rectangles, under a scissor. The whole framebuffer is then copied to the window. So a
// drifting mascot costs a small rectangle, not the whole window.

namespace {

struct DrawnState {
  scene::Mat4 mvp;
  std::array<float, 4> tint{};
  GLuint texture = 0;
  std::uint64_t serial = 0;
  bool cullBack = false;
  bool writesDepth = true;
  PixelRect bounds;
  bool stillShown = false;  // found again in the frame being prepared

  bool sameLook(const DrawnState& o) const {
    return mvp.m == o.mvp.m && tint == o.tint && texture == o.texture && serial == o.serial &&
           cullBack == o.cullBack && writesDepth == o.writesDepth;
  }
};

}  // namespace

struct GlRenderer::Target {
  bool offscreen = false;  // drawing into `framebuffer` (else into the window's back buffer)
  GLuint framebuffer = 0;  // 0: the window's
  GLuint color = 0;
  GLuint depth = 0;
  int width = 0;
  int height = 0;
  bool valid = false;  // holds the last frame
  std::uint32_t background = 0;
  ByObject<DrawnState> drawn;  // the last frame's objects

  ~Target() { release(); }
  void release() {
    if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
    if (color != 0) glDeleteTextures(1, &color);
    if (depth != 0) glDeleteRenderbuffers(1, &depth);
    framebuffer = color = depth = 0;
    width = height = 0;
    valid = false;
    drawn.clear();
  }
  // Makes the target fit; false when it holds no previous frame to build on.
  bool ensure(Presentation presentation, int w, int h) {
    const bool wantOffscreen = presentation == Presentation::SwapWhole;
    if (valid && wantOffscreen == offscreen && w == width && h == height) return true;
    release();
    offscreen = wantOffscreen;
    width = w;
    height = h;
    if (!offscreen) return false;
    // A texture given BGRA data as its format hint: drivers that store it as BGRA (Mesa does)
    // then copy it to the window's BGRA back buffer without converting.
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      release();
      throw std::runtime_error("renderer: the offscreen framebuffer is incomplete");
    }
    return false;
  }
};

GlRenderer::GlRenderer() : state_(std::make_unique<State>()), target_(std::make_unique<Target>()) {
  State& s = *state_;
  s.stats = &stats_;
  s.program = link(compile(GL_VERTEX_SHADER, kVertexShader), compile(GL_FRAGMENT_SHADER, kFragmentShader));
  s.mvpLocation = glGetUniformLocation(s.program, "mvp");
  s.tintLocation = glGetUniformLocation(s.program, "tint");
  s.pictureLocation = glGetUniformLocation(s.program, "picture");

  // Two triangles, clockwise as the viewer sees a plane facing them (see glFrontFace below).
  const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
  glGenVertexArrays(1, &s.vao);
  glBindVertexArray(s.vao);
  glGenBuffers(1, &s.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);

  const std::uint32_t whitePixel = 0xFFFFFFFF;
  glGenTextures(1, &s.white);
  glBindTexture(GL_TEXTURE_2D, s.white);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &whitePixel);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    throw std::runtime_error("renderer: GL error " + std::to_string(error) + " while setting up");
  }
}

GlRenderer::~GlRenderer() = default;

std::string GlRenderer::describeContext() {
  auto text = [](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return std::string(s != nullptr ? s : "?");
  };
  return text(GL_RENDERER) + ", OpenGL " + text(GL_VERSION);
}

void GlRenderer::finish() { glFinish(); }

void GlRenderer::invalidate() { target_->valid = false; }

PixelRect GlRenderer::render(const scene::Scene& scene, const scene::Camera& camera, std::uint32_t background,
                             int drawableWidth, int drawableHeight, Presentation presentation) {
  State& s = *state_;
  Target& t = *target_;
  stats_.uploads = 0;
  s.frame.clear();
  s.camera = &camera;
  // The picture keeps the client area's shape: centred, with bars of background where the window's
  // shape differs. pictureRect counts rows from the top, as the window does; GL counts from the
  // bottom.
  const PixelRect fromTop =
      pictureRect(drawableWidth, drawableHeight, camera.viewportWidth / camera.viewportHeight);
  const PixelRect picture{fromTop.x0, drawableHeight - fromTop.y1, fromTop.x1, drawableHeight - fromTop.y0};
  s.pictureHeight = picture.y1 - picture.y0;
  const std::uint32_t opaqueBackground = background | 0xFF000000u;
  const bool full = !t.ensure(presentation, drawableWidth, drawableHeight) || t.background != opaqueBackground;
  t.background = opaqueBackground;
  t.valid = true;

  const scene::Mat4 viewProjection = camera.projection() * camera.view();
  const auto plan = planFrame(scene, camera, [&](const SceneObject& o) -> std::optional<bool> {
    // Nothing of it on screen (a view's panel flipped away, a hidden view's cells): its picture is
    // neither painted into text nor uploaded until it comes into sight.
    const scene::Mat4 mvp = viewProjection * scene::worldMatrix(o) * scene::scaling({o.width, o.height, 1});
    if (screenBounds(mvp, picture).empty()) return std::nullopt;
    const auto surface = s.prepare(scene, o);
    if (!surface) return std::nullopt;
    s.frame.add(&o, *surface);
    return surface->alpha;
  });

  // This frame's states and the pixels that changed since the last frame.
  s.frame.sort();
  std::vector<std::pair<const SceneObject*, DrawnState>> now;
  now.reserve(plan.size());
  for (const DrawItem& item : plan) {
    const Surface* found = s.frame.find(item.object);
    if (found == nullptr) continue;
    const Surface& surface = *found;
    DrawnState d;
    d.mvp = viewProjection * item.model;
    for (std::size_t i = 0; i < 4; ++i) d.tint[i] = surface.tint[i] * item.opacity;
    d.texture = surface.texture;
    d.serial = surface.serial;
    d.cullBack = surface.cullBack;
    d.writesDepth = item.object->writesDepth;
    d.bounds = screenBounds(d.mvp, picture);
    now.emplace_back(item.object, d);
  }
  PixelRect dirty;
  if (full) {
    dirty = {0, 0, drawableWidth, drawableHeight};
  } else {
    for (const auto& [object, d] : now) {
      DrawnState* old = t.drawn.find(object);
      if (old == nullptr) {
        dirty = unite(dirty, d.bounds);
        continue;
      }
      if (!old->sameLook(d)) dirty = unite(dirty, unite(d.bounds, old->bounds));
      old->stillShown = true;
    }
    for (const auto& [object, d] : t.drawn.items()) {
      if (!d.stillShown) dirty = unite(dirty, d.bounds);  // gone since
    }
  }
  t.drawn.clear();
  for (const auto& [object, d] : now) t.drawn.add(object, d);
  t.drawn.sort();

  std::size_t drawn = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
  glViewport(picture.x0, picture.y0, picture.x1 - picture.x0, picture.y1 - picture.y0);
  if (!dirty.empty()) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(dirty.x0, dirty.y0, dirty.x1 - dirty.x0, dirty.y1 - dirty.y0);
    const auto bg = premultiplied(opaqueBackground, 1);
    glClearColor(bg[0], bg[1], bg[2], 1);
    glClearDepth(1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);  // on a tie the later-drawn object shows, as hit-testing picks it
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Seen by the viewer, a plane facing them runs top-left, top-right, bottom-right: clockwise.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);

    glUseProgram(s.program);
    glUniform1i(s.pictureLocation, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(s.vao);
    for (const auto& [object, d] : now) {
      if (!d.bounds.intersects(dirty)) continue;
      if (d.cullBack) {
        glEnable(GL_CULL_FACE);
      } else {
        glDisable(GL_CULL_FACE);
      }
      glDepthMask(d.writesDepth ? GL_TRUE : GL_FALSE);
      glUniformMatrix4fv(s.mvpLocation, 1, GL_FALSE, d.mvp.data());
      glUniform4f(s.tintLocation, d.tint[0], d.tint[1], d.tint[2], d.tint[3]);
      glBindTexture(GL_TEXTURE_2D, d.texture);
      glDrawArrays(GL_TRIANGLES, 0, 6);
      ++drawn;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
  }
  if (t.offscreen) {
    // The window's back buffer holds nothing reliable after a swap: copy the whole frame.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, drawableWidth, drawableHeight, 0, 0, drawableWidth, drawableHeight,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  stats_.objectsDrawn = drawn;
  stats_.redrawnFraction = static_cast<double>(dirty.area()) /
                           static_cast<double>(std::max(1LL, static_cast<long long>(drawableWidth) * drawableHeight));
  stats_.texturesHeld = s.materials.size() + s.images.size() + s.texts.size() + 1;
  return dirty;
}

}  // namespace korvex::render
