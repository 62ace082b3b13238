#!/bin/bash
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The oldest released Debian -> the next released (the upgrade pair of
# scripts/debian-releases) with the package installed, as root: in a clean
# root of the first (mmdebstrap), tests/release/dist-upgrade-in-root.sh
# installs getgroups from the repository at REPO as README.md says, behind
# Apache and lighttpd, makes an admin's choices, switches the root to the
# second and runs apt-get full-upgrade; each server's reply before and
# after must be the exact one
# in EXPECTED (body bytes and Content-Length). tests/release/ci.sh runs
# this once its repository is served.
# Apache in the root listens on 127.0.0.1:80, as in ci.sh: nothing else may
# be listening there; lighttpd on a free port of 127.0.0.1.
# Usage: tests/release/dist-upgrade.sh REPO EXPECTED RESULTS
# Environment: RELEASE_CACHE (default /var/cache/getgroups-release) keeps
# the downloaded packages of both releases in dist-upgrade/.
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -euo pipefail

die() {
  echo "dist-upgrade: FAIL: $*" >&2
  exit 1
}
[ $# -eq 3 ] || {
  echo "usage: $0 REPO EXPECTED RESULTS" >&2
  exit 2
}
url=$1 expected=$2 results=$3
[ "$(id -u)" -eq 0 ] || die "needs root: a clean root, and apt in it"
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/debian-releases.sh
. "$here/../../scripts/debian-releases.sh"
read -r from to <<<"$(debian_upgrade_pair)"
from_number=$(debian_number "$from") to_number=$(debian_number "$to")
cache=${RELEASE_CACHE:-/var/cache/getgroups-release}/dist-upgrade
# shellcheck source=tests/release/ports.sh
. "$here/ports.sh"
port_in_use 80 && die "something listens on 127.0.0.1:80, where the root's Apache must"
port=$(free_port) || die "no free port on 127.0.0.1"

work=$(mktemp -d /var/tmp/getgroups-dist-upgrade.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/check" "$results" "$cache"
"$here/readme-blocks.sh" "$here/../../README.md" "$work/check/blocks" >/dev/null
cp "$here/dist-upgrade-in-root.sh" "$here/root-setup.sh" "$work/check/"
cp "$here/../../scripts/debian-releases" "$here/../../scripts/debian-releases.sh" "$work/check/"

"$here/../../scripts/check-root.sh" "$cache" "$from" "$work/check" "$results" \
  dist-upgrade-in-root.sh "$url" "$port" >"$results/mmdebstrap.log" 2>&1 ||
  die "mmdebstrap failed: $(tail -n 5 "$results/mmdebstrap.log")"
[ "$(cat "$results/status")" = 0 ] || {
  tail -n 20 "$results/in-root.log" >&2
  die "dist-upgrade-in-root.sh failed"
}
for reply in apache-"$from_number" lighttpd-"$from_number" apache-"$to_number" lighttpd-"$to_number"; do
  python3 "$here/exact_reply.py" "$expected" "$results/reply-$reply.out" ||
    die "the reply of $reply is not the sample's exact one"
done
echo "dist-upgrade: ok: Debian $from_number -> $to_number, Apache and lighttpd serve exactly, the admin's choices kept"
