# shellcheck shell=sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Sourced by the tests that take the source package into clean roots
# (source_package_test.sh, autopkgtest_test.sh), after common.sh,
# scripts/debian-releases.sh and scripts/root-base.sh: the releases asked
# for, a work folder that is kept while anything is mounted under it, the
# source package, and a root unpacked from a cached mmdebstrap tarball. source, scratch (from
# common.sh) and dir (the round's folder) are the sourcing test's.
# shellcheck disable=SC2154 # source, scratch and dir: set by the sourcing test

# source_releases [RELEASE...]: releases, the codenames of those named,
# or of every released Debian when none is.
source_releases() {
  releases=""
  for release in "$@"; do
    [ -n "$release" ] || continue
    releases="$releases $(debian_codename "$release")" || exit 2
  done
  releases=${releases# }
  [ -n "$releases" ] || releases=$(debian_released | paste -sd ' ')
}

# source_work NAME: work, a new folder NAME.XXXXXX under SOURCE_PACKAGE_DIR
# (the roots are large), removed however the test ends, unless something
# is still mounted under it.
source_work() {
  work=$(mktemp -d "${SOURCE_PACKAGE_DIR:-/var/tmp}/$1.XXXXXX")
  trap source_cleanup EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
}
source_cleanup() {
  status=$?
  set +e
  awk -v w="$work" 'index($2, w "/") == 1 { print $2 }' /proc/self/mounts |
    sort -r | while IFS= read -r mount; do umount -l "$mount"; done
  if awk -v w="$work" 'index($2, w "/") == 1 { found = 1 } END { exit !found }' /proc/self/mounts; then
    echo "still mounted under $work; left in place" >&2
  else
    rm -rf --one-file-system "$work"
  fi
  rm -rf "$scratch"
  exit "$status"
}

# build_source_package: version, name (getgroups_VERSION), and in
# $work/src the source package of the sources as they stand.
build_source_package() {
  version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
  name=getgroups_$version
  copy_sources "$work/src/getgroups-$version"
  (cd "$work/src/getgroups-$version" && dpkg-buildpackage -S -us -uc -nc -d) \
    >"$work/source.log" 2>&1 || fail "dpkg-buildpackage -S: $(cat "$work/source.log")"
  for file in "$name.dsc" "$name.tar.xz" "${name}_source.changes"; do
    [ -f "$work/src/$file" ] || fail "the source build made no $file"
  done
  echo "source package: $(cd "$work/src" && echo "$name".*)"
}

# release_apt_conf RELEASE: $dir/apt.conf, what apt needs for RELEASE
# (scripts/debian-releases), for mmdebstrap and the root alike, and
# apt_options, mmdebstrap's option that gives it.
release_apt_conf() {
  debian_apt_options "$1" | sed 's/$/;/' >"$dir/apt.conf"
  apt_options=""
  [ ! -s "$dir/apt.conf" ] || apt_options=--aptopt=$dir/apt.conf
}

# root_tarball RELEASE CACHE: CACHE/root.tar, a build root of RELEASE as
# mmdebstrap's buildd variant makes one (apt and build-essential), from
# the release's base (scripts/root-base.sh) rather than bootstrapped again,
# with apt_options (release_apt_conf first); made again when it is more
# than a day old. Whoever may make it holds CACHE/lock.
root_tarball() {
  [ -z "$(find "$2/root.tar" -mmin -1440 2>/dev/null)" ] || return 0
  echo "mmdebstrap $1, from its base"
  base=$(root_base "$1") || fail "no base of $1"
  rm -rf "$2/tmp" && mkdir "$2/tmp"
  # shellcheck disable=SC2086 # none or one word
  TMPDIR=$2/tmp mmdebstrap --quiet --variant=custom --include=build-essential \
    --setup-hook="tar-in $base /" $apt_options "$1" "$2/new.tar" ||
    fail "mmdebstrap $1"
  mv "$2/new.tar" "$2/root.tar"
}

# unpack_root CACHE ROOT: CACHE/root.tar unpacked at ROOT, with the
# machine's /proc, /sys and /dev, apt told $dir/apt.conf, no server the
# packages install started, the builder's user (1000, as Debian's build
# daemons have) and its folder /build/upload.
unpack_root() {
  mkdir -p "$2"
  tar -C "$2" -xf "$1/root.tar"
  mount -t proc proc "$2/proc"
  mount --bind /sys "$2/sys"
  mount --bind /dev "$2/dev"
  mount --bind /dev/pts "$2/dev/pts"
  mount -t tmpfs tmpfs "$2/dev/shm"
  cp "$dir/apt.conf" "$2/etc/apt/apt.conf.d/99getgroups"
  printf '#!/bin/sh\nexit 101\n' >"$2/usr/sbin/policy-rc.d"
  chmod 755 "$2/usr/sbin/policy-rc.d"
  echo "builder:x:1000:1000::/build:/bin/sh" >>"$2/etc/passwd"
  echo "builder:x:1000:" >>"$2/etc/group"
  mkdir -p "$2/build/upload"
}
