#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The Debian source package (debian/) as Debian builds it:
#   1. the sources as they stand (committed or not, as copy_sources takes
#      them) become a source package here (dpkg-buildpackage -S; the copy is
#      clean, so debian/rules clean, which needs debhelper, is not run);
#   2. in a clean root of each released Debian of scripts/debian-releases
#      (the release's base with build-essential, as mmdebstrap's buildd
#      variant makes one): apt-get build-dep of the .dsc, then
#      dpkg-buildpackage -b from the .dsc alone, as a user and without a
#      network, its tests included (debian/rules);
#   3. a second build from another folder, under another umask, time zone
#      and locale, without the tests (the nocheck profile) and with
#      getgroups-static (the pkg.getgroups.static profile), gives the same
#      .debs byte for byte: the profiles change none of them;
#   4. lintian of that release passes the source and binary uploads, and
#      getgroups-static, with no error or warning;
#   5. getgroups and getgroups-static, each behind the release's Apache and
#      lighttpd (installed, not started: policy-rc.d), go through an
#      admin's life (source_package_life.sh): first install (both confs
#      enabled), a2disconf getgroups, reinstall and upgrade (the conf stays
#      off), removal, install again, purge (the machine as before), with
#      the same result in /etc/apache2, /etc/lighttpd, /var/lib/apache2,
#      /var/lib/getgroups and dpkg's package list but for the package's
#      name;
#   6. a cross build for arm64 (-aarm64 -Pcross,nocheck) in a clean root of
#      the newest released Debian, with arm64's build dependencies.
# The whole test runs in mount and PID namespaces of its own: what it mounts
# goes with them, however it ends.
# Usage: source_package_test.sh [RELEASE...]   (default: every released one;
#   the cross build runs in every case)
# Environment: SOURCE_PACKAGE_CACHE (default /var/cache/getgroups-source-package)
# keeps per release the mmdebstrap tarball (remade after a day) and apt's
# downloads; SOURCE_PACKAGE_DIR (default /var/tmp) is where the roots go;
# SOURCE_PACKAGE_DEBS=DIR, if set, gets in DIR/CODENAME the .debs of each
# release whose round passed (what autopkgtest_test.sh's AUTOPKGTEST_DEBS
# takes), put there whole once the round has passed.
set -eu
if [ "${GETGROUPS_SOURCE_PACKAGE_NS:-}" != 1 ] && [ "$(id -u)" -eq 0 ]; then
  exec unshare --mount --propagation private --pid --mount-proc --fork \
    --kill-child=KILL env GETGROUPS_SOURCE_PACKAGE_NS=1 sh "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
. "$here/common.sh"
. "$here/source_roots.sh"
debian_releases=$source/scripts/debian-releases
. "$source/scripts/debian-releases.sh"
# shellcheck source=scripts/root-base.sh
. "$source/scripts/root-base.sh"
[ "$(id -u)" -eq 0 ] || skip "needs root: it makes roots with mmdebstrap and mounts into them"
for tool in mmdebstrap:mmdebstrap dpkg-buildpackage:dpkg-dev unshare:util-linux flock:util-linux; do
  command -v "${tool%%:*}" >/dev/null ||
    fail "${tool%%:*} is missing: install the Debian package ${tool#*:}"
done

source_releases "$@"
source_work getgroups-source-package

# 1. The source package.
build_source_package

# make_root RELEASE CACHE: a clean root of RELEASE in $dir/root ($root),
# from the mmdebstrap tarball kept in CACHE (made again after a day), with
# apt's downloads kept there too, the source package in /build/upload and
# the builder's user. One job at a time uses a CACHE.
make_root() {
  root=$dir/root
  mkdir -p "$root" "$2/archives/partial"
  exec 8>"$2/lock"
  flock 8
  release_apt_conf "$1"
  root_tarball "$1" "$2"
  unpack_root "$2" "$root"
  mount --bind "$2/archives" "$root/var/cache/apt/archives"
  cp "$work/src/$name.dsc" "$work/src/$name.tar.xz" "$work/src/${name}_source.changes" \
    "$work/src/${name}_source.buildinfo" "$root/build/upload/"
  cp "$here/source_package_life.sh" "$root/build/life.sh"
  chown -R 1000:1000 "$root/build"
}
in_root() {
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}
# As the builder, without a network: only the loopback device, down.
as_builder() {
  unshare --net chroot --userspec=1000:1000 --groups=1000 "$root" env -i \
    PATH=/usr/bin:/bin HOME=/build LANG=C.UTF-8 "$@"
}
logged() { # WHAT COMMAND...: the command's output in $dir/WHAT.log; a
  # failure shows its error lines and its end
  what=$1
  shift
  "$@" >"$dir/$what.log" 2>&1 || fail "$what: $(grep -E 'error:|Error |not found|FAILED' "$dir/$what.log" | head -n 20)
...
$(tail -n 15 "$dir/$what.log")"
}
cache_dir=${SOURCE_PACKAGE_CACHE:-/var/cache/getgroups-source-package}
jobs=$(nproc)
# shellcheck disable=SC2016 # expanded in the root
build='set -eu
  mkdir -p "$1" && cd "$1"
  dpkg-source -x /build/upload/'"$name"'.dsc src
  shift
  cd src && dpkg-buildpackage -b -us -uc "$@"'

