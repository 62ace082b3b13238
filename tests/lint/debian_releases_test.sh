#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# scripts/debian-releases is the one place that names the Debian releases:
# a new release is a row there, and nothing else may need it.
#   1. No file of the tree but the table and its library (and docs/ and
#      README.md, in prose) names a Debian codename: the table's, and the
#      ones before and after it that a script could still name.
#   2. No shell script lists release numbers in code: a case pattern of
#      numbers ("12 | bookworm)", "| 13)"), an array of them ("(12 13
#      14)"), an upgrade "12 -> 13", a name with a number in it
#      ("debian12", "firmware13", "as-found12"), or "testing" as a case
#      pattern.
#   3. Wherever the tree says "Debian N", N is a row of the table; a list
#      of them ("Debian 12, 13 and 14", "Debian 12 or 13") is every row or
#      every released row, oldest first; "Debian N (testing)" is the
#      testing row; "Debian N (codename" is that row's codename; a docs
#      table whose header has more than one "Debian N" has one for each
#      row, in order; and a codename that docs name is a row's.
# Usage: debian_releases_test.sh SOURCE_DIR
set -eu
top=$1
. "$(dirname "$0")/../support/common.sh"
debian_releases=$top/scripts/debian-releases
. "$top/scripts/debian-releases.sh"
debian_rows >/dev/null || fail "scripts/debian-releases can't be read"

# Debian's codenames before and after the table's, that a script could name
# by mistake once the table moved on.
codenames=$({ printf '%s\n' buster bullseye duke && debian_all; } | sort -u | paste -sd '|')
all=$(debian_rows | awk '{ print $1 }' | paste -sd ' ')
released=$(debian_rows | awk '$3 == "released" { print $1 }' | paste -sd ' ')
testing=$(debian_number "$(debian_testing)")
mapping=$(debian_rows | awk '{ printf "%s%s=%s", (NR > 1 ? " " : ""), $1, $2 }')

cd "$top"
# The tree's files, as git has them (tracked, or new and not ignored), and
# not the table, its library or this test; package-lock.json files are npm's.
git ls-files --cached --others --exclude-standard |
  grep -vxE 'scripts/debian-releases(\.sh)?|tests/lint/debian_releases_test\.sh' |
  grep -vE '(^|/)package-lock\.json$' |
  while IFS= read -r file; do [ -f "$file" ] && echo "$file"; done >"$scratch/files"
grep -E '^(docs/.*\.md|README\.md)$' "$scratch/files" >"$scratch/docs" || :
grep -vE '^(docs/.*\.md|README\.md)$' "$scratch/files" >"$scratch/code"
# Shell scripts: *.sh and .ci/run (shellcheck_test.sh finds the rest by
# their #! line; these are the ones that run releases).
grep -E '(\.sh|^\.ci/run)$' "$scratch/code" >"$scratch/shell" || :

