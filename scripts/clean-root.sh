#!/bin/bash
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The README's two commands as a new user on a fresh Debian meets them: makes
# a clean root of the release named (mmdebstrap --variant=apt with only
# ca-certificates and git: the release's base, scripts/root-base.sh, with
# git), clones a commit of this repository into it, and
# there, as root and with no standard input:
#   1. runs scripts/serve.sh, and checks that the endpoint it serves on
#      127.0.0.1 gives the sample file's exact reply (body bytes and
#      Content-Length, the body derived here from examples/data.conf);
#   2. stops it by its pid and runs scripts/test.sh with the builds named
#      (all six by default); a failed test or any skipped test fails.
# The root is bind-mounted onto itself with proc, sys, dev and dev/pts, so
# that the tests that need private mount namespaces run; it trusts the
# certificate authorities this machine trusts (copied in). The whole script
# runs in mount and PID namespaces of its own (unshare --kill-child): what it
# mounts never shows in this machine's mount table, and however it ends,
# even by SIGKILL, the kernel ends every process it started and drops every
# mount with the namespaces. On an ordinary way out the root is removed too;
# a root that a kill left behind is removed by the next run.
#
# Usage: scripts/clean-root.sh [OPTION...] RELEASE [BUILD...]
#   RELEASE           a row of scripts/debian-releases: its number, its
#                     codename, or testing
#   --commit REV      the commit to clone (default HEAD)
#   --extra-deb FILE  the package test also installs FILE (e.g. the .deb
#                     built on another release) behind this release's servers
#   --no-serve        leave out step 1
#   --user-run        first, as README says a contributor does it: root
#                     runs scripts/install-deps.sh once in a user's own
#                     clone, and the user runs scripts/test.sh with the same
#                     builds; the tests that need root are skipped (and
#                     listed), and no file of the clone may be root's
#                     afterwards; step 2 then runs those tests alone
#                     (GETGROUPS_TESTS), the others having run as the user,
#                     as root in the user's clone, as a contributor runs
#                     sudo scripts/test.sh in theirs: the user's build is
#                     the one tested, and again no file may be root's after
# Environment: CLEAN_ROOT_CACHE (default /var/cache/getgroups-clean-root)
# holds per release the mmdebstrap tarball (remade after a day) and the
# downloaded packages; CLEAN_ROOT_DIR (default /var/tmp) is where the root
# is made. The root's test logs are copied to test-logs/clean-root-RELEASE/.
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -euo pipefail
# Into the namespaces first, before anything is mounted: the script is their
# process 1, whose death ends all the others, and unshare kills it when
# unshare itself is killed. /proc is the namespace's own.
if [ "${GETGROUPS_CLEAN_ROOT_NS:-}" != "$$" ] && [ "$(id -u)" -eq 0 ]; then
  exec unshare --mount --propagation private --pid --mount-proc \
    --kill-child=KILL env GETGROUPS_CLEAN_ROOT_NS=1 bash "$0" "$@"
fi

# shellcheck source=scripts/debian-releases.sh
. "$(dirname "$0")/debian-releases.sh"
# shellcheck source=scripts/root-base.sh
. "$(dirname "$0")/root-base.sh"
usage() {
  sed -n 's/^# \{0,1\}//; /^Usage:/,/^Environment/p' "$0" | sed '$d' >&2
  echo "RELEASE is one of: $(debian_names)" >&2
  exit 2
}
say() { echo "clean-root: $*"; }
die() {
  echo "clean-root: FAIL: $*" >&2
  exit 1
}

commit=HEAD extra_deb="" serve=1 user_run=0 needs_root=""
while [ $# -gt 0 ]; do
  case $1 in
  --commit) commit=${2:?} && shift 2 ;;
  --extra-deb) extra_deb=${2:?} && shift 2 ;;
  --no-serve) serve=0 && shift ;;
  --user-run) user_run=1 && shift ;;
  -*) usage ;;
  *) break ;;
  esac
