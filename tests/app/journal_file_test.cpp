// The journal's file port on this system: the lock refuses a second writer at once, a cut end is
// where the next write goes, and a missing file is not created unless asked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/journal_file.h"

namespace {

namespace fs = std::filesystem;
using korvex::app::JournalFile;

struct Folder {
  fs::path path;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "korvex-journal-file-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~Folder() { fs::remove_all(path); }
};

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(JournalFile, TheLockRefusesASecondWriterUntilTheFirstCloses) {
  Folder folder;
  const auto path = folder.path / "j.journal";
  JournalFile first;
  ASSERT_EQ(first.open(path, /*create=*/true), JournalFile::Opened::ok) << first.error();
  JournalFile second;
  EXPECT_EQ(second.open(path, /*create=*/false), JournalFile::Opened::locked);
  EXPECT_FALSE(second.isOpen());
  ASSERT_TRUE(first.writeAll("spin 1\n"));
  EXPECT_EQ(contents(path), "spin 1\n") << "the file can still be read while it is locked";
  first.close();
  EXPECT_EQ(second.open(path, /*create=*/false), JournalFile::Opened::ok) << second.error();
}

TEST(JournalFile, OpensAtTheEndAndCutsOnlyWhatIsThere) {
  struct Case {
    const char* before;
    std::uint64_t cut;
    const char* after;  // once "x\n" is written
  };
  const Case cases[] = {
      {"a\nb", 1, "a\nx\n"},
      {"a\nb", 0, "a\nbx\n"},
      {"a\nb", 3, "x\n"},
      {"a\nb", 4, "a\nbx\n"},  // longer than the file: nothing is cut
  };
  for (const auto& c : cases) {
    Folder folder;
    const auto path = folder.path / "j.journal";
    std::ofstream(path, std::ios::binary) << c.before;
    JournalFile file;
    ASSERT_EQ(file.open(path, /*create=*/false), JournalFile::Opened::ok) << file.error();
    ASSERT_TRUE(file.cutEnd(c.cut)) << file.error();
    ASSERT_TRUE(file.writeAll("x\n") && file.flush()) << file.error();
    file.close();
    EXPECT_EQ(contents(path), c.after) << c.before << " cut by " << c.cut;
  }
}

TEST(JournalFile, AMissingFileIsCreatedOnlyWhenAsked) {
  Folder folder;
  const auto path = folder.path / "new.journal";
  JournalFile file;
  EXPECT_EQ(file.open(path, /*create=*/false), JournalFile::Opened::failed);
  EXPECT_FALSE(file.error().empty());
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(file.open(path, /*create=*/true), JournalFile::Opened::ok) << file.error();
  EXPECT_TRUE(fs::exists(path));
}

}  // namespace
