#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The endpoint must not make the loader map the C++ runtime at each request:
# no libstdc++ or libgcc_s among the shared libraries it names. Given the
# firmware document, every library it names and its interpreter must be
# among the shared objects of that document's "What the image needs".
# Usage: needed_test.sh EXECUTABLE [FIRMWARE_DOC]
set -eu
. "$(dirname "$0")/../support/common.sh"
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "NEEDED: ${needed:-none (static)}" | tr '\n' ' '
echo
case "$needed" in
*libstdc++* | *libgcc_s*) fail "loads the C++ runtime" ;;
esac
[ $# -ge 2 ] || exit 0
interpreter=$(readelf -l "$1" | sed -n 's/.*program interpreter: \(.*\)\]/\1/p')
# The table's last column: the shared objects, in backquotes.
listed=$(sed -n '/^## What the image needs/,/^## /p' "$2" |
  sed -n 's/^|.*| `\([^`]*\)` |$/\1/p')
[ -n "$listed" ] || fail "$2: no shared objects in \"What the image needs\""
for name in $needed ${interpreter:+$(basename "$interpreter")}; do
  printf '%s\n' "$listed" | grep -qxF "$name" ||
    fail "$2's \"What the image needs\" lacks $name, which the endpoint needs (listed: $(echo $listed))"
done
echo "ok: every library the endpoint needs is in $2's table"
