// The window's class, set through the library's X11 port before it creates the window, and the
// window's icon, put into its hints before it is shown.
#include "window_identity.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <allegro.h>
#include <xalleg.h>
// The library's lock around its X connection, which its input thread shares.
#include <allegro/platform/aintunix.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// Drawn at build time from the desktop icon's drawing.
#include "window_icon_xpm.h"

namespace {

// Desktops match window rules and tiling layouts on the instance name as well as on the class,
// which is the one the desktop entry names.
const char instance_name[] = "steadyhand";
const char window_class[] = "steadyhand";

// The icon's pixels from its XPM data, 0xRRGGBB each, or -1 where it is see-through. The data
// is the build's own: a header line, a line per colour ("key c #RRGGBB" or "key c None"), then
// a line per row.
std::vector<long> icon_pixels(int &width, int &height)
{
   int colours = 0, key_length = 1;
   std::sscanf(window_icon_xpm[0], "%d %d %d %d", &width, &height, &colours, &key_length);
   std::map<std::string, long> palette;
   for (int i = 1; i <= colours; ++i) {
      const std::string line = window_icon_xpm[i];
      const std::string value = line.substr(key_length + 3);
      palette[line.substr(0, key_length)] =
         value[0] == '#' ? std::strtol(value.c_str() + 1, nullptr, 16) : -1;
   }
   std::vector<long> pixels;
   for (int y = 0; y < height; ++y) {
      const std::string row = window_icon_xpm[1 + colours + y];
      for (int x = 0; x < width; ++x)
         pixels.push_back(palette[row.substr(static_cast<size_t>(x) * key_length, key_length)]);
   }
   return pixels;
}

// One 8-bit channel in a true-colour visual's field `mask`, as the server's own colour
// allocation scales it.
unsigned long channel(unsigned long mask, long value)
{
   int shift = 0, bits = 0;
   while (!(mask >> shift & 1))
      ++shift;
   while (mask >> (shift + bits) & 1)
      ++bits;
   return (static_cast<unsigned long>(value * 257) >> (16 - bits)) << shift;
}

}  // namespace

void set_window_identity()
{
   xwin_set_window_name(instance_name, window_class);
}

void set_window_icon()
{
   int width = 0, height = 0;
   const std::vector<long> pixels = icon_pixels(width, height);
   XLOCK();
   Display *display = _xwin.display;
   const Window window = _xwin.wm_window ? _xwin.wm_window : _xwin.window;
   Visual *visual = _xwin.visual;
   const bool true_colour = visual &&
                            (visual->c_class == TrueColor || visual->c_class == DirectColor) &&
                            visual->red_mask && visual->green_mask && visual->blue_mask;
   XImage *image = display && window && true_colour && width > 0 && height > 0
                      ? XCreateImage(display, visual, _xwin.window_depth, ZPixmap, 0, nullptr,
                                     width, height, 32, 0)
                      : nullptr;
   if (image)
      image->data = static_cast<char *>(std::calloc(image->bytes_per_line, height));
   XWMHints *hints = image && image->data ? XGetWMHints(display, window) : nullptr;
   if (!hints && image && image->data)
      hints = XAllocWMHints();
   if (hints) {
      // Every colour put straight into the pixmap; the library's own way with XPM data asks
      // the server for each of the icon's hundreds of colours in turn, one round trip apiece.
      const int mask_row = (width + 7) / 8;
      std::vector<char> mask_bits(static_cast<size_t>(mask_row) * height, 0);
      for (int y = 0; y < height; ++y) {
         for (int x = 0; x < width; ++x) {
            const long rgb = pixels[static_cast<size_t>(y) * width + x];
            if (rgb < 0)
               continue;
            XPutPixel(image, x, y,
                      channel(visual->red_mask, rgb >> 16 & 255) |
                         channel(visual->green_mask, rgb >> 8 & 255) |
                         channel(visual->blue_mask, rgb & 255));
            mask_bits[static_cast<size_t>(y) * mask_row + x / 8] |= static_cast<char>(1 << (x % 8));
         }
      }
      const Pixmap icon = XCreatePixmap(display, window, width, height, _xwin.window_depth);
      GC gc = XCreateGC(display, icon, 0, nullptr);
      XPutImage(display, icon, gc, image, 0, 0, 0, 0, width, height);
      XFreeGC(display, gc);
      hints->icon_pixmap = icon;
      hints->icon_mask = XCreateBitmapFromData(display, window, mask_bits.data(), width, height);
      hints->flags |= IconPixmapHint | IconMaskHint;
      XSetWMHints(display, window, hints);
      XFree(hints);
      XFlush(display);
   }
   if (image)
      XDestroyImage(image);
   XUNLOCK();
}
