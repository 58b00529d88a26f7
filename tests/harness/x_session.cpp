// The test's Xvfb and the XTest client that drives and reads the game's window.
#include "x_session.h"

#include "temp_folder.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <stdexcept>

namespace harness {

// ---------------------------------------------------------------------------------------
// x_server

x_server::x_server() : x_server(server_options{}) {}

// Gets a server in three steps: a pipe for the display number, the Xvfb process, then a trial
// connection. A constructor that throws never reaches its destructor, so each failure path calls
// stop() itself before throwing.
x_server::x_server(server_options options) : options_(options)
{
   dir_ = make_temp_dir("steadyhand-xvfb-");
   int ready[2];
   if (pipe2(ready, O_CLOEXEC) != 0) {
      stop();
      throw std::runtime_error("x_server: pipe2 failed");
   }

   spawn_options spawn;
   // With -displayfd, Xvfb picks a free display number itself and reports it on descriptor 3, so
   // servers running side by side do not collide. Without -noreset the server would reset when its
   // last client leaves, which the probe connection below does at once.
   spawn.argv = {"Xvfb",
                 "-displayfd",
                 "3",
                 "-screen",
                 "0",
                 std::to_string(options.width) + "x" + std::to_string(options.height) + "x" +
                    std::to_string(options.depth),
                 "-nolisten",
                 "tcp",
                 "-noreset"};
   // The pipe was made close-on-exec, so the write end reaches Xvfb only through this mapping onto
   // descriptor 3, the number passed to -displayfd.
   spawn.extra_fds = {{ready[1], 3}};
   spawn.working_dir = dir_;
   try {
      process_ = start_logged(spawn, dir_ + "/xvfb.log");
   } catch (...) {
      close(ready[0]);
      close(ready[1]);
      stop();
      throw;
   }
   // The parent must drop its own copy of the write end. Otherwise an Xvfb that dies early would
   // never give end-of-file on the pipe, and the loop below would wait out the whole timeout.
   close(ready[1]);

   // Xvfb writes the display number and a newline once it accepts connections.
   std::string got;
   // One deadline covers the whole wait. The time left is worked out anew on each round, so
   // neither an interrupted poll nor a number that arrives in pieces extends it: with a 10 s limit
   // and 3.5 s gone, poll gets about 6500 ms.
   const auto deadline =
      steady_clock::now() + std::chrono::duration_cast<steady_clock::duration>(
                               std::chrono::duration<double>(options.start_timeout_s));
   // The newline marks the number as complete. A read could return "1" of "12\n", and taking that
   // as the answer would connect to the wrong display.
   while (got.find('\n') == std::string::npos) {
      int left_ms = static_cast<int>(seconds_between(steady_clock::now(), deadline) * 1000);
      if (left_ms <= 0)
         break;
      struct pollfd p = {ready[0], POLLIN, 0};
      int r = poll(&p, 1, left_ms);
      if (r < 0 && errno == EINTR)
         continue;
      if (r <= 0)
         break;
      char buffer[64];
      ssize_t n = read(ready[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR)
         continue;
      if (n <= 0)
         break;
      got.append(buffer, static_cast<size_t>(n));
   }
   close(ready[0]);
   if (got.find('\n') == std::string::npos) {
      // The log has to be read before stop(), which deletes the folder it lies in.
      std::string log = log_text();
      stop();
      throw std::runtime_error("x_server: Xvfb did not start. Its log:\n" + log);
   }
   // stoi stops at the newline, so "99\n" gives 99 and the display name ":99".
   number_ = std::stoi(got);
   display_ = ":" + std::to_string(number_);

   // Makes sure that a client can really connect before the constructor returns; the connection is
   // not kept.
   Display *probe = XOpenDisplay(display_.c_str());
   if (!probe) {
      std::string log = log_text();
      stop();
      throw std::runtime_error("x_server: cannot connect to " + display_ + ". Xvfb log:\n" + log);
   }
   XCloseDisplay(probe);
   // Programs and harness parts that open the display without a name, as window_manager does, find
   // this server through DISPLAY. stop() puts the variable back.
   if (options.set_display_env)
      env_.set("DISPLAY", display_);
}

x_server::~x_server()
{
   stop();
}

// Can run more than once, and on a half-built object: the process is stopped only if it was
// started, and dir_ is cleared once the folder is removed. The process goes before the folder,
// which is its working directory and holds its log.
void x_server::stop()
{
   env_.restore();
   if (process_.started())
      process_.stop(SIGTERM, 5.0);
   if (!dir_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
      dir_.clear();
   }
}

std::string x_server::log_text() const
{
   // After stop() there is no folder left, and the log reads as empty.
   return dir_.empty() ? "" : read_file(dir_ + "/xvfb.log");
}

// ---------------------------------------------------------------------------------------
// Errors on our connection (a window that vanished while we looked at it) must not end the
// test process. Xlib's error handler is process-wide, so ours passes errors of other
// connections (an in-process Allegro's) to the handler that was there before.

namespace {

std::mutex error_mutex;
// The handler found in place when ours was installed; errors of connections that are not in
// our_displays go to it.
XErrorHandler previous_handler = nullptr;
std::vector<Display *> our_displays;
int last_error = 0;

// Returning 0 lets the failed Xlib call come back to its caller with a failure result, where
// Xlib's default handler would exit the process. The code below relies on this whenever it tests
// what an Xlib call returned.
int error_handler(Display *display, XErrorEvent *event)
{
   if (std::find(our_displays.begin(), our_displays.end(), display) != our_displays.end()) {
      last_error = event->error_code;
      return 0;
   }
   return previous_handler ? previous_handler(display, event) : 0;
}

void register_display(Display *display)
{
   std::lock_guard<std::mutex> lock(error_mutex);
   // The handler is installed again whenever the list goes from empty to one entry, since another
   // library may have replaced it while no client was connected.
   if (our_displays.empty()) {
      XErrorHandler old = XSetErrorHandler(error_handler);
      // When ours was still in place, the saved handler is kept. Saving our own as the previous
      // one would make error_handler call itself without end.
      if (old != error_handler)
         previous_handler = old;
   }
   our_displays.push_back(display);
}

void unregister_display(Display *display)
{
   std::lock_guard<std::mutex> lock(error_mutex);
   our_displays.erase(std::remove(our_displays.begin(), our_displays.end(), display),
                      our_displays.end());
   // The handler stays installed: someone may have installed theirs after ours.
}

}  // namespace

std::ostream &operator<<(std::ostream &out, const point &p)
{
   return out << "(" << p.x << ", " << p.y << ")";
}

// ---------------------------------------------------------------------------------------
// cursor_image

picture cursor_image::to_picture(uint32_t transparent) const
{
   // The server hands cursor pixels with their colours already multiplied by alpha. This divides
   // alpha back out, so a half-transparent pixel shows its full colour and is not blended with
   // `transparent`.
   picture out(width, height);
   for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
         uint32_t p = at(x, y);
         uint32_t a = p >> 24;
         // Alpha 0 carries no colour to recover, and dividing by it below would crash.
         if (a == 0) {
            out.set(x, y, transparent);
            continue;
         }
         // Adding a / 2 rounds to nearest: with alpha 128, a stored 64 becomes (16320 + 64) / 128
         // = 128. The cap at 255 keeps a channel larger than its alpha from spilling into the next
         // channel.
         auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
         out.set(x, y, (un((p >> 16) & 255) << 16) | (un((p >> 8) & 255) << 8) | un(p & 255));
      }
   }
   return out;
}

