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
#                   ignored files, in a TREE's folder emptied first, so
#                   that no earlier build's .deb is left beside it
#   --static        with the build profile pkg.getgroups.static, and the
#                   .deb printed is getgroups-static's
# Usage: tests/support/source_deb.sh [--copy SOURCE] [--static] TREE [ARCH]
set -eu
copy="" package=getgroups profiles=nocheck
while [ $# -gt 0 ]; do
  case $1 in
  --copy) copy=${2:?} && shift 2 ;;
  --static) package=getgroups-static profiles=$profiles,pkg.getgroups.static && shift ;;
  *) break ;;
  esac
done
tree=$1 native=$(dpkg --print-architecture)
arch=${2:-$native}
if [ -n "$copy" ]; then
  case $(dirname "$tree") in
  . | /)
    echo "source_deb: TREE's folder is the build's own; give TREE in a folder of its own, not $tree" >&2
    exit 2
    ;;
  esac
  rm -rf "$(dirname "$tree")"
  mkdir -p "$tree"
  (cd "$copy" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 tar -cf - --) | tar -xf - -C "$tree"
fi
profiles=-P$profiles
[ "$arch" = "$native" ] || profiles="-a$arch $profiles,cross"
# shellcheck disable=SC2086 # one word per option
(cd "$tree" && env -u SOURCE_DATE_EPOCH DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -b -us -uc $profiles) \
  >"$tree.log" 2>&1 || {
  tail -n 20 "$tree.log" >&2
  echo "source_deb: dpkg-buildpackage in $tree failed" >&2
  exit 1
}
ls "$(dirname "$tree")/${package}"_*_"$arch".deb
