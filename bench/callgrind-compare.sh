#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# callgrind's instruction counts of the endpoint before and after a change,
# for the requests and data files of the table below, as a markdown table:
# the figures docs/performance.md gives for a change. Each side is a commit
# of this checkout, exported (git archive) and built RelWithDebInfo, default
# and static, in folders whose paths have the same length (the data file's
# path is in the binary); the endpoint is tests/getgroups_test_endpoint,
# which reads data.conf in its working folder. Counts don't move from run
# to run (within a few instructions); a change that does nothing gives 0.
# Usage: bench/callgrind-compare.sh [--only REGEX] BEFORE AFTER [BUILD...]
#   --only REGEX   the cases whose names match (grep -E) alone
#   BEFORE, AFTER  a commit, or COMMIT:CMAKE-ARGS (words, e.g.
#                  HEAD:-DGETGROUPS_HARDEN=OFF) for a build option
#   BUILD          default or static (default: both)
set -eu
usage() {
  echo "usage: $0 [--only REGEX] BEFORE AFTER [default|static...]" >&2
  exit 2
}
only=.
if [ "${1:-}" = --only ]; then
  [ $# -ge 2 ] || usage
  only=$2
  shift 2
fi
[ $# -ge 2 ] || usage
before=$1 after=$2
shift 2
[ $# -gt 0 ] || set -- default static
here=$(cd "$(dirname "$0")/.." && pwd)
command -v valgrind >/dev/null || {
  echo "callgrind-compare: needs valgrind (scripts/install-deps.sh test)" >&2
  exit 2
}
for side in "$before" "$after"; do
  git -C "$here" rev-parse -q --verify "${side%%:*}^{commit}" >/dev/null || {
    echo "callgrind-compare: no commit '${side%%:*}' in $here" >&2
    exit 2
  }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The cases: NAME|DATA|ENVIRONMENT|STANDARD INPUT. DATA is a file of
# examples/ or "groups N" (N groups of two keys, as bench/getgroups_bench
# writes them); the environment is all the endpoint gets (env -i); the
# input is /dev/null, /dev/zero (read up to CONTENT_LENGTH), or "file N", a
# file of N zero bytes (read to its end; a pipe would hand the bytes over
# in reads of varying sizes, and the count would move).
cases='no body, examples/data.conf (4 groups)|data.conf|REQUEST_METHOD=GET|/dev/null
no body, 1,000 groups of two keys|groups 1000|REQUEST_METHOD=GET|/dev/null
30-byte body|data.conf|REQUEST_METHOD=POST CONTENT_LENGTH=30|/dev/zero
2 MiB body|data.conf|REQUEST_METHOD=POST CONTENT_LENGTH=2097152|/dev/zero
16 MiB body|data.conf|REQUEST_METHOD=POST CONTENT_LENGTH=16777216|/dev/zero
64 MiB body|data.conf|REQUEST_METHOD=POST CONTENT_LENGTH=67108864|/dev/zero
2 MiB chunked body, read to its end from a file|data.conf|REQUEST_METHOD=POST HTTP_TRANSFER_ENCODING=chunked|file 2097152'
cases=$(echo "$cases" | awk -F'|' -v only="$only" '$1 ~ only')
[ -n "$cases" ] || {
  echo "callgrind-compare: no case matches '$only'" >&2
  exit 2
}

# build SIDE SPEC BUILD: the endpoint of SPEC's commit, built in $work/SIDE.
build() {
  commit=${2%%:*} args=""
  case $2 in *:*) args=${2#*:} ;; esac
  src=$work/$1/src
  if [ ! -d "$src" ]; then
    mkdir -p "$src"
    git -C "$here" archive "$commit" | tar -xf - -C "$src"
  fi
  static=OFF
  [ "$3" = static ] && static=ON
  # shellcheck disable=SC2086 # ARGS are words, as the usage says
  if ! {
    cmake -S "$src" -B "$work/$1/$3" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DGETGROUPS_STATIC=$static $args &&
      cmake --build "$work/$1/$3" --target getgroups_test_endpoint
  } >"$work/$1/$3.log" 2>&1; then
    echo "callgrind-compare: $2 ($3) doesn't build: $(tail -n 20 "$work/$1/$3.log")" >&2
    exit 1
  fi
}

# count ENDPOINT DATA ENVIRONMENT INPUT: the instructions of one run.
count() {
  run=$work/run
  rm -rf "$run" && mkdir "$run"
  # A case's generated files are written once, for every run of it.
  case $2 in
  "groups "*)
    data=$work/groups-${2#groups }
    [ -f "$data" ] || awk -v n="${2#groups }" 'BEGIN {
      for (i = 0; i < n; i++)
        printf "[group %d]\nkey1=value one\nkey2=value two\n", i }' >"$data" ;;
  *) data=$here/examples/$2 ;;
  esac
  cp "$data" "$run/data.conf"
  input=$4
  case $4 in
  "file "*)
    input=$work/zeros-${4#file }
    [ -f "$input" ] || head -c "${4#file }" /dev/zero >"$input" ;;
  esac
  # shellcheck disable=SC2086 # the environment's words
  (cd "$run" && env -i $3 valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    "$1" <"$input" >/dev/null 2>"$run/log")
  sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$run/log" | grep . || {
    echo "callgrind-compare: no count from $1: $(cat "$run/log")" >&2
    exit 1
  }
}

echo "| build | request | before | after | change |"
echo "|---|---|---:|---:|---:|"
for kind in "$@"; do
  case $kind in default | static) ;; *) echo "unknown build '$kind'" >&2 && exit 2 ;; esac
  build b "$before" "$kind"
  build a "$after" "$kind"
  echo "$cases" | while IFS='|' read -r name data environment input; do
    old=$(count "$work/b/$kind/tests/getgroups_test_endpoint" "$data" "$environment" "$input")
    new=$(count "$work/a/$kind/tests/getgroups_test_endpoint" "$data" "$environment" "$input")
    awk -v k="$kind" -v n="$name" -v o="$old" -v w="$new" '
      function grouped(x, s, out) {
        s = sprintf("%d", x)
        for (out = ""; length(s) > 3; s = substr(s, 1, length(s) - 3))
          out = "," substr(s, length(s) - 2) out
        return s out
      }
      BEGIN { printf "| %s | %s | %s | %s | %+.2f%% |\n", k, n, grouped(o), grouped(w), (w - o) * 100 / o }'
  done
done