size_t cursor_image::opaque_pixels() const
{
   // Counts each pixel with any alpha at all, so faint edge pixels count as well as solid ones.
   return static_cast<size_t>(
      std::count_if(argb.begin(), argb.end(), [](uint32_t p) { return (p >> 24) != 0; }));
}

// ---------------------------------------------------------------------------------------
// x_client

x_client::x_client(const std::string &display_name)
{
   XInitThreads();  // harmless when already done (libX11 >= 1.8 does it itself)
   // An empty name becomes a null pointer, which makes Xlib use DISPLAY.
   display_ = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
   if (!display_) {
      const char *env = getenv("DISPLAY");
      throw std::runtime_error(
         "x_client: cannot open display " +
         (display_name.empty() ? std::string(env ? env : "(DISPLAY unset)") : display_name));
   }
   int event_base, error_base, major, minor;
   if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
      // The destructor does not run when the constructor throws, so the connection is closed by
      // hand here and in the next check.
      XCloseDisplay(display_);
      throw std::runtime_error("x_client: the X server has no XTEST extension");
   }
   if (!XFixesQueryExtension(display_, &event_base, &error_base)) {
      XCloseDisplay(display_);
      throw std::runtime_error("x_client: the X server has no XFIXES extension");
   }
   XFixesQueryVersion(display_, &major, &minor);  // required before other XFixes requests
   // Comes last, after everything that can throw, so our_displays never keeps a connection that a
   // failed constructor has closed.
   register_display(display_);
}

