#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The static endpoint built with the Unix Makefiles generator, as the
# README's commands and Buildroot build it. Make links in the
# endpoint's own folder, Ninja at the top of the build tree, so the link
# map names the project's own archives relative to another folder: read
# against the wrong one they are taken for archives of no package, and the
# build stops. The Make build's copyright file and its package's
# Static-Built-Using must be this build's (BUILD_DIR, built with Ninja).
# Usage: static_make_test.sh SOURCE_DIR BUILD_DIR [CMAKE_ARGS...]
set -eu
source=$1 build=$2
shift 2
# shellcheck source=tests/support/common.sh
. "$(dirname "$0")/../support/common.sh"

make_build="$scratch/make"
cmake -S "$source" -B "$make_build" -G "Unix Makefiles" \
  -DGETGROUPS_BUILD_TESTS=OFF -DGETGROUPS_BUILD_BENCH=OFF "$@" \
  >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log" >&2 && fail "configure with Unix Makefiles"; }
cmake --build "$make_build" --parallel 2 >"$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log" >&2 && fail "the static build with Unix Makefiles"; }

# Proves something only while the map has a relative name to read.
map="$make_build/getgroups/getgroups.map"
grep -q '^[^ /(][^ (]*\.a(' "$map" ||
  fail "$map names no archive by a relative path: nothing here tests its reading"

cmp "$build/copyright" "$make_build/copyright" ||
  fail "the Make build's copyright file is not the Ninja build's"

# Its package's Static-Built-Using, which each build writes for debian/rules.
ninja_field=$(cat "$build/static-built-using")
make_field=$(cat "$make_build/static-built-using")
[ -n "$ninja_field" ] || fail "this build wrote no Static-Built-Using"
[ "$make_field" = "$ninja_field" ] ||
  fail "Static-Built-Using with Make: $make_field; with Ninja: $ninja_field"
echo "ok: with Unix Makefiles, the same copyright and Static-Built-Using: $make_field"
