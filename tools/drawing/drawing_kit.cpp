// The tools' drawing kit: images and canvases, fonts read from their files, text and shapes,
// random numbers, backgrounds, sprites and the BMP writer.
#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "drawing_kit.h"
#include "layout.h"

namespace art {

// ---------------------------------------------------------------------------------------------
// Images and canvases

image::image(int width, int height, rgb fill)
    : w(width), h(height), px(static_cast<std::size_t>(width) * height,
                              (static_cast<std::uint32_t>(fill.r) << 16) | (fill.g << 8) | fill.b)
{
}

namespace {

// Made on the first call, then shared by every canvas and font and kept until the program ends;
// callers must not destroy it. Fixed options keep the system's own font settings out of the
// pictures.
cairo_font_options_t *fixed_font_options()
{
   static cairo_font_options_t *options = [] {
      cairo_font_options_t *o = cairo_font_options_create();
      // Grey smoothing varies only a pixel's coverage; subpixel smoothing would put coloured
      // fringes on the letters.
      cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
      cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
      // Leaves advances unrounded, so text_width is not snapped to whole pixels.
      cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
      return o;
   }();
   return options;
}

}  // namespace

// cr_ is created from surface_, so surface_ must be initialised first, which the order of their
// declarations in the class decides. A new ARGB32 surface starts fully transparent.
canvas::canvas(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)), w_(width), h_(height)
{
   cairo_set_font_options(cr_, fixed_font_options());
   cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GRAY);
}

canvas::~canvas()
{
   // The context holds its own reference to the surface; both calls are needed before the pixels
   // can be freed.
   cairo_destroy(cr_);
   cairo_surface_destroy(surface_);
}

namespace {

// Gives alpha in the top byte, then red, green and blue already multiplied by it. The position is
// not checked, so it must lie on the surface.
std::uint32_t raw_pixel(cairo_surface_t *surface, int x, int y)
{
   // Cairo may hold drawing back; its pixels may be read directly only after a flush.
   cairo_surface_flush(surface);
   const unsigned char *data = cairo_image_surface_get_data(surface);
   const int stride = cairo_image_surface_get_stride(surface);
   return *reinterpret_cast<const std::uint32_t *>(data + static_cast<std::size_t>(y) * stride +
                                                   4 * static_cast<std::size_t>(x));
}

// Half of alpha is added to round to the nearest: channel 64 at alpha 128 gives (16320 + 64) / 128
// = 128. Alpha 0 has no colour to recover and would divide by zero.
int unpremultiply(int channel, int alpha)
{
   return alpha == 0 ? 0 : std::min(255, (channel * 255 + alpha / 2) / alpha);
}

}  // namespace

// A fully transparent pixel reads as black, so only alpha() tells it from a black one.
rgb canvas::colour_at(int x, int y) const
{
   const std::uint32_t v = raw_pixel(surface_, x, y);
   const int a = static_cast<int>(v >> 24);
   return {unpremultiply((v >> 16) & 255, a), unpremultiply((v >> 8) & 255, a),
           unpremultiply(v & 255, a)};
}

int canvas::alpha(int x, int y) const
{
   return static_cast<int>(raw_pixel(surface_, x, y) >> 24);
}

// Flushes once and walks the rows, where raw_pixel would flush for each pixel.
image canvas::to_image() const
{
   cairo_surface_flush(surface_);
   const unsigned char *data = cairo_image_surface_get_data(surface_);
   const int stride = cairo_image_surface_get_stride(surface_);
   image out(w_, h_);
   for (int y = 0; y < h_; ++y) {
      const auto *row =
         reinterpret_cast<const std::uint32_t *>(data + static_cast<std::size_t>(y) * stride);
      // Drops alpha but keeps the multiplied channels, so a half-transparent pixel comes out as if
      // laid over black. Opaque pixels are exact.
      for (int x = 0; x < w_; ++x)
         out.px[static_cast<std::size_t>(y) * w_ + x] = row[x] & 0xffffffu;
   }
   return out;
}

// ---------------------------------------------------------------------------------------------
// Fonts: DejaVu faces read from their files, so every machine draws the same letters.

namespace {

// The file name is appended directly, so the closing slash is needed.
const char font_folder[] = "/usr/share/fonts/truetype/dejavu/";

struct loaded_font {
   const char *file;
   cairo_font_face_t *face;
};

// use_font takes a typeface's value as the index here, so the order must match the enum's. A null
// face means not opened.
loaded_font loaded_fonts[] = {
   {"DejaVuSans.ttf", nullptr},
   {"DejaVuSans-Bold.ttf", nullptr},
   {"DejaVuSerif-Bold.ttf", nullptr},
};

FT_Library freetype = nullptr;
// Cairo tells user data apart by the key's address; its content does not matter.
const cairo_user_data_key_t ft_face_key = {};

void done_ft_face(void *face)
{
   FT_Done_Face(static_cast<FT_Face>(face));
}

}  // namespace

