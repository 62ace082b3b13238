#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The sources without the npm trees that scripts/install-deps.sh installs
# (as a fresh clone has them): a GETGROUPS_REQUIRE_TOOLS configure stops,
# naming each tree and the command that installs it.
# Usage: npm_trees_required_test.sh SOURCE_DIR
set -eu
source=$1
. "$(dirname "$0")/../package/common.sh"

copy_sources "$scratch/src"
if cmake -S "$scratch/src" -B "$scratch/build" -G Ninja \
  -DGETGROUPS_REQUIRE_TOOLS=ON >"$scratch/configure.log" 2>&1; then
  fail "configured without the npm trees"
fi
# CMake's line wrapping undone.
said=$(tr -s ' \n' ' ' <"$scratch/configure.log")
for tree in tests/contract/lint tests/licences/sbom; do
  case $said in
  *" $scratch/src/$tree/node_modules/"*" was not found, "*"Install it with scripts/install-deps.sh (npm ci in $scratch/src/$tree)"*) ;;
  *) fail "refused, but not naming $tree's npm tree and scripts/install-deps.sh: $(cat "$scratch/configure.log")" ;;
  esac
done
echo "ok: without the npm trees, the configure stops, naming both and scripts/install-deps.sh"