x_client::~x_client()
{
   disconnect();
}

// Does nothing the second time, so a test may disconnect early and the destructor can still call
// it. The entry leaves the list before the connection is freed, as a later connection could be
// given the same address.
void x_client::disconnect()
{
   if (display_) {
      unregister_display(display_);
      XCloseDisplay(display_);
      display_ = nullptr;
   }
}

int x_client::screen_width() const
{
   return DisplayWidth(display_, DefaultScreen(display_));
}
int x_client::screen_height() const
{
   return DisplayHeight(display_, DefaultScreen(display_));
}
void x_client::sync()
{
   // Waits until the server has handled every request sent so far. False keeps the events that
   // arrive meanwhile in the queue.
   XSync(display_, False);
}

namespace {

// Depth-first, newest (topmost) windows first.
Window search(Display *display, Window parent, int width, int height, int depth_left)
{
   Window root_return, parent_return;
   Window *children = nullptr;
   unsigned int count = 0;
   if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count))
      return 0;
   Window found = 0;
   // XQueryTree lists children from bottom to top, so counting down meets the topmost first and
   // the first match ends the search.
   for (int i = static_cast<int>(count) - 1; i >= 0 && !found; --i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, children[i], &attributes))
         continue;
      // A window is viewable only if all its ancestors are mapped, so nothing below an unviewable
      // one can match and its whole branch is skipped.
      if (attributes.map_state != IsViewable)
         continue;
      // Input-only windows have no pixels to grab, so one of the right size is not taken as a
      // match; its children are still searched.
      if (attributes.width == width && attributes.height == height &&
          attributes.c_class == InputOutput) {
         found = children[i];
      } else if (depth_left > 0) {
         found = search(display, children[i], width, height, depth_left - 1);
      }
   }
   if (children)
      XFree(children);
   return found;
}

}  // namespace

bool x_client::find_window(int width, int height)
{
   // A depth of 2 covers the root's children and two levels below them, which reaches a game
   // window that a window manager has put inside a frame.
   Window found = search(display_, DefaultRootWindow(display_), width, height, 2);
   // When nothing matches, the window found earlier and its size stay as they were.
   if (found) {
      window_ = found;
      width_ = width;
      height_ = height;
   }
   return found != 0;
}

::testing::AssertionResult x_client::wait_for_window(double timeout_s, int width, int height)
{
   if (wait_until([&] { return find_window(width, height); }, timeout_s, 0.02))
      return ::testing::AssertionSuccess();
   return ::testing::AssertionFailure() << "expected a viewable " << width << " x " << height
                                        << " window, got none in " << timeout_s << " s";
}

void x_client::set_window(unsigned long window)
{
   XWindowAttributes attributes;
   if (!XGetWindowAttributes(display_, window, &attributes))
      throw std::runtime_error("x_client::set_window: no such window");
   // The size is noted once, here or in find_window, and grab() uses it from then on; a later
   // resize is not followed.
   window_ = window;
   width_ = attributes.width;
   height_ = attributes.height;
}

void ask_window_manager(Display *display, unsigned long window, const char *message)
{
   const bool close = std::string(message) == "_NET_CLOSE_WINDOW";
   XEvent event{};
   event.xclient.type = ClientMessage;
   event.xclient.window = window;
   event.xclient.message_type = XInternAtom(display, message, False);
   event.xclient.format = 32;
   // The source, 2, is a pager's: the player's own act. The two messages name it in turn.
   event.xclient.data.l[0] = close ? CurrentTime : 2;
   event.xclient.data.l[1] = close ? 2 : CurrentTime;
   // Sent to the root window with these two masks, the message reaches the window manager, which
   // listens there; the window it concerns is named inside the event. Any message other than
   // _NET_CLOSE_WINDOW gets the layout with the source first.
   XSendEvent(display, DefaultRootWindow(display), False,
              SubstructureRedirectMask | SubstructureNotifyMask, &event);
   XSync(display, False);
}

