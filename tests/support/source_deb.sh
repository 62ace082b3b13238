#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The source package in TREE built as Debian builds it (dpkg-buildpackage
# -b), for ARCH (default this machine's; another is cross-built, with the
# cross profile), without its tests, which this tree's own suites run;
# prints the path of the getgroups .deb, not its debug symbols'.
# dpkg-buildpackage writes its files beside the tree: TREE's folder is the
# build's own. Its log is TREE.log, whose end a failure shows. As Debian's
# builders do, dpkg takes SOURCE_DATE_EPOCH from debian/changelog.
#   --copy SOURCE   TREE is first made a copy of SOURCE's files as they
#                   stand (committed or not), without build folders and
#                   ignored files
# Usage: tests/support/source_deb.sh [--copy SOURCE] TREE [ARCH]
set -eu
if [ "${1:-}" = --copy ]; then
  mkdir -p "$3"
  (cd "$2" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 tar -cf - --) | tar -xf - -C "$3"
  shift 2
fi
tree=$1 native=$(dpkg --print-architecture)
arch=${2:-$native}
profiles=-Pnocheck
[ "$arch" = "$native" ] || profiles="-a$arch -Pcross,nocheck"
# shellcheck disable=SC2086 # one word per option
(cd "$tree" && env -u SOURCE_DATE_EPOCH DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -b -us -uc $profiles) \
  >"$tree.log" 2>&1 || {
  tail -n 20 "$tree.log" >&2
  echo "source_deb: dpkg-buildpackage in $tree failed" >&2
  exit 1
}
ls "$(dirname "$tree")"/getgroups_*_"$arch".deb
