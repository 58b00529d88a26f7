#!/usr/bin/python3
"""The installed game in the X server of $DISPLAY: started through its launcher from another
folder, it shows the installed menu picture, and a click on Exit ends it with status 0.

The pointer and the button are driven through XTest, and the window is read back from the X
server. The button is held as a hand holds it: the game reads the button's state in batches."""

import subprocess
import sys
import tempfile
import time

from Xlib import X, display
from Xlib.ext import xtest

LAUNCHER = "/usr/games/steadyhand"
MENU = "/usr/share/games/steadyhand/BITMAP/menu.bmp"
WIDTH, HEIGHT = 800, 600
EXIT_BUTTON = (400, 480)


def bmp_channels(path):
    """The blue, green and red bytes of an uncompressed 24- or 32-bit BMP, top row first."""
    with open(path, "rb") as bmp:
        data = bmp.read()
    if data[:2] != b"BM":
        sys.exit(f"{path} is not a BMP picture")
    offset = int.from_bytes(data[10:14], "little")
    width = int.from_bytes(data[18:22], "little", signed=True)
    height = int.from_bytes(data[22:26], "little", signed=True)
    depth = int.from_bytes(data[28:30], "little")
    if (width, abs(height)) != (WIDTH, HEIGHT) or depth not in (24, 32):
        sys.exit(f"{path}: {width} x {height} x {depth}, not an 800 x 600 picture of 24 or 32 bits")
    step = depth // 8
    stride = (width * step + 3) // 4 * 4
    rows = [data[offset + y * stride: offset + y * stride + width * step] for y in range(HEIGHT)]
    if height > 0:
        rows.reverse()
    pixels = b"".join(rows)
    return pixels[0::step], pixels[1::step], pixels[2::step]


def game_window(screen):
    """The viewable 800 x 600 window among the root's children, or None."""
    for window in screen.root.query_tree().children:
        try:
            geometry = window.get_geometry()
            viewable = window.get_attributes().map_state == X.IsViewable
        except Exception:  # the window went while it was looked at
            continue
        if viewable and (geometry.width, geometry.height) == (WIDTH, HEIGHT):
            return window
    return None


def window_channels(window):
    image = window.get_image(0, 0, WIDTH, HEIGHT, X.ZPixmap, 0xFFFFFFFF)
    return image.data[0::4], image.data[1::4], image.data[2::4]


def wait_for(condition, timeout_s, what):
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        found = condition()
        if found:
            return found
        time.sleep(0.05)
    sys.exit(f"menu-exit: {what} within {timeout_s} s")


def main():
    expected = bmp_channels(MENU)
    x = display.Display()
    screen = x.screen()
    with tempfile.TemporaryDirectory() as elsewhere:
        game = subprocess.Popen([LAUNCHER], cwd=elsewhere)
        try:
            window = wait_for(lambda: game_window(screen), 10, "no 800 x 600 window showed")
            last = None

            def shows_menu():
                nonlocal last
                last = window_channels(window)
                return last == expected

            deadline = time.monotonic() + 10
            while not shows_menu():
                if time.monotonic() > deadline:
                    differing = sum(1 for channel in range(3)
                                    for a, b in zip(last[channel], expected[channel]) if a != b)
                    sys.exit(f"menu-exit: the window does not show {MENU}: "
                             f"{differing} of {3 * WIDTH * HEIGHT} colour bytes differ")
                time.sleep(0.05)
            print("menu-exit: the menu is shown")

            # The game puts the pointer in the middle of its window at start-up, a little late;
            # a move made before that would be undone.
            time.sleep(0.5)
            origin = window.translate_coords(screen.root, 0, 0)
            xtest.fake_input(x, X.MotionNotify, x=-origin.x + EXIT_BUTTON[0],
                             y=-origin.y + EXIT_BUTTON[1])
            x.sync()
            time.sleep(0.3)
            xtest.fake_input(x, X.ButtonPress, 1)
            x.sync()
            try:
                status = game.wait(timeout=1.0)
            except subprocess.TimeoutExpired:
                status = None
            xtest.fake_input(x, X.ButtonRelease, 1)
            x.sync()
            if status is None:
                status = game.wait(timeout=10)
        except subprocess.TimeoutExpired:
            sys.exit("menu-exit: the game still runs 10 s after Exit was clicked")
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()
    if status != 0:
        sys.exit(f"menu-exit: the game ended with status {status}, not 0")
    print("menu-exit: Exit ended the game with status 0")


if __name__ == "__main__":
    main()
