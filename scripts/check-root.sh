#!/bin/bash
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Runs a check in a clean root of RELEASE (mmdebstrap --variant=apt with
# ca-certificates: the release's base, scripts/root-base.sh, which
# mmdebstrap unpacks), as root there: CHECK (a folder) is copied to
# /root/check, and SCRIPT (a file in it) runs with ARGS and a bare
# environment, its output in results/in-root.log, in a PID namespace of its
# own with its own /proc, as in a container (the root bound onto itself,
# so that the check can make mount namespaces of its own, which unshare
# refuses where / is no mount): the init scripts there see
# only the root's processes (Apache's won't restart while the machine runs
# apache2 processes of its own), and what the check leaves running ends
# with it. The root's results/
# folder comes back to RESULTS, with the script's exit status in
# RESULTS/status; the downloaded packages are kept in CACHE for the next
# run, which waits for this one (a lock beside CACHE). mmdebstrap removes
# the root however the check ends. The exit status is mmdebstrap's own:
# whether the check passed is RESULTS/status.
# Usage: scripts/check-root.sh [OPTION...] CACHE RELEASE CHECK RESULTS SCRIPT [ARGS...]
#   --include PACKAGES  what the root has beside the base (a comma-separated
#                   list, as mmdebstrap takes it): a machine that comes
#                   with them, before the check starts
#   --init-scripts  the root's own start-stop-daemon, which mmdebstrap
#                   replaces by a dummy while it works, and no policy-rc.d
#                   of mmdebstrap's (which refuses every start): for a
#                   check that starts servers through their init scripts,
#                   and decides itself what may start (the root shares this
#                   machine's network)
set -euo pipefail
# Without packages to include, the base's are all there is: no apt lists.
options=() update=(--skip=update)
while [ $# -gt 0 ]; do
  case $1 in
  --include) options+=("--include=${2:?}") update=() && shift 2 ;;
  --init-scripts) options+=(--skip=chroot/start-stop-daemon --skip=chroot/policy-rc.d) && shift ;;
  *) break ;;
  esac
done
cache=$1 release=$2 check=$3 results=$4 script=$5
shift 5
mkdir -p "$cache" "$results"
exec 9>"$cache.lock"
flock 9
# The release in the making: its Release file may be past Valid-Until,
# which apt is told to take where scripts/debian-releases says so (in
# mmdebstrap and in the root).
# shellcheck source=scripts/debian-releases.sh
. "$(dirname "$0")/debian-releases.sh"
# shellcheck source=scripts/root-base.sh
. "$(dirname "$0")/root-base.sh"
base=$(root_base "$release") || exit 1
# The cache keeps Debian's packages alone: apt takes a .deb it finds there
# by its name and size, and getgroups' own of another run (a keyring
# package of another test key, a .deb of another commit under the same
# version) often have both.
# shellcheck disable=SC2016 # "$1" is the root, expanded by mmdebstrap's hooks
exec mmdebstrap --quiet --variant=custom "${update[@]}" --aptopt="${base%/*}/apt.conf" \
  "${options[@]}" \
  --skip=download/empty --skip=essential/unlink \
  --setup-hook="tar-in $base /" \
  --setup-hook='mkdir -p "$1"/var/cache/apt/archives/' \
  --setup-hook="sync-in $cache /var/cache/apt/archives/" \
  --setup-hook='rm -f "$1"/var/cache/apt/archives/getgroups*.deb' \
  --customize-hook='mkdir -p "$1/root/check"' \
  --customize-hook="sync-in $check /root/check" \
  --customize-hook='status=0; unshare --pid --fork --mount --mount-proc="$1/proc" sh -c '"'"'mount --rbind "$0" "$0" && exec chroot "$0" "$@"'"'"' "$1" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 sh -c '"'"'sh "$@" & wait $!'"'"' sh /root/check/'"$script $*"' >"$1/root/check/in-root.log" 2>&1 || status=$?; mkdir -p "$1/root/check/results"; cp "$1/root/check/in-root.log" "$1/root/check/results/"; echo $status >"$1/root/check/results/status"' \
  --customize-hook="sync-out /root/check/results $results" \
  --customize-hook='rm -f "$1"/var/cache/apt/archives/getgroups*.deb' \
  --customize-hook="sync-out /var/cache/apt/archives $cache" \
  "$release" /dev/null
