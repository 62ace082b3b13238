#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Staged installs, as a firmware image is put together: DESTDIR with prefix
# /usr gives usr/lib/cgi-bin/getgroups.cgi (with the documentation, unless
# only the endpoint component is installed); a build configured with an
# absolute GETGROUPS_CGI_DIR puts it there under DESTDIR instead.
# Usage: staged_install_test.sh SOURCE_DIR BUILD_DIR [CMAKE_ARGS...]
set -eu
source=$1 build=$2
shift 2
. "$(dirname "$0")/../support/common.sh"

check_staged() { # STAGE_DIR RELATIVE_PATH: the endpoint there and only there
  found=$(cd "$1" && find . -name getgroups.cgi)
  [ "$found" = "./$2" ] && [ -x "$1/$2" ] ||
    fail "want $2, staged: $(cd "$1" && find . -type f)"
  echo "ok: $2"
}

DESTDIR="$scratch/default" cmake --install "$build" --prefix /usr >/dev/null
check_staged "$scratch/default" usr/lib/cgi-bin/getgroups.cgi

# An image without documentation stages the endpoint alone.
DESTDIR="$scratch/bare" cmake --install "$build" --prefix /usr \
  --component endpoint >/dev/null
files=$(cd "$scratch/bare" && find . -type f)
[ "$files" = ./usr/lib/cgi-bin/getgroups.cgi ] || fail "component endpoint: $files"
echo "ok: --component endpoint stages the endpoint alone"

cmake -S "$source" -B "$scratch/build" -G Ninja -DGETGROUPS_BUILD_TESTS=OFF \
  -DGETGROUPS_BUILD_BENCH=OFF -DGETGROUPS_CGI_DIR=/www/cgi-bin "$@" >/dev/null
cmake --build "$scratch/build" >/dev/null
DESTDIR="$scratch/www" cmake --install "$scratch/build" --prefix /usr >/dev/null
check_staged "$scratch/www" www/cgi-bin/getgroups.cgi
