#!/bin/bash
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The release as users meet it, as root, from a commit of this checkout:
#   1. scripts/release.sh cuts VERSION (the commit's) with a key made for
#      this run, into a repository served over HTTP on 127.0.0.1 by
#      lighttpd;
#   2. NEXT, the next patch version (tests/release/make-next.sh), is
#      released into a copy of the repository: the repository after an
#      upgrade was published; and 1.0.0 and 1.1.0, built with CPack from
#      22fdd6f and 9a5b2ee, each into one of its own;
#   3. tests/release/piuparts.sh on each released Debian's .debs, amd64
#      and arm64 (not testing): VERSION installed and purged, and upgraded
#      from 1.0.0, NEXT upgraded from VERSION; it runs alongside the steps
#      after it, and this test ends with it;
#   4. the same commit released again into a copy of the repository is
#      accepted, and gives the same tarball and .debs: reproducible from two
#      clean roots;
#   5. a tree with a changed conffile under the same version is refused,
#      and leaves the repository as it was; keys that can't sign (a
#      passphrase with no terminal or agent, an expired key or signing
#      subkey, no secret key) are refused before the build, naming the
#      signing, with OUT as it was and no gpg-agent left
#      (tests/release/sign-fails.sh);
#   6. copies with one byte of Packages changed, and with Release signed by
#      another key;
#   7. in a clean root of each Debian release named, tests/release/
#      in-root.sh: README.md's install blocks as written, apt's refusals,
#      the upgrade to NEXT by apt-get upgrade and by unattended-upgrade,
#      the upgrades from the releases of 2b, the source package fetched
#      (the tarball's tree) and built by the README's build block;
#      every reply must be the sample data file's exact one;
#   8. with the oldest released among them, tests/release/
#      dist-upgrade.sh: VERSION from the repository behind Apache and
#      lighttpd, then a full-upgrade to the next released.
# Apache in the roots listens on 127.0.0.1:80, so that the README's request
# is the one sent: nothing else may be listening there.
# Usage: tests/release/ci.sh [--commit REV] [RELEASE...]
#   RELEASE  a row of scripts/debian-releases, by number, codename or
#            testing (default: every row's number, oldest first)
# Environment: RELEASE_CACHE (default /var/cache/getgroups-release) keeps
# the downloaded packages; test-logs/release/ gets every step's output.
# RELEASE_DEB_OUT=DIR, if set, gets VERSION's .deb for this machine's
# architecture, as step 1 published it, once that step has passed (put
# there whole: what .ci/run's package test installs beside its own).
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -euo pipefail
# shellcheck source=scripts/debian-releases.sh
. "$(dirname "$0")/../../scripts/debian-releases.sh"

say() { echo "release-test: $*"; }
die() {
  echo "release-test: FAIL: $*" >&2
  exit 1
}
commit=HEAD
if [ "${1:-}" = --commit ]; then
  commit=${2:?} && shift 2
