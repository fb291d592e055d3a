// korvex-backtest as a player starts it: the atoms named and numbered as the dashboard's tiles show
// them, and the messages for what it cannot use (an old 0-based atom number, a missing file, a folder,
// a binary file), each with the status it ends with.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out, err;
};

// Runs the back-test with `args` (each passed as it is, no shell between).
Outcome backtest(const std::vector<std::string>& args, const fs::path& dir) {
  const fs::path out = dir / "out.txt", err = dir / "err.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
    std::vector<char*> argv{const_cast<char*>(KORVEX_BACKTEST_BIN)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(KORVEX_BACKTEST_BIN, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
}

class BacktestTool : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("korvex-backtest-tool-" + std::to_string(::getpid()));
  fs::path history = dir / "h.txt";
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream h(history);
    unsigned x = 777;
    for (int k = 0; k < 400; ++k) {
      x = x * 1103515245u + 12345u;
      h << (x >> 16) % 37 << "\n";
    }
  }
  void TearDown() override { fs::remove_all(dir); }
  // The figures of the history played with `atoms`, as JSON, without the file's name.
  nlohmann::json figures(const std::string& atoms) {
    const Outcome r = backtest({"--json", "--atoms", atoms, history.string()}, dir);
    EXPECT_EQ(r.status, 0) << atoms << ": " << r.err;
    nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
    if (j.is_discarded()) {
      ADD_FAILURE() << atoms << ": not JSON: " << r.out;
      return {};
    }
    return j;
  }
};

TEST_F(BacktestTool, AtomsGoByTheirTilesNamesInAnyCaseAndByTheTilesNumbers) {
  struct Case {
    std::vector<std::string> sameAtoms;  // all play alike
  };
  const std::vector<Case> cases = {
      {{"S-Hot", "SHot", "shot", "SHOT", "4"}},
      {{"4x4,Comb,G-17", "1,2,6", "4X4, comb ,g-17"}},
      {{"DCold", "10", "dcold"}},
  };
  std::vector<nlohmann::json> seen;
  for (const Case& c : cases) {
    const nlohmann::json first = figures(c.sameAtoms.front());
    for (const auto& atoms : c.sameAtoms)
      EXPECT_EQ(figures(atoms), first) << atoms << " and " << c.sameAtoms.front();
    seen.push_back(first);
  }
  // The sets differ, and so do their figures: the names above chose what they say.
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_NE(seen[1], seen[2]);
}

TEST_F(BacktestTool, WhatItCannotUseIsRefusedWithAClearMessage) {
  const fs::path binary = dir / "program.bin";
  const char bytes[] =
      "\x7f"
      "ELF\x02\x01\x01\x1b]0;x\x07\n";
  std::ofstream(binary, std::ios::binary) << std::string(bytes, sizeof bytes - 1);
  const std::string missing = (dir / "none.txt").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string firstLine;  // of standard error
  };
  const std::vector<Case> cases = {
      {{"--atoms", "0", history.string()},
       2,
       "korvex-backtest: atom 0: atoms are numbered 1 to 10 as on the dashboard's tiles (4x4 is 1, DCold is "
       "10)"},
      {{"--atoms", "Comb,11", history.string()},
       2,
       "korvex-backtest: unknown atom \"11\" (names as on the dashboard's "
       "tiles: 4x4, Comb, Mirror, SHot, Net, G-17, Math-2, Pre-clos, "
       "Signatur, DCold; or their numbers 1 to 10)"},
      {{missing}, 1, "korvex-backtest: cannot open " + missing + ": No such file or directory"},
      {{history.string(), dir.string()},
       1,
       "korvex-backtest: cannot open " + dir.string() + ": it is a folder"},
      {{binary.string()},
       1,
       "korvex-backtest: " + binary.string() +
           ":1: \"\\x7FELF\\x02\\x01\\x01\\x1B]0;x\\x07\" is not a spin result "
           "(a number from 0 to 36)"},
  };
  for (const Case& c : cases) {
    const Outcome r = backtest(c.args, dir);
    EXPECT_EQ(r.status, c.status) << c.args.front();
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstLine) << c.args.front();
    EXPECT_EQ(r.out, "") << c.args.front();
    for (const char c0 : r.err) {
      EXPECT_TRUE(c0 == '\n' || (c0 >= 0x20 && c0 < 0x7F)) << "a raw byte " << int(c0) << " in " << r.err;
    }
  }
}

}  // namespace
