// Prints the table guard's scores for screenshots (bench/table_guard_measure.sh takes them of a
// table page in Chromium): a reference from the first, then for each other the answer of
// checkTable and findTable on it as the whole screen, the measures at the reference's own place and
// at the place found, and the best gradient correlation a pixel away from the reference's place.
//   table_guard_scores REF.png X Y W H EX EY EW EH [POINTER_X POINTER_Y] NAME=SHOT.png...
// (X Y W H the reference's rectangle; EX EY EW EH the result box left out, 0 0 0 0 for none.)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "clicker/table_guard.h"
#include "platform/screen_fake.h"
#include "png_picture.h"

using namespace korvex;

namespace {

platform::RgbImage crop(const platform::RgbImage& whole, platform::ScreenRect r) {
  platform::RgbImage out(r.width, r.height);
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < r.width; ++x) out.set(x, y, whole.at(r.x + x, r.y + y));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 11) {
    std::fprintf(stderr, "usage: %s REF.png X Y W H EX EY EW EH [PX PY] NAME=SHOT.png...\n", argv[0]);
    return 2;
  }
  const platform::RgbImage whole = clicker::testing::readPng(argv[1]);
  const platform::ScreenRect rect{std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                                  std::atoi(argv[5])};
  const platform::ScreenRect box{std::atoi(argv[6]), std::atoi(argv[7]), std::atoi(argv[8]),
                                 std::atoi(argv[9])};
  int next = 10;
  std::optional<platform::ScreenPoint> pointer;
  if (argc > 11 && std::string(argv[10]).find('=') == std::string::npos) {
    pointer = platform::ScreenPoint{std::atoi(argv[10]), std::atoi(argv[11])};
    next = 12;
  }
  std::string why;
  const clicker::TableReference ref =
      clicker::makeReference(crop(whole, rect), rect, box.width > 0 ? std::optional(box) : std::nullopt, why);
  if (ref.empty()) {
    std::fprintf(stderr, "no reference: %s\n", why.c_str());
    return 1;
  }
  std::printf("reference %dx%d at %d,%d, %zu bytes, %d x %d tiles\n", rect.width, rect.height, rect.x, rect.y,
              ref.bytes(), ref.tilesX, ref.tilesY);
  std::printf("%-14s %-10s %6s | %8s %6s %6s %6s %6s | %-10s %5s %5s %6s %6s %6s %7s\n", "shot", "check",
              "score", "old:pres", "zone", "corr", "grey", "n1corr", "find", "dx", "dy", "score", "zone",
              "runner", "ms");
  for (int i = next; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto eq = arg.find('=');
    const std::string name = arg.substr(0, eq), path = arg.substr(eq + 1);
    platform::FakeScreen screen(clicker::testing::readPng(path));
    if (screen.picture().width == 0) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return 1;
    }
    screen.setPointer(pointer);
    const clicker::TableLook check = clicker::checkTable(screen, ref);
    const auto old =
        clicker::scoresAt(screen.picture(), {0, 0, screen.picture().width, screen.picture().height}, rect.x,
                          rect.y, ref, pointer);
    double neighbour = -1;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        neighbour =
            std::max(neighbour, clicker::scoresAt(screen.picture(),
                                                  {0, 0, screen.picture().width, screen.picture().height},
                                                  rect.x + dx, rect.y + dy, ref, pointer)
                                    .correlation);
      }
    }
    const auto started = std::chrono::steady_clock::now();
    const clicker::TableLook find = clicker::findTable(screen, ref);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::printf("%-14s %-10s %6.3f | %8.3f %6.3f %6.3f %6.3f %6.3f | %-10s %5d %5d %6.3f %6.3f %6.3f %7.1f\n",
                name.c_str(), clicker::kindName(check.kind), check.score, old.presence, old.worstZone,
                old.correlation, old.grey, neighbour, clicker::kindName(find.kind), find.dx, find.dy,
                find.score, find.worstZone, find.runnerUp, ms);
  }
  return 0;
}