// Climbs from the game's window towards the root and returns the first window that carries
// WM_CLASS, which programs set on their top-level window. The drawing window may be a child of
// that one. Gives 0 when no window on the way has it.
unsigned long x_client::managed_window()
{
   for (Window at = window_; at != 0 && at != DefaultRootWindow(display_);) {
      XClassHint hint{};
      if (XGetClassHint(display_, at, &hint)) {
         XFree(hint.res_name);
         XFree(hint.res_class);
         return at;
      }
      Window root = 0, parent = 0;
      Window *children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(display_, at, &root, &parent, &children, &count))
         break;
      if (children)
         XFree(children);
      at = parent;
   }
   return 0;
}

std::string x_client::window_class()
{
   XClassHint hint{};
   const Window managed = managed_window();
   if (!managed || !XGetClassHint(display_, managed, &hint))
      return "";
   // Joined as name, dot, class, as in "xterm.XTerm". Both strings belong to the caller of
   // XGetClassHint and are freed after the copy.
   const std::string found = std::string(hint.res_name) + "." + hint.res_class;
   XFree(hint.res_name);
   XFree(hint.res_class);
   return found;
}

std::vector<std::string> x_client::window_protocols()
{
   std::vector<std::string> protocols;
   Atom *atoms = nullptr;
   int count = 0;
   const Window managed = managed_window();
   if (managed && XGetWMProtocols(display_, managed, &atoms, &count)) {
      for (int i = 0; i < count; ++i) {
         char *name = XGetAtomName(display_, atoms[i]);
         protocols.push_back(name);
         XFree(name);
      }
      XFree(atoms);
   }
   return protocols;
}

namespace {

// A depth-24 or depth-1 pixmap's pixels, as XGetImage hands them, each through `colour`.
picture pixmap_picture(Display *display, Pixmap pixmap, uint32_t (*colour)(unsigned long))
{
   Window root = 0;
   int x = 0, y = 0;
   unsigned int width = 0, height = 0, border = 0, depth = 0;
   // If the pixmap is gone, the error is absorbed by error_handler and this call returns 0, so the
   // caller gets an empty picture.
   if (!XGetGeometry(display, pixmap, &root, &x, &y, &width, &height, &border, &depth))
      return {};
   XImage *image = XGetImage(display, pixmap, 0, 0, width, height, AllPlanes, ZPixmap);
   if (!image)
      return {};
   picture out(static_cast<int>(width), static_cast<int>(height));
   for (int row = 0; row < out.height(); ++row)
      for (int column = 0; column < out.width(); ++column)
         out.set(column, row, colour(XGetPixel(image, column, row)));
   XDestroyImage(image);
   return out;
}

}  // namespace

::testing::AssertionResult x_client::read_icon(picture &colours, picture &mask)
{
   XWMHints *hints = XGetWMHints(display_, managed_window());
   if (!hints)
      return ::testing::AssertionFailure() << "expected WM_HINTS on the window, got none";
   // The pixmap ids mean something only when their flags are set. They are copied out here because
   // the hints are freed before the pixmaps are read.
   const bool has_icon = (hints->flags & IconPixmapHint) && (hints->flags & IconMaskHint);
   const Pixmap icon = hints->icon_pixmap;
   const Pixmap opaque = hints->icon_mask;
   XFree(hints);
   if (!has_icon)
      return ::testing::AssertionFailure()
             << "expected an icon with its mask in WM_HINTS, got none";
   colours = pixmap_picture(
      display_, icon, [](unsigned long pixel) { return static_cast<uint32_t>(pixel & 0xFFFFFF); });
   // The mask has one bit per pixel; a set bit becomes white and a clear one black, so it can be
   // compared like any other picture.
   mask = pixmap_picture(display_, opaque, [](unsigned long pixel) {
      return pixel != 0 ? uint32_t{0xFFFFFF} : uint32_t{0};
   });
   return ::testing::AssertionSuccess();
}

bool x_client::window_manager_running()
{
   // A window manager that follows ICCCM owns the selection WM_S<screen>, "WM_S0" on the first
   // screen. request_close, minimise and restore choose their way by this.
   const std::string selection = "WM_S" + std::to_string(DefaultScreen(display_));
   return XGetSelectionOwner(display_, XInternAtom(display_, selection.c_str(), False)) != None;
}

