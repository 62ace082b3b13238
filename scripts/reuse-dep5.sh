#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Debian 12's reuse (1.x) predates REUSE.toml: for it, TREE (a copy of the
# sources, never the checkout) gets the same annotations as .reuse/dep5
# (REUSE.toml stays, an ordinary file to it). Newer reuse reads REUSE.toml
# itself, and refuses both: nothing changes.
# Usage: scripts/reuse-dep5.sh TREE
set -eu
tree=$1
version=$(reuse --version | head -1 | grep -Eo '[0-9]+\.[0-9.]+' | head -1)
[ "${version%%.*}" -lt 3 ] || exit 0
[ -f "$tree/REUSE.toml" ] || exit 0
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
