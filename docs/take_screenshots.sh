#!/usr/bin/env bash
# Builds the game and saves fresh screenshots of its screens into docs/ (for the README).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -DBUILD_TESTING=ON >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target take_screenshots
"$root/build/tests/take_screenshots" "$root/docs"