// Only sends the request and does not wait for the game to act on it; wait_for_window_gone tells
// when the window has left the screen.
void x_client::request_close()
{
   if (window_manager_running()) {
      ask_window_manager(display_, window_, "_NET_CLOSE_WINDOW");
      return;
   }
   // With no window manager, the test plays its part and sends WM_DELETE_WINDOW to the window
   // itself. With an empty event mask, the server delivers the event to the client that created
   // the window.
   const Window managed = managed_window();
   XEvent event{};
   event.xclient.type = ClientMessage;
   event.xclient.window = managed;
   event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
   event.xclient.format = 32;
   event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
   event.xclient.data.l[1] = CurrentTime;
   XSendEvent(display_, managed, False, NoEventMask, &event);
   XSync(display_, False);
}

::testing::AssertionResult x_client::minimise(double timeout_s)
{
   // The place is noted before anything is hidden. While minimised_ is set, move() and pointer()
   // count from it, so window coordinates keep their meaning even if the window is moved while
   // hidden.
   minimised_at_ = origin();
   minimised_ = true;
   const Window managed = managed_window();
   // XIconifyWindow only sends a request to the root window, which has no effect unless a window
   // manager answers it. Without one, unmapping is what hides the window.
   if (window_manager_running())
      XIconifyWindow(display_, managed, DefaultScreen(display_));
   else
      XUnmapWindow(display_, managed);
   XSync(display_, False);
   // Openbox animates the minimising: the window, already not viewable, is moved on the way and
   // put back once it is over. Window coordinates count from its place, so a hand that moves
   // under it meanwhile moves off where it was.
   if (wait_until([&] { return !window_viewable() && origin() == minimised_at_; }, timeout_s, 0.02))
      return ::testing::AssertionSuccess();
   ::testing::AssertionResult failure = ::testing::AssertionFailure()
                                        << "expected the window minimised at " << minimised_at_
                                        << ", got it ";
   if (window_viewable())
      failure << "still viewable";
   else
      failure << "not viewable";
   return failure << " at " << origin() << " after " << timeout_s << " s";
}

::testing::AssertionResult x_client::restore(double timeout_s)
{
   // From here on, move() and pointer() follow the window's real place again. The noted one is
   // still used below to check that the window came back to where it was, so minimise() must have
   // run first.
   minimised_ = false;
   const Window managed = managed_window();
   if (window_manager_running())
      ask_window_manager(display_, managed, "_NET_ACTIVE_WINDOW");
   else
      XMapRaised(display_, managed);
   XSync(display_, False);
   if (wait_until([&] { return window_viewable() && origin() == minimised_at_; }, timeout_s, 0.02))
      return ::testing::AssertionSuccess();
   ::testing::AssertionResult failure = ::testing::AssertionFailure()
                                        << "expected the window brought back to " << minimised_at_
                                        << ", got it ";
   if (window_viewable())
      failure << "at " << origin();
   else
      failure << "not viewable";
   return failure << " after " << timeout_s << " s";
}

// Unmapping a parent also makes the window unviewable, so this sees a minimised top-level window
// even when window_ is its child. A window that was destroyed or not found yet counts as not
// viewable.
bool x_client::window_viewable()
{
   if (!window_)
      return false;
   XWindowAttributes attributes;
   if (!XGetWindowAttributes(display_, window_, &attributes))
      return false;
   return attributes.map_state == IsViewable;
}

::testing::AssertionResult x_client::wait_for_window_gone(double timeout_s)
{
   // Hidden counts as gone here: a minimised window ends the wait just as a destroyed one does.
   if (wait_until([&] { return !window_viewable(); }, timeout_s, 0.02))
      return ::testing::AssertionSuccess();
   return ::testing::AssertionFailure()
          << "expected the window gone, got it still viewable after " << timeout_s << " s";
}

point x_client::origin()
{
   if (!window_)
      throw std::runtime_error("x_client: no game window yet (call wait_for_window)");
   int x = 0, y = 0;
   Window child;
   // Translates the window's own corner (0, 0) to the root. The x and y in its attributes count
   // from its parent, which under a window manager may be a frame.
   if (!XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child))
      throw std::runtime_error("x_client::origin: XTranslateCoordinates failed");
   return {x, y};
}

void x_client::focus()
{
   if (!window_)
      throw std::runtime_error("x_client::focus: no game window yet");
   // The server refuses focus for a window that is not viewable. error_handler absorbs that error,
   // so the focus then simply stays where it was.
   XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
   XSync(display_, False);
}