# 2. to 5. in a clean root of RELEASE; its output goes to the log.
round() {
  release=$1
  dir=$work/$release
  make_root "$release" "$cache_dir/$release"

  echo "apt-get build-dep $name.dsc"
  logged update in_root apt-get update
  logged build-dep in_root apt-get build-dep -y --no-install-recommends \
    "/build/upload/$name.dsc"
  arch=$(in_root dpkg --print-architecture)
  echo "dpkg-buildpackage -b from the .dsc"
  logged build as_builder env DEB_BUILD_OPTIONS=parallel="$jobs" \
    sh -c "umask 022 && $build" sh /build/one
  # The second build without the tests, which the first ran: the same .debs
  # from a build with the nocheck profile too, as a buildd may build it.
  other=/build/another-folder-with-a-much-longer-name/and/deeper
  logged build-again as_builder env DEB_BUILD_OPTIONS="nocheck parallel=$jobs" \
    TZ=KIRI-14 LC_ALL=C sh -c "umask 077 && $build" sh "$other" -Pnocheck,pkg.getgroups.static
  debs=$(cd "$root/build/one" && ls ./*.deb)
  [ -f "$root/build/one/${name}_$arch.deb" ] ||
    fail "$release: the build made no ${name}_$arch.deb: $debs"
  for deb in $debs; do
    cmp "$root/build/one/$deb" "$root$other/$deb" >/dev/null 2>&1 || {
      for build_dir in "$root/build/one" "$root$other"; do
        dpkg-deb -I "$build_dir/$deb" >"$build_dir/$deb.info"
        dpkg-deb -c "$build_dir/$deb" >"$build_dir/$deb.list"
        mkdir -p "$build_dir/$deb.x" && dpkg-deb -R "$build_dir/$deb" "$build_dir/$deb.x"
      done
      fail "$release: $deb differs between the two builds: $(
        diff "$root/build/one/$deb.info" "$root$other/$deb.info" || :
        diff "$root/build/one/$deb.list" "$root$other/$deb.list" || :
        diff -r "$root/build/one/$deb.x" "$root$other/$deb.x" 2>&1 | head -n 20)"
    }
  done
  echo "reproducible: $(echo "$debs" | sed 's|^\./||' | paste -sd ' ')"

  echo "lintian, Apache and lighttpd"
  logged install-tools in_root apt-get install -y --no-install-recommends \
    lintian apache2 lighttpd file
  as_builder lintian --fail-on error,warning --display-info \
    "/build/upload/${name}_source.changes" "/build/one/${name}_${arch}.changes" \
    >"$dir/lintian.log" 2>&1 || fail "$release: lintian: $(cat "$dir/lintian.log")"
  sed 's/^/  | /' "$dir/lintian.log"

  static_deb=$other/getgroups-static_${version}_$arch.deb
  [ -f "$root$static_deb" ] || fail "$release: the build with pkg.getgroups.static made no $static_deb"
  as_builder lintian --fail-on error,warning --display-info "$static_deb" \
    >"$dir/lintian-static.log" 2>&1 || fail "$release: lintian: $(cat "$dir/lintian-static.log")"
  sed 's/^/  | /' "$dir/lintian-static.log"

  # The newer version of each: the same .deb with a higher version, so that
  # the upgrade runs the maintainer scripts as an upgrade does.
  for kind in getgroups getgroups-static; do
    deb=$root/build/one/${name}_$arch.deb
    [ "$kind" = getgroups ] || deb=$root$static_deb
    mkdir -p "$root/build/life-$kind"
    dpkg-deb -R "$deb" "$dir/newer-$kind"
    sed -i "s/^Version: .*/Version: $version+1/" "$dir/newer-$kind/DEBIAN/control"
    dpkg-deb --root-owner-group -b "$dir/newer-$kind" "$root/build/life-$kind/newer.deb" >/dev/null
    cp "$deb" "$root/build/life-$kind/this.deb"
    in_root sh /build/life.sh "/build/life-$kind/this.deb" \
      "/build/life-$kind/newer.deb" "/build/life-$kind" ||
      fail "$release: $kind's life failed"
  done
  for step in "$root"/build/life-getgroups/[0-9]-*; do
    step=${step##*/}
    sed 's/^getgroups-static /getgroups /' "$root/build/life-getgroups-static/$step" |
      diff "$root/build/life-getgroups/$step" - >"$dir/$step.diff" ||
      fail "$release: after $step, getgroups-static left another state than getgroups (< getgroups, > getgroups-static): $(cat "$dir/$step.diff")"
  done
  echo "the same life behind Apache and lighttpd: installed, disabled, reinstalled, upgraded, removed, installed again, purged"
  if [ -n "${SOURCE_PACKAGE_DEBS:-}" ]; then
    mkdir -p "$SOURCE_PACKAGE_DEBS/$release.new"
    cp "$root"/build/one/*.deb "$SOURCE_PACKAGE_DEBS/$release.new/"
    mv "$SOURCE_PACKAGE_DEBS/$release.new" "$SOURCE_PACKAGE_DEBS/$release"
    echo "the .debs kept in $SOURCE_PACKAGE_DEBS/$release"
  fi
}

# 6. The cross build for 64-bit Arm in a clean root of the newest released
# Debian, with arm64 as a foreign architecture: its build dependencies for
# arm64 (the cross and nocheck profiles: no tests, which would run arm64
# code), the package that lintian passes, an aarch64 executable, and
# Depends naming the package of each library it needs, as that root's dpkg
# knows them for arm64. Its own cache, so that it runs beside the rounds.
cross_round() {
  release=$1
  dir=$work/cross-$release
  make_root "$release" "$cache_dir/$release-cross"
  echo "dpkg-buildpackage -aarm64 -Pcross,nocheck from the .dsc"
  logged add-architecture in_root dpkg --add-architecture arm64
  logged update in_root apt-get update
  logged cross-tools in_root apt-get install -y --no-install-recommends \
    crossbuild-essential-arm64
  logged build-dep in_root apt-get build-dep -y --no-install-recommends \
    -aarm64 -Pcross,nocheck "/build/upload/$name.dsc"
  logged build as_builder env DEB_BUILD_OPTIONS=parallel="$jobs" \
    sh -c "umask 022 && $build" sh /build/one -aarm64 -Pcross,nocheck
  deb=$root/build/one/${name}_arm64.deb
  [ -f "$deb" ] || fail "cross: no ${name}_arm64.deb: $(ls "$root/build/one")"
  [ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] ||
    fail "cross: Architecture $(dpkg-deb -f "$deb" Architecture)"
  dpkg-deb -x "$deb" "$dir/x"
  endpoint=$dir/x/usr/lib/cgi-bin/getgroups.cgi
  readelf -h "$endpoint" | grep -q 'Machine: *AArch64' ||
    fail "cross: not an aarch64 executable: $(readelf -h "$endpoint" | grep Machine)"
  depends=$(dpkg-deb -f "$deb" Depends)
  named=$(echo "$depends" | tr '|' ',' | tr ',' '\n' | sed 's/^ *//; s/[ (].*//')
  for library in $(readelf -dW "$endpoint" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
    owner=$(in_root dpkg -S "*/aarch64-linux-gnu/$library" | sed 's/:.*//' | sort -u)
    echo "$named" | grep -qxF "$owner" ||
      fail "cross: Depends lacks $owner (holds $library): $depends"
  done
  logged lintian-install in_root apt-get install -y --no-install-recommends lintian
  as_builder lintian --fail-on error,warning --display-info \
    "/build/one/${name}_arm64.changes" >"$dir/lintian.log" 2>&1 ||
    fail "cross: lintian: $(cat "$dir/lintian.log")"
  sed 's/^/  | /' "$dir/lintian.log"
  echo "cross-built: $(basename "$deb"), Depends: $depends"
}

jobs_run="$releases cross-$(debian_newest_released)"
for job in $jobs_run; do
  case $job in
  cross-*) (cross_round "${job#cross-}") >"$work/$job.log" 2>&1 & ;;
  *) (round "$job") >"$work/$job.log" 2>&1 & ;;
  esac
  echo $! >"$work/$job.pid"
done
failed=""
for job in $jobs_run; do
  wait "$(cat "$work/$job.pid")" || failed="$failed $job"
  echo "== $job"
  cat "$work/$job.log"
done
[ -z "$failed" ] || fail "failed:$failed"
echo "ok: $name built from its .dsc alone in clean$(echo " $releases" | sed 's/ /, /g; s/^,//') roots, reproducibly, lintian-clean, getgroups and getgroups-static through the same life; cross-built for arm64 on $(debian_newest_released)"
