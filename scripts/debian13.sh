#!/usr/bin/env bash
# Runs the README's test command on a fresh Debian 13 ("trixie"), as a newcomer would meet it.
#   sudo bash scripts/debian13.sh [--pipewire]
# Makes a Debian 13 system with debootstrap in a new folder under /var/tmp, from the Debian
# mirror this machine's apt uses, puts a fresh clone of this repository's checked-out commit in
# it, mounts what the tests need, runs `bash scripts/setup.sh test` there, then unmounts and
# removes the folder. --pipewire first installs pipewire-audio, as a GNOME desktop has, so the
# tests set up and use a PipeWire sound server. Exits with the test command's status; 1 when
# the system cannot be made, 2 for bad usage. Root only.
set -euo pipefail

usage() { echo "usage: sudo bash scripts/debian13.sh [--pipewire]" >&2; exit 2; }
pipewire=no
case $# in
  0) ;;
  1) [ "$1" = --pipewire ] || usage; pipewire=yes ;;
  *) usage ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "debian13: needs root (debootstrap, chroot, mount)" >&2; exit 1; }
command -v debootstrap >/dev/null ||
  { echo "debian13: debootstrap is missing: apt-get install debootstrap" >&2; exit 1; }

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

dir=$(mktemp -d /var/tmp/steadyhand-trixie.XXXXXX)
system="$dir/system"
mounted=()
clean_up() {
  local status=$?
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[i]}" 2>/dev/null || umount -R -l "${mounted[i]}" ||
      echo "debian13: cannot unmount ${mounted[i]}" >&2
  done
  # Nothing of the machine's own may be under the folder when it is removed.
  if findmnt -rn -o TARGET | grep -q "^$dir/"; then
    echo "debian13: $dir still has mounts; left in place" >&2
  else
    rm -rf --one-file-system "$dir"
  fi
  exit "$status"
}
trap clean_up EXIT
trap 'exit 130' INT TERM

echo "debian13: making Debian 13 in $system from $mirror" >&2
debootstrap --keyring=/usr/share/keyrings/debian-archive-keyring.gpg trixie "$system" "$mirror" \
  > "$dir/debootstrap.log" 2>&1 ||
  { tail -n 20 "$dir/debootstrap.log" >&2; echo "debian13: debootstrap failed" >&2; exit 1; }
{
  echo "deb $mirror trixie main"
  echo "deb $mirror trixie-updates main"
  [ -z "$security" ] || echo "deb $security trixie-security main"
} > "$system/etc/apt/sources.list"
# Packages installed in the chroot start no services of their own.
printf '#!/bin/sh\nexit 101\n' > "$system/usr/sbin/policy-rc.d"
chmod 755 "$system/usr/sbin/policy-rc.d"
cp /etc/resolv.conf "$system/etc/resolv.conf" 2>/dev/null || true

git clone -q "$root" "$system/root/steadyhand"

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
    { tail -n 20 "$dir/pipewire.log" >&2; echo "debian13: cannot install pipewire-audio" >&2; exit 1; }
fi
echo "debian13: running bash scripts/setup.sh test" >&2
status=0
in_system sh -c 'cd /root/steadyhand && exec bash scripts/setup.sh test' || status=$?
echo "debian13: the test command exited with status $status" >&2
[ "$status" -eq 0 ] || exit 1