void x_client::move_screen(int x, int y)
{
   // XTest takes a delay as its last argument, and CurrentTime is 0, so the event is made at once.
   // The sync makes sure the server has processed it before this returns; the button and key calls
   // below work the same way.
   XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
   XSync(display_, False);
}

void x_client::move(int x, int y)
{
   const point o = minimised_ ? minimised_at_ : origin();
   move_screen(o.x + x, o.y + y);
}

void x_client::glide(int x, int y, int step_px, double step_s)
{
   point from = pointer();
   const double dx = x - from.x, dy = y - from.y;
   // From (0, 0) to (30, 40) with step_px 10, the distance is 50 and there are 5 steps of (6, 8).
   // The inner max keeps a step of 0 from dividing by zero, and the outer one sends one move even
   // when the pointer is already there.
   const int steps =
      std::max(1, static_cast<int>(std::ceil(std::hypot(dx, dy) / std::max(1, step_px))));
   for (int i = 1; i <= steps; ++i) {
      // Each point is worked out from the start and not from the last step, so rounding errors do
      // not add up and the last step lands exactly on the target.
      move(from.x + static_cast<int>(std::lround(dx * i / steps)),
           from.y + static_cast<int>(std::lround(dy * i / steps)));
      if (i < steps)
         sleep_for(step_s);
   }
}

point x_client::pointer_screen()
{
   Window root, child;
   int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
   unsigned int mask = 0;
   XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &root_x, &root_y, &win_x,
                 &win_y, &mask);
   return {root_x, root_y};
}

point x_client::pointer()
{
   point p = pointer_screen();
   const point o = minimised_ ? minimised_at_ : origin();
   return {p.x - o.x, p.y - o.y};
}

::testing::AssertionResult x_client::wait_for_pointer(int x, int y, double timeout_s)
{
   point at;
   if (wait_until(
          [&] {
             at = pointer();
             return at == point{x, y};
          },
          timeout_s, 0.005))
      return ::testing::AssertionSuccess();
   return ::testing::AssertionFailure()
          << "expected the pointer at " << point{x, y} << " in the window, got it at " << at
          << " after " << timeout_s << " s";
}

::testing::AssertionResult x_client::wait_for_pointer_still(double quiet_s, double timeout_s)
{
   const point first = pointer_screen();
   point last = first;
   auto since = steady_clock::now();
   const bool still = wait_until(
      [&] {
         point now = pointer_screen();
         // Any change restarts the quiet period, so quiet_s must pass without movement between
         // reads. A timeout shorter than quiet_s cannot succeed.
         if (now != last) {
            last = now;
            since = steady_clock::now();
         }
         return seconds_between(since, steady_clock::now()) >= quiet_s;
      },
      timeout_s, 0.005);
   if (still)
      return ::testing::AssertionSuccess();
   return ::testing::AssertionFailure()
          << "expected the pointer still for " << quiet_s << " s, got it moving from " << first
          << " on the screen to " << last << " for " << timeout_s << " s";
}

void x_client::button_down(int button)
{
   XTestFakeButtonEvent(display_, static_cast<unsigned int>(button), True, CurrentTime);
   XSync(display_, False);
}

void x_client::button_up(int button)
{
   XTestFakeButtonEvent(display_, static_cast<unsigned int>(button), False, CurrentTime);
   XSync(display_, False);
}

void x_client::click(int hold_ms, int button)
{
   button_down(button);
   // The hold gives a program that samples the button between frames time to see it down.
   sleep_for(hold_ms / 1000.0);
   button_up(button);
}

namespace {
unsigned int keycode_for(Display *display, unsigned long keysym)
{
   // Finds the key that carries the keysym, whatever modifier it needs: a capital letter gives the
   // same key as its small one, and Shift is not pressed for it. Code 0 means that no key has it.
   KeyCode code = XKeysymToKeycode(display, static_cast<KeySym>(keysym));
   if (!code)
      throw std::runtime_error("x_client: no keycode for keysym " + std::to_string(keysym));
   return code;
}
}  // namespace

void x_client::key_down(unsigned long keysym)
{
   XTestFakeKeyEvent(display_, keycode_for(display_, keysym), True, CurrentTime);
   XSync(display_, False);
}

