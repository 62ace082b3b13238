#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Debian's own package test (debian/tests, autopkgtest) against the .debs
# built from the source package, in clean roots of each released Debian of
# scripts/debian-releases:
#   1. the sources as they stand become a source package here
#      (dpkg-buildpackage -S), as source_package_test.sh makes it;
#   2. in a clean root of the release (the build root that
#      source_package_test.sh keeps): the .debs, built from the .dsc
#      alone as a user (nocheck: source_package_test.sh runs the package's
#      build-time tests), unless the caller gives them (AUTOPKGTEST_DEBS);
#   3. in another clean root of it: that release's autopkgtest runs the
#      tests of the .dsc against those .debs, --no-built-binaries, with the
#      null runner: the root is the testbed, in network, mount, PID, UTS
#      and IPC namespaces of its own, with only a loopback device, so the
#      servers the tests start on port 80 are the root's alone, and nothing
#      of the machine's changes.
# Why null: the tests declare needs-root, isolation-container (they start
# servers on port 80) and breaks-testbed, and autopkgtest skips a test
# whose restriction its runner's capabilities lack. What the runners that
# need no container manager or VM image declare (their sources, as
# installed):
#   Debian 12, autopkgtest 5.28: null isolation-machine, root-on-testbed;
#     chroot root-on-testbed; schroot revert; unshare revert,
#     revert-full-system, root-on-testbed;
#   Debian 13, autopkgtest 5.49: null root-on-testbed; the others as on 12.
# unshare would meet breaks-testbed, but it runs the testbed in user and
# mount namespaces only, on the machine's network: the servers would take
# the machine's port 80. isolation-container needs lxc, lxd, incus,
# podman, docker or qemu. So the testbed is the root made here: new from
# the tarball each run, with its own network, thrown away after; the run
# tells autopkgtest to take isolation-container and breaks-testbed as met
# (--ignore-restrictions; without it both skip every test: "requires
# testbed capability revert-full-system"), and needs-root is null's own as
# root. Any skipped test, and any test that did not run, fails this test.
# The servers the packages install are not started (policy-rc.d): the tests
# start and stop them. The packages the tests depend on are downloaded before
# the network goes; autopkgtest installs them from apt's cache.
# Usage: autopkgtest_test.sh [RELEASE...]   (default: every released one)
# Environment: AUTOPKGTEST_DEBS=DIR takes DIR/CODENAME/*.deb instead of
# building them, for each release that DIR has a folder of (as
# source_package_test.sh's SOURCE_PACKAGE_DEBS leaves them; .ci/run passes
# them on), and builds those of the others; SOURCE_PACKAGE_CACHE and
# SOURCE_PACKAGE_DIR as for source_package_test.sh (the tarballs are shared; apt's downloads are this
# test's own, CACHE/CODENAME-autopkgtest, and each run's roots have copies).
set -eu
if [ "${GETGROUPS_AUTOPKGTEST_NS:-}" != 1 ] && [ "$(id -u)" -eq 0 ]; then
  exec unshare --mount --propagation private --pid --mount-proc --fork \
    --kill-child=KILL env GETGROUPS_AUTOPKGTEST_NS=1 sh "$0" "$@"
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
for tool in mmdebstrap:mmdebstrap dpkg-buildpackage:dpkg-dev unshare:util-linux \
  flock:util-linux ip:iproute2; do
  command -v "${tool%%:*}" >/dev/null ||
    fail "${tool%%:*} is missing: install the Debian package ${tool#*:}"
done

source_releases "$@"
debs_given=${AUTOPKGTEST_DEBS:-}
if [ -n "$debs_given" ]; then
  # None yet (the test that leaves them failed early): all built here.
  debs_given=$(cd "$debs_given" 2>/dev/null && pwd) || debs_given=""
fi

source_work getgroups-autopkgtest

# 1. The source package.
build_source_package

