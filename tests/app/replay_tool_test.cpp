// korvex-replay as a user runs it: a script on standard input, JSON lines out.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

// Builds one shell command from the tool's path, the options and a redirected fixture, and returns
// what the tool prints, split into lines. The options are pasted in as they stand, so the shell
// splits them into words. Only standard output is captured.
std::vector<std::string> runTool(const std::string& fixture, const std::string& options = "") {
  const std::string command =
      std::string(KORVEX_REPLAY_BIN) + " " + options + " < " + KORVEX_FIXTURES + "/" + fixture;
  std::vector<std::string> lines;
  FILE* out = popen(command.c_str(), "r");
  // An empty result makes the callers' size assertions stop the test before they index into the
  // lines.
  if (out == nullptr) return lines;
  std::string line;
  // `c` stays an int so that EOF differs from every byte value, including the high bytes of the
  // UTF-8 messages. Only a newline completes a line: text after the last one is dropped.
  for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  // pclose waits for the tool and yields its exit status. Zero is expected for the malformed
  // script too, so a refused command must not turn into a failing exit.
  EXPECT_EQ(pclose(out), 0);
  return lines;
}

TEST(ReplayTool, TheStakeWorkedExampleEndsOnTheThirteenChipAdvice) {
  const auto lines = runTool("four_by_four.txt");
  ASSERT_EQ(lines.size(), 13u) << "one line per command, none for blank lines and comments";
  const auto first = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(first["cmd"], "tile 2");
  EXPECT_EQ(first["view"], 4);
  EXPECT_EQ(first["ready"][1], false);

  // The message names the spin to come, so "Spin #7" means six spins are in, just as the eight
  // spins below go with "Spin #9".
  const auto sixth = nlohmann::json::parse(lines[10]);
  EXPECT_EQ(sixth["overall"]["credit"], -8);
  EXPECT_EQ(sixth["message"], "Spin #7  \xF0\x9F\x92\xB2 Place your bets - 8 chips.  ");

  const auto last = nlohmann::json::parse(lines.back());
  EXPECT_EQ(last["cmd"], "spin 17");
  EXPECT_EQ(last["view"], 2);
  EXPECT_EQ(last["spins"], (std::vector<int>{17, 5, 17, 34, 2, 34, 25, 17}));
  EXPECT_EQ(last["combos"].size(), 8u);
  // One slot for each number from 0 to 36. The stakes 5 + 3 + 5 make the 13 chips of the message,
  // and -21 lies exactly 13 below the -8 checked above.
  std::vector<int> bet(37, 0);
  bet[17] = 5;
  bet[25] = 3;
  bet[34] = 5;
  EXPECT_EQ(last["overall"]["bet"], bet);
  EXPECT_EQ(last["overall"]["nums"], (std::vector<int>{17, 25, 34}));
  EXPECT_EQ(last["overall"]["credit"], -21);
  EXPECT_EQ(last["overall"]["ch_kill"], " ");
  EXPECT_EQ(last["atoms"][0]["name"], "4x4");
  EXPECT_EQ(last["atoms"][0]["credit"], -21);
  EXPECT_EQ(last["message"], "Spin #9  \xF0\x9F\x92\xB2 Place your bets - 13 chips.  ");
  EXPECT_EQ(last["atoms"].size(), 10u);

  // With --final the tool prints one line, which must match the last line of the full run byte for
  // byte.
  const auto final = runTool("four_by_four.txt", "--final");
  ASSERT_EQ(final.size(), 1u);
  EXPECT_EQ(final[0], lines.back());
}

TEST(ReplayTool, MalformedCommandsReportAnErrorAndChangeNothing) {
  const auto lines = runTool("malformed.txt");
  const std::vector<std::string> errors = {
      R"({"cmd":"bogus","error":"unknown command: bogus"})",
      R"({"cmd":"spin 37","error":"spin needs a number from 0 to 36"})",
      R"({"cmd":"spin","error":"spin needs a number from 0 to 36"})",
      R"({"cmd":"spin -1","error":"spin needs a number from 0 to 36"})",
      R"({"cmd":"tile 0","error":"tile needs a number from 1 to 12"})",
      R"({"cmd":"stopwin 3","error":"stopwin needs 2, 4 or 10"})",
      R"({"cmd":"view nowhere","error":"view needs spins, bets, bankroll or atoms"})",
      R"({"cmd":"undo now","error":"undo takes no argument"})",
      R"({"cmd":"spin 4 5","error":"too many words"})",
  };
  // The extra line belongs to the valid command that closes the script. The assertion also keeps
  // the indexing below in range.
  ASSERT_EQ(lines.size(), errors.size() + 1);
  for (std::size_t i = 0; i < errors.size(); ++i) EXPECT_EQ(lines[i], errors[i]);
  const auto last = nlohmann::json::parse(lines.back());
  // Had "spin 4 5" been taken in part, its 4 would stand here beside the one from the closing
  // command, and the message would be past spin #2.
  EXPECT_EQ(last["spins"], std::vector<int>{4}) << "the errors changed nothing";
  EXPECT_EQ(last["view"], 1);
  EXPECT_EQ(last["message"], "Spin #2  \xE2\x8C\x9B  No bets, enter next spin...  ");
}

}  // namespace
