#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# What scripts/install-deps.sh installs on a new machine, as a markdown
# table: for each of its sets and each release of scripts/debian-releases,
# the names the set asks for, the packages apt would install that the
# machine lacks (--no-install-recommends, as the script runs it), their
# download and the disk space they take, and dpkg -l's count before and
# after. Each release's machine is a clean root made as
# scripts/clean-root.sh makes one (mmdebstrap --variant=apt with
# ca-certificates and git, and the apt options the release's row asks for),
# thrown away afterwards (mmdebstrap's null format); apt-get runs in it with
# --assume-no and an empty download folder, so that nothing is installed
# and nothing counts as cached. The serve set is asked first; then, as the
# script does for the sdk and test sets, dpkg gets the arm64 architecture
# and apt its lists. The releases are made side by side. Needs root and
# Debian's archive; installs nothing on this machine.
# Usage: bench/install-sizes.sh [--rows]
#   --rows  the table's header and each row's set and release alone, from
#           scripts/debian-releases: nothing is measured (no root, no network)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
# The table of releases; another (a scratch copy) when debian_releases is set.
debian_releases=${debian_releases:-$here/scripts/debian-releases}
# shellcheck source=scripts/debian-releases.sh
. "$here/scripts/debian-releases.sh"
# install-deps.sh's sets, in the table's order.
sets="serve sdk test"
rows_only=
case ${1:-} in
--rows) rows_only=yes ;;
"") ;;
*)
  echo "usage: $0 [--rows]" >&2
  exit 2
  ;;
esac
releases=$(debian_all)

echo '| Set | Release | Names asked | New packages | Download | Disk | `dpkg -l` packages |'
echo '|---|---|---:|---:|---:|---:|---|'
if [ -n "$rows_only" ]; then
  for set in $sets; do
    for release in $releases; do
      echo "| $set | Debian $(debian_number "$release") |"
    done
  done
  exit 0
fi

[ "$(id -u)" -eq 0 ] || {
  echo "install-sizes: needs root: mmdebstrap makes the roots" >&2
  exit 2
}
command -v mmdebstrap >/dev/null || {
  echo "install-sizes: needs mmdebstrap" >&2
  exit 2
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Run in each root: SET NAMES NEW DOWNLOAD-MB DISK-MB BEFORE, a line a set.
cat >"$work/measure.sh" <<'EOF'
set -eu
export LC_ALL=C
mkdir -p /tmp/empty/partial
apt-get update -qq
before=$(dpkg -l | grep -c ^ii)
echo "version $(cat /etc/debian_version)" >&2
for set in $SETS; do
  [ "$set" = serve ] || dpkg --print-foreign-architectures | grep -qx arm64 || {
    dpkg --add-architecture arm64
    apt-get update -qq
  }
  names=$(sh /tmp/install-deps.sh --list "$set")
  # shellcheck disable=SC2086 # one word per package
  apt-get install --no-install-recommends --assume-no \
    -o Dir::Cache::Archives=/tmp/empty/ $names >/tmp/apt.out 2>&1 || :
  # apt's sizes: "Need to get 105 MB of archives.", "After this
  # operation, 413 MB of additional disk space will be used."
  awk -v set="$set" -v names="$(echo "$names" | wc -l)" -v before="$before" '
    function mb(number, unit) {
      gsub(/,/, "", number)
      return number * (unit == "GB" ? 1000 : unit == "kB" ? 0.001 : unit == "B" ? 1e-6 : 1)
    }
    / newly installed/ { new = $3 }
    /^Need to get / { get = mb($4, $5) }
    /^After this operation, .* additional disk space/ { disk = mb($4, $5) }
    END {
      if (new == "" || get == "" || disk == "") exit 1
      print set, names, new, get, disk, before
    }' /tmp/apt.out || {
    echo "install-sizes: no sizes from apt-get for $set:" >&2
    cat /tmp/apt.out >&2
    exit 1
  }
done
EOF
cp "$here/scripts/install-deps.sh" "$work/install-deps.sh"

for release in $releases; do
  (
    set --
    while IFS= read -r option; do
      [ -z "$option" ] || set -- "$@" "--aptopt=$option"
    done <<OPTIONS
$(debian_apt_options "$release")
OPTIONS
    # The hook's $1 is the root, which mmdebstrap has mounted proc and dev in.
    SETS=$sets mmdebstrap --quiet --variant=apt --include=ca-certificates,git \
      --format=null "$@" \
      --customize-hook="copy-in $work/measure.sh $work/install-deps.sh /tmp" \
      --customize-hook="chroot \"\$1\" env SETS=\"\$SETS\" sh /tmp/measure.sh >$work/$release.out" \
      "$release" /dev/null >"$work/$release.log" 2>&1 ||
      echo failed >"$work/$release.failed"
  ) &
done
wait
for release in $releases; do
  if [ -e "$work/$release.failed" ]; then
    echo "install-sizes: $release: $(tail -n 30 "$work/$release.log")" >&2
    exit 1
  fi
  echo "install-sizes: $release: Debian $(sed -n 's/^version //p' "$work/$release.log")" >&2
done

for set in $sets; do
  for release in $releases; do
    awk -v set="$set" -v number="$(debian_number "$release")" '
      function grouped(x, s, out) {
        s = sprintf("%.0f", x)
        for (out = ""; length(s) > 3; s = substr(s, 1, length(s) - 3))
          out = "," substr(s, length(s) - 2) out
        return s out
      }
      $1 == set {
        printf "| %s | Debian %s | %d | %s | %s MB | %s MB | %s → %s |\n", set, number,
          $2, grouped($3), grouped($4), grouped($5), grouped($6), grouped($6 + $3)
        found = 1
      }
      END { exit !found }' "$work/$release.out" || {
      echo "install-sizes: no $set figures for $release" >&2
      exit 1
    }
  done
done