// May be called again: faces already open are skipped. After a failure the earlier ones stay open
// and a later call takes up the rest.
bool open_fonts(std::string &fault)
{
   for (loaded_font &font : loaded_fonts) {
      if (font.face)
         continue;
      const std::string path = std::string(font_folder) + font.file;
      FT_Face ft_face = nullptr;
      // The library is started only once, and if that fails the || keeps FT_New_Face from being
      // called without it.
      if ((!freetype && FT_Init_FreeType(&freetype) != 0) ||
          FT_New_Face(freetype, path.c_str(), 0, &ft_face) != 0) {
         fault = "cannot read " + path + " (package fonts-dejavu-core)";
         return false;
      }
      font.face = cairo_ft_font_face_create_for_ft_face(ft_face, 0);
      // Cairo does not own the FreeType face, which must outlive the cairo face. Attached as user
      // data, it is released by done_ft_face when cairo drops the last reference.
      cairo_font_face_set_user_data(font.face, &ft_face_key, ft_face, done_ft_face);
   }
   return true;
}

// Must come before measuring as well as drawing, since text_width uses the context's current font.
void use_font(cairo_t *cr, typeface font, double size)
{
   cairo_font_face_t *face = loaded_fonts[static_cast<int>(font)].face;
   // Without its face cairo would draw with whatever font the system picks.
   if (!face) {
      std::fprintf(stderr, "text drawn before open_fonts\n");
      std::abort();
   }
   cairo_set_font_face(cr, face);
   cairo_set_font_size(cr, size);
   // Set here too, because the context need not come from a canvas.
   cairo_set_font_options(cr, fixed_font_options());
}

// Setting the pointers to null lets open_fonts open the faces again, and makes use_font stop the
// program rather than use a released one.
void release_fonts()
{
   for (loaded_font &font : loaded_fonts) {
      if (font.face)
         cairo_font_face_destroy(font.face);
      font.face = nullptr;
   }
   // Cairo may still hold the faces in its caches, which then keep their FreeType faces (and so
   // the library) alive until the program ends.
}

// ---------------------------------------------------------------------------------------------
// Text and shapes

double text_width(cairo_t *cr, const std::string &text)
{
   cairo_text_extents_t extents;
   cairo_text_extents(cr, text.c_str(), &extents);
   // The advance, not the width of the ink: it includes the space around the letters and any
   // trailing blanks.
   return extents.x_advance;
}

namespace {

// `x` is the text's left end, middle or right end. Text 80 wide at x = 100 starts at 100, 60 or
// 20.
double start_x(cairo_t *cr, double x, alignment align, const std::string &text)
{
   switch (align) {
   case alignment::left:
      return x;
   case alignment::centre:
      return x - text_width(cr, text) / 2;
   case alignment::right:
      return x - text_width(cr, text);
   }
   return x;
}

}  // namespace

// Adds the outlines to the current path and paints nothing; the caller fills or strokes them.
// show_text paints at once with the current source.
void text_path(cairo_t *cr, double x, double baseline, alignment align, const std::string &text)
{
   cairo_move_to(cr, start_x(cr, x, align, text), baseline);
   cairo_text_path(cr, text.c_str());
}

void show_text(cairo_t *cr, double x, double baseline, alignment align, const std::string &text)
{
   cairo_move_to(cr, start_x(cr, x, align, text), baseline);
   cairo_show_text(cr, text.c_str());
}

// Fills each line with as many words as fit. Breaks fall only at spaces, a run of spaces becomes
// one, and empty text gives no lines.
std::vector<std::string> wrap_text(cairo_t *cr, const std::string &text, double width)
{
   std::vector<std::string> lines;
   std::string line;
   std::size_t pos = 0;
   while (pos < text.size()) {
      std::size_t end = text.find(' ', pos);
      if (end == std::string::npos)
         end = text.size();
      const std::string word = text.substr(pos, end - pos);
      pos = end + 1;
      if (word.empty())
         continue;
      const std::string candidate = line.empty() ? word : line + " " + word;
      // A word wider than `width` still gets a line, and overflows it; without the first test an
      // empty line would precede it. At width 100, words of 60 and 30 with a space of 5 make 95
      // and stay together, while a further 40 makes 140 and starts a new line.
      if (!line.empty() && text_width(cr, candidate) > width) {
         lines.push_back(line);
         line = word;
      } else {
         line = candidate;
      }
   }
   if (!line.empty())
      lines.push_back(line);
   return lines;
}

