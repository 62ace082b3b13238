#!/bin/bash
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The admin's machine of tests/release/keyring-rotation.sh: a clean root of
# RELEASE (its base, scripts/root-base.sh, with what the README's blocks
# and getgroups need from Debian, since Debian's archive is out of reach
# later), then, in a network namespace of its own (only lo, up) and a PID
# and mount namespace: WWW bind-mounted at the root's /srv/www and served
# by the machine's lighttpd on 127.0.0.1:PORT of that namespace alone, and
# CHECK/keyring-in-root.sh run in the root with BASE http://127.0.0.1:PORT
# and ARGS. Whatever runs there ends with the namespace; mmdebstrap removes
# the root. RESULTS gets the root's results/ folder, the script's exit
# status in RESULTS/status; CACHE keeps the downloaded packages (a lock
# beside it).
# Usage: tests/release/keyring-root.sh CACHE RELEASE CHECK WWW PORT RESULTS [ARGS...]
#        (inside mmdebstrap: --hook ROOT WWW PORT [ARGS...]; inside the
#        namespaces: --inside ROOT WWW PORT [ARGS...])
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

case ${1:-} in
--hook)
  root=$2
  shift
  status=0
  unshare --net --pid --fork --mount --mount-proc="$root/proc" "$0" --inside "$@" || status=$?
  mkdir -p "$root/root/check/results"
  cp "$root/root/check/in-root.log" "$root/root/check/results/" 2>/dev/null || true
  echo "$status" >"$root/root/check/results/status"
  exit 0
  ;;
--inside)
  root=$2 www=$3 port=$4
  shift 4
  ip link set lo up
  mkdir -p "$root/srv/www"
  mount --bind "$www" "$root/srv/www"
  conf=$(mktemp)
  cat >"$conf" <<EOF
server.document-root = "$www"
server.bind = "127.0.0.1"
server.port = $port
# The snapshot behind /apt changes under it (a symlink): no cached stat.
server.stat-cache-engine = "disable"
mimetype.assign = ("" => "application/octet-stream")
EOF
  lighttpd -D -f "$conf" >/dev/null 2>&1 &
  for _ in $(seq 100); do
    curl -fs -o /dev/null "http://127.0.0.1:$port/A/getgroups.sources" && break
    sleep 0.1
  done
  rm -f "$conf"
  chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    sh /root/check/keyring-in-root.sh "http://127.0.0.1:$port" "$@" >"$root/root/check/in-root.log" 2>&1
  exit
  ;;
esac

cache=$1 release=$2 check=$3 www=$4 port=$5 results=$6
shift 6
mkdir -p "$cache" "$results"
exec 9>"$cache.lock"
flock 9
# shellcheck source=scripts/debian-releases.sh
. "$here/../../scripts/debian-releases.sh"
# shellcheck source=scripts/root-base.sh
. "$here/../../scripts/root-base.sh"
base=$(root_base "$release") || exit 1
# The release's base (apt and ca-certificates) and what the blocks need.
include=curl,apache2,unattended-upgrades,faketime,libglib2.0-0,libjansson4
# shellcheck disable=SC2016 # "$1" is the root, expanded by mmdebstrap's hooks
exec mmdebstrap --quiet --variant=custom --include="$include" --aptopt="${base%/*}/apt.conf" \
  --skip=download/empty --skip=essential/unlink \
  --setup-hook="tar-in $base /" \
  --setup-hook='mkdir -p "$1"/var/cache/apt/archives/' \
  --setup-hook="sync-in $cache /var/cache/apt/archives/" \
  --customize-hook='mkdir -p "$1/root/check"' \
  --customize-hook="sync-in $check /root/check" \
  --customize-hook="sync-out /var/cache/apt/archives $cache" \
  --customize-hook="$0"' --hook "$1" '"$www $port $*" \
  --customize-hook="sync-out /root/check/results $results" \
  "$release" /dev/null