void x_client::key_up(unsigned long keysym)
{
   XTestFakeKeyEvent(display_, keycode_for(display_, keysym), False, CurrentTime);
   XSync(display_, False);
}

void x_client::tap_key(unsigned long keysym, int hold_ms)
{
   key_down(keysym);
   sleep_for(hold_ms / 1000.0);
   key_up(keysym);
}

namespace {
// Shift and width of a channel mask, e.g. 0xFF0000 -> (16, 8).
void mask_shape(unsigned long mask, int *shift, int *bits)
{
   *shift = 0;
   *bits = 0;
   // A zero mask has no set bit, and the loop below would never end on it.
   if (!mask)
      return;
   while (!(mask & 1)) {
      mask >>= 1;
      ++*shift;
   }
   while (mask & 1) {
      mask >>= 1;
      ++*bits;
   }
}
uint32_t to_8bit(unsigned long value, int bits)
{
   if (bits == 8)
      return static_cast<uint32_t>(value);
   if (bits == 0)
      return 0;
   // Scales to the full 0 to 255 range with rounding: for 5 bits max is 31, so 31 gives 255 and 16
   // gives (4080 + 15) / 31 = 132. Zero bits return earlier, as max would be 0 and the division
   // would fail.
   const unsigned long max = (1UL << bits) - 1;
   return static_cast<uint32_t>((value * 255 + max / 2) / max);
}
}  // namespace

