// The tools' drawing kit: cairo canvases, the DejaVu fonts, a seeded random source, finished RGB
// images, backgrounds, the path colour's cell and the BMP writer.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace art {

struct rgb {
   int r, g, b;
};

inline bool operator==(const rgb &a, const rgb &b)
{
   return a.r == b.r && a.g == b.g && a.b == b.b;
}
inline bool operator!=(const rgb &a, const rgb &b)
{
   return !(a == b);
}

// Allegro's transparent colour for sprites.
constexpr rgb pink = {255, 0, 255};

// The shared look: night-blue backgrounds, gold accents, cream text.
namespace palette {
constexpr rgb night_top = {14, 20, 44};
constexpr rgb night_bottom = {38, 28, 72};
constexpr rgb gold = {255, 196, 70};
constexpr rgb gold_dark = {196, 128, 30};
constexpr rgb cream = {250, 240, 214};
constexpr rgb ink = {22, 24, 40};
constexpr rgb button_top = {46, 112, 168};
constexpr rgb button_bottom = {22, 54, 104};
constexpr rgb danger = {230, 70, 60};
}  // namespace palette

// A finished picture: 0xRRGGBB per pixel, row after row.
struct image {
   int w = 0, h = 0;
   std::vector<std::uint32_t> px;

   image() = default;
   image(int width, int height, rgb fill = {0, 0, 0});
   // Inline: the level pictures call these for each of their pixels.
   rgb at(int x, int y) const
   {
      const std::uint32_t v = px[static_cast<std::size_t>(y) * w + x];
      return {static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
              static_cast<int>(v & 255)};
   }
   void set(int x, int y, rgb c)
   {
      px[static_cast<std::size_t>(y) * w + x] = (static_cast<std::uint32_t>(c.r) << 16) |
                                                (static_cast<std::uint32_t>(c.g) << 8) |
                                                static_cast<std::uint32_t>(c.b);
   }
};

// A cairo ARGB32 image surface with its drawing context; text uses the fixed font options.
class canvas {
  public:
   canvas(int width, int height);
   ~canvas();
   canvas(const canvas &) = delete;
   canvas &operator=(const canvas &) = delete;

   cairo_t *cr() const { return cr_; }
   cairo_surface_t *surface() const { return surface_; }
   int width() const { return w_; }
   int height() const { return h_; }

   // Reads a pixel after drawing: straight (not premultiplied) colour and alpha 0..255.
   rgb colour_at(int x, int y) const;
   int alpha(int x, int y) const;
   // The whole canvas as an opaque image (transparent parts come out black).
   image to_image() const;

  private:
   cairo_surface_t *surface_;
   cairo_t *cr_;
   int w_, h_;
};

enum class typeface { sans, sans_bold, serif_bold };

// Opens the DejaVu faces from their files before any text is drawn. False, with the file that
// cannot be read in `fault`, when one is missing: no other font may stand in for it.
bool open_fonts(std::string &fault);
// Selects a face opened by open_fonts, with fixed, machine-independent font options.
void use_font(cairo_t *cr, typeface font, double size);
void release_fonts();

enum class alignment { left, centre, right };

// Text whose baseline starts (left), is centred on (centre) or ends at (right) x.
double text_width(cairo_t *cr, const std::string &text);
void text_path(cairo_t *cr, double x, double baseline, alignment align, const std::string &text);
void show_text(cairo_t *cr, double x, double baseline, alignment align, const std::string &text);
// Splits text into lines no wider than width in the current font.
std::vector<std::string> wrap_text(cairo_t *cr, const std::string &text, double width);

void set_colour(cairo_t *cr, rgb c, double alpha = 1.0);
void add_stop(cairo_pattern_t *pattern, double offset, rgb c, double alpha = 1.0);
void rounded_rect(cairo_t *cr, double x, double y, double w, double h, double r);
// A small seeded generator (xorshift32): the same numbers on every run.
class random_source {
  public:
   explicit random_source(std::uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
   std::uint32_t next();
   double uniform();                       // [0, 1)
   double range(double low, double high);  // [low, high)
   int below(int n);                       // 0 .. n-1

  private:
   std::uint32_t state_;
};

// Backgrounds: a top-to-bottom gradient over the window, a soft round glow, darkened corners.
void vertical_gradient(cairo_t *cr, rgb top, rgb bottom);
void soft_spot(cairo_t *cr, double x, double y, double radius, rgb colour, double alpha);
void vignette(cairo_t *cr, double strength);

// A level's path is its one exact colour: no other pixel may share it, nor even fall in its
// 15-bit colour cell, so the path stays unique at any colour depth the picture is loaded at.
// Inline: the level pictures test each of their pixels.
inline bool same_cell(rgb a, rgb b)
{
   return (a.r >> 3) == (b.r >> 3) && (a.g >> 3) == (b.g >> 3) && (a.b >> 3) == (b.b >> 3);
}
// The nearest colour to c outside the path colour's cell: one channel moved just past the cell.
rgb out_of_cell(rgb c, rgb path);

// A full picture and a sprite cut from pictures: pixels whose layer alpha is zero become pink.
image cut_sprite(const image &under, const canvas &layer, int left, int top, int width, int height);

// Writes the image as a 24-bit BMP, byte for byte as the library's save_bmp writes a 32-bit
// bitmap (a test holds the two together); false when it cannot. The library's writer makes
// seven calls per pixel, which took longer than drawing a level.
bool save_picture(const image &picture, const std::string &path);

}  // namespace art
