// The glyph files: one per profile and box size, written whole, read back as written; a bad file is
// reported and ignored; forgetting removes the glyph files and nothing else.
#include "reading/glyph_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drawn_box.h"

namespace korvex::reading {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string, not a
    // literal.
    std::string pattern = (fs::temp_directory_path() / "korvex-glyphs-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() {
    // With an error_code, remove_all reports a failed cleanup instead of throwing; an exception
    // leaving a destructor would end the whole test run.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Replaces whatever the path held. The stream closes on return, so a load that follows sees all
// the bytes.
void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that cannot be opened reads as an empty string, so comparing with expected text also
// fails when the file is gone.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

GlyphBook smallBook() {
  GlyphBook book;
  // On the wheel 0 is green, 7 and 32 are red, 8 and 17 black, so each of the three backgrounds is
  // drawn at least once.
  for (int n : {0, 7, 8, 17, 32}) {
    testing::Drawing d{.font = {"DejaVu Sans", false}, .size = 20, .number = n};
    d.background = colourOfNumber(n) == BoxColour::Red     ? testing::kRed
                   : colourOfNumber(n) == BoxColour::Green ? testing::kGreen
                                                           : testing::kBlack;
    // ASSERT_TRUE would not compile here, since it returns without a value and this function
    // returns a book.
    EXPECT_TRUE(book.learn(n, testing::draw(d))) << n;
  }
  return book;
}

TEST(GlyphStore, FilesAreNamedByProfileAndBoxSize) {
  const GlyphStore store("/data/korvex/glyphs");
  EXPECT_EQ(store.fileFor(1, 120, 60), fs::path("/data/korvex/glyphs/p1-120x60.glyphs"));
  // Width and height differ, so swapping them in the name would show.
  EXPECT_EQ(store.fileFor(12, 8, 200), fs::path("/data/korvex/glyphs/p12-8x200.glyphs"));
}

TEST(GlyphStore, ABookSavedIsTheBookLoaded) {
  TempDir tmp;
  const GlyphStore store(tmp.path / "glyphs");  // made by the first save
  const GlyphBook book = smallBook();
  std::string why;
  ASSERT_TRUE(store.save(1, 50, 32, book, why)) << why;
  std::vector<std::string> problems;
  const GlyphBook loaded = store.load(1, 50, 32, problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(loaded.glyphs(), book.glyphs());
  // Saving again replaces the file and leaves no temporary file behind.
  GlyphBook more = book;
  // The load below can tell a replaced file from a stale one only if the two books differ, so this
  // one also learns a 7 in another typeface.
  testing::Drawing d{.font = {"DejaVu Serif", true}, .size = 20, .number = 7};
  ASSERT_TRUE(more.learn(7, testing::draw(d)));
  ASSERT_TRUE(store.save(1, 50, 32, more, why)) << why;
  EXPECT_EQ(store.load(1, 50, 32, problems).glyphs(), more.glyphs());
  std::vector<std::string> names;
  // Directory order is unspecified. Comparing with a single name needs no sorting; expecting
  // several would.
  for (const auto& e : fs::directory_iterator(store.folder())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"p1-50x32.glyphs"});
  // Another profile or box size is another book.
  EXPECT_TRUE(store.load(2, 50, 32, problems).empty());
  // One pixel of height, 33 against 32, is enough to select another file.
  EXPECT_TRUE(store.load(1, 50, 33, problems).empty());
  EXPECT_TRUE(problems.empty());
}

TEST(GlyphStore, AMissingFileOrFolderIsAnEmptyBookWithoutProblems) {
  TempDir tmp;
  std::vector<std::string> problems;
  EXPECT_TRUE(GlyphStore(tmp.path).load(1, 120, 60, problems).empty());
  EXPECT_TRUE(GlyphStore(tmp.path / "none").load(1, 120, 60, problems).empty());
  // A store without a folder keeps nothing.
  const GlyphStore nowhere{fs::path()};
  EXPECT_TRUE(nowhere.load(1, 120, 60, problems).empty());
  EXPECT_TRUE(problems.empty());
  std::string why;
  EXPECT_FALSE(nowhere.save(1, 120, 60, smallBook(), why));
  // Nothing has written to why before the save, so any text in it is the reason for that refusal.
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(nowhere.forgetAll(why), 0);
}

TEST(GlyphStore, ABadFileIsReportedByNameAndIgnored) {
  TempDir tmp;
  const GlyphStore store(tmp.path);
  const std::string good = smallBook().serialize();
  std::string flipped = good;
  // Flips one bit of the middle byte and keeps the length, so the file must be refused for its
  // content and not as cut short.
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x10);
  struct Case {
    const char* what;
    // The literals arrive as const char*, so a sample containing a zero byte would end there
    // unless built with an explicit length.
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {"empty", "", "not a glyph file"},
      {"foreign", "PNG\r\n\x1a\n and something else entirely", "not a glyph file"},
      {"text", "7 8 9\n", "not a glyph file"},
      {"cut short", good.substr(0, good.size() - 40), "cut short"},
      {"damaged", flipped, "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(store.fileFor(3, 70, 40), c.bytes);
    std::vector<std::string> problems;
    EXPECT_TRUE(store.load(3, 70, 40, problems).empty());
    // Stops the test before problems[0] is read from an empty list. The list is new for each case,
    // so the count belongs to one load.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("p3-70x40.glyphs"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find(c.says), std::string::npos) << problems[0];
  }
  // A folder where the file should be.
  fs::create_directory(store.fileFor(4, 70, 40));
  std::vector<std::string> problems;
  EXPECT_TRUE(store.load(4, 70, 40, problems).empty());
  ASSERT_EQ(problems.size(), 1u);
  // Only the file name is required here; the wording for a folder is left open.
  EXPECT_NE(problems[0].find("p4-70x40.glyphs"), std::string::npos) << problems[0];
}

TEST(GlyphStore, ForgettingRemovesTheGlyphFilesOnly) {
  TempDir tmp;
  const GlyphStore store(tmp.path / "glyphs");
  const GlyphBook book = smallBook();
  std::string why;
  ASSERT_TRUE(store.save(1, 120, 60, book, why)) << why;
  ASSERT_TRUE(store.save(2, 64, 40, book, why)) << why;
  writeFile(store.folder() / "p3-10x10.glyphs.tmp", "left by a crash");
  // Files that are not the store's stay, and with them the folder.
  const std::vector<std::string> others = {"notes.txt", "p1-120x60.glyphs.bak", "p1-120x60", "x1-2x3.glyphs"};
  // Each name narrowly misses the store's pattern: a foreign extension, an added suffix, no
  // suffix, a wrong first letter.
  for (const auto& name : others) writeFile(store.folder() / name, "mine");
  // The name fits the pattern but belongs to a directory, so matching by name alone would not be
  // enough.
  fs::create_directory(store.folder() / "p9-9x9.glyphs");
  // Two saved books and the leftover .tmp file make three; the directory and the four other files
  // are not counted.
  EXPECT_EQ(store.forgetAll(why), 3) << why;
  for (const auto& name : others) EXPECT_EQ(readFile(store.folder() / name), "mine") << name;
  EXPECT_TRUE(fs::is_directory(store.folder() / "p9-9x9.glyphs"));
  EXPECT_FALSE(fs::exists(store.fileFor(1, 120, 60)));
  EXPECT_FALSE(fs::exists(store.fileFor(2, 64, 40)));

  // With only glyph files in it, the folder goes too; forgetting again finds nothing.
  const GlyphStore alone(tmp.path / "alone");
  ASSERT_TRUE(alone.save(1, 120, 60, book, why)) << why;
  EXPECT_EQ(alone.forgetAll(why), 1) << why;
  EXPECT_FALSE(fs::exists(alone.folder()));
  EXPECT_EQ(alone.forgetAll(why), 0) << why;
  // Removal stops at the store's own folder and leaves its parent in place.
  EXPECT_TRUE(fs::exists(tmp.path));
}

}  // namespace
}  // namespace korvex::reading
