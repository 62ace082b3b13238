#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# A copy of the tree at REV, in DEST, with one more commit on branch next:
#   (default)        the next patch version, with its changelog entry and a
#                    changed Apache conffile: a release that reaches users
#                    as an upgrade
#   --same-version   the same conffile change under the version REV has: a
#                    release that must be refused
# Usage: tests/release/make-next.sh [--same-version] REPO REV DEST
set -eu
same=
if [ "${1:-}" = --same-version ]; then
  same=yes
  shift
fi
[ $# -eq 3 ] || {
  echo "usage: $0 [--same-version] REPO REV DEST" >&2
  exit 2
}
git clone -q --no-hardlinks "$1" "$3"
cd "$3"
git checkout -q -B next "$2"
version=$(sed -n '/^project(getgroups/,/)/s/^ *VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt)
conf=packaging/apache2/getgroups.conf
if [ -n "$same" ]; then
  echo "# Changed without a new version." >>"$conf"
  message="Apache conf changed, version $version kept"
else
  next=${version%.*}.$((${version##*.} + 1))
  sed -i "/^project(getgroups/,/)/s/^\( *VERSION \)$version\$/\1$next/" CMakeLists.txt
  echo "# $next: a comment, so that the conffile changes." >>"$conf"
  {
    printf 'getgroups (%s) unstable; urgency=medium\n\n' "$next"
    printf '  * Apache conffile getgroups.conf: a comment added.\n\n'
    printf ' -- The getgroups authors <getgroups@example.org>  %s\n\n' \
      "$(date -u -R -d @"$(git log -1 --format=%ct)")"
    cat debian/changelog
  } >debian/changelog.new
  mv debian/changelog.new debian/changelog
  message="Version $next"
fi
git -c user.name=test -c user.email=test@invalid commit -q -am "$message"
git rev-parse HEAD
