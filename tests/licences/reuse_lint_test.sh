#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Every file of the tree (tracked or new, not ignored) states its copyright
# and licence, in its own header or through REUSE.toml: reuse lint on a copy
# of exactly those files. Debian 12's reuse (1.x) predates REUSE.toml; for
# it the copy gets the same annotations as .reuse/dep5.
# Usage: reuse_lint_test.sh SOURCE_DIR
set -eu
source=$1
. "$(dirname "$0")/../support/common.sh"

tree="$scratch/tree"
mkdir -p "$tree"
(cd "$source" && git ls-files -z --cached --others --exclude-standard |
  xargs -0 tar -cf - --) | tar -xf - -C "$tree"

version=$(reuse --version | head -1 | grep -Eo '[0-9]+\.[0-9.]+' | head -1)
if [ "${version%%.*}" -lt 3 ]; then
  mkdir -p "$tree/.reuse"
  python3 - "$tree/REUSE.toml" >"$tree/.reuse/dep5" <<'PY'
import sys, tomllib
with open(sys.argv[1], "rb") as f:
    doc = tomllib.load(f)
print("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
for a in doc["annotations"]:
    paths = a["path"] if isinstance(a["path"], list) else [a["path"]]
    # dep5's * spans folders, as REUSE.toml's ** does.
    print()
    print("Files: " + " ".join(p.replace("**", "*") for p in paths))
    print("Copyright: " + a["SPDX-FileCopyrightText"])
    print("License: " + a["SPDX-License-Identifier"])
PY
  rm "$tree/REUSE.toml"
fi

if ! reuse --root "$tree" lint >"$scratch/lint" 2>&1; then
  cat "$scratch/lint"
  fail "files without copyright or licence (reuse $version)"
fi
echo "ok: $(cd "$tree" && find . -type f | wc -l) files," \
  "each with its copyright and licence"