done
[ $# -ge 1 ] || usage
release=$(debian_codename "$1" 2>/dev/null) ||
  { echo "clean-root: unknown release '$1'; say $(debian_names)" >&2 && exit 2; }
shift
builds=("$@")
[ "$(id -u)" -eq 0 ] || die "needs root: it makes a root with mmdebstrap and mounts into it"
[ -z "$extra_deb" ] || [ -f "$extra_deb" ] || die "no such .deb: $extra_deb"

repo=$(cd "$(dirname "$0")/.." && pwd)
sha=$(git -C "$repo" rev-parse --verify "$commit^{commit}") || die "no commit '$commit'"
logs=$repo/test-logs/clean-root-$release
cache=${CLEAN_ROOT_CACHE:-/var/cache/getgroups-clean-root}/$release
started=$(date +%s)

"$repo/scripts/host-tools.sh" mmdebstrap curl || die "can't install the tools it runs"

# The release's base: the tarball's start, and copied into the root below.
base=$(root_base "$release") || die "no base of $release"
# The tarball: made once a day, so that a root is as new as the archive.
mkdir -p "$cache/archives/partial"
tarball=$cache/root.tar
if [ -z "$(find "$tarball" -mmin -1440 2>/dev/null)" ]; then
  say "mmdebstrap $release"
  # Its scratch folders in the cache, not /tmp: a killed run leaves them
  # where the next one clears them.
  rm -rf "$cache/tmp" && mkdir "$cache/tmp"
  # The archive's Release file of the release in the making can be past its
  # Valid-Until (a snapshot of testing is not refreshed): where the table
  # says so, apt takes it anyway, in mmdebstrap and in the root it makes,
  # as in the base (its apt.conf).
  TMPDIR=$cache/tmp mmdebstrap --quiet --variant=custom --include=git \
    --setup-hook="tar-in $base /" --aptopt="${base%/*}/apt.conf" "$release" "$cache/new.tar" ||
    die "mmdebstrap $release"
  mv "$cache/new.tar" "$tarball"
fi

parent=${CLEAN_ROOT_DIR:-/var/tmp}
mkdir -p "$parent"
# Each root has a lock file beside it, held while a run uses the root. A
# root whose lock nobody holds was left by a run that was killed (its
# mounts went with its namespace): removed here, holding its lock.
for lock in "$parent"/getgroups-*.lock; do
  [ -f "$lock" ] && [ -n "$(find "$lock" -mmin +1)" ] || continue
  (flock -n 8 || exit 0
    stale=${lock%.lock}
    say "removing $stale, left by a run that was killed"
    rm -rf --one-file-system "$stale" && rm -f "$lock") 8<"$lock"
done
lock=$(mktemp "$parent/getgroups-$release.XXXXXX.lock")
exec 9<"$lock"
flock -n 9 || die "can't lock $lock"
root=${lock%.lock}
mkdir "$root"
mounted=0

# Ends what runs in the root (all the namespace's processes but this one),
# unmounts, and removes the root, but only once nothing is mounted under it
# (the package cache is bound into it).
cleanup() {
  local status=$? left
  set +e
  kill -KILL -1 2>/dev/null
  wait
  if [ "$mounted" -eq 1 ]; then
    umount -R "$root" || { sleep 2 && umount -R "$root"; }
  fi
  left=$(awk -v r="$root" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/self/mounts)
  if [ -n "$left" ]; then
    echo "clean-root: still mounted, $root left in place: $left" >&2
    status=1
  else
    rm -rf --one-file-system "$root" && rm -f "$lock"
  fi
  [ "$status" -eq 0 ] || echo "clean-root: $release: FAILED, status $status" >&2
  say "$release: $(($(date +%s) - started)) s in all"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

tar -C "$root" -xf "$tarball"
mount --bind "$root" "$root"
mounted=1
mount --make-private "$root"
mount -t proc proc "$root/proc"
mount --bind /sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs tmpfs "$root/dev/shm"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"
# The release's base where scripts/root-base.sh looks for it in the root,
# so that a test there that makes a root of its own (the package test)
# unpacks it rather than bootstrapping it again.
mkdir -p "$root/var/cache/getgroups-root-base/$release"
cp -p "$base" "${base%/*}/apt.conf" "$root/var/cache/getgroups-root-base/$release/"

# This machine's certificate authorities: behind a TLS-inspecting proxy npm
# reaches its registry only through them.
if [ -f /etc/ssl/certs/ca-certificates.crt ]; then
  cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/ca-certificates.crt"
fi
if [ -d /usr/local/share/ca-certificates ]; then
  cp -r /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
fi
cp -L /etc/resolv.conf "$root/etc/resolv.conf" ||
  die "can't copy /etc/resolv.conf into the root: apt there needs it"
# The root shares this machine's network: no package may start its service
# there (Apache would take port 80 on every address).
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

git clone -q --no-hardlinks --no-checkout "$repo" "$root/root/src"
git -C "$root/root/src" checkout -q --detach "$sha"
say "$release root at $root, commit $sha"

env_in_root=(env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
  HOME=/root LANG=C.UTF-8 CI="${CI:-}")
if [ -n "$extra_deb" ]; then
  mkdir -p "$root/root/extra"
  cp "$extra_deb" "$root/root/extra/"
  env_in_root+=("GETGROUPS_EXTRA_DEB=/root/extra/$(basename "$extra_deb")")
fi
# The clone that steps 1 and 2 run in: root's own, or with --user-run the
# user's for step 2 (as_builder).
clone=/root/src
# in_root LOG|- COMMAND...: runs COMMAND in the clone as a session of its
# own, in the background, its output to LOG or ours; its pid is in $job.
in_root() {
  local log=$1
  shift
  if [ "$log" = - ]; then
    setsid chroot "$root" "${env_in_root[@]}" sh -c 'cd "$1" && shift && exec "$@"' sh "$clone" "$@" \
      </dev/null 2>&1 &
  else
    setsid chroot "$root" "${env_in_root[@]}" sh -c 'cd "$1" && shift && exec "$@"' sh "$clone" "$@" \
      </dev/null >"$log" 2>&1 &
  fi
  job=$!
}
rm -rf "$logs"
mkdir -p "$logs"

# The sample file's reply, from examples/data.conf: its group headers in
# order, each once.
expected_body() {
  local names
  names=$(sed -n 's/^\[\(.*\)\]$/\1/p' "$root/root/src/examples/data.conf" | awk '!seen[$0]++')
  case $names in
  *[\"\\]*) die "a sample group name needs escaping, which this check doesn't do" ;;
  esac
  printf '{"Status": 0, "Groups": [%s]}' \
    "$(printf '%s\n' "$names" | sed 's/.*/"&"/' | paste -sd, | sed 's/,/, /g')"
}

# port_in_use PORT: whether anything listens on 127.0.0.1:PORT.
port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

if [ "$serve" -eq 1 ]; then
  port=""
  for _ in $(seq 50); do
    candidate=$((20000 + RANDOM % 20000))
    port_in_use "$candidate" || { port=$candidate && break; }
  done
  [ -n "$port" ] || die "no free port on 127.0.0.1"
  url=http://127.0.0.1:$port/cgi-bin/getgroups.cgi
  say "scripts/serve.sh $port (log: $logs/serve.log)"
  serve_started=$(date +%s)
  in_root "$logs/serve.log" scripts/serve.sh "$port"
  serve_job=$job
  # Installing comes first: allow it the time a slow machine takes.
  until curl -s -o /dev/null --max-time 5 "$url"; do
    kill -0 "$serve_job" 2>/dev/null || {
      tail -n 30 "$logs/serve.log" >&2
      die "serve.sh stopped before serving"
    }
    [ $(($(date +%s) - serve_started)) -lt 2400 ] || die "serve.sh served nothing in 40 minutes"
    sleep 2
  done
  kill -0 "$serve_job" 2>/dev/null || die "something else answers on port $port"
  say "serving after $(($(date +%s) - serve_started)) s"
  work=$root/root/frontdoor
  mkdir -p "$work"
  expected_body >"$work/expected"
  curl -sS --max-time 10 -D "$work/headers" -o "$work/body" "$url" || die "curl $url"
  tr -d '\r' <"$work/headers" >"$work/headers.txt"
  head -n 1 "$work/headers.txt" | grep -q '^HTTP/1\.1 200 ' ||
    die "status: $(head -n 1 "$work/headers.txt")"
  grep -qix 'content-type: application/json' "$work/headers.txt" ||
    die "no Content-Type: application/json in: $(cat "$work/headers.txt")"
  length=$(sed -n 's/^[Cc]ontent-[Ll]ength: *//p' "$work/headers.txt")
  [ "$length" = "$(wc -c <"$work/expected")" ] ||
    die "Content-Length '$length', expected $(wc -c <"$work/expected")"
  cmp -s "$work/expected" "$work/body" ||
    die "the reply is $(cat "$work/body"), expected $(cat "$work/expected")"
  say "ok: $url gave the sample file's exact reply: $(cat "$work/body")"
  # Started as root, serve.sh serves as www-data: neither lighttpd nor the
  # endpoint it starts runs as root.
  www_data=$(chroot "$root" id -u www-data) || die "no user www-data in the root"
  servers=0
  for pid in /proc/[0-9]*; do
    [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ] || continue
    [ "$(cat "$pid/comm" 2>/dev/null)" = lighttpd ] || continue
    uid=$(awk '$1 == "Uid:" { print $3 }' "$pid/status")
    [ "$uid" = "$www_data" ] || die "serve.sh's lighttpd runs as uid $uid, not www-data"
    servers=$((servers + 1))
  done
  [ "$servers" -gt 0 ] || die "no lighttpd of serve.sh found"
  say "ok: serve.sh's lighttpd runs as www-data"
  kill -- "-$serve_job"
  wait "$serve_job" 2>/dev/null || true
fi

# as_builder: as README says a contributor does it, root runs
# scripts/install-deps.sh once in a user's own clone, and the user runs
# scripts/test.sh; sets needs_root to a ctest regular expression of the
# tests the user's run skipped (empty if none).
as_builder() {
  # A user of its own, written in directly: a minimal root has no useradd.
  echo 'builder:x:1000:1000:builder:/home/builder:/bin/sh' >>"$root/etc/passwd"
  echo 'builder:x:1000:' >>"$root/etc/group"
  mkdir -p "$root/home/builder"
  git clone -q --no-hardlinks --no-checkout "$repo" "$root/home/builder/src"
  git -C "$root/home/builder/src" checkout -q --detach "$sha"
  chown -R 1000:1000 "$root/home/builder"
  say "as root: scripts/install-deps.sh in builder's clone"
  chroot "$root" "${env_in_root[@]}" sh -c 'cd /home/builder/src && scripts/install-deps.sh test' \
    </dev/null || die "install-deps.sh as root in builder's clone"
  # builder has the PATH that Debian's login.defs gives a user.
  say "as builder: scripts/test.sh ${builds[*]}"
  user_status=0
  setsid chroot --userspec=1000:1000 --groups=1000 "$root" env -i \
    PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games HOME=/home/builder LANG=C.UTF-8 CI="${CI:-}" \
    sh -c 'cd /home/builder/src && exec scripts/test.sh "$@"' sh "${builds[@]}" \
    </dev/null 2>&1 || user_status=$?
  mkdir -p "$logs/user"
  cp -r "$root/home/builder/src/test-logs/." "$logs/user/" 2>/dev/null || true
  shopt -s nullglob
  reports=("$root"/home/builder/src/test-logs/*.junit.xml)
  shopt -u nullglob
  [ ${#reports[@]} -gt 0 ] || die "$release: builder's run left no ctest report"
  read -r tests failed skipped <<<"$("$root/root/src/scripts/junit-counts.sh" "${reports[@]}")"
  say "$release, as builder: $tests tests, $failed failed, $skipped skipped (ctest's reports)"
  grep -h 'status="notrun"' "${reports[@]}" |
    sed 's/.*<testcase name="\([^"]*\)".*/  skipped as builder: \1/' || true
  [ "$user_status" -eq 0 ] || die "$release: scripts/test.sh as builder failed ($user_status)"
  # awk reads to the end: no SIGPIPE for find under pipefail.
  owned=$(find "$root/home/builder/src" -xdev ! -user 1000 -printf '%u %p\n' |
    sed "s| $root/| /|" | awk 'NR <= 20')
  [ -z "$owned" ] || die "$release: files of builder's clone that aren't builder's: $owned"
  say "ok: as builder, and builder owns every file of the clone"
  # What builder's run skipped needs root: the root's run below is those
  # tests alone, the rest having run as builder.
  needs_root=$(grep -h 'status="notrun"' "${reports[@]}" |
    sed 's/.*<testcase name="\([^"]*\)".*/\1/; s/  # GetParam() = .*//' |
    sed 's/[][\.*^$+?(){}|/]/\\&/g' | paste -sd '|')
}
if [ "$user_run" -eq 1 ]; then
  as_builder
  [ -z "$needs_root" ] || env_in_root+=("GETGROUPS_TESTS=^($needs_root)\$")
  # Root's run in the user's clone, as sudo starts it: git refuses root a
  # checkout that another user owns unless SUDO_UID names that user.
  env_in_root+=(SUDO_USER=builder SUDO_UID=1000 SUDO_GID=1000)
  clone=/home/builder/src
fi

if [ "$user_run" -eq 1 ] && [ -z "$needs_root" ]; then
  say "scripts/test.sh: nothing left that needs root"
  test_job=""
else
  say "scripts/test.sh ${builds[*]}${needs_root:+ (what builder skipped)}"
  in_root - scripts/test.sh "${builds[@]}"
  test_job=$job
fi
test_status=0
[ -z "$test_job" ] || wait "$test_job" || test_status=$?
cp -r "$root$clone/test-logs/." "$logs/" 2>/dev/null || true

# ctest's own reports (test-logs/BUILD.junit.xml): a test it didn't run is
# a skip, and here none may be.
shopt -s nullglob
reports=("$root$clone"/test-logs/*.junit.xml)
shopt -u nullglob
if [ ${#reports[@]} -gt 0 ]; then
  counts=$("$root/root/src/scripts/junit-counts.sh" "${reports[@]}") ||
    die "$release: ctest's reports can't be read"
  read -r tests failed skipped <<<"$counts"
  say "$release: $tests tests, $failed failed, $skipped skipped (ctest's reports)"
  if [ "$skipped" -gt 0 ]; then
    grep -h 'status="notrun"' "${reports[@]}" |
      sed 's/.*<testcase name="\([^"]*\)".*/  skipped: \1/' >&2
    die "$release: tests were skipped; here none may be"
  fi
fi
[ "$test_status" -eq 0 ] || die "$release: scripts/test.sh failed ($test_status)"
if [ "$clone" = /home/builder/src ] && [ -n "$test_job" ]; then
  # What root wrote in the user's clone is the user's again (give-back.sh).
  owned=$(find "$root$clone" -xdev ! -user 1000 -printf '%u %p\n' |
    sed "s| $root/| /|" | awk 'NR <= 20')
  [ -z "$owned" ] || die "$release: after root's run, files of builder's clone that aren't builder's: $owned"
  say "ok: root's run in builder's clone gave builder back every file"
fi

say "ok: $release"
