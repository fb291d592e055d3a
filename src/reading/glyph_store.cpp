/*
 * Persists each learned glyph book as one file in a folder, named from the profile number and box
 * size. Loading turns a missing file into an empty book, and a bad one into an empty book plus a
 * sentence for the caller. Saving writes a sibling temporary file and renames it into place.
 * Clearing deletes only names that fit the store's own pattern. The object holds just the folder
 * path, so every call goes back to the disk.
 */
#include "reading/glyph_store.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <system_error>
#include <utility>

namespace korvex::reading {

namespace fs = std::filesystem;

namespace {

constexpr const char* kExtension = ".glyphs";
constexpr const char* kTempSuffix = ".tmp";

// The names this store gives its files ("p1-120x60.glyphs") and the temporary files it writes them
// through ("p1-120x60.glyphs.tmp"); forgetAll removes these and nothing else.
bool isStoreFileName(const std::string& name) {
  // Must stay in step with fileFor and the two suffixes above, or forgetAll will miss files. The
  // optional minus covers a negative profile: -1 with a 120 by 60 box gives "p-1-120x60.glyphs".
  static const std::regex pattern(R"(p-?[0-9]+-[0-9]+x[0-9]+\.glyphs(\.tmp)?)");
  return std::regex_match(name, pattern);
}

std::string quoted(const fs::path& p) {
  return "\"" + p.string() + "\"";
}

}  // namespace

GlyphStore::GlyphStore(fs::path folder) : folder_(std::move(folder)) {}

fs::path GlyphStore::fileFor(int profile, int boxWidth, int boxHeight) const {
  return folder_ / ("p" + std::to_string(profile) + "-" + std::to_string(boxWidth) + "x" +
                    std::to_string(boxHeight) + kExtension);
}

GlyphBook GlyphStore::load(int profile, int boxWidth, int boxHeight,
                           std::vector<std::string>& problems) const {
  if (folder_.empty()) return {};
  const fs::path file = fileFor(profile, boxWidth, boxHeight);
  std::error_code ec;
  const auto status = fs::status(file, ec);
  if (!fs::exists(status)) return {};
  if (!fs::is_regular_file(status)) {
    problems.push_back("The glyph file " + quoted(file) + " is not a file; it is ignored.");
    return {};
  }
  // A glyph file is far smaller than this (a full book of large glyphs is a few megabytes at most).
  constexpr std::uintmax_t kLargest = 64u << 20;
  // Checked before reading, so an oversized file is never pulled into memory; the limit is
  // 67108864 bytes, and a file of exactly that size still passes.
  const auto size = fs::file_size(file, ec);
  if (ec || size > kLargest) {
    problems.push_back("The glyph file " + quoted(file) + " is " + (ec ? "unreadable" : "far too large") +
                       "; it is ignored.");
    return {};
  }
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // A failed open sets failbit without eofbit, so it is reported here instead of reaching parse as
  // an empty string.
  if (!in && !in.eof()) {
    problems.push_back("The glyph file " + quoted(file) + " could not be read; it is ignored.");
    return {};
  }
  std::string why;
  auto book = GlyphBook::parse(bytes, why);
  if (!book) {
    problems.push_back("The glyph file " + quoted(file) + " is not usable (" + why + "); it is ignored.");
    return {};
  }
  return std::move(*book);
}

bool GlyphStore::save(int profile, int boxWidth, int boxHeight, const GlyphBook& book,
                      std::string& why) const {
  if (folder_.empty()) {
    why = "there is no folder to keep glyphs in";
    return false;
  }
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) {
    why = "could not make the folder " + quoted(folder_) + ": " + ec.message();
    return false;
  }
  const fs::path file = fileFor(profile, boxWidth, boxHeight);
  fs::path temp = file;
  // Appending with += keeps the temporary file in the same folder, so the rename does not cross
  // file systems.
  temp += kTempSuffix;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    const std::string bytes = book.serialize();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the check below also sees late write errors, and the file is
    // no longer open when it is removed or renamed.
    out.close();
    if (!out) {
      fs::remove(temp, ec);
      why = "could not write " + quoted(temp);
      return false;
    }
  }
  fs::rename(temp, file, ec);
  if (ec) {
    why = "could not replace " + quoted(file) + ": " + ec.message();
    std::error_code ignored;
    fs::remove(temp, ignored);
    return false;
  }
  return true;
}

int GlyphStore::forgetAll(std::string& why) const {
  if (folder_.empty()) return 0;
  std::error_code ec;
  if (!fs::exists(folder_, ec)) return 0;
  // Paths are collected first so that nothing is deleted during the listing; if the listing fails,
  // no file has been removed.
  std::vector<fs::path> doomed;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && isStoreFileName(it->path().filename().string()))
      doomed.push_back(it->path());
  }
  if (ec) {
    why = "could not list " + quoted(folder_) + ": " + ec.message();
    return -1;
  }
  int removed = 0;
  for (const fs::path& p : doomed) {
    fs::remove(p, ec);
    // Stops at the first failure; files removed before it stay removed, though the result is -1.
    if (ec) {
      why = "could not remove " + quoted(p) + ": " + ec.message();
      return -1;
    }
    ++removed;
  }
  // Any other file keeps the folder in place, and failing to remove the folder does not change the
  // returned count.
  if (fs::is_empty(folder_, ec) && !ec) fs::remove(folder_, ec);
  return removed;
}

}  // namespace korvex::reading
