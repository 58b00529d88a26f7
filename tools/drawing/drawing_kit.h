// The tools' drawing kit: cairo canvases, the DejaVu fonts, a seeded random source, finished RGB
// images, backgrounds, the path colour's cell and the BMP writer.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace art {

struct Rgb {
   int r, g, b;
};

inline bool operator==(const Rgb &a, const Rgb &b)
{
   return a.r == b.r && a.g == b.g && a.b == b.b;
}
inline bool operator!=(const Rgb &a, const Rgb &b)
{
   return !(a == b);
}

// Allegro's transparent colour for sprites.
constexpr Rgb pink = {255, 0, 255};

// The shared look: night-blue backgrounds, gold accents, cream text.
namespace palette {
constexpr Rgb night_top = {14, 20, 44};
constexpr Rgb night_bottom = {38, 28, 72};
constexpr Rgb gold = {255, 196, 70};
constexpr Rgb gold_dark = {196, 128, 30};
constexpr Rgb cream = {250, 240, 214};
constexpr Rgb ink = {22, 24, 40};
constexpr Rgb button_top = {46, 112, 168};
constexpr Rgb button_bottom = {22, 54, 104};
constexpr Rgb danger = {230, 70, 60};
}  // namespace palette

// A finished picture: 0xRRGGBB per pixel, row after row.
struct Image {
   int w = 0, h = 0;
   std::vector<std::uint32_t> px;

   Image() = default;
   Image(int width, int height, Rgb fill = {0, 0, 0});
   // Inline: the level pictures call these for each of their pixels.
   Rgb at(int x, int y) const
   {
      const std::uint32_t v = px[static_cast<std::size_t>(y) * w + x];
      return {static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
              static_cast<int>(v & 255)};
   }
   void set(int x, int y, Rgb c)
   {
      px[static_cast<std::size_t>(y) * w + x] = (static_cast<std::uint32_t>(c.r) << 16) |
                                                (static_cast<std::uint32_t>(c.g) << 8) |
                                                static_cast<std::uint32_t>(c.b);
   }
};

// A cairo ARGB32 image surface with its drawing context; text uses the fixed font options.
class Canvas {
  public:
   Canvas(int width, int height);
   ~Canvas();
   Canvas(const Canvas &) = delete;
   Canvas &operator=(const Canvas &) = delete;

   cairo_t *cr() const { return cr_; }
   cairo_surface_t *surface() const { return surface_; }
   int width() const { return w_; }
   int height() const { return h_; }

   // Reads a pixel after drawing: straight (not premultiplied) colour and alpha 0..255.
   Rgb rgb(int x, int y) const;
   int alpha(int x, int y) const;
   // The whole canvas as an opaque image (transparent parts come out black).
   Image image() const;

  private:
   cairo_surface_t *surface_;
   cairo_t *cr_;
   int w_, h_;
};

enum class Font { sans, sans_bold, serif_bold };

// Opens the DejaVu faces from their files before any text is drawn. False, with the file that
// cannot be read in `fault`, when one is missing: no other font may stand in for it.
bool open_fonts(std::string &fault);
// Selects a face opened by open_fonts, with fixed, machine-independent font options.
void use_font(cairo_t *cr, Font font, double size);
void release_fonts();

enum class Align { left, centre, right };

// Text whose baseline starts (left), is centred on (centre) or ends at (right) x.
double text_width(cairo_t *cr, const std::string &text);
void text_path(cairo_t *cr, double x, double baseline, Align align, const std::string &text);
void show_text(cairo_t *cr, double x, double baseline, Align align, const std::string &text);
// Splits text into lines no wider than width in the current font.
std::vector<std::string> wrap_text(cairo_t *cr, const std::string &text, double width);

void set_colour(cairo_t *cr, Rgb c, double alpha = 1.0);
void add_stop(cairo_pattern_t *pattern, double offset, Rgb c, double alpha = 1.0);
void rounded_rect(cairo_t *cr, double x, double y, double w, double h, double r);
Rgb mix(Rgb a, Rgb b, double t);  // a at t = 0, b at t = 1
// A small seeded generator (xorshift32): the same numbers on every run.
class Random {
  public:
   explicit Random(std::uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
   std::uint32_t next();
   double uniform();                       // [0, 1)
   double range(double low, double high);  // [low, high)
   int below(int n);                       // 0 .. n-1

  private:
   std::uint32_t state_;
};

// Backgrounds: a top-to-bottom gradient over the window, a soft round glow, darkened corners.
void vertical_gradient(cairo_t *cr, Rgb top, Rgb bottom);
void soft_spot(cairo_t *cr, double x, double y, double radius, Rgb colour, double alpha);
void vignette(cairo_t *cr, double strength);

// A level's path is its one exact colour: no other pixel may share it, nor even fall in its
// 15-bit colour cell, so the path stays unique at any colour depth the picture is loaded at.
// Inline: the level pictures test each of their pixels.
inline bool same_cell(Rgb a, Rgb b)
{
   return (a.r >> 3) == (b.r >> 3) && (a.g >> 3) == (b.g >> 3) && (a.b >> 3) == (b.b >> 3);
}
// The nearest colour to c outside the path colour's cell: one channel moved just past the cell.
Rgb out_of_cell(Rgb c, Rgb path);

// A full picture and a sprite cut from pictures: pixels whose layer alpha is zero become pink.
Image cut_sprite(const Image &under, const Canvas &layer, int left, int top, int width, int height);

// Writes the image as a 24-bit BMP, byte for byte as the library's save_bmp writes a 32-bit
// bitmap (a test holds the two together); false when it cannot. The library's writer makes
// seven calls per pixel, which took longer than drawing a level.
bool save_picture(const Image &image, const std::string &path);

}  // namespace art