// Scales channels from 0..255 to cairo's 0..1; alpha is in 0..1 already.
void set_colour(cairo_t *cr, rgb c, double alpha)
{
   cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
}

void add_stop(cairo_pattern_t *pattern, double offset, rgb c, double alpha)
{
   cairo_pattern_add_color_stop_rgba(pattern, offset, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
}

void rounded_rect(cairo_t *cr, double x, double y, double w, double h, double r)
{
   // Beyond half the shorter side the corners would overlap: a 100 x 20 box asked for radius 30
   // gets 10, and its ends become half circles.
   r = std::min(r, std::min(w, h) / 2);
   const double pi = 3.14159265358979323846;
   // Without this, a line would run from the current point to the first arc. The arcs go clockwise
   // and cairo joins each to the next with a straight side.
   cairo_new_sub_path(cr);
   cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
   cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
   cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
   cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
   cairo_close_path(cr);
}

// ---------------------------------------------------------------------------------------------
// Random numbers

std::uint32_t random_source::next()
{
   // Zero would stay zero for ever, so the state must start at another value; these steps never
   // turn a non-zero state into zero. The sequence depends on the shifts and on their order.
   state_ ^= state_ << 13;
   state_ ^= state_ >> 17;
   state_ ^= state_ << 5;
   return state_;
}

double random_source::uniform()
{
   // Keeps the top 24 of 32 bits, so the largest result is 16777215 / 16777216: 0 can occur, 1
   // cannot.
   return (next() >> 8) / 16777216.0;
}

// Draws one number even when both ends are equal, so the sequence moves on by one in any case.
double random_source::range(double low, double high)
{
   return low + (high - low) * uniform();
}

int random_source::below(int n)
{
   // Cutting the fraction gives 0 to n - 1: with n = 6, 0.99 becomes 5.94 and then 5.
   return static_cast<int>(uniform() * n);
}

// ---------------------------------------------------------------------------------------------
// Sprites

void vertical_gradient(cairo_t *cr, rgb top, rgb bottom)
{
   // Spans the window's height whatever the canvas's; past either end cairo goes on with the end
   // colour.
   cairo_pattern_t *gradient = cairo_pattern_create_linear(0, 0, 0, window_height);
   add_stop(gradient, 0, top);
   add_stop(gradient, 1, bottom);
   cairo_set_source(cr, gradient);
   cairo_paint(cr);
   // The context keeps its own reference, so the gradient stays its source after this call; set a
   // colour before drawing anything else.
   cairo_pattern_destroy(gradient);
}

// Both stops have the same colour and only alpha falls, to 0 at the radius, so the spot ends
// without a visible rim. The arc joins any path already begun, so none should be pending.
void soft_spot(cairo_t *cr, double x, double y, double radius, rgb colour, double alpha)
{
   cairo_pattern_t *spot = cairo_pattern_create_radial(x, y, 0, x, y, radius);
   add_stop(spot, 0, colour, alpha);
   add_stop(spot, 1, colour, 0);
   cairo_set_source(cr, spot);
   cairo_arc(cr, x, y, radius, 0, 2 * 3.14159265358979323846);
   cairo_fill(cr);
   cairo_pattern_destroy(spot);
}

void vignette(cairo_t *cr, double strength)
{
   const double x = window_width / 2, y = window_height / 2;
   // Clear up to 250 pixels from the centre and at full strength from 560; halfway, at 405, the
   // shade has half of `strength`.
   cairo_pattern_t *shade = cairo_pattern_create_radial(x, y, 250, x, y, 560);
   add_stop(shade, 0, {0, 0, 0}, 0);
   add_stop(shade, 1, {0, 0, 0}, strength);
   cairo_set_source(cr, shade);
   // Within its inner circle the shade is wholly clear: the square inside that circle is left
   // out of the paint, which changes no pixel and saves a quarter of the work.
   cairo_save(cr);
   cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
   cairo_rectangle(cr, 0, 0, window_width, window_height);
   // The square's corners lie 176 x 1.414, about 249, from the centre, just inside the 250 circle.
   // Under the even-odd rule the area in both rectangles counts as outside, so the clip leaves it
   // out.
   cairo_rectangle(cr, x - 176, y - 176, 352, 352);
   cairo_clip(cr);
   cairo_paint(cr);
   // Undoes the clip and the fill rule, which would otherwise limit later drawing.
   cairo_restore(cr);
   cairo_pattern_destroy(shade);
}

// Moves `c` out of the path's cell, the block of colours sharing the top five bits of each
// channel, by changing one channel as little as possible. It does not test whether `c` is in that
// cell and changes a channel in any case, so the caller must ask only when it is.
rgb out_of_cell(rgb c, rgb path)
{
   int *channels[] = {&c.r, &c.g, &c.b};
   const int cells[] = {path.r >> 3, path.g >> 3, path.b >> 3};
   int best_channel = 0, best_value = 0, best_change = 1000;
   for (int i = 0; i < 3; ++i) {
      // The nearest values on either side of the cell: a path channel of 100 is in 96..103, so 95
      // and 104, and from 97 the move to 95 costs 2. The end cells have one usable value each, 8
      // or 247.
      const int candidates[] = {cells[i] * 8 - 1, cells[i] * 8 + 8};
      for (int value : candidates) {
         if (value < 0 || value > 255)
            continue;
         const int change = std::abs(value - *channels[i]);
         // Being strict, it leaves ties to the first found: red before green before blue, the
         // lower value before the higher.
         if (change < best_change) {
            best_change = change;
            best_channel = i;
            best_value = value;
         }
      }
   }
   *channels[best_channel] = best_value;
   return c;
}

image cut_sprite(const image &under, const canvas &layer, int left, int top, int width, int height)
{
   // Starts all pink, so each pixel skipped below stays transparent.
   image out(width, height, pink);
   for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
         const int ux = left + x;
         const int uy = top + y;
         // Only the bounds of `under` are tested, so the layer must be at least as large.
         if (ux < 0 || uy < 0 || ux >= under.w || uy >= under.h)
            continue;
         const int a = layer.alpha(ux, uy);
         if (a == 0)
            continue;
         // Read raw because the blend needs the multiplied channels; colour_at would divide alpha
         // out and round.
         const std::uint32_t v = raw_pixel(layer.surface(), ux, uy);
         const rgb below = under.at(ux, uy);
         // The layer's part is already multiplied by alpha, so only the base is scaled: at alpha
         // 128, 100 over 200 gives 100 + (25400 + 127) / 255 = 200.
         auto over = [a](int premultiplied, int base) {
            return std::min(255, premultiplied + (base * (255 - a) + 127) / 255);
         };
         rgb c = {over((v >> 16) & 255, below.r), over((v >> 8) & 255, below.g),
                  over(v & 255, below.b)};
         if (c == pink)
            c.g = 1;  // opaque pixels never read as transparent
         out.set(x, y, c);
      }
   }
   return out;
}

