#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# CMake's VERSION and the top entry of debian/changelog, the one changelog,
# must agree: otherwise a plain install (a firmware image) would be one
# version and the source package (which takes its version from the
# changelog) another, built from the same sources. On copies
# of the sources whose changelog names VERSION.1 at the top:
#   configure    a first configure is refused;
#   reconfigure  a tree configured while the two agreed is refused at its
#                next build, once the changelog changes, before anything
#                is built;
# each naming the line and the version to add, with Ninja and with Unix
# Makefiles.
# Usage: changelog_version_test.sh SOURCE_DIR VERSION
set -eu
source=$1 version=$2
. "$(dirname "$0")/common.sh"
other=$version.1
said="debian/changelog starts with \"getgroups ($other) unstable; urgency=medium\"; add an entry for $version"

# name_a_newer_version TREE: the changelog's top line names $other.
name_a_newer_version() {
  sed -i "1s/^getgroups ($version) /getgroups ($other) /" "$1/debian/changelog"
  head -n 1 "$1/debian/changelog" | grep -qF "($other)" ||
    fail "$1/debian/changelog does not start with getgroups ($version)"
}
configure() { # TREE GENERATOR
  cmake -S "$1" -B "$1/build" -G "$2" -DCMAKE_BUILD_TYPE=Release \
    -DGETGROUPS_BUILD_TESTS=OFF -DGETGROUPS_BUILD_BENCH=OFF
}

# case | generator
for case in "configure|Ninja" "reconfigure|Ninja" "reconfigure|Unix Makefiles"; do
  kind=${case%%|*} generator=${case#*|}
  tree=$scratch/$kind-$(echo "$generator" | tr ' ' -)
  copy_sources "$tree"
  if [ "$kind" = reconfigure ]; then
    configure "$tree" "$generator" >"$tree.log" 2>&1 ||
      fail "$case: the agreeing sources did not configure: $(tail -n 20 "$tree.log")"
    name_a_newer_version "$tree"
    step="cmake --build"
    status=0
    cmake --build "$tree/build" >"$tree.log" 2>&1 || status=$?
    # Nothing of the endpoint may have been built with the other version.
    [ ! -e "$tree/build/getgroups/getgroups.cgi" ] ||
      fail "$case: the build went on with the changelog of $other"
  else
    name_a_newer_version "$tree"
    step="configure"
    status=0
    configure "$tree" "$generator" >"$tree.log" 2>&1 || status=$?
  fi
  [ "$status" -ne 0 ] ||
    fail "$case: $step went through with VERSION $version and a changelog of $other"
  tr -s ' \n' '  ' <"$tree.log" | grep -qF "$said" ||
    fail "$case: $step failed, but not saying '$said': $(tail -n 20 "$tree.log")"
  echo "ok: $case: $step refused: $said"
done
