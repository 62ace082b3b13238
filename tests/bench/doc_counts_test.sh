#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Each sh block of the document that runs bench/callgrind-compare.sh runs
# as written, from the checkout, and what it prints must be the table that
# follows the block: the same rows, each count within 0.2% of the
# document's, and each change (after less before) within 1% or 100
# instructions of the document's. The counts move by a few instructions
# from run to run, and by a few hundred from machine to machine, where the
# dynamic loader finds the libraries among others (a clean Debian 12 root:
# 463,795 for this machine's 464,147); the change doesn't (2,690 for
# 2,686).
# Usage: doc_counts_test.sh DOCUMENT
set -eu
doc=$(realpath "$1")
cd "$(dirname "$doc")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Block N's command in $work/block-N, the table after it in $work/table-N.
awk -v out="$work" '
  /^```sh$/ { inside = 1; text = ""; next }
  inside && /^```$/ {
    inside = 0
    if (text ~ /^bench\/callgrind-compare\.sh /) {
      n++; printf "%s", text > (out "/block-" n); table = 1
    }
    next
  }
  inside { text = text $0 "\n"; next }
  table && /^\|/ { print > (out "/table-" n); next }
  table && /^$/ && !seen[n]++ { next }
  { table = 0 }' "$doc"
blocks=$(find "$work" -name 'block-*' | wc -l)
[ "$blocks" -gt 0 ] || fail "no block of $doc runs bench/callgrind-compare.sh"
n=1
while [ "$n" -le "$blocks" ]; do
  [ -s "$work/table-$n" ] || fail "no table after $(cat "$work/block-$n")"
  sh -e "$work/block-$n" >"$work/measured-$n" 2>"$work/errors-$n" ||
    fail "$(cat "$work/block-$n") failed: $(cat "$work/errors-$n")"
  # Row by row: the same build and request, the counts and the change
  # near the document's.
  awk -F'|' -v doc="$1" '
    function number(text) { gsub(/[ ,]/, "", text); return text + 0 }
    function distance(a, b) { return a > b ? a - b : b - a }
    function near(a, b) { return distance(a, b) * 500 <= b }
    function change_near(a, b) { return distance(a, b) <= 100 || distance(a, b) * 100 <= distance(b, 0) }
    NR == FNR { want[FNR] = $0; rows = FNR; next }
    {
      got = FNR
      if (!(got in want)) { print "an extra row: " $0; bad = 1; next }
      split(want[got], w, "|")
      if (got > 2 && ($2 != w[2] || $3 != w[3] || !near(number($4), number(w[4])) ||
                      !near(number($5), number(w[5])) ||
                      !change_near(number($5) - number($4), number(w[5]) - number(w[4])))) {
        print "measured: " $0; print "in " doc ": " want[got]; bad = 1
      }
    }
    END { if (got != rows) { print got " rows measured, " rows " in " doc; bad = 1 }
          exit bad }' "$work/table-$n" "$work/measured-$n" ||
    fail "$(cat "$work/block-$n") gave other counts than the table after it"
  echo "ok: $(cat "$work/block-$n"): $(($(wc -l <"$work/measured-$n") - 2)) rows as documented"
  n=$((n + 1))
done
