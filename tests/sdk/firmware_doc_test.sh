#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# docs/firmware.md's sh blocks, in order and as written, in one shell with
# set -e, from the top of a copy of the checkout (the files git knows of,
# committed or changed, and new ones it doesn't ignore; no build folders).
# The first block installs what the others use (scripts/install-deps.sh
# sdk), so in a clean root this runs as root.
# GETGROUPS_SYSROOT_CACHE=DIR: a sysroot folder made by an earlier run
# (scripts/make-sysroot.sh DIR) is copied in first, so that the blocks'
# make-sysroot.sh finds it up to date instead of downloading it again.
# Usage: tests/sdk/firmware_doc_test.sh [CHECKOUT]   (default: this one)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
checkout=$(cd "${1:-$here/../..}" && pwd)
. "$here/../support/common.sh"

copy=$scratch/checkout
mkdir -p "$copy"
git -C "$checkout" ls-files -z --cached --others --exclude-standard |
  (cd "$checkout" && tar --null -T - -cf -) | tar -xf - -C "$copy"
cache=${GETGROUPS_SYSROOT_CACHE:-}
if [ -n "$cache" ] && [ -d "$cache/root" ]; then
  cp -a "$cache" "$copy/build-fw-sysroot"
fi

# The lines between "```sh" and the closing "```".
awk '/^```sh$/ { inside = 1; next } /^```/ { inside = 0 } inside' \
  "$copy/docs/firmware.md" >"$scratch/blocks.sh"
[ -s "$scratch/blocks.sh" ] || fail "no sh blocks in docs/firmware.md"
echo "running docs/firmware.md's $(grep -c '^```sh$' "$copy/docs/firmware.md") sh blocks"
(cd "$copy" && sh -ex "$scratch/blocks.sh") ||
  fail "a command of docs/firmware.md failed (above)"
echo "ok: every sh block of docs/firmware.md ran as written"
