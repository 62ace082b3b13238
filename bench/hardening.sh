#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# What hardening costs, as a markdown table: four builds of one commit
# (exported with git archive, built RelWithDebInfo), default and static,
# each with -DGETGROUPS_HARDEN=ON and OFF. For each, callgrind's
# instruction count of one request for a 20-group data file (groups of two
# keys, as bench/getgroups_bench writes them; the endpoint is
# bench/getgroups_bench_endpoint in a folder holding it, with env -i, so
# the count moves by a few instructions at most), and the endpoint's median
# wall time against the floor CGI's from RUNS runs of its own
# `getgroups_bench --rounds ROUNDS --max-groups 10 --no-callgrind --no-wrk`
# (endpoint and floor alternating within a run; the four builds take turns
# run by run, so noise on the machine hits them alike).
# Usage: bench/hardening.sh [--rounds N] [--runs N] COMMIT
#   --rounds N  getgroups_bench's rounds a run (default 2000)
#   --runs N    runs of each build's getgroups_bench (default 3)
set -eu
usage() {
  echo "usage: $0 [--rounds N] [--runs N] COMMIT" >&2
  exit 2
}
rounds=2000 runs=3
while [ $# -gt 0 ]; do
  case $1 in
  --rounds) [ $# -ge 2 ] || usage; rounds=$2 && shift 2 ;;
  --runs) [ $# -ge 2 ] || usage; runs=$2 && shift 2 ;;
  -*) usage ;;
  *) break ;;
  esac
done
[ $# -eq 1 ] || usage
here=$(cd "$(dirname "$0")/.." && pwd)
command -v valgrind >/dev/null || {
  echo "hardening: needs valgrind (scripts/install-deps.sh test)" >&2
  exit 2
}
git -C "$here" rev-parse -q --verify "$1^{commit}" >/dev/null || {
  echo "hardening: no commit '$1' in $here" >&2
  exit 2
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
builds="default-on default-off static-on static-off"

mkdir "$work/src"
git -C "$here" archive "$1" | tar -xf - -C "$work/src"
for b in $builds; do
  static=OFF harden=ON
  case $b in static-*) static=ON ;; esac
  case $b in *-off) harden=OFF ;; esac
  if ! {
    cmake -S "$work/src" -B "$work/$b" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DGETGROUPS_STATIC=$static -DGETGROUPS_HARDEN=$harden &&
      cmake --build "$work/$b" --target getgroups_bench
  } >"$work/$b.log" 2>&1; then
    echo "hardening: $b doesn't build: $(tail -n 20 "$work/$b.log")" >&2
    exit 1
  fi
done

mkdir "$work/run"
awk 'BEGIN { for (i = 0; i < 20; i++) printf "[group %d]\nkey1=value one\nkey2=value two\n", i }' \
  >"$work/run/data.conf"
for b in $builds; do
  (cd "$work/run" && env -i valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    "$work/$b/bench/getgroups_bench_endpoint" >/dev/null 2>"$work/callgrind.log")
  sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$work/callgrind.log" >"$work/$b.count"
  [ -s "$work/$b.count" ] || {
    echo "hardening: no count for $b: $(cat "$work/callgrind.log")" >&2
    exit 1
  }
done

# The endpoint's "median × floor", the per-request table's first row.
run=1
while [ "$run" -le "$runs" ]; do
  for b in $builds; do
    "$work/$b/bench/getgroups_bench" --rounds "$rounds" --max-groups 10 \
      --no-callgrind --no-wrk >"$work/bench.out" 2>&1 || {
      echo "hardening: getgroups_bench of $b failed: $(cat "$work/bench.out")" >&2
      exit 1
    }
    awk -F'|' '/^\| getgroups\.cgi/ { gsub(/ /, "", $6); print $6; exit }' \
      "$work/bench.out" >>"$work/$b.ratios"
  done
  run=$((run + 1))
done

echo "| build | hardening | instructions, 20 groups | × floor (wall, $runs runs) |"
echo "|---|---|---:|---|"
for b in $builds; do
  awk -v build="${b%-*}" -v harden="${b#*-}" -v count="$(cat "$work/$b.count")" '
    function grouped(x, s, out) {
      s = sprintf("%d", x)
      for (out = ""; length(s) > 3; s = substr(s, 1, length(s) - 3))
        out = "," substr(s, length(s) - 2) out
      return s out
    }
    { ratios = ratios (NR > 1 ? ", " : "") $0 }
    END { printf "| %s | %s | %s | %s |\n", build, harden, grouped(count), ratios }' \
    "$work/$b.ratios"
done
