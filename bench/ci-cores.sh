#!/bin/bash
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# What .ci/run costs on a few cores, as docs/performance.md gives it: as
# root, a fresh clone of COMMIT in WORK, run as CI runs it
# (CI=true .ci/run </dev/null) on the cores CORES only (taskset), with new,
# empty ROOT_BASE_CACHE, CLEAN_ROOT_CACHE, RELEASE_CACHE,
# SOURCE_PACKAGE_CACHE and GETGROUPS_CHECK_ROOT_CACHE in WORK (so
# every root, tarball and download is made again, as on a CI machine), and
# those cores' time read from /proc/stat every 5 s. It prints .ci/run's
# closing lines (its table: each part's seconds and CPU seconds) and then a
# table of the cores' time: for each root .ci/run runs in turn (from the
# line that starts it to the next one), and for the whole run, the CPU
# seconds busy, that share of the cores, and the kernel's part of it.
# .ci/run's whole output is in WORK/ci.log. Other work on the machine's
# other cores shares its disk and memory, not these cores.
# Usage: bench/ci-cores.sh [--cores LIST] [COMMIT] WORK
#   --cores LIST  taskset's CPU list (default 0,1)
#   COMMIT        what to run (default HEAD)
set -euo pipefail
cores=0,1
if [ "${1:-}" = --cores ]; then
  cores=${2:?} && shift 2
fi
commit=HEAD
[ $# -lt 2 ] || { commit=$1 && shift; }
[ $# -eq 1 ] || {
  echo "usage: $0 [--cores LIST] [COMMIT] WORK" >&2
  exit 2
}
[ "$(id -u)" -eq 0 ] || {
  echo "$0: run as root, as CI runs .ci/run" >&2
  exit 1
}
repo=$(cd "$(dirname "$0")/.." && pwd)
sha=$(git -C "$repo" rev-parse --verify "$commit^{commit}")
work=$1
[ ! -e "$work" ] || {
  echo "$0: $work exists; give a new folder" >&2
  exit 1
}
mkdir -p "$work/cache/clean-root" "$work/cache/release" "$work/cache/source-package"
work=$(cd "$work" && pwd)
git clone -q "$repo" "$work/src"
git -C "$work/src" checkout -q --detach "$sha"
# The cores' fields, as /proc/stat has them: user nice system idle iowait
# irq softirq steal guest guest_nice, in clock ticks.
fields=$(echo "$cores" | awk -F, '{
  for (i = 1; i <= NF; i++) {
    n = split($i, r, "-"); if (n == 1) r[2] = r[1]
    for (c = r[1] + 0; c <= r[2] + 0; c++) { printf "%scpu%d", sep, c; sep = "|" } } }')
sampler=""
trap '[ -z "$sampler" ] || kill "$sampler" 2>/dev/null' EXIT
(while :; do
  echo "$(date +%s) $(grep -E "^($fields) " /proc/stat | awk '{ for (i = 2; i <= 11; i++) s[i] += $i }
    END { for (i = 2; i <= 11; i++) printf "%s ", s[i] }')"
  sleep 5
done) >"$work/stat" &
sampler=$!
status=0
# Each line of .ci/run's output with the second it came.
(cd "$work/src" && CI=true ROOT_BASE_CACHE=$work/cache/root-base CLEAN_ROOT_CACHE=$work/cache/clean-root \
  RELEASE_CACHE=$work/cache/release SOURCE_PACKAGE_CACHE=$work/cache/source-package \
  GETGROUPS_CHECK_ROOT_CACHE=$work/cache/check-root \
  taskset -c "$cores" bash .ci/run </dev/null 2>&1 |
  while IFS= read -r line; do printf '%s %s\n' "$(date +%s)" "$line"; done) >"$work/ci.log" ||
  status=$?
sleep 5
kill "$sampler"
sampler=""
sed -n '/^[0-9]* | part | seconds/,$p' "$work/ci.log" | cut -d' ' -f2-
echo
ncores=$(echo "$fields" | tr '|' '\n' | wc -l)
hz=$(getconf CLK_TCK)
# The parts run in turn: from each "=== debianN: " line to the next, or to
# the waiting for the tracks.
awk -v ncores="$ncores" -v hz="$hz" '
  FNR == NR { t[++n] = $1; for (i = 2; i <= 11; i++) v[n, i] = $i; next }
  !ends && / === debian[0-9]+: scripts\/clean-root\.sh / {
    name = $3; sub(/:$/, "", name); starts[++parts] = $1; names[parts] = name }
  / === waiting for the checks alongside the roots/ { ends = $1 }
  { last = $1 }
  function at(when,   k, best) {
    best = 1
    for (k = 1; k <= n; k++) if (t[k] <= when) best = k
    return best }
  function row(label, from, to,   a, b, i, d, busy, kernel, secs) {
    a = at(from); b = at(to); busy = 0
    # user and nice hold guest time already (fields 10 and 11)
    for (i = 2; i <= 9; i++) { d[i] = v[b, i] - v[a, i]; if (i != 5 && i != 6) busy += d[i] }
    kernel = d[4] + d[7] + d[8]; secs = t[b] - t[a]
    if (secs <= 0) return
    printf "| %s | %d | %d | %d%% | %d |\n", label, secs, busy / hz, 100 * busy / hz / (ncores * secs), kernel / hz }
  END {
    print "| while | seconds | CPU seconds busy | busy | of which the kernel'"'"'s |"
    print "|---|---:|---:|---:|---:|"
    for (p = 1; p <= parts; p++) {
      to = (p < parts) ? starts[p + 1] : (ends ? ends : last)
      row(names[p] "'"'"'s root, and what runs beside it", starts[p], to) }
    if (ends) row("after it, until the tracks end", ends, last)
    row("the run", t[1], last) }' "$work/stat" "$work/ci.log"
exit "$status"
