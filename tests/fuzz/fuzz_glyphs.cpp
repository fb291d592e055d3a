// Fuzz target: the glyph files' reader. The bytes are a file's content:
//  - parse either refuses them with a reason or gives a book of at most kGlyphsPerNumber glyphs of
//    each number 0..36, each glyph's coverage in 0..1 and as large as its size says;
//  - a book it gives writes back to the very same bytes (the form has one way to write a book);
//  - the book reads a drawn box without fault, and a reading it gives is of a number it knows.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "reading/glyph_reader.h"

namespace {

using korvex::reading::GlyphBook;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "glyphs fuzz: %s\n", what);
    std::abort();
  }
}

// A red box with a white block in it, like a drawn number in size.
const korvex::platform::RgbImage& box() {
  static const korvex::platform::RgbImage image = [] {
    korvex::platform::RgbImage b(40, 24);
    for (int y = 0; y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) {
        const bool ink = x >= 14 && x < 24 && y >= 5 && y < 19 && (x < 17 || x > 20);
        b.set(x, y,
              ink ? std::array<std::uint8_t, 3>{240, 240, 240} : std::array<std::uint8_t, 3>{190, 24, 36});
      }
    }
    return b;
  }();
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 20) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string why;
  const auto book = GlyphBook::parse(bytes, why);
  if (!book) {
    check(!why.empty(), "a refusal without a reason");
    return 0;
  }
  int perNumber[37] = {};
  std::size_t noResult = 0;
  for (const auto& g : book->glyphs()) {
    if (g.number == GlyphBook::kNotAResult) {
      check(++noResult <= GlyphBook::kNotAResultGlyphs, "too many pictures of no result");
    } else {
      check(g.number >= 0 && g.number <= 36, "a glyph of no number");
      check(++perNumber[g.number] <= static_cast<int>(GlyphBook::kGlyphsPerNumber),
            "too many glyphs of a number");
    }
    check(g.ink.width > 0 && g.ink.height > 0, "an empty glyph");
    check(g.ink.coverage.size() ==
              static_cast<std::size_t>(g.ink.width) * static_cast<std::size_t>(g.ink.height),
          "a glyph's coverage is not its size");
    for (const float c : g.ink.coverage) check(c >= 0.0f && c <= 1.0f, "coverage outside 0..1");
  }
  // A file of the current version writes back to its very bytes; an older one to a book that reads
  // back the same.
  const bool current = bytes.size() >= 10 && bytes[8] == static_cast<char>(2) && bytes[9] == 0;
  if (current) {
    check(book->serialize() == bytes, "a book does not write back to its bytes");
  } else {
    std::string again;
    const auto reread = GlyphBook::parse(book->serialize(), again);
    check(reread && reread->glyphs() == book->glyphs(), "an older book does not read back the same");
  }
  const auto reading = book->read(box());
  if (reading.number) check(book->knows(*reading.number), "a reading of a number the book does not know");
  return 0;
}
