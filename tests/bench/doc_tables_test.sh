#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# docs/performance.md's tables of wall times and sizes, each the output of
# the sh block before it, are still what their command prints, run in a
# cheap mode:
#   hardening DOC      bench/hardening.sh, with --rounds 10: the same header,
#                      the same builds, each instruction count within 0.2%
#                      of the document's (callgrind's counts don't move
#                      with the rounds), and as many wall-time ratios.
#   sizing DOC ENDPOINT  bench/sizing.sh of ENDPOINT for 10 and 100 groups:
#                      the same header and as many columns; the document's
#                      rows are each data file shape the script writes, in
#                      its order, for each group count its command names.
#   install-sizes DOC  bench/install-sizes.sh --rows (nothing measured): the
#                      same header, and a row for each set and each release
#                      of scripts/debian-releases, in the script's order.
# Usage: doc_tables_test.sh TABLE DOCUMENT [ENDPOINT]
set -eu
table=$1
doc=$(realpath "$2")
endpoint=${3:+$(realpath "$3")}
cd "$(dirname "$doc")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
case $table in
hardening | sizing | install-sizes) script=bench/$table.sh ;;
*) fail "no table '$table': hardening, sizing or install-sizes" ;;
esac
[ "$table" != sizing ] || [ -x "$endpoint" ] || fail "sizing needs the endpoint to run"

# The one sh block that runs the script, in $work/block; the table after it
# in $work/table.
awk -v out="$work" -v script="$script" '
  /^```sh$/ { inside = 1; text = ""; next }
  inside && /^```$/ {
    inside = 0
    if (index(text, script " ") == 1 || text == script "\n") {
      n++; printf "%s", text > (out "/block"); table = 1
    }
    next
  }
  inside { text = text $0 "\n"; next }
  table && /^\|/ { print > (out "/table"); next }
  table && /^$/ && !seen++ { next }
  { table = 0 }
  END { exit n > 1 }' "$doc" || fail "more than one block of $doc runs $script"
[ -s "$work/block" ] || fail "no block of $doc runs $script"
command=$(cat "$work/block")
[ "$(wc -l <"$work/block")" -eq 1 ] || fail "the block running $script is more than one line: $command"
[ -s "$work/table" ] || fail "no table after $command"
# shellcheck disable=SC2086 # the block's command, as words
set -- $command
shift
case $table in
hardening) set -- --rounds 10 "$@" ;;
sizing) documented_groups="$*" && set -- "$endpoint" 10 100 ;;
install-sizes) set -- "$@" --rows ;;
esac
"$script" "$@" >"$work/measured" 2>"$work/errors" ||
  fail "$script $* failed: $(cat "$work/errors")"

head -n 2 "$work/table" >"$work/doc-header"
head -n 2 "$work/measured" >"$work/measured-header"
cmp -s "$work/doc-header" "$work/measured-header" ||
  fail "$script $* prints the header
$(cat "$work/measured-header")
where $doc has
$(cat "$work/doc-header")"

case $table in
hardening)
  # The same builds in the same order, counts near, as many ratios.
  awk -F'|' -v doc="$doc" '
    function number(text) { gsub(/[ ,]/, "", text); return text + 0 }
    function distance(a, b) { return a > b ? a - b : b - a }
    function ratios(text, r, i, n) {
      n = split(text, r, ",")
      for (i = 1; i <= n; i++) if (r[i] !~ /^ *[0-9]+\.[0-9][0-9] *$/) return -1
      return n
    }
    NR == FNR { want[FNR] = $0; rows = FNR; next }
    FNR > 2 {
      got = FNR
      if (!(got in want)) { print "an extra row: " $0; bad = 1; next }
      split(want[got], w, "|")
      if ($2 != w[2] || $3 != w[3] || NF != split(want[got], w, "|") ||
          distance(number($4), number(w[4])) * 500 > number(w[4]) ||
          ratios(w[5]) != ratios($5) || ratios(w[5]) < 1) {
        print "measured: " $0; print "in " doc ": " want[got]; bad = 1
      }
    }
    END { if (got != rows) { print got - 2 " rows measured, " rows - 2 " in " doc; bad = 1 }
          exit bad }' "$work/table" "$work/measured" >"$work/diff" ||
    fail "$command gives another table than the one after it (instructions within 0.2%):
$(cat "$work/diff")"
  ;;
sizing)
  # The rows the documented command prints: each shape, each group count.
  awk -F'|' -v groups="$documented_groups" 'NR > 2 && !seen[$2]++ {
      n = split(groups, g, " ")
      for (i = 2; i <= n; i++) printf "|%s| %s |\n", $2, g[i]
    }' "$work/measured" >"$work/keys"
  columns=$(awk -F'|' 'NR == 3 { print NF }' "$work/measured")
  awk -F'|' -v columns="$columns" 'NR > 2 {
      other = NF != columns
      for (i = 4; i < NF; i++) if ($i !~ /^ [0-9]+(\.[0-9]+)? $/) other = 1
      printf "|%s|%s|%s\n", $2, $3, other ? " (other columns: " $0 ")" : ""
    }' "$work/table" >"$work/doc-keys"
  cmp -s "$work/keys" "$work/doc-keys" ||
    fail "$command prints other rows than the table after it has (<, the command's; >, the table's):
$(diff "$work/keys" "$work/doc-keys" || :)"
  ;;
install-sizes)
  awk -F'|' 'NR > 2 { printf "|%s|%s|\n", $2, $3 }' "$work/table" >"$work/doc-keys"
  tail -n +3 "$work/measured" >"$work/keys"
  cmp -s "$work/keys" "$work/doc-keys" ||
    fail "$command measures other sets and releases than the table after it has (<, the command's; >, the table's):
$(diff "$work/keys" "$work/doc-keys" || :)"
  ;;
esac
echo "ok: $command: $(($(wc -l <"$work/table") - 2)) rows as its output"
