// A test-only stand-in for a casino client: a window with a roulette table (zero and a 3 × 12 grid
// of number cells), six chip buttons and "repeat" / "clear", laid out as target_layout.h says.
// Every left-button press it receives is appended to a log file as "x y milliseconds" (window
// coordinates, SDL's event time stamp) and flushed at once.
//
// With a RESULTS file it also shows spin results as a client does: each number appended to that file
// (one a line) is announced by an animation in the result display (blocks of random colours, new
// every 30 ms, for 600 ms), a blank display for 200 ms, then the number itself until the next one.
//
// Usage: korvex_e2e_target LOG_FILE X Y [RESULTS]   (X Y: the window's requested screen position)
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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

// What the result display shows: nothing yet, a blank, or a number.
constexpr int kNothing = -1;
constexpr int kBlank = -2;

void drawDigit(SDL_Renderer* r, int d, int left, int top) {
  static constexpr int kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  const int s = kSegments[d];
  const SDL_Rect bars[7] = {{left, top, 18, 4},      {left + 14, top, 4, 18}, {left + 14, top + 16, 4, 18},
                            {left, top + 30, 18, 4}, {left, top + 16, 4, 18}, {left, top, 4, 18},
                            {left, top + 15, 18, 4}};
  SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
  for (int k = 0; k < 7; ++k) {
    if (s & (1 << k)) SDL_RenderFillRect(r, &bars[k]);
  }
}

// An animation frame: 10 × 10 px blocks of random colours over the whole display.
void drawAnimation(SDL_Renderer* r, std::mt19937& rng) {
  const Rect& box = layout::kResult;
  std::uniform_int_distribution<int> channel(0, 255);
  for (int y = box.top; y < box.bottom; y += 10) {
    for (int x = box.left; x < box.right; x += 10) {
      SDL_SetRenderDrawColor(r, static_cast<Uint8>(channel(rng)), static_cast<Uint8>(channel(rng)),
                             static_cast<Uint8>(channel(rng)), 255);
      const SDL_Rect block{x, y, std::min(10, box.right - x), std::min(10, box.bottom - y)};
      SDL_RenderFillRect(r, &block);
    }
  }
  SDL_RenderPresent(r);
}

void drawResult(SDL_Renderer* r, int shown) {
  const Rect& box = layout::kResult;
  Uint8 red = 60, green = 60, blue = 70;
  if (shown == 0) {
    red = 20, green = 140, blue = 60;
  } else if (shown > 0) {
    red = isRed(shown) ? 170 : 20, green = 20, blue = 20;
  }
  SDL_SetRenderDrawColor(r, red, green, blue, 255);
  const SDL_Rect area{box.left, box.top, box.right - box.left, box.bottom - box.top};
  SDL_RenderFillRect(r, &area);
  if (shown < 0) return;
  const int top = box.top + 10;
  if (shown >= 10) {
    drawDigit(r, shown / 10, box.left + 18, top);
    drawDigit(r, shown % 10, box.left + 44, top);
  } else {
    drawDigit(r, shown, box.left + 31, top);
  }
}

void draw(SDL_Renderer* r, int shown) {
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
  if (shown != kNothing) drawResult(r, shown);
  SDL_RenderPresent(r);
}

// The numbers appended to the results file since the last look.
std::vector<int> newResults(const char* path, std::size_t& seen) {
  std::vector<int> out;
  if (path == nullptr) return out;
  std::ifstream in(path);
  std::string line;
  std::size_t k = 0;
  while (std::getline(in, line)) {
    if (k++ < seen || line.empty()) continue;
    out.push_back(std::atoi(line.c_str()));
  }
  seen = k;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s LOG_FILE X Y [RESULTS]\n", argv[0]);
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
  const char* results = argc == 5 ? argv[4] : nullptr;
  std::size_t resultsSeen = 0;
  std::vector<int> queue;
  int shown = results != nullptr ? kBlank : kNothing;
  Uint32 phaseStart = 0;
  enum class Phase { Still, Flicker, Blank } phase = Phase::Still;
  std::mt19937 rng(11);
  draw(renderer, shown);
  bool running = true;
  while (running) {
    // The result display's animation, then the next number once the last one stands.
    const Uint32 now = SDL_GetTicks();
    if (phase == Phase::Still && queue.empty()) {
      for (int n : newResults(results, resultsSeen)) queue.push_back(n);
    }
    if (phase == Phase::Still && !queue.empty()) {
      phase = Phase::Flicker;
      phaseStart = now;
    }
    if (phase == Phase::Flicker) {
      if (now - phaseStart < 600) {
        drawAnimation(renderer, rng);
      } else {
        phase = Phase::Blank;
        phaseStart = now;
        shown = kBlank;
        draw(renderer, shown);
      }
    } else if (phase == Phase::Blank && now - phaseStart >= 200) {
      phase = Phase::Still;
      shown = queue.front();
      queue.erase(queue.begin());
      draw(renderer, shown);
    }
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, phase == Phase::Still ? 50 : 30) == 0) continue;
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
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) draw(renderer, shown);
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
