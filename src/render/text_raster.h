// Rasterizing the scene's texts into bitmaps (Pango through the canvas): a text layer at its
// resolution, and the front face of a 3D text as a coverage mask to colour with its material.
#pragma once

#include <string_view>

#include "scene/materials.h"
#include "scene/object.h"

namespace korvex::render {

// A text layer's picture: Width × resolution by Height × resolution pixels, the text in the layer's
// look, a line per line break ("\n" or "\r\n") and a line wider than the layer going on below, at
// the top (or in the middle, as the look says), placed across the width by the look's alignment,
// transparent elsewhere. `density` > 1 draws the same picture with that many times the pixels
// each way, for a window shown larger than its base size.
scene::Bitmap rasterizeTextLayer(const scene::SceneObject& layer, float density = 1);

// A 3D text's front face: white text on transparent ground, centred in a bitmap of about
// `pixelsPerUnit` pixels per scene unit of the object's Width × Height; the renderer tints it with
// the object's colour material.
scene::Bitmap rasterizeText3D(const scene::SceneObject& text, float pixelsPerUnit);

}  // namespace korvex::render
