#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# A sysroot build must take nothing from the build machine's own arm64
# files: no multiarch folder (/usr/lib/aarch64-linux-gnu,
# /usr/include/aarch64-linux-gnu, /lib/aarch64-linux-gnu) and no cross
# toolchain's copy of the C library (/usr/aarch64-linux-gnu) outside the
# sysroot, in any compile or link command or cached setting.
# Usage: host_paths_test.sh BUILD_DIR SYSROOT
set -eu
build=$1 sysroot=$2
. "$(dirname "$0")/../support/common.sh"

files="$build/build.ninja $build/compile_commands.json $build/CMakeCache.txt"
for f in $files; do
  [ -f "$f" ] || fail "no $f"
done
# Paths inside the sysroot then start with a word character: left out.
leaks=$(sed "s|$sysroot|SYSROOT|g" $files |
  grep -oE '(^|[^[:alnum:]_./-])/(usr/)?(lib|include)/aarch64-linux-gnu[^ ;"]*|(^|[^[:alnum:]_./-])/usr/aarch64-linux-gnu[^ ;"]*' |
  sort -u || true)
if [ -n "$leaks" ]; then
  echo "FAIL: host paths in the sysroot build:" >&2
  echo "$leaks" >&2
  exit 1
fi
echo "ok: every arm64 path of the build is inside $sysroot"
