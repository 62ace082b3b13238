# shellcheck shell=sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Sourced by the sdk tests, after tests/support/common.sh.
# strip_endpoint BUILD STAGE: installs BUILD's endpoint component with
# --strip into STAGE (prefix /usr), fails unless it is still an arm64
# executable and lost its symbol table, and prints its path.
strip_endpoint() {
  DESTDIR="$2" cmake --install "$1" --prefix /usr --component endpoint \
    --strip >"$2.log" 2>&1 ||
    { cat "$2.log" >&2 && fail "cmake --install --strip failed"; }
  strip_endpoint_=$2/usr/lib/cgi-bin/getgroups.cgi
  aarch64-linux-gnu-readelf -h "$strip_endpoint_" | grep -q 'Machine: *AArch64' ||
    fail "the stripped endpoint is no arm64 executable: $(file "$strip_endpoint_")"
  ! aarch64-linux-gnu-readelf -S "$strip_endpoint_" | grep -q '\.symtab' ||
    fail "the stripped endpoint kept its symbol table"
  echo "$strip_endpoint_"
}
