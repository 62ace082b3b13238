#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The endpoint built from the same sources in two folders of different
# names and depths is the same file, byte for byte, in every build type: no
# build folder reaches the executable, its debug information (the
# compilation folder among it) or its build ID. The builds are configured
# with the arguments given, as the build running this test is.
# Usage: same_bytes_test.sh SOURCE_DIR [CMAKE_ARGS...]
set -eu
source=$1
shift
. "$(dirname "$0")/../support/common.sh"

for type in Debug Release RelWithDebInfo MinSizeRel; do
  for folder in "$scratch/a/$type" "$scratch/bb/deeper/$type"; do
    cmake -S "$source" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=$type \
      -DGETGROUPS_BUILD_TESTS=OFF "$@" >"$scratch/configure.log" 2>&1 ||
      { cat "$scratch/configure.log" >&2 && fail "configure $folder"; }
    cmake --build "$folder" --target getgroups >"$scratch/build.log" 2>&1 ||
      { cat "$scratch/build.log" >&2 && fail "build $folder"; }
  done
  first="$scratch/a/$type/getgroups/getgroups.cgi"
  second="$scratch/bb/deeper/$type/getgroups/getgroups.cgi"
  if ! cmp "$first" "$second"; then
    # Which build folder got in, for the one who mends it.
    grep -l -a -F "$scratch" "$first" "$second" >&2 || true
    fail "$type: the two folders give different executables"
  fi
  echo "ok: $type, $(wc -c <"$first") bytes alike from both folders"
done
