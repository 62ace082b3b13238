#!/bin/sh
# SPDX-License-Identifier: MIT
# Run as root (e.g. through sudo) in a checkout that a user owns, the
# scripts write build folders, logs and node_modules as root, which the
# user's next run can't write to. This gives every root-owned file of the
# checkout to the checkout's owner; links are changed, never followed, and
# no other file system is entered. As anyone else, or in a checkout root
# owns, it does nothing.
# Usage: scripts/give-back.sh
set -eu
[ "$(id -u)" -eq 0 ] || exit 0
top=$(cd "$(dirname "$0")/.." && pwd)
owner=$(stat -c %u:%g "$top")
[ "${owner%%:*}" -ne 0 ] || exit 0
find "$top" -xdev -user 0 -exec chown -h "$owner" {} +
