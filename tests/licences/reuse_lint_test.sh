#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Every file of the tree (tracked or new, not ignored) states its copyright
# and licence, in its own header or through REUSE.toml: reuse lint on a copy
# of exactly those files (for Debian 12's reuse, with REUSE.toml as
# .reuse/dep5: scripts/reuse-dep5.sh).
# Usage: reuse_lint_test.sh SOURCE_DIR
set -eu
source=$1
. "$(dirname "$0")/../support/common.sh"

tree="$scratch/tree"
mkdir -p "$tree"
(cd "$source" && git ls-files -z --cached --others --exclude-standard |
  xargs -0 tar -cf - --) | tar -xf - -C "$tree"

sh "$source/scripts/reuse-dep5.sh" "$tree"
version=$(reuse --version | head -1 | grep -Eo '[0-9]+\.[0-9.]+' | head -1)

if ! reuse --root "$tree" lint >"$scratch/lint" 2>&1; then
  cat "$scratch/lint"
  fail "files without copyright or licence (reuse $version)"
fi
echo "ok: $(cd "$tree" && find . -type f | wc -l) files," \
  "each with its copyright and licence"
