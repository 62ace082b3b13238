#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Run as root (e.g. through sudo) in a checkout that a user owns, the
# scripts write build folders, logs and node_modules as root, which the
# user's next run can't write to. This gives every root-owned file of the
# checkout, and every file of the npm trees' node_modules, to the
# checkout's owner; links are changed, never followed, and no other file
# system is entered. As anyone else, or in a checkout root
# owns, it does nothing.
# Usage: scripts/give-back.sh
set -eu
[ "$(id -u)" -eq 0 ] || exit 0
top=$(cd "$(dirname "$0")/.." && pwd)
owner=$(stat -c %u:%g "$top")
[ "${owner%%:*}" -ne 0 ] || exit 0
find "$top" -xdev -user 0 -exec chown -h "$owner" {} +
# npm run as root keeps the owners its packages' tarballs give their files
# (uid 501 for some, with Debian 12's npm 9.2.0~ds1-1): node_modules is
# given back whole.
for tree in "$top"/tests/contract/lint/node_modules "$top"/tests/licences/sbom/node_modules; do
  [ ! -d "$tree" ] || find "$tree" -xdev ! -user "${owner%%:*}" -exec chown -h "$owner" {} +
done