found=""
note() { found="$found
$*"; }

# 1. Codenames outside the table and the docs.
tr '\n' '\0' <"$scratch/code" | xargs -0 grep -nIwE "$codenames" /dev/null >"$scratch/names" || :
[ ! -s "$scratch/names" ] ||
  note "a Debian codename outside scripts/debian-releases (read it through scripts/debian-releases.sh):
$(cat "$scratch/names")"

# 2. Release numbers listed in a script's code.
tr '\n' '\0' <"$scratch/shell" | xargs -0 grep -nIE \
  '(^|[^0-9.])(1[1-9]|2[0-9]) \||\| (1[1-9]|2[0-9])\)|\((1[1-9]|2[0-9]) (1[1-9]|2[0-9])|(1[1-9]|2[0-9]) -> (1[1-9]|2[0-9])|(debian|firmware|as-found)(1[1-9]|2[0-9])|\| *testing\)|^[[:space:]]*testing( *\||\))' \
  /dev/null >"$scratch/lists" || :
[ ! -s "$scratch/lists" ] ||
  note "release numbers listed in a script (take them from scripts/debian-releases.sh):
$(cat "$scratch/lists")"

# 3. "Debian N" everywhere, and the docs' lists, marks and tables.
tr '\n' '\0' <"$scratch/files" | xargs -0 awk -v all="$all" -v released="$released" \
  -v testing="$testing" -v mapping="$mapping" -v codenames="$codenames" -v docs="$(paste -sd ' ' "$scratch/docs")" '
  BEGIN {
    n = split(all, rows, " ")
    for (i = 1; i <= n; i++) row[rows[i]] = 1
    m = split(mapping, pairs, " ")
    for (i = 1; i <= m; i++) { split(pairs[i], p, "="); name[p[1]] = p[2]; isrow[p[2]] = 1 }
    k = split(docs, d, " ")
    for (i = 1; i <= k; i++) isdoc[d[i]] = 1
  }
  function bad(what) { said(what, FNR, $0) }
  function said(what, at, text) { printf "%s:%d: %s: %s\n", FILENAME, at, what, text; status = 1 }
  FNR == 1 { header = "" }
  {
    line = $0
    while (match(line, /Debian [0-9]+/)) {
      number = substr(line, RSTART + 7, RLENGTH - 7)
      if (!(number in row)) bad("Debian " number " is no row of scripts/debian-releases")
      line = substr(line, RSTART + RLENGTH)
    }
    line = $0
    while (match(line, /Debian [0-9]+((, | and | or )[0-9]+)+/)) {
      list = substr(line, RSTART + 7, RLENGTH - 7)
      gsub(/(, | and | or )/, " ", list)
      if (list != all && list != released)
        bad("the list of releases " list " is neither every row (" all ") nor the released ones (" released ")")
      line = substr(line, RSTART + RLENGTH)
    }
    line = $0
    while (match(line, /Debian [0-9]+ \(testing/)) {
      number = substr(line, RSTART + 7, RLENGTH - 16)
      if (number != testing) bad("Debian " number " is not the testing row (" testing ")")
      line = substr(line, RSTART + RLENGTH)
    }
    line = $0
    while (match(line, /Debian [0-9]+ \([a-z]+/)) {
      split(substr(line, RSTART + 7, RLENGTH - 7), p, / \(/)
      if (p[2] != "testing" && (p[1] in name) && name[p[1]] != p[2])
        bad("Debian " p[1] " is " name[p[1]] ", not " p[2])
      line = substr(line, RSTART + RLENGTH)
    }
  }
  FILENAME in isdoc {
    line = $0
    while (match(line, "(^|[^a-z])(" codenames ")([^a-z]|$)")) {
      word = substr(line, RSTART, RLENGTH)
      gsub(/[^a-z]/, "", word)
      if (!(word in isrow)) bad(word " is no row of scripts/debian-releases")
      line = substr(line, RSTART + RLENGTH)
    }
    if ($0 ~ /^\|[-:| ]+\|$/ && header != "") {
      cells = header
      numbers = ""
      while (match(cells, /Debian [0-9]+/)) {
        numbers = numbers (numbers == "" ? "" : " ") substr(cells, RSTART + 7, RLENGTH - 7)
        cells = substr(cells, RSTART + RLENGTH)
      }
      if (numbers ~ / / && numbers != all)
        said("a table of releases " numbers ", not every row (" all ")", FNR - 1, header)
    }
    header = $0 ~ /^\|/ ? $0 : ""
  }
  END { exit status }' >"$scratch/debian" || :
[ ! -s "$scratch/debian" ] ||
  note "Debian releases that don't match scripts/debian-releases:
$(cat "$scratch/debian")"

[ -z "$found" ] || fail "$found"
echo "ok: $(wc -l <"$scratch/files") files: codenames only in scripts/debian-releases (and in docs as its rows), no release list in a script, every Debian release named a row ($all; released $released; testing $testing)"
