// Where the learned glyphs are kept between sessions: one file per casino profile and box size under
// $XDG_DATA_HOME/korvex/glyphs/ (%LOCALAPPDATA%\korvex\glyphs\ on Windows), so the next session reads
// from its first spin. A bad or foreign file is reported and ignored, never a crash.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "reading/glyph_reader.h"

namespace korvex::reading {

class GlyphStore {
 public:
  // `folder`: the glyphs folder itself (platform::dataDir() / "glyphs" in the program); empty: a
  // store that keeps nothing (no data folder known), where load gives an empty book.
  explicit GlyphStore(std::filesystem::path folder);

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path fileFor(int profile, int boxWidth, int boxHeight) const;  // "p1-120x60.glyphs"

  // The book kept for this profile and box size; an empty one when there is none. A file that
  // cannot be read or parsed adds a sentence naming it to `problems` and gives an empty book.
  GlyphBook load(int profile, int boxWidth, int boxHeight, std::vector<std::string>& problems) const;
  // Writes the book (to a temporary file renamed over the old one); false with the reason.
  bool save(int profile, int boxWidth, int boxHeight, const GlyphBook& book, std::string& why) const;
  // Removes every glyph file of the folder (and the folder when it is left empty); the number of
  // files removed, or -1 with the reason.
  int forgetAll(std::string& why) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace korvex::reading
