// korvex-window-points: where to click in the real window. Plays the given clicks on a headless
// twin of the program (started as korvex starts, its views open) and prints, for each object
// named, the client-area point (600 x 400 window) a click on it must land on, before clicking it
// there. The last object is not clicked on the twin: a click may wait for the real mouse (the
// logo's calibration does). For the screenshot script, which sends the same clicks to the real
// window. Not installed.
//   korvex-window-points OBJECT...    prints "OBJECT X Y" a line
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>

#include "app/tform1.h"
#include "platform/mouse_fake.h"
#include "scene/clock.h"
#include "scene/runtime.h"

int main(int argc, char** argv) {
  using namespace korvex;
  if (argc < 2 || std::string(argv[1]) == "--help") {
    std::cerr << "usage: korvex-window-points OBJECT...\n";
    return argc < 2 ? 2 : 0;
  }
  scene::VirtualClock clock;
  scene::Runtime twin(clock);
  app::TForm1 form(twin, app::FormOptions{.cBot_con = 0,
                                          .randomSeed = 7u,
                                          .mouse = std::make_shared<platform::FakeMouse>()});
  form.Form3DCreate();
  twin.loop.advance(std::chrono::seconds(3));
  for (int i = 1; i < argc; ++i) {
    const std::string object = argv[i];
    if (twin.scene.find(object) == nullptr) {
      std::cerr << "korvex-window-points: no object " << object << "\n";
      return 1;
    }
    const scene::Vec2 p = twin.windowPointOf(object);
    if (twin.hitTest(p.x, p.y) != object) {
      std::cerr << "korvex-window-points: " << object << " cannot be clicked now\n";
      return 1;
    }
    std::cout << object << " " << std::lround(p.x) << " " << std::lround(p.y) << "\n" << std::flush;
    if (i + 1 == argc) break;
    twin.click(p.x, p.y);
    twin.loop.advance(std::chrono::milliseconds(1500));
  }
  return 0;
}
