// The program's art: every texture material's picture and every bitmap of the image store (logo
// banners, prompt pictures, mascot), drawn with Cairo at their pixel sizes.
#pragma once

#include "scene/scene.h"

namespace korvex::render {

// Paints all art into the scene built by the layout: call once, before the window opens.
void paintArt(scene::Scene& scene);

}  // namespace korvex::render
