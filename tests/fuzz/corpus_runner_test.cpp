// Every fuzz target run once on each file of its seed corpus and of its regressions (inputs that
// once failed, kept so the fault stays mended). A failing input aborts the test program with the
// target's message, as it did in the fuzzer.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define KORVEX_FUZZ_ENTRY(t) extern "C" int korvexFuzz_##t(const std::uint8_t* data, std::size_t size);
KORVEX_FUZZ_ENTRY(engine)
KORVEX_FUZZ_ENTRY(glyphs)
KORVEX_FUZZ_ENTRY(journal)
KORVEX_FUZZ_ENTRY(replay)
KORVEX_FUZZ_ENTRY(report)
KORVEX_FUZZ_ENTRY(statd_routes)
KORVEX_FUZZ_ENTRY(statd_socket)

namespace {

struct Target {
  const char* name;
  int (*run)(const std::uint8_t*, std::size_t);
};

class FuzzCorpus : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzCorpus, EverySeedAndRegressionRunsClean) {
  const Target t = GetParam();
  std::size_t inputs = 0;
  for (const char* kind : {"corpus", "regressions"}) {
    const std::filesystem::path dir = std::filesystem::path(KORVEX_FUZZ_DIR) / kind / t.name;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
      SCOPED_TRACE(entry.path().string());
      EXPECT_EQ(t.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
      ++inputs;
    }
  }
  EXPECT_GT(inputs, 0u) << "no seed corpus for " << t.name;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus,
                         ::testing::Values(Target{"engine", korvexFuzz_engine}, Target{"glyphs", korvexFuzz_glyphs},
                                           Target{"journal", korvexFuzz_journal},
                                           Target{"replay", korvexFuzz_replay},
                                           Target{"report", korvexFuzz_report},
                                           Target{"statd_routes", korvexFuzz_statd_routes},
                                           Target{"statd_socket", korvexFuzz_statd_socket}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