// Builds the whole file in memory and writes it in one go. A false result can leave an incomplete
// file behind.
bool save_picture(const image &picture, const std::string &path)
{
   // Each row padded to four bytes, as the library pads it.
   const int filler = 3 - ((picture.w * 3 - 1) & 3);
   // A row 5 pixels wide takes 15 bytes and 1 of filler; one 4 wide takes 12 and none.
   const std::uint32_t pixel_bytes = static_cast<std::uint32_t>(picture.w * 3 + filler) * picture.h;
   // The headers take 14 + 40 = 54 bytes. The vector starts zeroed, which the row padding relies
   // on.
   std::vector<unsigned char> bytes(54 + pixel_bytes);
   unsigned char *at = bytes.data();
   // Writes the lowest byte first whatever the machine's own order, so 0x4D42 becomes the letters
   // BM. `at` is captured by reference and moves on with each call.
   const auto put = [&at](std::uint32_t value, int count) {
      for (int i = 0; i < count; ++i)
         *at++ = static_cast<unsigned char>(value >> (8 * i));
   };
   // The file header, then the info header: 24 bits, no compression, 72 dots an inch.
   put(0x4D42, 2);
   put(54 + pixel_bytes, 4);
   put(0, 4);
   put(54, 4);
   put(40, 4);
   put(static_cast<std::uint32_t>(picture.w), 4);
   put(static_cast<std::uint32_t>(picture.h), 4);
   put(1, 2);
   put(24, 2);
   put(0, 4);
   put(pixel_bytes, 4);
   put(0xB12, 4);
   put(0xB12, 4);
   put(0, 4);
   put(0, 4);
   // A positive height in the header means that rows are stored from the bottom up.
   for (int y = picture.h - 1; y >= 0; --y) {
      for (int x = 0; x < picture.w; ++x) {
         // The format stores blue, green, red, which is the order of the packed value's bytes from
         // the lowest.
         const std::uint32_t c = picture.px[static_cast<std::size_t>(y) * picture.w + x];
         *at++ = static_cast<unsigned char>(c);
         *at++ = static_cast<unsigned char>(c >> 8);
         *at++ = static_cast<unsigned char>(c >> 16);
      }
      at += filler;  // the padding, zero already
   }
   std::FILE *file = std::fopen(path.c_str(), "wb");
   if (!file)
      return false;
   const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
   // fclose comes first in the test so that the file is closed even after a short write. It can
   // fail itself, when buffered bytes do not reach the disk.
   return std::fclose(file) == 0 && written;
}

}  // namespace art
