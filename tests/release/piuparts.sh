#!/bin/bash
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Debian's piuparts on released .debs, as root, in each RELEASE's base
# (made with mmdebstrap, kept under RELEASE_CACHE): for each URL DEB pair,
#   1. without Recommends: install and purge DEB, then install the version
#      the apt repository at URL (suite stable, main, signed by KEYRING)
#      holds, upgrade it to DEB and purge;
#   2. with Recommends (a web server): install and purge DEB.
# piuparts fails a run on anything left after the purge, a maintainer
# script that fails, or files that dpkg doesn't know of. The oldest
# release's piuparts runs on the newer releases too, where debconf's own
# scratch folder /var/cache/debconf/tmp.ci/ shows up for any package
# (Debian's libraries too): that one path is ignored there, and nothing
# else. RELEASE is a released row of scripts/debian-releases (testing's
# archive moves under piuparts).
# A DEB of another architecture than the machine's (arm64) is judged in a
# base of its own architecture, made and run under qemu-user by
# tests/release/emulated.sh, whose user namespace has the qemu
# registration to itself.
# --upgrade-only: the upgrade test alone (without Recommends), for a DEB
# whose contents another run judges by install and purge: the next
# version of the same tree, where only the upgrade is new.
# Usage: tests/release/piuparts.sh [--upgrade-only] KEYRING RELEASE[,RELEASE...] URL DEB [URL DEB]...
# Environment: RELEASE_CACHE (default /var/cache/getgroups-release) keeps
# the bases; PIUPARTS_MIRROR (default deb.debian.org's) is Debian's archive.
# Logs: test-logs/release/piuparts/.
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -euo pipefail

say() { echo "piuparts-test: $*"; }
die() {
  echo "piuparts-test: FAIL: $*" >&2
  exit 1
}
upgrade_only=""
if [ "${1:-}" = --upgrade-only ]; then
  upgrade_only=yes
  shift
