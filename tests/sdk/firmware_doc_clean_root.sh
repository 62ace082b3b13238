#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# docs/firmware.md's commands in a clean Debian root that has nothing but
# apt and git (mmdebstrap --variant=apt: the release's base,
# scripts/root-base.sh, with git), as an integrator's new build machine:
# a clone of the commit is copied in and tests/sdk/firmware_doc_test.sh
# runs there as root, its first block installing the
# sdk set. mmdebstrap makes the root in a temporary folder with its own
# mounts and removes both, however the hook ends; a failure of the test
# fails mmdebstrap.
# Usage (as root): tests/sdk/firmware_doc_clean_root.sh RELEASE [COMMIT]
#   RELEASE  a released row of scripts/debian-releases, by codename or
#            number
set -eu
checkout=$(cd "$(dirname "$0")/../.." && pwd)
debian_releases=$checkout/scripts/debian-releases
# shellcheck source=scripts/debian-releases.sh
. "$checkout/scripts/debian-releases.sh"
# shellcheck source=scripts/root-base.sh
. "$checkout/scripts/root-base.sh"
if ! release=$(debian_codename "${1:-}" 2>/dev/null) || [ "$(debian_state "$release")" != released ]; then
  echo "usage: $0 $(debian_released | paste -sd '|') [COMMIT]" >&2 && exit 2
fi
commit=${2:-HEAD}
[ "$(id -u)" -eq 0 ] || { echo "$0: run as root (mmdebstrap --mode=root)" >&2 && exit 1; }
clone=$(mktemp -d)
trap 'rm -rf "$clone"' EXIT
git clone -q --no-checkout "$checkout" "$clone/src"
git -C "$clone/src" checkout -q "$(git -C "$checkout" rev-parse "$commit")"
echo "firmware.md in a clean $release root, at $(git -C "$clone/src" log --oneline -1)"
base=$(root_base "$release") || exit 1
mmdebstrap --mode=root --variant=custom --include=git --setup-hook="tar-in $base /" \
  --customize-hook='mkdir -p "$1/root/src"' \
  --customize-hook="sync-in $clone/src /root/src" \
  --customize-hook='chroot "$1" sh -c "cd /root/src &&
    git config --global --add safe.directory /root/src &&
    sh tests/sdk/firmware_doc_test.sh"' \
  "$release" /dev/null
