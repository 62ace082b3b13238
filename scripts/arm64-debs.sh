# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Sourced by the scripts that assemble arm64 trees from Debian's packages.
# Needs the arm64 architecture in apt's lists (scripts/install-deps.sh).
# apt's own resolver picks the packages, as it would for an empty arm64
# machine: packages are named as on that machine (no :arm64), every
# dependency counts whatever its section, and an alternative or a virtual
# package resolves as apt resolves it.

# arm64_apt ARG...: apt-get for an arm64 machine that has nothing installed
# but the packages of $arm64_provided (a dpkg status file, or empty): what
# the tree's user stands in for itself. Runs as any user: it only reads
# apt's lists and simulates, or downloads into the current folder.
arm64_provided=/dev/null
arm64_apt() {
  # As root, apt would download as its _apt user, which can't write into
  # a folder of the caller's: the caller's folder, the caller's user.
  set -- -o APT::Architecture=arm64 -o APT::Architectures::=arm64 \
    -o Dir::State::status="$arm64_provided" -o Debug::NoLocking=1 "$@"
  [ "$(id -u)" -ne 0 ] || set -- -o APT::Sandbox::User=root "$@"
  apt-get "$@"
}

# arm64_provide FILE STATUS: a dpkg status file STATUS that has the
# packages named in FILE (one a line, # comments) installed, at a version
# above any the archive has, so apt counts their dependents' needs as met.
arm64_provide() {
  grep -v '^#' "$1" | while read -r name; do
    [ -n "$name" ] || continue
    printf 'Package: %s\nStatus: install ok installed\nArchitecture: all\nVersion: 99999\nMaintainer: none\nDescription: provided\n\n' "$name"
  done >"$2"
  arm64_provided=$2
}

# arm64_closure PACKAGE...: the packages named and everything they depend
# or pre-depend on (not their Recommends), as apt resolves them, one file
# name a line, sorted (what a cache's stamp compares).
# apt leaves out what its cache of downloads holds: it is given none.
arm64_closure() {
  uris=$(none=$(mktemp -d) && trap 'rm -rf "$none"' EXIT &&
    mkdir "$none/partial" &&
    arm64_apt -o Dir::Cache::archives="$none" install -qq --print-uris \
      --no-install-recommends "$@") || return 1
  printf '%s\n' "$uris" | sed -n "s/^'[^']*' \([^ ]*\.deb\) .*/\1/p" | sort
}

# arm64_debs FOLDER PACKAGE...: sets $debs to arm64_closure's file names
# and downloads into FOLDER those it lacks.
arm64_debs() {
  folder=$1
  shift
  debs=$(arm64_closure "$@")
  [ -n "$debs" ] || { echo "apt resolved nothing for arm64: $*" >&2 && return 1; }
  mkdir -p "$folder"
  missing=""
  for file in $debs; do
    [ -f "$folder/$file" ] || missing="$missing ${file%%_*}"
  done
  # shellcheck disable=SC2086 # one word per package
  [ -z "$missing" ] || (cd "$folder" && arm64_apt download -qq $missing)
  for file in $debs; do
    [ -f "$folder/$file" ] || { echo "apt did not download $file" >&2 && return 1; }
  done
}
