#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Writes each command block of README.md (a ```sh fence) to DIR/NAME.sh,
# NAME from the "<!-- readme-block: NAME -->" line just above it, so that
# the release test runs the blocks as written. A block without a name
# fails: every block must be run by some check. The "front" block is the
# one scripts/clean-root.sh runs (serve.sh, then test.sh), and must be just
# those two commands.
# Usage: tests/release/readme-blocks.sh README.md DIR
set -eu
[ $# -eq 2 ] || {
  echo "usage: $0 README.md DIR" >&2
  exit 2
}
mkdir -p "$2"
awk -v dir="$2" '
  /^<!-- readme-block: [a-z0-9-]+ -->$/ { name = $3; next }
  /^```sh$/ {
    if (name == "") { printf "readme-blocks: line %d: a command block with no readme-block name\n", NR > "/dev/stderr"; bad = 1 }
    file = dir "/" name ".sh"; inblock = 1; printf "" > file; name = ""; next
  }
  inblock && /^```$/ { inblock = 0; close(file); print file; next }
  inblock { print > file; next }
  { if (name != "" && $0 != "") name = "" }
  END { exit bad }
' "$1"
front=$(grep -v '^#' "$2/front.sh")
[ "$front" = "scripts/serve.sh
scripts/test.sh" ] || {
  echo "readme-blocks: the front block is not what scripts/clean-root.sh runs (scripts/serve.sh, scripts/test.sh):" >&2
  cat "$2/front.sh" >&2
  exit 1
}
