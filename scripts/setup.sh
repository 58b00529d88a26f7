#!/usr/bin/env bash
# Sets up a Debian machine for Steady Hand, builds it, then plays it or runs every test.
#   bash scripts/setup.sh play    install what is missing, build, start the game
#   bash scripts/setup.sh test    install what is missing, build, run the whole test suite
#   bash scripts/setup.sh deps    only install what the build and the tests need (bench/run.sh adds SDL2)
set -euo pipefail

usage() { echo "usage: bash scripts/setup.sh play|test|deps" >&2; exit 2; }
[ $# -eq 1 ] || usage
mode=$1
case "$mode" in play|test|deps) ;; *) usage ;; esac

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

# What the build and the game need, then what the tests add: their own X server and sound
# server, the pointer and keyboard driven through XTest, the screen read back, and FFTW for the
# spectrum of what they record; Debian's validators for the installed desktop entry, metainfo and
# manual pages; what building the Debian packages from debian/ needs, and lintian and autopkgtest
# to check them (the package's own test drives the menu through python3-xlib); licensecheck, to
# find every file in the tree the project's own; clang with libFuzzer and AddressSanitizer for the
# fuzz target; valgrind for the leak check of a whole game; the window managers of the desktops
# the game is played on (openbox, GNOME Flashback's metacity, Xfce's xfwm4 with the session bus
# its settings service needs), started by the desktop tests inside their X server, and a
# notification daemon (dunst) with notify-send, whose bubbles those tests lay over the game;
# the Wayland desktops' compositors (KWin, sway, mutter) with Xwayland, the input protocols'
# descriptions and libraries the Wayland tests speak them with, and xhost to let them into
# sway's Xwayland. Every name is one that Debian 12 and 13 both have.
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }

# The tests start a sound server of their own of the kind the machine has: where the desktop's
# sound runs on PipeWire, a private PipeWire with its PulseAudio server and session manager
# (pulseaudio would conflict with it); elsewhere a private PulseAudio. parec and pactl come from
# pulseaudio-utils either way.
if installed pipewire-pulse || installed pipewire-audio; then
  sound=(pipewire pipewire-pulse wireplumber pulseaudio-utils)
else
  sound=(pulseaudio pulseaudio-utils)
fi
packages=(cmake g++ make pkg-config liballegro4-dev libx11-dev libxi-dev libasound2-dev
          libcairo2-dev libsndfile1-dev
          fonts-dejavu-core timgm6mb-soundfont libasound2-plugins)
if [ "$mode" != play ]; then
  packages+=(libgtest-dev googletest libxtst-dev libxfixes-dev libfftw3-dev xvfb xauth
             "${sound[@]}"
             desktop-file-utils appstream mandoc man-db
             dpkg-dev file build-essential debhelper git lintian autopkgtest python3 python3-xlib
             licensecheck
             clang libclang-rt-dev
             valgrind
             openbox metacity xfwm4 dbus-daemon dunst libnotify-bin
             kwin-wayland breeze xwayland libgl1-mesa-dri plasma-wayland-protocols libwayland-dev
             sway mutter x11-xserver-utils libglib2.0-dev)
fi

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=300)
  echo "Installing: ${missing[*]}"
  "${apt[@]}" update
  # Setting up never takes a package away: apt is asked first what it would remove, and each
  # package that would cost one is named with what it would remove.
  removes() {
    "${apt[@]}" install -s --no-install-recommends "$@" 2>/dev/null | sed -n 's/^Remv \([^ ]*\).*/\1/p'
  }
  if [ -n "$(removes "${missing[@]}")" ]; then
    for package in "${missing[@]}"; do
      gone=$(removes "$package" | tr '\n' ' ')
      [ -z "$gone" ] || echo "setup: installing $package would remove ${gone% }; install it" \
        "by hand if you mean that, then run this again" >&2
    done
    exit 1
  fi
  "${apt[@]}" install -y --no-install-recommends --no-remove "${missing[@]}"
fi
[ "$mode" = deps ] && exit 0

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING="$([ "$mode" = test ] && echo ON || echo OFF)"
cmake --build "$build" -j "$(nproc)"

if [ "$mode" = play ]; then
  # The game reads its pictures and sounds from the folder it is started in.
  cd "$build/game"
  exec ./steadyhand
fi
# One test more than there are cores: the end-to-end tests spend much of their time waiting on the
# game's real-time pace, and the two tests that keep two cores busy are counted as two.
ctest --test-dir "$build" --output-on-failure -j "$(($(nproc) + 1))"
