// The scene layout of the main window: every named object, material, image list and declared pose
// of the program, built into a scene. Data only: handlers, timers and behaviour are wired by TForm1.
#pragma once

#include <string_view>

#include "scene/scene.h"

namespace korvex::app {

// The image id of the picture KXP_logo starts with (the art stores it under this id). The clicker
// replaces it by a casino's badge or by the switched-off badge ItemKX:0.
inline constexpr std::string_view kLogoStartPicture = "KXP_logo";

// Builds every object of the main window into `scene`, in its start state.
void buildLayout(scene::Scene& scene);

}  // namespace korvex::app