cache_dir=${SOURCE_PACKAGE_CACHE:-/var/cache/getgroups-source-package}
# make_root RELEASE ROOT: a clean root of RELEASE from the tarball in the
# cache (made again after a day, as source_package_test.sh does, under its
# lock; a fresh one is read without it, as it is only ever replaced whole),
# servers not started, the source package in /build/upload, and apt's
# downloads of earlier runs (fill_archives).
make_root() {
  root=$2
  cache=$cache_dir/$1
  mkdir -p "$cache"
  release_apt_conf "$1"
  if [ -z "$(find "$cache/root.tar" -mmin -1440 2>/dev/null)" ]; then
    (
      flock 8
      root_tarball "$1" "$cache"
    ) 8>"$cache/lock"
  fi
  unpack_root "$cache" "$root"
  cp "$work/src/$name.dsc" "$work/src/$name.tar.xz" "$root/build/upload/"
  chown -R 1000:1000 "$root/build"
  fill_archives "$1" "$root"
}
# Each root has apt's downloads folder of its own, filled from this test's
# cache (CACHE/RELEASE-autopkgtest) and put back after the downloads
# (keep_archives): apt locks that folder while it installs, so runs side by
# side can't share it.
fill_archives() { # RELEASE ROOT
  mkdir -p "$cache_dir/$1-autopkgtest"
  (
    flock 9
    find "$cache_dir/$1-autopkgtest" -maxdepth 1 -name '*.deb' \
      -exec cp -l {} "$2/var/cache/apt/archives/" \;
  ) 9>"$cache_dir/$1-autopkgtest/lock"
}
keep_archives() { # RELEASE ROOT
  (
    flock 9
    find "$2/var/cache/apt/archives" -maxdepth 1 -name '*.deb' \
      -exec cp -ln {} "$cache_dir/$1-autopkgtest/" \;
  ) 9>"$cache_dir/$1-autopkgtest/lock"
}
in_root() { # ROOT COMMAND...
  in_root_=$1
  shift
  chroot "$in_root_" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}
logged() { # WHAT COMMAND...: the command's output in $dir/WHAT.log; a
  # failure shows its end
  what=$1
  shift
  "$@" >"$dir/$what.log" 2>&1 || fail "$what: $(tail -n 30 "$dir/$what.log")"
}

# The packages debian/tests/control names (but @), for the download.
test_depends=$(sed -n 's/^Depends: *//p' "$source/debian/tests/control" |
  tr ',' '\n' | sed 's/^ *//; s/ *$//' | grep -v '^@$' | sort -u | paste -sd ' ')
jobs=$(nproc)

