#!/usr/bin/env bash
# The suite's first and last step: before any test, lists the home of the user who runs the
# suite and what that user has in /tmp; after the last, passed or failed, names every file that
# was added to, changed in or taken from that home, and every entry left in /tmp, and fails if
# there is one. The home is both $HOME and the password file's, which some libraries read
# instead. The build folder, where the tests write, may lie inside that home and is not looked at.
#   bash tests/leftovers.sh before|after FOLDER BUILD   (FOLDER, in BUILD, keeps the listings)
set -u
export LC_ALL=C  # one order for sort and comm
usage() { echo "usage: leftovers.sh before|after FOLDER BUILD" >&2; exit 2; }
[ $# -eq 3 ] || usage
step=$1
state=$2
build=$(cd "$3" && pwd -P) || exit 1
case "$step" in before|after) ;; *) usage ;; esac

homes() {
  local own
  own=$(getent passwd "$(id -u)" | cut -d: -f6)
  printf '%s\n' "${HOME:-$own}" "$own" | sort -u | while read -r home; do
    [ -n "$home" ] && [ -d "$home" ] && printf '%s\n' "$home"
  done
}

# The files of each home with find's tests after them, bar the build folder.
in_homes() {
  homes | while read -r home; do
    find "$home" -xdev -mindepth 1 -path "$build" -prune -o "$@" -print 2>/dev/null
  done | sort
}

# A running test's world, or a running X server's lock and socket, is another run's work in
# progress (two suites may share a machine), not something left behind.
in_use() {
  local name=${1##*/} pid=
  case "$name" in
    steadyhand-world-*.*) pid=${name#steadyhand-world-}; pid=${pid%%.*} ;;
    .X*-lock) pid=$(tr -dc 0-9 < "$1" 2>/dev/null) ;;
    X[0-9]*) pid=$(tr -dc 0-9 < "/tmp/.${name}-lock" 2>/dev/null) ;;
  esac
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null
}

list_tmp() {
  printf '%s\n' /tmp "${TMPDIR:-/tmp}" | sort -u | while read -r folder; do
    find "$folder" "$folder/.X11-unix" "$folder/.ICE-unix" -mindepth 1 -maxdepth 1 \
      -user "$(id -u)" 2>/dev/null
  done | sort -u
}

if [ "$step" = before ]; then
  mkdir -p "$state" || exit 1
  touch "$state/started"
  in_homes > "$state/home" && list_tmp > "$state/tmp"
  exit
fi

[ -f "$state/started" ] || { echo "leftovers: no listing in $state: run 'before' first" >&2; exit 1; }
faults=$(
  in_homes | comm -13 "$state/home" - | sed 's/^/added to the home: /'
  in_homes | comm -23 "$state/home" - | sed 's/^/taken from the home: /'
  # A folder's time changes with what it holds, which the lines above name.
  in_homes ! -type d -newer "$state/started" | comm -12 "$state/home" - |
    sed 's/^/changed in the home: /'
  list_tmp | comm -13 "$state/tmp" - | while read -r entry; do
    in_use "$entry" || printf 'left in %s: %s\n' "${entry%/*}" "$entry"
  done
)
if [ -n "$faults" ]; then
  printf '%s\n' "$faults"
  echo "leftovers: the tests wrote outside their own folders (each runs in tests/in_own_world.sh)"
  exit 1
fi
echo "leftovers: the home and /tmp are as they were before the tests"
