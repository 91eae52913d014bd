#!/usr/bin/env bash
# Installs a fundhost .deb into a clean Debian 12 tree and starts it as a clerk would: a user
# without rights on the installation, with an empty home, in a screenshot run.
#   sudo packaging/check_deb_install.sh build/fundhost_1.0.0_amd64.deb [BASE_DIR]
# BASE_DIR holds a pristine Debian 12 (minbase) made once with debootstrap from the mirror of
# this machine's apt sources; each run works on a fresh copy of it, so every run starts clean.
set -euo pipefail

deb=$(realpath "${1:?usage: check_deb_install.sh PACKAGE.deb [BASE_DIR]}")
base=${2:-/var/tmp/fundhost-debian12}
[ "$(id -u)" -eq 0 ] || { echo "run as root (debootstrap and chroot)" >&2; exit 2; }

mirror_of_host() {
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources
  else
    awk '$1 == "deb" && $3 ~ /^bookworm$/ { print $2; exit }' /etc/apt/sources.list
  fi
}

if [ ! -x "$base/bin/sh" ]; then
  command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap
  mirror=$(mirror_of_host)
  [ -n "$mirror" ] || { echo "no Debian mirror found in this machine's apt sources" >&2; exit 1; }
  debootstrap --variant=minbase bookworm "$base" "$mirror"
fi

root=$(mktemp -d /var/tmp/fundhost-install.XXXXXX)
cleanup() {
  umount "$root/proc" 2>/dev/null || true
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
cp -a "$base/." "$root/"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/fundhost.deb"

chroot "$root" apt-get update -qq
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/fundhost.deb
chroot "$root" useradd --create-home clerk

status=0
chroot --userspec=clerk:clerk "$root" env -i HOME=/home/clerk PATH=/usr/bin:/bin \
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp \
  timeout 120 /opt/fundhost/bin/fundhost --screenshot /home/clerk/fundhost.png || status=$?
shot="$root/home/clerk/fundhost.png"
if [ "$status" -ne 0 ] || [ ! -s "$shot" ]; then
  echo "fundhost did not start in the installed tree (status $status)" >&2
  exit 1
fi
cp "$shot" "$(dirname "$deb")/installed-screenshot.png"
echo "installed and started: screenshot in $(dirname "$deb")/installed-screenshot.png"
