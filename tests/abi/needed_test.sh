#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The endpoint must not make the loader map the C++ runtime at each request:
# no libstdc++ or libgcc_s among the shared libraries it names.
# Usage: needed_test.sh EXECUTABLE
set -eu
. "$(dirname "$0")/../support/common.sh"
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "NEEDED: ${needed:-none (static)}" | tr '\n' ' '
echo
case "$needed" in
*libstdc++* | *libgcc_s*) fail "loads the C++ runtime" ;;
esac
