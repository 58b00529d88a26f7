#!/usr/bin/env bash
# Builds and runs every benchmark of Steady Hand and prints one table.
#   bash bench/run.sh
# Installs the Debian packages it needs (through scripts/setup.sh, and libsdl2-dev), times a clean build of the
# game in a fresh folder, builds the benchmark driver, then runs it: it starts and stops its own
# X server and sound server. Everything it builds goes under build-bench/.
set -euo pipefail
# Decimal points in the timings, whatever the user's locale.
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-bench"

# The build's and the test harness's packages, and valgrind for counting instructions.
bash "$root/scripts/setup.sh" deps
# SDL2 for the bare SDL2 program that the answer times are set beside: the benchmarks' alone, so
# not in setup.sh. apt-get is told never to take a package away for it.
if ! dpkg-query -W -f='${Status}' libsdl2-dev 2>/dev/null | grep -q "ok installed"; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=300)
  echo "Installing: libsdl2-dev"
  "${apt[@]}" update
  "${apt[@]}" install -y --no-install-recommends --no-remove libsdl2-dev ||
    { echo "bench: libsdl2-dev could not be installed without removing a package" >&2; exit 1; }
fi
mkdir -p "$out"

# A player's build: configure and build everything the game's folder needs, from nothing.
exec 3>&2
build_step() {
  "$@" >> "$log" 2>&1 || { tail -n 30 "$log" >&3; echo "bench: failed: $*" >&3; exit 1; }
}
echo "bench: clean build..." >&2
rm -rf "$out/clean"
log="$out/clean-build.log"
: > "$log"
TIMEFORMAT='%R %U %S'
{ time {
  build_step cmake -S "$root" -B "$out/clean" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
  build_step cmake --build "$out/clean" -j 2
}; } 2> "$out/clean-build.time"
read -r build_seconds user_seconds system_seconds < "$out/clean-build.time"
folder_bytes=$(du -sb "$out/clean/game" | cut -f1)
folder_files=$(find "$out/clean/game" -type f | wc -l)

echo "bench: building the benchmarks..." >&2
log="$out/tree-build.log"
: > "$log"
build_step cmake -S "$root" -B "$out/tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
  -DSTEADYHAND_BENCH=ON
build_step cmake --build "$out/tree" -j 2 --target steadyhand-bench

cpu_seconds=$(awk "BEGIN { print $user_seconds + $system_seconds }")
"$out/tree/bench/steadyhand-bench" --build-seconds "$build_seconds" \
  --build-cpu-seconds "$cpu_seconds" --folder-bytes "$folder_bytes" \
  --folder-files "$folder_files" "$@"