fi
releases=("$@")
if [ ${#releases[@]} -eq 0 ]; then
  for codename in $(debian_all); do releases+=("$(debian_number "$codename")"); done
fi
[ "$(id -u)" -eq 0 ] || die "needs root: clean roots, and apt in them"
repo=$(cd "$(dirname "$0")/../.." && pwd)
sha=$(git -C "$repo" rev-parse --verify "$commit^{commit}")
cache=${RELEASE_CACHE:-/var/cache/getgroups-release}
export RELEASE_CACHE=$cache
logs=$repo/test-logs/release
rm -rf "$logs" && mkdir -p "$logs"
started=$(date +%s)
elapsed() { echo "$(($(date +%s) - started)) s"; }

# lighttpd as install-deps installs it: not started, not enabled at boot.
command -v lighttpd >/dev/null || "$repo/scripts/install-deps.sh" serve >/dev/null ||
  die "can't install lighttpd"
"$repo/scripts/host-tools.sh" mmdebstrap curl python3 gpg || die "can't install the tools it runs"
# shellcheck source=tests/release/ports.sh
. "$repo/tests/release/ports.sh"
port_in_use 80 && die "something listens on 127.0.0.1:80, where the roots' Apache must"

work=$(mktemp -d /var/tmp/getgroups-release-test.XXXXXX)
server="" piuparts=()
cleanup() {
  local status=$?
  set +e
  # Only the jobs still running: a finished one's pid may be another's.
  for i in "${!piuparts[@]}"; do
    [ -e "$work/piuparts-${jobs[i]}.status" ] && continue
    kill -- -"${piuparts[i]}" 2>/dev/null
    wait "${piuparts[i]}" 2>/dev/null
  done
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  for home in "$work"/key-*; do GNUPGHOME=$home gpgconf --kill all 2>/dev/null; done
  rm -rf "$work"
  say "$(elapsed) in all"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

port=$(free_port) || die "no free port on 127.0.0.1"
base=http://127.0.0.1:$port
www=$work/www
mkdir -p "$www"

key=$("$repo/tests/release/make-key.sh" "$work/key-ci" "getgroups CI archive")
other=$("$repo/tests/release/make-key.sh" "$work/key-other" "someone else")

# release NAME OUT ARGS...: scripts/release.sh of this checkout or a copy.
release() {
  local name=$1 out=$2
  shift 2
  say "release $name ($(elapsed))"
  GNUPGHOME=$work/key-ci "$@" --key "$key" "$out" >"$logs/release-$name.log" 2>&1
}

# getgroups_versions OUT: the versions of getgroups OUT's repository
# lists, one a line (its Packages has the keyring package's stanza too).
getgroups_versions() {
  awk -v RS= '/(^|\n)Package: getgroups\n/' "$1/apt/dists/stable/main/binary-amd64/Packages" |
    sed -n 's/^Version: //p'
}

# 1. VERSION, as released.
release first "$www/good" "$repo/scripts/release.sh" --commit "$sha" --url "$base/good/apt" ||
  die "release.sh failed: $(tail -n 5 "$logs/release-first.log")"
version=$(getgroups_versions "$www/good")
say "released getgroups $version"
if [ -n "${RELEASE_DEB_OUT:-}" ]; then
  deb=getgroups_${version}_$(dpkg --print-architecture).deb
  mkdir -p "$RELEASE_DEB_OUT"
  cp "$www/good/$deb" "$RELEASE_DEB_OUT/.$deb" && mv "$RELEASE_DEB_OUT/.$deb" "$RELEASE_DEB_OUT/$deb"
fi
# Dated, and valid with no end (docs/release.md, "No Valid-Until").
grep -q '^Date: ' "$www/good/apt/dists/stable/Release" || die "Release has no Date"
! grep -q '^Valid-Until: ' "$www/good/apt/dists/stable/Release" || die "Release has a Valid-Until"
# The packages an admin's apt can install, and nothing else: no static
# build (docs/release.md says why).
for arch in amd64 arm64; do
  listed=$(sed -n 's/^Package: //p' "$www/good/apt/dists/stable/main/binary-$arch/Packages" | sort | paste -sd ' ')
  [ "$listed" = "getgroups getgroups-archive-keyring" ] ||
    die "the $arch repository lists '$listed', not getgroups and getgroups-archive-keyring alone"
done
# And the one source package, this version's, for apt-get source.
sources=$www/good/apt/dists/stable/main/source/Sources
listed=$(grep -E '^(Package|Version): ' "$sources" 2>/dev/null | sed 's/^[^:]*: //' | paste -sd ' ')
[ "$listed" = "getgroups $version" ] ||
  die "the repository's Sources lists '$listed', not getgroups $version alone"

# The web server: lighttpd, serving the folder as a static web server
# would; up once it answers.
cat >"$work/lighttpd.conf" <<EOF
server.document-root = "$www"
server.bind = "127.0.0.1"
server.port = $port
server.errorlog = "$logs/lighttpd-error.log"
mimetype.assign = ("" => "application/octet-stream")
EOF
lighttpd -D -f "$work/lighttpd.conf" >"$logs/lighttpd.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  curl -fs -o /dev/null "$base/good/apt/getgroups.sources" && break
  kill -0 "$server" 2>/dev/null || die "lighttpd stopped: $(cat "$logs/lighttpd.log")"
  sleep 0.1
done
curl -fs -o /dev/null "$base/good/apt/getgroups.sources" || die "lighttpd serves nothing at $base"

# 2. The next version, into a copy of the repository.
"$repo/tests/release/make-next.sh" "$repo" "$sha" "$work/next" >/dev/null
cp -a "$www/good" "$www/next"
release next "$www/next" "$work/next/scripts/release.sh" --commit next --url "$base/next/apt" ||
  die "release.sh of the next version failed: $(tail -n 5 "$logs/release-next.log")"
[ "$(getgroups_versions "$www/next" | wc -l)" -eq 1 ] ||
  die "the next repository lists more than one getgroups"

# 2b. The releases built with CPack, before debian/, each in a repository
# of its own: 1.0.0 as built from 22fdd6f, the first release, and 1.1.0
# from 9a5b2ee, its last tree. Each is the commit's tree with this
# checkout's release.sh and dist.sh beside it, and the table of Debian
# releases and the keyring package's builder that release.sh reads (the
# package is the commit's; they only build and publish it).
# The one list of them: the repository's folder, the commit, the version,
# and how in-root.sh's step 4 upgrades from it (apt-get upgrade, or
# unattended-upgrade); in-root.sh reads it from its check folder.
old_releases=("old 22fdd6f 1.0.0 apt" "old-1.1 9a5b2ee 1.1.0 unattended")
tools=(scripts/dist.sh scripts/release.sh scripts/debian-releases scripts/debian-releases.sh
  packaging/keyring/build.sh packaging/keyring/control packaging/keyring/copyright)
for old in "${old_releases[@]}"; do
  read -r name commit number _ <<<"$old"
  git clone -q --no-hardlinks "$repo" "$work/$name"
  git -C "$work/$name" checkout -q -B old "$commit"
  for tool in "${tools[@]}"; do
    mkdir -p "$(dirname "$work/$name/$tool")"
    cp -p "$repo/$tool" "$work/$name/$tool"
  done
  git -C "$work/$name" add "${tools[@]}"
  git -C "$work/$name" -c user.name=test -c user.email=test@invalid commit -q -m "release.sh and dist.sh to build $number"
  release "$name" "$www/$name" "$work/$name/scripts/release.sh" --commit old --url "$base/$name/apt" ||
    die "release.sh of $number failed: $(tail -n 5 "$logs/release-$name.log")"
  [ "$(getgroups_versions "$www/$name")" = "$number" ] || die "the $name repository does not hold getgroups $number alone"
done

# 3. piuparts on the .debs, each upgraded from the repository before it,
# VERSION also installed and purged without and with Recommends; NEXT,
# the same tree under the next version with a comment added to a
# conffile, only upgraded (what its install and purge would judge,
# VERSION's runs do). Alongside the steps below:
# it is mostly one process at a time (apt, dpkg, qemu), and needs neither
# port 80 nor the builds' and roots' folders. One
# run for each Debian release and .deb, so that the longest (arm64, under
# qemu) don't wait for each other; each in a process group of its own
# (job control, set -m), so that it is stopped with all it runs. They run
# niced: on few cores the steps below, one after another, are what this
# test waits for, and piuparts takes the time they leave. Not setsid: a
# session of its own is a scheduling group of its own where the kernel
# groups by session (autogroup), and eight of those took eight shares of
# the cores whatever their nice.
next=$(getgroups_versions "$www/next")
# Debian's released versions: testing's archive moves under piuparts.
released=()
for release in "${releases[@]}"; do
  [ "$(debian_state "$release" 2>/dev/null)" != released ] || released+=("$release")
done
jobs=()
set -m
for release in "${released[@]}"; do
  for arch in arm64 amd64; do
    for pair in "- old/apt good/getgroups_${version}_$arch.deb" "--upgrade-only good/apt next/getgroups_${next}_$arch.deb"; do
      read -r only url deb <<<"$pair"
      name=$release-$(basename "$deb" .deb)
      say "piuparts: $name, alongside ($(elapsed))"
      options=()
      [ "$only" = - ] || options=("$only")
      # Its status in a file: by the time it is read, the job may long
      # be over and its pid another process's (pids wrap at 32768 here).
      (
        status=0
        nice -n 10 "$repo/tests/release/piuparts.sh" "${options[@]}" "$www/good/apt/getgroups-archive-keyring.pgp" "$release" \
          "$base/$url" "$www/$deb" >"$logs/piuparts-$name.log" 2>&1 </dev/null || status=$?
        echo "$status" >"$work/piuparts-$name.status"
      ) &
      piuparts+=($!) jobs+=("$name")
    done
  done
done
set +m

# 4. Again, from another clean root: the same bytes, so accepted.
cp -a "$www/good" "$work/again"
release again "$work/again" "$repo/scripts/release.sh" --commit "$sha" --url "$base/good/apt" ||
  die "the same commit released again was refused: $(tail -n 5 "$logs/release-again.log")"
for file in getgroups-"$version".tar.gz getgroups_"$version"_amd64.deb getgroups_"$version"_arm64.deb \
  apt/pool/main/g/getgroups/getgroups_"$version".dsc apt/pool/main/g/getgroups/getgroups_"$version".tar.xz; do
  cmp "$www/good/$file" "$work/again/$file" || die "$file differs between two releases of $sha"
done
say "ok: the same commit gives the same tarballs, .debs and source package"

# 5. Other content under the same version: refused, repository unchanged.
"$repo/tests/release/make-next.sh" --same-version "$repo" "$sha" "$work/same" >/dev/null
cp -a "$www/good" "$work/reused"
(cd "$work/reused" && find . -path ./reprepro -prune -o -type f -print | sort | xargs sha256sum) >"$work/reused.before"
if release reused "$work/reused" "$work/same/scripts/release.sh" --commit next --url "$base/good/apt"; then
  die "release.sh published other content as getgroups $version"
fi
grep -q "reprepro refused getgroups_${version}_amd64.deb" "$logs/release-reused.log" ||
  die "the reused version failed, but not as refused by reprepro: $(tail -n 5 "$logs/release-reused.log")"
(cd "$work/reused" && find . -path ./reprepro -prune -o -type f -print | sort | xargs sha256sum) |
  cmp -s - "$work/reused.before" || die "the refused release changed the published files"
say "ok: other content under $version is refused, nothing published"

# 5b. Keys that can't sign, run without a terminal, releasing this
# commit into the repository of 1.0.0, the one before it: refused before
# the build, naming the signing, with OUT and its db as they were and no
# gpg-agent or pinentry left (seconds: nothing is built).
"$repo/tests/release/sign-fails.sh" "$repo/scripts/release.sh" "$www/old" "$logs" ||
  die "a key that can't sign was not refused as it must be"

# 6. What apt must refuse: one byte of Packages (and so of Packages.gz,
# which apt may fetch instead), and Release signed by another key.
mkdir -p "$www/tampered" "$www/otherkey"
cp -a "$www/good/apt" "$www/tampered/apt"
packages=$www/tampered/apt/dists/stable/main/binary-amd64/Packages
sed -i '0,/^Priority: optional$/s//Priority: optionaL/' "$packages"
[ "$(cmp -l "$www/good/apt/dists/stable/main/binary-amd64/Packages" "$packages" | wc -l)" -eq 1 ] ||
  die "the tampered Packages is not one byte off"
gzip -9nc "$packages" >"$packages.gz"
cp -a "$www/good/apt" "$www/otherkey/apt"
rm "$www/otherkey/apt/dists/stable/InRelease" "$www/otherkey/apt/dists/stable/Release.gpg"
GNUPGHOME=$work/key-other gpg --batch --quiet --local-user "$other" --digest-algo SHA512 \
  --clearsign -o "$www/otherkey/apt/dists/stable/InRelease" "$www/otherkey/apt/dists/stable/Release"
GNUPGHOME=$work/key-other gpg --batch --quiet --local-user "$other" --digest-algo SHA512 \
  --detach-sign --armor -o "$www/otherkey/apt/dists/stable/Release.gpg" "$www/otherkey/apt/dists/stable/Release"

# The sample file's reply, from examples/data.conf: its group headers in
# order, each once.
names=$(sed -n 's/^\[\(.*\)\]$/\1/p' "$repo/examples/data.conf" | awk '!seen[$0]++')
printf '{"Status": 0, "Groups": [%s]}' \
  "$(printf '%s\n' "$names" | sed 's/.*/"&"/' | paste -sd, | sed 's/,/, /g')" >"$work/expected"

"$repo/tests/release/readme-blocks.sh" "$repo/README.md" "$work/blocks" >/dev/null
mkdir -p "$work/check"
cp -r "$work/blocks" "$work/check/blocks"
cp "$repo/tests/release/in-root.sh" "$repo/tests/release/root-setup.sh" "$work/check/"
printf '%s\n' "${old_releases[@]}" >"$work/check/old-releases"
# The release's tarball unpacked, to compare the source package with.
mkdir -p "$work/check/tree"
tar -C "$work/check/tree" -xzf "$www/good/getgroups-$version.tar.gz"

# 7. Each release's root.
for release in "${releases[@]}"; do
  codename=$(debian_codename "$release" 2>/dev/null) ||
    die "unknown release $release; say $(debian_names)"
  release=$codename
  say "$release: the README's blocks, apt's refusals, the upgrades ($(elapsed))"
  results=$logs/$release
  mkdir -p "$results"
  "$repo/scripts/check-root.sh" "$cache/root-$release" "$release" "$work/check" "$results" \
    in-root.sh "$base" "$version" "$next" >"$logs/mmdebstrap-$release.log" 2>&1 ||
    die "$release: mmdebstrap failed: $(tail -n 5 "$logs/mmdebstrap-$release.log")"
  [ "$(cat "$results/status")" = 0 ] || {
    tail -n 20 "$results/in-root.log" >&2
    die "$release: in-root.sh failed"
  }
  for reply in repository upgrade old source; do
    python3 "$repo/tests/release/exact_reply.py" "$work/expected" "$results/reply-$reply.out" ||
      die "$release: the reply after the $reply step is not the sample's exact one"
  done
  say "ok: $release"
done
# 8. The oldest released Debian -> the next, with the package behind
# Apache and lighttpd.
read -r from to <<<"$(debian_upgrade_pair)"
for release in "${releases[@]}"; do
  debian_is "$release" "$from" || continue
  say "$from -> $to: full-upgrade ($(elapsed))"
  "$repo/tests/release/dist-upgrade.sh" "$base/good/apt" "$work/expected" "$logs/dist-upgrade" ||
    die "the Debian $(debian_number "$from") -> $(debian_number "$to") full-upgrade failed: its logs are in $logs/dist-upgrade"
  break
done
say "waiting for piuparts ($(elapsed))"
for i in "${!jobs[@]}"; do
  [ -e "$work/piuparts-${jobs[i]}.status" ] || wait "${piuparts[i]}" 2>/dev/null || :
  status=$(cat "$work/piuparts-${jobs[i]}.status" 2>/dev/null) || status="none"
  cat "$logs/piuparts-${jobs[i]}.log"
  [ "$status" = 0 ] || die "piuparts on ${jobs[i]} failed (status $status); its logs: $logs/piuparts/"
done
piuparts=()
say "ok: getgroups $version released, installed, refused tampered, upgraded, judged by piuparts"
