// The X11 screen port's pixel conversion on images made in memory, in the formats X servers hand
// out: 32, 24 and 16 bits a pixel, either byte order, channels in either order, 10-bit channels,
// an alpha byte beside the colour, and rows longer than their pixels.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <string>
#include <vector>

#include "platform/screen_x11_pixels.h"

namespace korvex::platform {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

struct Pixel {
  unsigned long value;  // as the server stores it, before its bytes are laid out
  Rgb rgb;              // what the port must make of it
};

struct Format {
  const char* name;
  int depth;
  int bitsPerPixel;
  int byteOrder;  // LSBFirst or MSBFirst
  unsigned long red, green, blue;
  std::vector<Pixel> pixels;
};

// The pixels laid out one row after another in the format's size and byte order, each row padded
// with 5 stray bytes and then to 32 bits, as a server's scan lines are.
std::vector<char> layOut(const Format& f, int width, int height, int& bytesPerLine) {
  const int bytes = f.bitsPerPixel / 8;
  bytesPerLine = (width * bytes + 5 + 3) / 4 * 4;
  std::vector<char> data(static_cast<std::size_t>(bytesPerLine * height), '\x5a');
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long v = f.pixels[static_cast<std::size_t>(y * width + x)].value;
      for (int b = 0; b < bytes; ++b) {
        const int shift = 8 * (f.byteOrder == LSBFirst ? b : bytes - 1 - b);
        data[static_cast<std::size_t>(y * bytesPerLine + x * bytes + b)] =
            static_cast<char>((v >> shift) & 0xff);
      }
    }
  }
  return data;
}

TEST(X11Pixels, TrueColourImagesOfEveryLayoutBecomeTheSameRgb) {
  // 8-bit channels: the values themselves. Fewer bits: scaled to 0..255 and rounded (31 -> 255,
  // 16 of 31 -> 132, 32 of 63 -> 130). More: the top 8 bits.
  const std::vector<Pixel> rgb888{{0xff0000, {255, 0, 0}},     {0x00ff00, {0, 255, 0}},
                                  {0x0000ff, {0, 0, 255}},     {0x123456, {0x12, 0x34, 0x56}},
                                  {0xffffff, {255, 255, 255}}, {0x000001, {0, 0, 1}}};
  std::vector<Pixel> bgr888;
  for (const Pixel& p : rgb888) {
    bgr888.push_back({((p.value & 0xff) << 16) | (p.value & 0xff00) | (p.value >> 16), p.rgb});
  }
  std::vector<Pixel> argb;
  for (const Pixel& p : rgb888) argb.push_back({p.value | 0xa5000000ul, p.rgb});
  const std::vector<Pixel> rgb565{
      {0xf800, {255, 0, 0}},     {0x07e0, {0, 255, 0}},
      {0x001f, {0, 0, 255}},     {(16ul << 11) | (32ul << 5) | 8ul, {132, 130, 66}},
      {0xffff, {255, 255, 255}}, {0x0001, {0, 0, 8}}};
  const std::vector<Pixel> rgb101010{
      {0x3ff00000, {255, 0, 0}},     {0x000ffc00, {0, 255, 0}},
      {0x000003ff, {0, 0, 255}},     {(0x48ul << 20) | (0xd3ul << 10) | 0x15b, {0x12, 0x34, 0x56}},
      {0x3fffffff, {255, 255, 255}}, {0x00000003, {0, 0, 0}}};
  const std::vector<Format> formats{
      {"32 bits, depth 24, least significant byte first", 24, 32, LSBFirst, 0xff0000, 0xff00, 0xff, rgb888},
      {"32 bits, depth 24, most significant byte first", 24, 32, MSBFirst, 0xff0000, 0xff00, 0xff, rgb888},
      {"32 bits, depth 24, blue in the high byte", 24, 32, LSBFirst, 0xff, 0xff00, 0xff0000, bgr888},
      {"32 bits, depth 32, an alpha byte", 32, 32, LSBFirst, 0xff0000, 0xff00, 0xff, argb},
      {"32 bits, depth 32, an alpha byte, most significant first", 32, 32, MSBFirst, 0xff0000, 0xff00, 0xff,
       argb},
      {"24 bits packed, least significant byte first", 24, 24, LSBFirst, 0xff0000, 0xff00, 0xff, rgb888},
      {"24 bits packed, most significant byte first", 24, 24, MSBFirst, 0xff0000, 0xff00, 0xff, rgb888},
      {"16 bits 5-6-5, least significant byte first", 16, 16, LSBFirst, 0xf800, 0x07e0, 0x001f, rgb565},
      {"16 bits 5-6-5, most significant byte first", 16, 16, MSBFirst, 0xf800, 0x07e0, 0x001f, rgb565},
      {"32 bits, depth 30, 10-bit channels", 30, 32, LSBFirst, 0x3ff00000, 0xffc00, 0x3ff, rgb101010},
  };
  for (const Format& f : formats) {
    constexpr int kWidth = 3, kHeight = 2;
    int bytesPerLine = 0;
    std::vector<char> data = layOut(f, kWidth, kHeight, bytesPerLine);
    XImage image{};
    image.width = kWidth;
    image.height = kHeight;
    image.format = ZPixmap;
    image.data = data.data();
    image.byte_order = f.byteOrder;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = f.byteOrder;
    image.bitmap_pad = 32;
    image.depth = f.depth;
    image.bytes_per_line = bytesPerLine;
    image.bits_per_pixel = f.bitsPerPixel;
    image.red_mask = f.red;
    image.green_mask = f.green;
    image.blue_mask = f.blue;
    ASSERT_NE(XInitImage(&image), 0) << f.name;
    const auto rgb = rgbFromXImage(image);
    ASSERT_TRUE(rgb) << f.name;
    ASSERT_EQ(rgb->width, kWidth);
    ASSERT_EQ(rgb->height, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        EXPECT_EQ(rgb->at(x, y), f.pixels[static_cast<std::size_t>(y * kWidth + x)].rgb)
            << f.name << ", pixel " << x << "," << y;
      }
    }
  }
}

TEST(X11Pixels, AColourMappedImageIsNotConverted) {
  std::vector<char> data(8, '\x01');
  XImage image{};
  image.width = 2;
  image.height = 2;
  image.format = ZPixmap;
  image.data = data.data();
  image.byte_order = LSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = LSBFirst;
  image.bitmap_pad = 32;
  image.depth = 8;
  image.bytes_per_line = 4;
  image.bits_per_pixel = 8;
  ASSERT_NE(XInitImage(&image), 0);
  EXPECT_FALSE(rgbFromXImage(image)) << "a pseudo-colour image has no channel masks";
}

}  // namespace
}  // namespace korvex::platform
