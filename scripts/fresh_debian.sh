#!/usr/bin/env bash
# Runs the README's test command on a fresh Debian 12 ("bookworm") or 13 ("trixie"), as a
# newcomer would meet it.
#   sudo bash scripts/fresh_debian.sh [--release 12|13] [--pipewire] [--user]
# Makes the Debian system with debootstrap in a new folder under /var/tmp, from the Debian mirror
# this machine's apt uses, puts a fresh clone of this repository's checked-out commit in it,
# mounts what the tests need, runs `bash scripts/setup.sh test` there, then unmounts and removes
# the folder. --release picks the release (13 unless told). --pipewire first installs
# pipewire-audio, as a GNOME desktop has, so the tests set up and use a PipeWire sound server.
# --user runs the command as an ordinary user who has sudo, from a clone in that user's home,
# with the desktop's XDG_RUNTIME_DIR set, and then checks that the home holds nothing but the
# clone. Exits with 0 when the test command passes; 1 when it fails or the system cannot be
# made, 2 for bad usage. Root only.
set -euo pipefail

usage() { echo "usage: sudo bash scripts/fresh_debian.sh [--release 12|13] [--pipewire] [--user]" >&2; exit 2; }
release=13
pipewire=no
user=no
while [ $# -gt 0 ]; do
  case $1 in
    --release) [ $# -ge 2 ] || usage; release=$2; shift 2 ;;
    --pipewire) pipewire=yes; shift ;;
    --user) user=yes; shift ;;
    *) usage ;;
  esac
done
case $release in
  12) codename=bookworm ;;
  13) codename=trixie ;;
  *) usage ;;
esac
name="fresh_debian: Debian $release"
[ "$(id -u)" -eq 0 ] || { echo "$name: needs root (debootstrap, chroot, mount)" >&2; exit 1; }
command -v debootstrap >/dev/null ||
  { echo "$name: debootstrap is missing: apt-get install debootstrap" >&2; exit 1; }

root=$(cd "$(dirname "$0")/.." && pwd)

# The mirrors apt already uses here: the machine may reach no other.
sources() {
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    sed -n 's,^deb \(\[[^]]*\] \)\?\([^ ]*\) .*,\2,p'
  cat /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -n 's,^URIs: *,,p' | tr ' ' '\n'
}
mirror=$(sources | grep -m1 '/debian/\?$' || echo http://deb.debian.org/debian)
security=$(sources | grep -m1 '/debian-security/\?$' || true)
mirror=${mirror%/}
security=${security%/}

dir=$(mktemp -d "/var/tmp/steadyhand-$codename.XXXXXX")
system="$dir/system"
mounted=()
clean_up() {
  local status=$?
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[i]}" 2>/dev/null || umount -R -l "${mounted[i]}" ||
      echo "$name: cannot unmount ${mounted[i]}" >&2
  done
  # Nothing of the machine's own may be under the folder when it is removed.
  if findmnt -rn -o TARGET | grep -q "^$dir/"; then
    echo "$name: $dir still has mounts; left in place" >&2
  else
    rm -rf --one-file-system "$dir"
  fi
  exit "$status"
}
trap clean_up EXIT
trap 'exit 130' INT TERM

echo "$name: making it in $system from $mirror" >&2
debootstrap --keyring=/usr/share/keyrings/debian-archive-keyring.gpg "$codename" "$system" "$mirror" \
  > "$dir/debootstrap.log" 2>&1 ||
  { tail -n 20 "$dir/debootstrap.log" >&2; echo "$name: debootstrap failed" >&2; exit 1; }
{
  echo "deb $mirror $codename main"
  echo "deb $mirror $codename-updates main"
  [ -z "$security" ] || echo "deb $security $codename-security main"
} > "$system/etc/apt/sources.list"
# Packages installed in the chroot start no services of their own.
printf '#!/bin/sh\nexit 101\n' > "$system/usr/sbin/policy-rc.d"
chmod 755 "$system/usr/sbin/policy-rc.d"
cp /etc/resolv.conf "$system/etc/resolv.conf" 2>/dev/null || true


mount -t proc proc "$system/proc" && mounted+=("$system/proc")
mount -t sysfs sys "$system/sys" && mounted+=("$system/sys")
mount --rbind /dev "$system/dev" && mounted+=("$system/dev")
mount --make-rslave "$system/dev"
# The machine's /tmp: X servers here and in the chroot share one network namespace, so their
# abstract sockets clash unless both see the same lock files when they pick a display.
mount --bind /tmp "$system/tmp" && mounted+=("$system/tmp")

in_system() {
  chroot "$system" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" "$@"
}
if [ "$pipewire" = yes ]; then
  in_system sh -c 'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q pipewire-audio' \
    > "$dir/pipewire.log" 2>&1 ||
    { tail -n 20 "$dir/pipewire.log" >&2; echo "$name: cannot install pipewire-audio" >&2; exit 1; }
fi

if [ "$user" = no ]; then
  git clone -q "$root" "$system/root/steadyhand"
  echo "$name: running bash scripts/setup.sh test as root" >&2
  status=0
  in_system sh -c 'cd /root/steadyhand && exec bash scripts/setup.sh test' || status=$?
else
  # A desktop's user: sudo to install with, a home of their own and the runtime folder that the
  # desktop's session gives them.
  in_system sh -c 'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q sudo' \
    > "$dir/sudo.log" 2>&1 ||
    { tail -n 20 "$dir/sudo.log" >&2; echo "$name: cannot install sudo" >&2; exit 1; }
  in_system useradd --create-home --shell /bin/bash player
  echo 'player ALL=(ALL) NOPASSWD: ALL' > "$system/etc/sudoers.d/player"
  chmod 0440 "$system/etc/sudoers.d/player"
  uid=$(in_system id -u player)
  install -d -m 0700 -o "$uid" -g "$uid" "$system/run/user/$uid"
  git clone -q "$root" "$system/home/player/steadyhand"
  chown -R "$uid:$uid" "$system/home/player/steadyhand"
  home_before=$(cd "$system/home/player" && find . -path ./steadyhand -prune -o -print | sort)
  echo "$name: running bash scripts/setup.sh test as the user player" >&2
  status=0
  in_system /usr/sbin/runuser -u player -- /usr/bin/env -i HOME=/home/player USER=player \
    LOGNAME=player XDG_RUNTIME_DIR="/run/user/$uid" \
    PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" \
    sh -c 'cd ~/steadyhand && exec bash scripts/setup.sh test' || status=$?
  home_after=$(cd "$system/home/player" && find . -path ./steadyhand -prune -o -print | sort)
  if [ "$home_before" != "$home_after" ]; then
    echo "$name: the test command changed the user's home:" >&2
    diff <(echo "$home_before") <(echo "$home_after") >&2 || true
    [ "$status" -ne 0 ] || status=1
  fi
fi
echo "$name: the test command exited with status $status" >&2
[ "$status" -eq 0 ] || exit 1
