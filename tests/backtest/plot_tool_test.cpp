// korvex-backtest --plot: the back-test hands the plot's data to korvex-backtest-plot, which draws a
// PNG of the asked size with the curves in it; without the plotter, or with a bad request, it says so
// and writes no picture.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the built back-test and plotter as separate programs and judges them by exit status,
// printed text and the PNG on disk. The fixture gives each test a fresh folder with two histories,
// run collects what a command prints, and readPng boils a picture down to its size and a count of
// coloured pixels. The plotter is reached through the back-test's --plot first, then directly with
// request files.
struct Outcome {
  int status;
  std::string output;  // standard output and error
};

// The command goes through a shell, so paths in it must hold no spaces or shell characters. Errors
// are merged into the output, and a test can search both at once.
Outcome run(const std::string& command) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return {-1, "popen failed"};
  std::string out;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
  const int status = pclose(p);
  // A program ended by a signal gives -1, which matches neither the 0 nor the 1 the tests expect.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

struct Picture {
  int width = 0, height = 0;
  long data = 0;  // strongly coloured pixels, not green-led: the curves, the bars and the fan (not the zero line)
};

// A file that cannot be loaded leaves width, height and count at zero, so the caller's size checks
// fail. Cairo returns an error surface rather than null, which is why it is destroyed on either
// path.
Picture readPng(const fs::path& path) {
  Picture p;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    p.width = cairo_image_surface_get_width(s);
    p.height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < p.height; ++y) {
      // Rows lie stride bytes apart, which may be more than width times four, so the step is made
      // in bytes before the cast to 32-bit pixels.
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < p.width; ++x) {
        const int r = (row[x] >> 16) & 0xFF, g = (row[x] >> 8) & 0xFF, b = row[x] & 0xFF;
        const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
        // Red 200, green 40, blue 40 has a spread of 160 and counts. Grey has no spread, and 40,
        // 160, 60 is led by green, so neither counts.
        p.data += (hi - lo > 60 && g < hi) ? 1 : 0;
      }
    }
  }
  cairo_surface_destroy(s);
  return p;
}

class PlotTool : public ::testing::Test {
 protected:
  // The process id keeps test processes running at the same time out of each other's folders.
  fs::path dir = fs::temp_directory_path() / ("korvex-plot-test-" + std::to_string(::getpid()));
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Two fixed pseudo-random histories, so the advice bets and the credit moves.
    unsigned x = 12345;
    // x is not reset between the files, so g.txt carries on the sequence and differs from h.txt.
    for (const char* name : {"h.txt", "g.txt"}) {
      std::ofstream h(dir / name);
      for (int k = 0; k < 300; ++k) {
        // Unsigned arithmetic wraps by definition, so the spins are the same on each run. The
        // upper bits are used because the low bits of such a generator repeat after short periods.
        x = x * 1103515245u + 12345u;
        h << (x >> 16) % 37 << "\n";
      }
    }
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(PlotTool, HistoriesAndMonteCarloRunsArePicturesOfTheAskedSize) {
  struct Case {
    const char* what;
    std::string arguments;
    int width, height;
  } const cases[] = {
      {"histories", (dir / "h.txt").string() + " " + (dir / "g.txt").string(), 1000, 600},
      {"monte-carlo", "--monte-carlo 40 --spins 150 --seed 3", 1200, 520},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path png = dir / (std::string(c.what) + ".png");
    const Outcome r = run(std::string(KORVEX_BACKTEST_BIN) + " " + c.arguments + " --plot " + png.string());
    ASSERT_EQ(r.status, 0) << r.output;
    const Picture p = readPng(png);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    // The size alone would also fit a blank sheet. 1500 is a low floor, 0.25 % of the 600000
    // pixels of the first picture.
    EXPECT_GT(p.data, 1500) << "the data drawn";
  }
}

TEST_F(PlotTool, WithoutThePlotterTheBackTestSaysSoAndDrawsNothing) {
  // The copy sits in a folder without the plotter, so the lookup beside the program finds nothing.
  const fs::path alone = dir / "korvex-backtest";
  fs::copy_file(KORVEX_BACKTEST_BIN, alone);
  fs::permissions(alone, fs::perms::owner_all);
  const Outcome r = run(alone.string() + " " + (dir / "h.txt").string() + " --plot " + (dir / "p.png").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("korvex-backtest-plot is neither beside"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("total "), std::string::npos) << "the figures are still printed";
  EXPECT_FALSE(fs::exists(dir / "p.png"));
}

// The requests fail at different points: unreadable JSON, a foreign format, an unknown kind, a
// zero width, one fan row for two checkpoints, and a folder that does not exist.
TEST_F(PlotTool, ThePlotterRefusesABadRequestWithItsReason) {
  struct Case {
    const char* request;
    const char* reason;
  } const cases[] = {
      {"{", "parse error"},
      {R"({"format":"something else"})", "not a korvex-backtest plot"},
      {R"({"format":"korvex-backtest plot 1","kind":"pie"})", "unknown plot kind \"pie\""},
      {R"({"format":"korvex-backtest plot 1","kind":"credit-lines","stop_win_target":2000,"lines":[],
          "picture":{"path":"P","width":0,"height":600,"title":"t"}})",
       "0 x 600 pixels cannot be drawn"},
      {R"({"format":"korvex-backtest plot 1","kind":"monte-carlo","final_credits":[1],"checkpoints":[1,2],
          "fan":[[[0,1]]],"picture":{"path":"P","width":100,"height":60,"title":"t"}})",
       "one row per checkpoint"},
      {R"({"format":"korvex-backtest plot 1","kind":"credit-lines","stop_win_target":2000,"lines":[],
          "picture":{"path":"/nonexistent-folder/x.png","width":100,"height":60,"title":"t"}})",
       "x.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    {
      // The unnamed stream closes at the end of this statement, so the whole request is on disk
      // before the plotter starts.
      std::ofstream(dir / "request.json") << c.request;
    }
    const Outcome r = run(std::string(KORVEX_BACKTEST_PLOT_BIN) + " " + (dir / "request.json").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
  }
}

}  // namespace
