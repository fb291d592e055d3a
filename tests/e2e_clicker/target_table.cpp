// A test-only stand-in for a casino client: a window with a roulette table (zero and a 3 × 12 grid
// of number cells), six chip buttons and "repeat" / "clear", laid out as target_layout.h says.
// Every left-button press it receives is appended to a log file as "x y milliseconds" (window
// coordinates, SDL's event time stamp) and flushed at once.
//
// Usage: korvex_e2e_target LOG_FILE X Y   (the window's requested screen position)
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "target_layout.h"

namespace {

using korvex::e2e::target::Rect;
namespace layout = korvex::e2e::target;

void fill(SDL_Renderer* r, const Rect& rect, Uint8 red, Uint8 green, Uint8 blue) {
  SDL_SetRenderDrawColor(r, red, green, blue, 255);
  const SDL_Rect box{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
  SDL_RenderFillRect(r, &box);
  SDL_SetRenderDrawColor(r, 230, 230, 230, 255);
  SDL_RenderDrawRect(r, &box);
}

bool isRed(int n) {
  static constexpr int kRed[] = {1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36};
  for (int v : kRed) {
    if (v == n) return true;
  }
  return false;
}

void draw(SDL_Renderer* r) {
  SDL_SetRenderDrawColor(r, 16, 96, 48, 255);
  SDL_RenderClear(r);
  fill(r, layout::kZero, 20, 140, 60);
  for (int n = 1; n <= 36; ++n) {
    if (isRed(n)) {
      fill(r, layout::cell(n), 170, 20, 20);
    } else {
      fill(r, layout::cell(n), 20, 20, 20);
    }
  }
  for (int k = 0; k < layout::kChipCount; ++k) {
    const auto shade = static_cast<Uint8>(60 + 30 * k);
    fill(r, layout::chip(k), 200, shade, 40);
  }
  fill(r, layout::kRepeat, 40, 60, 160);
  fill(r, layout::kClear, 120, 120, 120);
  SDL_RenderPresent(r);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s LOG_FILE X Y\n", argv[0]);
    return 2;
  }
  std::FILE* log = std::fopen(argv[1], "a");
  if (log == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow(layout::kTitle, std::atoi(argv[2]), std::atoi(argv[3]), layout::kWidth,
                                        layout::kHeight, SDL_WINDOW_SHOWN);
  if (window == nullptr) {
    std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) {
    std::fprintf(stderr, "SDL_CreateRenderer: %s\n", SDL_GetError());
    return 1;
  }
  draw(renderer);
  bool running = true;
  while (running) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 100) == 0) continue;
    switch (e.type) {
      case SDL_QUIT:
        running = false;
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          std::fprintf(log, "%d %d %u\n", e.button.x, e.button.y, static_cast<unsigned>(e.button.timestamp));
          std::fflush(log);
        }
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) draw(renderer);
        break;
      default:
        break;
    }
  }
  std::fclose(log);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