fi
if [ $# -lt 4 ] || [ $((($# - 2) % 2)) -ne 0 ]; then
  echo "usage: $0 [--upgrade-only] KEYRING RELEASE[,RELEASE...] URL DEB [URL DEB]..." >&2
  exit 2
fi
[ "$(id -u)" -eq 0 ] || die "needs root: piuparts' chroots"
keyring=$(realpath "$1")
IFS=, read -r -a releases <<<"$2"
shift 2
pairs=("$@")
repo=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/debian-releases.sh
. "$repo/scripts/debian-releases.sh"
cache=${RELEASE_CACHE:-/var/cache/getgroups-release}
mirror=${PIUPARTS_MIRROR:-http://deb.debian.org/debian}
logs=$repo/test-logs/release/piuparts
mkdir -p "$logs" "$cache"
"$repo/scripts/host-tools.sh" piuparts mmdebstrap || die "can't install the tools it runs"
started=$(date +%s)
elapsed() { echo "$(($(date +%s) - started)) s"; }

work=$(mktemp -d /var/tmp/getgroups-piuparts.XXXXXX)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# The repository's key reaches the chroot before piuparts' first apt-get
# update, through a script of its post_chroot_unpack step.
mkdir -p "$work/scripts"
{
  echo '#!/bin/sh'
  echo 'set -e'
  echo 'mkdir -p /etc/apt/keyrings'
  echo "base64 -d >/etc/apt/keyrings/getgroups-archive-keyring.pgp <<'EOF'"
  base64 "$keyring"
  echo 'EOF'
} >"$work/scripts/post_chroot_unpack_getgroups_keyring"
chmod +x "$work/scripts/post_chroot_unpack_getgroups_keyring"

# native_base RELEASE: sets base to RELEASE's base for this machine's
# architecture, made once: piuparts brings it up to date (dist-upgrade)
# before each run.
native_base() {
  base=$cache/piuparts-base-$1.tar.gz
  local new=$cache/piuparts-base-$1.new.tar.gz
  exec 9>"$base.lock"
  flock 9
  if [ ! -s "$base" ]; then
    say "$1: the base ($(elapsed))"
    mmdebstrap --quiet --variant=minbase "$1" "$new" "$mirror" \
      >"$logs/mmdebstrap-$1.log" 2>&1 ||
      die "$1: mmdebstrap failed: $(tail -n 5 "$logs/mmdebstrap-$1.log")"
    mv "$new" "$base"
  fi
  exec 9>&-
}

# emulated_base RELEASE ARCH: sets foreign to RELEASE's base for ARCH,
# made once under emulation. The namespace can't make device nodes, so the
# base has none: piuparts gets the namespace's /dev bound in
# (--bindmount=/dev), and /dev/ptmx is the link into its pts.
emulated_base() {
  foreign=$cache/piuparts-base-$1-$2.tar.gz
  local root=$work/base-$1-$2
  exec 9>"$foreign.lock"
  flock 9
  if [ ! -s "$foreign" ]; then
    say "$1: the $2 base, under qemu ($(elapsed))"
    "$repo/tests/release/emulated.sh" "$2" "$cache/emulated" \
      mmdebstrap --quiet --mode=root --skip=check/qemu --variant=minbase \
      --architectures="$2" "$1" "$root" "$mirror" >"$logs/mmdebstrap-$1-$2.log" 2>&1 ||
      die "$1: mmdebstrap for $2 failed: $(tail -n 5 "$logs/mmdebstrap-$1-$2.log")"
    rm -rf "${root:?}"/dev/*
    ln -s pts/ptmx "$root/dev/ptmx"
    tar --numeric-owner --sort=name -C "$root" -c . | gzip -n >"$foreign.new"
    rm -rf "$root"
    mv "$foreign.new" "$foreign"
  fi
  exec 9>&-
}

for release in "${releases[@]}"; do
  codename=$(debian_codename "$release" 2>/dev/null) && [ "$(debian_state "$codename")" = released ] ||
    die "unknown release $release; say $(debian_names released)"
  release=$codename ignore=()
  [ "$release" = "$(debian_oldest)" ] || ignore=(--ignore=/var/cache/debconf/tmp.ci/)
  for ((i = 0; i < ${#pairs[@]}; i += 2)); do
    url=${pairs[i]} deb=${pairs[i + 1]}
    name=$(basename "$deb" .deb)
    arch=$(dpkg-deb -f "$deb" Architecture)
    if [ "$arch" = all ] || [ "$arch" = "$(dpkg --print-architecture)" ]; then
      native_base "$release"
      common=(piuparts --basetgz="$base")
    else
      emulated_base "$release" "$arch"
      # Its chroots in this run's folder: a namespace ended by a signal
      # leaves its chroot behind, but no mount.
      mkdir -p "$work/tmp"
      common=("$repo/tests/release/emulated.sh" "$arch" "$cache/emulated"
        piuparts --arch="$arch" --basetgz="$foreign" --bindmount=/dev --tmpdir="$work/tmp")
    fi
    common+=(--distribution="$release" --mirror="$mirror main"
      --scriptsdir="$work/scripts" "${ignore[@]}"
      --extra-repo="deb [signed-by=/etc/apt/keyrings/getgroups-archive-keyring.pgp] $url stable main")
    modes=(without with)
    [ -z "$upgrade_only" ] || modes=(without)
    for recommends in "${modes[@]}"; do
      log=$logs/$release-$name-$recommends-recommends.log
      say "$release: $name, $recommends Recommends ($(elapsed))"
      # Each test that must have run, by the line piuparts ends it with: a
      # repository apt can't read would skip the upgrade test quietly.
      if [ $recommends = with ]; then
        run=("${common[@]}" --install-recommends --no-upgrade-test)
        passes=("Installation and purging test.")
      elif [ -n "$upgrade_only" ]; then
        run=("${common[@]}" --no-install-purge-test)
        passes=("Installation, upgrade and purging tests.")
      else
        run=("${common[@]}")
        passes=("Installation and purging test." "Installation, upgrade and purging tests.")
      fi
      rm -f "$log"
      "${run[@]}" --log-file="$log" "$deb" >"$log.out" 2>&1 ||
        die "$release: piuparts on $name $recommends Recommends: $(grep -m 5 -E 'FAIL|ERROR' "$log" "$log.out")"
      for pass in "${passes[@]}" "All tests."; do
        grep -qF "INFO: PASS: $pass" "$log" ||
          die "$release: piuparts on $name $recommends Recommends passed without its \"$pass\""
      done
    done
  done
done
say "ok: ${releases[*]}: $(elapsed)"
