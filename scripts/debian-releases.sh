# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Reads scripts/debian-releases, the table of the Debian releases, for the
# scripts that source this (bash and POSIX sh alike, so plain sh here).
# Set debian_releases to the table's path first, or source this as
# ". REPO/scripts/debian-releases.sh" from bash, which finds it beside
# this file. Each function prints its answer and fails (status 1, a
# message on stderr) for a release the table doesn't have. Their
# scratch variables end in _ ("debian_row_"):
#   debian_codename RELEASE   the codename of a number, a codename or
#                             "testing" (12, bookworm, 14, forky, testing)
#   debian_number RELEASE     its number
#   debian_state RELEASE      released or testing
#   debian_ci_builds RELEASE  the builds .ci/run runs there (host, all)
#   debian_ci_deb RELEASE     .ci/run's .deb wiring there (install, user, -)
#   debian_apt_options RELEASE  apt configuration lines the release needs,
#                             one a line (none for most)
#   debian_all                every codename, oldest first
#   debian_released           the released codenames, oldest first
#   debian_testing            the testing codename
#   debian_oldest             the oldest supported codename
#   debian_newest_released    the newest released codename
#   debian_upgrade_pair       "FROM TO": the oldest released and the next
#                             released codenames
#   debian_is RELEASE NAME    whether RELEASE is NAME (a number, codename
#                             or "testing" each)
#   debian_names [all|released]  for messages: "bookworm (12), trixie (13)
#                             or forky (14, testing)"
if [ -z "${debian_releases:-}" ]; then
  # shellcheck disable=SC3028,SC3054 # bash only, and only when set: sh callers set debian_releases
  debian_releases=$(dirname "${BASH_SOURCE[0]:-.}")/debian-releases
fi

# debian_rows: the table's rows, comments and blank lines left out; fails
# when the table can't be read or a row is not six fields.
debian_rows() {
  awk -v table="$debian_releases" '
    /^[[:space:]]*(#|$)/ { next }
    NF != 6 || $1 !~ /^[0-9]+$/ || ($3 != "released" && $3 != "testing") ||
      ($4 != "check" && $4 != "ignore") {
      printf "debian-releases: %s:%d: not a row: %s\n", table, NR, $0 >"/dev/stderr"
      bad = 1; exit 1
    }
    { print }
    END { if (!NR && !bad) { printf "debian-releases: %s is empty\n", table >"/dev/stderr"; exit 1 } }
  ' "$debian_releases"
}

# debian_row RELEASE: the row of a number, a codename or "testing".
debian_row() {
  debian_rows | awk -v r="${1:-}" '
    $1 == r || $2 == r || (r == "testing" && $3 == "testing") { print; found = 1; exit }
    END { if (!found) exit 1 }' && return 0
  echo "debian-releases: unknown release '${1:-}'; say $(debian_names all)" >&2
  return 1
}

# debian_column N RELEASE: field N of RELEASE's row.
debian_column() {
  debian_row_=$(debian_row "$2") || return 1
  echo "$debian_row_" | awk -v n="$1" '{ print $n }'
}

debian_codename() { debian_column 2 "$1"; }
debian_number() { debian_column 1 "$1"; }
debian_state() { debian_column 3 "$1"; }
debian_ci_builds() { debian_column 5 "$1"; }
debian_ci_deb() { debian_column 6 "$1"; }

debian_apt_options() {
  debian_valid_until_=$(debian_column 4 "$1") || return 1
  [ "$debian_valid_until_" != ignore ] || echo 'Acquire::Check-Valid-Until "false"'
}

debian_all() { debian_rows | awk '{ print $2 }'; }
debian_released() { debian_rows | awk '$3 == "released" { print $2 }'; }
debian_testing() {
  debian_rows | awk '$3 == "testing" { print $2; found = 1; exit } END { if (!found) exit 1 }'
}
debian_oldest() { debian_rows | awk '{ print $2; exit }'; }
debian_newest_released() { debian_released | tail -n 1; }
debian_upgrade_pair() {
  debian_released | awk 'NR == 1 { from = $1 } NR == 2 { print from, $1; found = 1; exit }
    END { if (!found) { print "debian-releases: fewer than two released" >"/dev/stderr"; exit 1 } }'
}

debian_is() {
  debian_is_=$(debian_codename "$1" 2>/dev/null) &&
    [ "$debian_is_" = "$(debian_codename "$2" 2>/dev/null)" ]
}

debian_names() {
  debian_rows | awk -v which="${1:-all}" '
    which == "released" && $3 != "released" { next }
    { names[++n] = $2 " (" $1 ($3 == "testing" ? ", testing" : "") ")" }
    END {
      for (i = 1; i <= n; i++)
        printf "%s%s", names[i], i == n ? "\n" : i == n - 1 ? " or " : ", "
    }'
}