picture x_client::grab_root(int x, int y, int width, int height)
{
   // Clip to the screen: XGetImage fails with BadMatch outside it.
   int x0 = std::max(0, x), y0 = std::max(0, y);
   int x1 = std::min(screen_width(), x + width), y1 = std::min(screen_height(), y + height);
   // The result always has the size asked for; the parts that lie off the screen stay black.
   picture out(width, height, 0);
   if (x1 <= x0 || y1 <= y0)
      return out;
   XImage *image =
      XGetImage(display_, DefaultRootWindow(display_), x0, y0, static_cast<unsigned>(x1 - x0),
                static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
   if (!image)
      throw std::runtime_error("x_client: XGetImage failed");
   int rs, rb, gs, gb, bs, bb;
   mask_shape(image->red_mask, &rs, &rb);
   mask_shape(image->green_mask, &gs, &gb);
   mask_shape(image->blue_mask, &bs, &bb);
   // The usual layout of 32-bit pixels with red in bits 16 to 23 is read straight from memory,
   // which spares a call to XGetPixel for each pixel. Other layouts take the slower way through
   // the masks.
   const bool fast = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && rs == 16 &&
                     gs == 8 && bs == 0 && rb == 8 && gb == 8 && bb == 8;
   for (int yy = 0; yy < y1 - y0; ++yy) {
      // Rows are found by bytes_per_line, as the server may pad them beyond the pixels' own width.
      const uint32_t *row = reinterpret_cast<const uint32_t *>(
         image->data + static_cast<size_t>(yy) * image->bytes_per_line);
      for (int xx = 0; xx < x1 - x0; ++xx) {
         uint32_t rgb;
         if (fast) {
            rgb = row[xx] & 0xFFFFFF;
         } else {
            unsigned long p = XGetPixel(image, xx, yy);
            // On a 16-bit screen with red mask 0xF800, the shift is 11 and the width 5, so 0xF800
            // gives 31 and then 255.
            rgb = (to_8bit((p & image->red_mask) >> rs, rb) << 16) |
                  (to_8bit((p & image->green_mask) >> gs, gb) << 8) |
                  to_8bit((p & image->blue_mask) >> bs, bb);
         }
         // Moves each pixel from clipped to requested coordinates: for x = -10, x0 is 0 and the
         // first pixel read lands in column 10.
         out.set(x0 - x + xx, y0 - y + yy, rgb);
      }
   }
   XDestroyImage(image);
   return out;
}

picture x_client::grab()
{
   point o = origin();
   // Reads the screen at the window's place, so anything that covers the window is in the picture
   // too.
   return grab_root(o.x, o.y, width_, height_);
}

picture x_client::grab_area(int x, int y, int width, int height)
{
   point o = origin();
   return grab_root(o.x + x, o.y + y, width, height);
}

uint32_t x_client::pixel(int x, int y)
{
   // Each call is a grab of its own, so comparing many pixels is cheaper on one picture from
   // grab(). A point off the screen reads as black.
   return grab_area(x, y, 1, 1).at(0, 0);
}

::testing::AssertionResult x_client::wait_for_pixel(int x, int y, uint32_t rgb, double timeout_s,
                                                    int tolerance)
{
   uint32_t shown = 0;
   const bool arrived = wait_until(
      [&] {
         shown = pixel(x, y);
         return similar_colour(shown, rgb, tolerance);
      },
      timeout_s, 0.01);
   if (arrived)
      return ::testing::AssertionSuccess();
   ::testing::AssertionResult failure = ::testing::AssertionFailure()
                                        << "(" << x << ", " << y << ") shows " << colour_name(shown)
                                        << ", not " << colour_name(rgb) << ", after " << timeout_s
                                        << " s";
   // Called from a test's steering thread too, where an exception would end the whole program.
   try {
      failure << "; the window: " << save_test_picture(grab(), ".pixel");
   } catch (const std::exception &e) {
      failure << " (could not save the window: " << e.what() << ")";
   }
   return failure;
}

::testing::AssertionResult wait_for_read_picture(const std::function<picture()> &read,
                                                 const picture &expected, double timeout_s,
                                                 double poll_s, picture *last)
{
   picture shown;
   const bool seen = wait_until(
      [&] {
         shown = read();
         return shown == expected;
      },
      timeout_s, poll_s);
   ::testing::AssertionResult result = ::testing::AssertionSuccess();
   // The comparison is exact, pixel for pixel, with no tolerance. The costly description of the
   // differences is made only after the wait has failed.
   if (!seen)
      result = ::testing::AssertionFailure()
               << "expected the window to show the picture within " << timeout_s
               << " s; the last read differs:\n"
               << compare_pictures(shown, expected).describe(shown, expected);
   // The picture is moved out only after the failure text has been built from it. The caller gets
   // the last read on success as well as on failure.
   if (last)
      *last = std::move(shown);
   return result;
}

::testing::AssertionResult x_client::wait_for_picture(const picture &expected, double timeout_s,
                                                      picture *last)
{
   return wait_for_read_picture([this] { return grab(); }, expected, timeout_s, 0.02, last);
}

::testing::AssertionResult x_client::wait_for_stable_screen(double stable_s, double timeout_s,
                                                            picture *last)
{
   picture previous = grab();
   auto since = steady_clock::now();
   const auto deadline = steady_clock::now() + std::chrono::duration_cast<steady_clock::duration>(
                                                  std::chrono::duration<double>(timeout_s));
   bool stable = false;
   while (steady_clock::now() < deadline) {
      sleep_for(0.02);
      picture now = grab();
      // Each changed read becomes the new reference and restarts the clock: with stable_s 0.2 and
      // the last change seen at 0.3 s, the wait ends at about 0.5 s. A change that is undone
      // between two reads goes unnoticed.
      if (now != previous) {
         previous = std::move(now);
         since = steady_clock::now();
      } else if (seconds_between(since, steady_clock::now()) >= stable_s) {
         stable = true;
         break;
      }
   }
   ::testing::AssertionResult result = ::testing::AssertionSuccess();
   if (!stable)
      result = ::testing::AssertionFailure()
               << "expected the window unchanged for " << stable_s << " s, got it changing for "
               << timeout_s << " s (unchanged for the last "
               << seconds_between(since, steady_clock::now()) << " s)";
   // On success the reference equals the newest read, so the caller gets the settled picture
   // without another grab.
   if (last)
      *last = std::move(previous);
   return result;
}

cursor_image x_client::cursor()
{
   XFixesCursorImage *image = XFixesGetCursorImage(display_);
   if (!image)
      throw std::runtime_error("x_client: XFixesGetCursorImage failed");
   cursor_image out;
   out.width = image->width;
   out.height = image->height;
   out.xhot = image->xhot;
   out.yhot = image->yhot;
   out.serial = image->cursor_serial;
   if (image->name)
      out.name = image->name;
   // XFixes hands each 32-bit ARGB pixel in an unsigned long (64 bits here).
   out.argb.resize(static_cast<size_t>(out.width) * out.height);
   for (size_t i = 0; i < out.argb.size(); ++i)
      out.argb[i] = static_cast<uint32_t>(image->pixels[i] & 0xFFFFFFFFUL);
   // The name and the pixels lie in the same block as the image, so both are copied before this
   // one call frees them all.
   XFree(image);
   return out;
}

}  // namespace harness
