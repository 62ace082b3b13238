#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# docs/firmware.md's commands in a clean Debian root that has nothing but
# apt and git (the release's base, with git: scripts/check-root.sh), as an
# integrator's new build machine: a clone of the commit is copied in and
# tests/sdk/firmware_doc_test.sh runs there as root, its first block
# installing the sdk set; its output is shown here. The root is removed
# however the check ends; apt's downloads are kept for the next run.
# Usage (as root): tests/sdk/firmware_doc_clean_root.sh RELEASE [COMMIT]
#   RELEASE  a released row of scripts/debian-releases, by codename or
#            number
# Environment: GETGROUPS_CHECK_ROOT_CACHE (default
# /var/cache/getgroups-check-root) keeps apt's downloads, in
# firmware-RELEASE.
set -eu
checkout=$(cd "$(dirname "$0")/../.." && pwd)
debian_releases=$checkout/scripts/debian-releases
# shellcheck source=scripts/debian-releases.sh
. "$checkout/scripts/debian-releases.sh"
if ! release=$(debian_codename "${1:-}" 2>/dev/null) || [ "$(debian_state "$release")" != released ]; then
  echo "usage: $0 $(debian_released | paste -sd '|') [COMMIT]" >&2 && exit 2
fi
commit=${2:-HEAD}
[ "$(id -u)" -eq 0 ] || { echo "$0: run as root (mmdebstrap --mode=root)" >&2 && exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q --no-checkout "$checkout" "$work/src"
git -C "$work/src" checkout -q "$(git -C "$checkout" rev-parse "$commit")"
echo "firmware.md in a clean $release root, at $(git -C "$work/src" log --oneline -1)"
status=0
"$checkout/scripts/check-root.sh" --include git \
  "${GETGROUPS_CHECK_ROOT_CACHE:-/var/cache/getgroups-check-root}/firmware-$release" "$release" \
  "$work/src" "$work/results" tests/sdk/firmware_doc_test.sh >"$work/mmdebstrap.log" 2>&1 ||
  status=$?
cat "$work/results/in-root.log" 2>/dev/null || :
[ "$status" -eq 0 ] || { echo "mmdebstrap failed ($status): $(tail -n 20 "$work/mmdebstrap.log")" >&2 && exit 1; }
[ "$(cat "$work/results/status")" = 0 ]
