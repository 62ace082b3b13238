#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# scripts/install-deps.sh and scripts/serve.sh leave a machine as they found
# it, on a new Debian root (the release's base, scripts/root-base.sh, with
# nothing added): run as root, with the release's archive reachable.
#   1. The admin has lighttpd already, enabled at boot; install-deps serve
#      installs the rest of the set: lighttpd's boot links stay, and no
#      start or wants link is added.
#   2. Without lighttpd, install-deps serve installs it: still no start or
#      wants link is added.
#   3. serve.sh serves the endpoint; Ctrl-C (SIGINT to its process group,
#      as a terminal sends it) leaves no process in the root and takes back
#      the folder it served from.
# The steps run in the root (tests/machine/as_found_in_root.sh), made by
# scripts/check-root.sh with the root's own init scripts, in a PID
# namespace of its own; the root is removed however they end.
# Usage: tests/machine/leaves_machine_as_found_test.sh [RELEASE]
#   RELEASE  a row of scripts/debian-releases, by codename or number
#            (default: the oldest; CI runs it on each released one)
# Environment: GETGROUPS_CHECK_ROOT_CACHE (default
# /var/cache/getgroups-check-root) keeps apt's downloads, in
# as-found-RELEASE.
set -eu
repo=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
debian_releases=$repo/scripts/debian-releases
# shellcheck source=scripts/debian-releases.sh
. "$repo/scripts/debian-releases.sh"
release=$(debian_codename "${1:-$(debian_oldest)}") || exit 2
[ "$(id -u)" -eq 0 ] || fail "needs root: it makes a root with mmdebstrap and mounts into it"
for tool in mmdebstrap git; do
  command -v "$tool" >/dev/null || fail "$tool is missing: apt-get install $tool"
done

work=$(mktemp -d "${TMPDIR:-/var/tmp}/getgroups-as-found.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
git -C "$repo" archive HEAD | tar -xf - -C "$work/src"
# The steps as they stand here, with the sources of the commit.
cp "$repo/tests/machine/as_found_in_root.sh" "$work/src/tests/machine/"
status=0
"$repo/scripts/check-root.sh" --init-scripts \
  "${GETGROUPS_CHECK_ROOT_CACHE:-/var/cache/getgroups-check-root}/as-found-$release" "$release" \
  "$work/src" "$work/results" tests/machine/as_found_in_root.sh >"$work/mmdebstrap.log" 2>&1 || status=$?
cat "$work/results/in-root.log" 2>/dev/null || :
[ "$status" -eq 0 ] || fail "mmdebstrap ($status): $(tail -n 20 "$work/mmdebstrap.log")"
[ "$(cat "$work/results/status")" = 0 ] || fail "in the root (above)"
