# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Sourced by the package tests after they set $source: the shared helpers,
# copy_sources, and SOURCE_DATE_EPOCH for the package's timestamps, the last commit's time
# unless the caller set it.
. "$(dirname "$0")/../support/common.sh"
# Without it the timestamps would silently be 0.
: "${source:?set before sourcing tests/package/common.sh}"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct 2>/dev/null || echo 0)
fi
export SOURCE_DATE_EPOCH

# copy_sources TREE: the sources as they stand (committed or not), without
# build folders and ignored files.
copy_sources() {
  mkdir -p "$1"
  (cd "$source" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 tar -cf - --) | tar -xf - -C "$1"
}

# source_deb TREE [ARCH]: the source package in TREE (a folder of its own,
# as dpkg-buildpackage writes its files beside the tree) built as Debian
# builds it, for ARCH (default this machine's; another is cross-built),
# without its tests, which this tree's own suites run; prints the path of
# the getgroups .deb (not its debug symbols').
source_deb() {
  source_deb_tree=$1 source_deb_arch=${2:-$(dpkg --print-architecture)}
  set -- -Pnocheck
  [ "$source_deb_arch" = "$(dpkg --print-architecture)" ] ||
    set -- "-a$source_deb_arch" -Pcross,nocheck
  (cd "$source_deb_tree" && DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -b -us -uc "$@") \
    >"$source_deb_tree.log" 2>&1 || {
    tail -n 20 "$source_deb_tree.log" >&2
    fail "dpkg-buildpackage in $source_deb_tree failed"
  }
  ls "${source_deb_tree%/*}"/getgroups_*_"$source_deb_arch".deb
}
