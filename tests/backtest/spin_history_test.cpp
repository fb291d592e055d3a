// Reading spin histories: plain lists in their forms, journals with undo and new game, and the
// lines that are refused, each named by file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "backtest/spin_history.h"

namespace korvex::backtest {
namespace {

// Passes text through readSpinHistory and checks the spins, the format it settled on and the
// errors it throws. The helper names its stream "h.txt", the name the refused lines must carry in
// their messages. Only the last test opens real paths, through readSpinHistoryFile.
SpinHistory read(const std::string& text) {
  std::istringstream in(text);
  return readSpinHistory(in, "h.txt");
}

TEST(SpinHistory, ReadsPlainListsInEveryLayout) {
  struct Case {
    const char* text;
    std::vector<int> spins;
  };
  // Commas, blanks, tabs and line ends all separate numbers, and # drops the rest of its line.
  // Text without numbers is an empty spin list, not an error.
  for (const Case& c : {Case{"17\n5\n0\n", {17, 5, 0}}, Case{"17, 5,0 ,36", {17, 5, 0, 36}},
                        Case{"# from the Tuesday table\n17 5\t32 # three\n\n4\r\n", {17, 5, 32, 4}},
                        Case{"", {}}, Case{"# only a comment\n", {}}}) {
    const SpinHistory h = read(c.text);
    EXPECT_EQ(h.spins, c.spins) << c.text;
    EXPECT_EQ(h.format, HistoryFormat::SpinList) << c.text;
  }
}

TEST(SpinHistory, AJournalGivesTheSpinsItsUndosAndNewGamesLeave) {
  // "new" drops the spins before it, so 17 and 9 are gone and 1, 2, 3 remain. The tile, view,
  // expert, stopwin and angry lines add no spin.
  const SpinHistory h = read(
      "# korvex journal\n"
      "tile 2\nspin 17\nspin 5\nundo\nspin 9\nview 3\nnew\nspin 1\nexpert\nspin 2\nstopwin 4\nangry\nspin 3\n");
  EXPECT_EQ(h.format, HistoryFormat::Journal);
  EXPECT_EQ(h.spins, (std::vector<int>{1, 2, 3}));
}

TEST(SpinHistory, RefusesBadLinesNamingFileAndLine) {
  struct Case {
    const char* text;
    int line;
    const char* says;
  };
  // The start of the text settles the format for the rest: after "spin 17" a bare 5 is an unknown
  // command, and after a bare 5 the word "spin" is a bad number. Control and non-ASCII bytes must
  // come back escaped in the message.
  for (const Case& c :
       {Case{"17\n37\n", 2, "\"37\" is not a spin result"},
        Case{"17\n-1\n", 2, "\"-1\" is not a spin result"}, Case{"5\n1.5\n", 2, "not a spin result"},
        Case{"5 x\n", 1, "not a spin result"}, Case{"spin 17\nspin\n", 2, "needs the number"},
        Case{"spin 17\nfly 3\n", 2, "unknown command"}, Case{"spin 40\n", 1, "\"40\" is not a spin result"},
        Case{"spin 1 2\n", 1, "too many words"}, Case{"spin 17\n5\n", 2, "unknown command"},
        Case{"5\nspin 17\n", 2, "\"spin\" is not a spin result"},
        Case{"spin 17\nspin \x1b[2J\n", 2, "\"\\x1B[2J\" is not a spin result"},
        Case{"spin 17\nfly \xff\n", 2, "unknown command \"fly \\xFF\""}}) {
    try {
      read(c.text);
      // This failure does not end the test, so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const HistoryError& e) {
      EXPECT_EQ(e.line(), c.line) << c.text;
      EXPECT_NE(std::string(e.what()).find("h.txt:" + std::to_string(c.line) + ": "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST(SpinHistory, AFileThatCannotBeOpenedIsNamedWithTheReason) {
  struct Case {
    std::string path;
    std::string message;
  };
  // The temporary folder exists, so this case gets past the missing-file error and reaches the
  // message for folders.
  const std::string folder = std::filesystem::temp_directory_path().string();
  const std::vector<Case> cases = {
      {"/nonexistent/korvex/history.txt",
       "cannot open /nonexistent/korvex/history.txt: No such file or directory"},
      {folder, "cannot open " + folder + ": it is a folder"},
  };
  for (const Case& c : cases) {
    try {
      readSpinHistoryFile(c.path);
      ADD_FAILURE() << "read: " << c.path;
    } catch (const HistoryError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      // Lines count from 1; 0 means that the error concerns the file as a whole.
      EXPECT_EQ(e.line(), 0);
    }
  }
}

}  // namespace
}  // namespace korvex::backtest
