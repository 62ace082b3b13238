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

