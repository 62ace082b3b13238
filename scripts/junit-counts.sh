#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Sums ctest's own JUnit reports (ctest --output-junit, the test presets'
# outputJUnitFile): prints "TESTS FAILED SKIPPED", one line. A test ctest
# did not run (SKIP_RETURN_CODE, SKIP_REGULAR_EXPRESSION, a missing
# requirement) is a skip; an error counts as failed. Exits 1 if a report
# has no testsuite element, as when ctest was killed while writing it.
# Usage: scripts/junit-counts.sh REPORT...
[ $# -gt 0 ] || { echo "usage: $0 REPORT..." >&2 && exit 2; }
for report; do
  grep -Eq '<testsuite([[:space:]>]|$)' "$report" ||
    { echo "$0: no testsuite in $report" >&2 && exit 1; }
done
# ctest writes the testsuite element's attributes a line each.
awk '
  # attr(NAME): the number in NAME="N" of the element read, 0 without it.
  function attr(name) {
    if (!match(tag, "[ \t\n]" name "=\"[0-9]+\"")) return 0
    return substr(tag, RSTART + length(name) + 3, RLENGTH - length(name) - 4) + 0
  }
  FNR == 1 { state = 0 }
  state == 0 && /<testsuite[ \t>]|<testsuite$/ { state = 1; tag = "" }
  state == 1 {
    tag = tag " " $0
    if (index(substr(tag, index(tag, "<testsuite")), ">")) {
      state = 2
      tests += attr("tests"); failed += attr("failures") + attr("errors")
      skipped += attr("skipped")
    }
  }
  END { print tests + 0, failed + 0, skipped + 0 }' "$@"