round() {
  release=$1
  dir=$work/$release
  mkdir -p "$dir/debs"
  # 2. The .debs.
  if [ -n "$debs_given" ] && [ -d "$debs_given/$release" ]; then
    cp "$debs_given/$release"/*.deb "$dir/debs/" ||
      fail "$release: no .debs in $debs_given/$release"
    echo "the .debs of $debs_given/$release"
  else
    build_root=$dir/build-root
    make_root "$release" "$build_root"
    echo "dpkg-buildpackage -b from the .dsc"
    logged update in_root "$build_root" apt-get update
    logged build-dep in_root "$build_root" apt-get build-dep -y \
      --no-install-recommends -Pnocheck "/build/upload/$name.dsc"
    keep_archives "$release" "$build_root"
    # shellcheck disable=SC2016 # expanded in the root
    logged build unshare --net chroot --userspec=1000:1000 --groups=1000 \
      "$build_root" env -i PATH=/usr/bin:/bin HOME=/build LANG=C.UTF-8 \
      DEB_BUILD_OPTIONS="nocheck parallel=$jobs" sh -c 'set -eu
        cd /build && dpkg-source -x "upload/$1.dsc" src
        cd src && dpkg-buildpackage -b -us -uc -Pnocheck' sh "$name"
    cp "$build_root"/build/*.deb "$dir/debs/"
  fi
  debs=$(cd "$dir/debs" && ls ./*.deb | sed 's|^\./||' | paste -sd ' ')
  echo "debs: $debs"

  # 3. autopkgtest in a clean root, the testbed.
  root=$dir/root
  make_root "$release" "$root"
  cp "$dir/debs"/*.deb "$root/build/upload/"
  logged update in_root "$root" apt-get update
  logged install-autopkgtest in_root "$root" apt-get install -y \
    --no-install-recommends autopkgtest
  # What the packages under test depend on too (glib, jansson): the
  # testbed installs them offline, from apt's cache. Given as the .debs
  # themselves, apt downloads their dependencies.
  upload_debs=$(for deb in $debs; do echo "/build/upload/$deb"; done)
  # shellcheck disable=SC2086 # one word a package or a .deb
  logged download in_root "$root" apt-get install -y --download-only \
    $test_depends $upload_debs
  keep_archives "$release" "$root"
  echo "autopkgtest $(in_root "$root" dpkg-query -W -f '${Version}' autopkgtest), null runner, own network"
  set +e
  # shellcheck disable=SC2086 # one word a .deb
  # A PID namespace and /proc of its own too: the releases' testbeds run
  # side by side, and Apache's init script refuses to restart while it
  # sees apache2 processes that are not its own ("There are processes
  # named 'apache2' running which do not match your pid file"). Its PID 1
  # is a shell that waits, and so reaps what the servers leave, as init
  # does.
  unshare --net --uts --ipc --pid --fork --mount --mount-proc="$root/proc" \
    sh -c 'ip link set lo up && { "$@" & wait $!; }' sh \
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
    autopkgtest --no-built-binaries --output-dir /build/out \
    --ignore-restrictions=isolation-container,breaks-testbed \
    "/build/upload/$name.dsc" $upload_debs \
    -- null >"$dir/autopkgtest.log" 2>&1
  status=$?
  set -e
  summary=$root/build/out/summary
  [ -f "$summary" ] || fail "$release: autopkgtest (exit $status) wrote no summary: $(tail -n 40 "$dir/autopkgtest.log")"
  sed 's/^/  | /' "$summary"
  for out in "$root"/build/out/*-stdout; do
    [ ! -s "$out" ] || sed 's/^/  |   /' "$out"
  done
  # Each test PASS (a SKIP fails here too), and every test of
  # debian/tests/control run, each once.
  not_passed=$(awk '$2 != "PASS" { print $1 }' "$summary" | sort -u)
  [ -z "$not_passed" ] && [ "$status" -eq 0 ] ||
    fail "$release: autopkgtest exit $status, not passed: $(awk '$2 != "PASS"' "$summary")
$(for test in $not_passed; do
      [ -s "$root/build/out/$test-stderr" ] || continue
      echo "-- $test's stderr, its end:"
      tail -n 15 "$root/build/out/$test-stderr"
    done)"
  tests=$(sed -n 's/^Features: *test-name=//p; s/^Tests: *//p' "$source/debian/tests/control" |
    tr ' ,' '\n\n' | sed '/^$/d' | sort)
  ran=$(awk '{ print $1 }' "$summary" | sort)
  [ "$tests" = "$ran" ] ||
    fail "$release: autopkgtest ran '$(echo "$ran" | paste -sd ' ')', debian/tests/control has '$(echo "$tests" | paste -sd ' ')'"
}

for release in $releases; do
  (round "$release") >"$work/$release.log" 2>&1 &
  echo $! >"$work/$release.pid"
done
failed=""
for release in $releases; do
  wait "$(cat "$work/$release.pid")" || failed="$failed $release"
  echo "== $release"
  cat "$work/$release.log"
done
[ -z "$failed" ] || fail "failed:$failed"
echo "ok: debian/tests of $name passed under autopkgtest in clean $(echo "$releases" | xargs | sed 's/ /, /g') roots"
