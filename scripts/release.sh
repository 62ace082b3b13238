#!/bin/bash
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Cuts a release of a commit into OUT, as root:
#   1. in a clean root of the oldest Debian release we support (mmdebstrap;
#      scripts/debian-releases: its .debs install on the newer ones),
#      scripts/dist.sh makes the source tarball, the amd64 and arm64 .debs,
#      and the Yocto and Buildroot recipes for that tarball
#      (getgroups-VERSION-recipes/);
#   2. reprepro takes the .debs, and the source package where the commit
#      has debian/ (apt-get source, deb-src), into the apt
#      repository OUT/apt (suite stable, component main, Origin and Label
#      "getgroups") and signs it;
#      it refuses a package whose version it holds with other content, and
#      the tarball, the recipes and the .debs beside the repository must be byte for
#      byte what OUT holds under their names, if it does: a version is
#      published once;
#   3. OUT/apt gets the repository's public keys (--key and every
#      --keyring-add), getgroups-archive-keyring.pgp, which admins fetch
#      once, and getgroups.sources (deb822, with Signed-By) naming URL; the
#      same keys go into the repository as the package
#      getgroups-archive-keyring (packaging/keyring/build.sh), which
#      installs them where Signed-By points: its version changes when, and
#      only when, the keys do (a release that leaves them as they were
#      publishes the package the repository holds again, byte for byte), so
#      that apt upgrades admins to a new key, expiry or revocation;
#   4. OUT/SHA256SUMS over every published file, with its detached
#      signature OUT/SHA256SUMS.asc.
# OUT keeps every release: run this with the same OUT for the next version.
# The repository's own state (reprepro's conf and db) is OUT/reprepro, which
# is not published. docs/release.md says how to make the key and publish.
# Before the build, and again before anything in OUT changes, the key makes
# a test signature as reprepro's will be made: a key that can't sign (no
# secret key, a passphrase that neither gpg-agent nor a terminal gives, an
# expired signing key) stops the release there, saying so, with OUT as it
# was. A gpg-agent this run started is stopped at its end, with any pinentry
# it runs; one that was running already is left as it was.
#
# Usage: scripts/release.sh [--commit REV] [--url URL] --key KEYID OUT
#   --commit REV  what to release (default HEAD)
#   --url URL     where OUT/apt will be served (default
#                 https://getgroups.example.org/apt)
#   --key KEYID   the signing key, in the keyring of GNUPGHOME (or ~/.gnupg):
#                 ed25519, or RSA of 3072 bits or more, not expired
#   --keyring-add KEYID  a key that getgroups-archive-keyring.pgp carries
#                 too: the next key, while admins move to it (repeatable)
# Environment: RELEASE_CACHE (default /var/cache/getgroups-release) keeps,
# in build-CODENAME/ (the oldest release's), the clean root's downloaded
# packages; GNUPGHOME the
# key (default ~/.gnupg).
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -euo pipefail

say() { echo "release: $*"; }
die() {
  echo "release: FAIL: $*" >&2
  exit 1
}
usage() {
  sed -n 's/^# \{0,1\}//; /^Usage:/,/^Environment/p' "$0" | sed '$d' >&2
  exit 2
}

commit=HEAD url=https://getgroups.example.org/apt key="" also=()
while [ $# -gt 0 ]; do
  case $1 in
  --commit) commit=${2:?} && shift 2 ;;
  --url) url=${2:?} && shift 2 ;;
  --key) key=${2:?} && shift 2 ;;
  --keyring-add) also+=("${2:?}") && shift 2 ;;
  -*) usage ;;
  *) break ;;
  esac
done
{ [ $# -eq 1 ] && [ -n "$key" ]; } || usage
[ "$(id -u)" -eq 0 ] || die "needs root: mmdebstrap makes the build root"
repo=$(cd "$(dirname "$0")/.." && pwd)
sha=$(git -C "$repo" rev-parse --verify "$commit^{commit}") || die "no commit '$commit'"
# shellcheck source=scripts/debian-releases.sh
. "$repo/scripts/debian-releases.sh"
oldest=$(debian_oldest) oldest_number=$(debian_number "$(debian_oldest)")
cache=${RELEASE_CACHE:-/var/cache/getgroups-release}/build-$oldest

# Signing needs gpg-agent; scripts/sbom.sh, run here on OUT, reuse and
# python3.
for tool in mmdebstrap:mmdebstrap reprepro:reprepro gpg:gpg gpg-agent:gpg-agent reuse:reuse python3:python3; do
  command -v "${tool%%:*}" >/dev/null && continue
  say "installing ${tool#*:}"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install \
    -y -qq --no-install-recommends "${tool#*:}" >/dev/null || die "can't install ${tool#*:}"
done

# gpg-agent asks pinentry for the key's passphrase, on the terminal that
# GPG_TTY names (reprepro's gpgme too), unless the agent has it cached or
# gpg.conf says loopback (docs/release.md, "The passphrase").
if [ -z "${GPG_TTY:-}" ] && [ -t 0 ]; then
  GPG_TTY=$(tty) && export GPG_TTY
fi
agent_pid() { gpg-connect-agent --no-autostart 'getinfo pid' /bye 2>/dev/null | sed -n 's/^D \([0-9]*\)$/\1/p'; }
ours_agent=yes
[ -z "$(agent_pid)" ] || ours_agent=""
out="" version="" touched="" finished="" work=""
finish() {
  local status=$? pid child tries
  set +e
  if [ -n "$touched" ] && [ -z "$finished" ]; then
    echo "release: OUT is part-way through publishing getgroups $version: don't publish $out as it is." >&2
    echo "release: run the same command again to finish (the same commit gives the same bytes), once what failed above is mended." >&2
  fi
  if [ -n "$ours_agent" ]; then
    pid=$(agent_pid)
    if [ -n "$pid" ]; then
      for child in $(ps -o pid= --ppid "$pid"); do kill "$child"; done
      gpgconf --kill gpg-agent
      tries=0
      while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 50 ]; do
        sleep 0.1
        tries=$((tries + 1))
      done
      kill -9 "$pid" 2>/dev/null
    fi
  fi
  [ -z "$work" ] || rm -rf "$work"
  exit "$status"
}
work=$(mktemp -d)
trap finish EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The key: Debian 13's apt (sqv) refuses SHA-1 and weak keys.
pub=$(gpg --batch --with-colons --list-keys "$key" 2>/dev/null | awk -F: '$1 == "pub"' | head -n 1) ||
  true
[ -n "$pub" ] || die "no key '$key' in ${GNUPGHOME:-~/.gnupg}"
IFS=: read -r _ validity bits algo keyid _ expires _ <<<"$pub"
case $validity in e | r | d) die "key $keyid is expired, revoked or disabled ($validity): it can't sign, so nothing was published" ;; esac
case $algo in
22) ;; # EdDSA (ed25519)
1) [ "$bits" -ge 3072 ] || die "key $keyid is RSA of $bits bits; sqv wants 3072 or more" ;;
*) die "key $keyid has algorithm $algo; use ed25519 or RSA of 3072 bits or more" ;;
esac
if [ -n "$expires" ]; then
  say "key $keyid expires $(date -u -d "@$expires" +%F)"
else
  say "key $keyid does not expire (docs/release.md: give it an expiry)"
fi
gpg --batch --list-secret-keys "$keyid" >/dev/null 2>&1 ||
  die "no secret key for $keyid in ${GNUPGHOME:-~/.gnupg}: it can't sign, so nothing was published"
for extra in "${also[@]}"; do
  gpg --batch --list-keys "$extra" >/dev/null 2>&1 || die "no key '$extra' to add to the keyring"
done

# can_sign WHEN: a test signature as reprepro makes it (gpg.conf's options,
# no --digest-algo; the passphrase from the agent, GPG_TTY's terminal or
# loopback), in batch mode: gpg itself asks nothing. Its digest is what apt
# will check, and sqv takes nothing older than SHA-256.
can_sign() {
  echo "getgroups release test signature" >"$work/probe"
  rm -f "$work/probe.sig"
  gpg --batch --yes --local-user "$keyid" --detach-sign -o "$work/probe.sig" "$work/probe" \
    >"$work/probe.log" 2>&1 ||
    die "signing with key $keyid failed $1, so nothing was published ($(grep -v '^gpg: WARNING' "$work/probe.log" |
      tail -n 2 | paste -sd ' ')); the key's passphrase comes from gpg-agent, a terminal or loopback (docs/release.md, \"The passphrase\")"
  digest=$(gpg --batch --list-packets "$work/probe.sig" 2>/dev/null |
    sed -n 's/.*digest algo \([0-9]*\).*/\1/p' | head -n 1)
  case $digest in
  8 | 9 | 10) ;; # SHA-256, SHA-384, SHA-512
  *) die "key $keyid signs with digest algorithm '$digest'; set digest-algo SHA512 in gpg.conf" ;;
  esac
}
can_sign "before the build"

mkdir -p "$1"
out=$(cd "$1" && pwd)
git clone -q --no-hardlinks --no-checkout "$repo" "$work/src"
mkdir -p "$cache/archives" "$work/new"
# Where an older release.sh kept the downloads.
find "$cache" -maxdepth 1 -name '*.deb' -exec mv -t "$cache/archives" {} +

# 1. The build root: the oldest Debian with what dist.sh needs, arm64 as a
# foreign architecture, made by mmdebstrap into a tarball in RELEASE_CACHE
# that every release of the day starts from: a fresh copy for each build.
# It is made again when it is a day old, so that a build is as new as the
# archive, or when the packages it must have change. apt's downloads are
# kept there too. Whoever makes or reads the tarball holds the lock; the
# builds themselves can run side by side.
packages=git,ca-certificates,build-essential,cmake,pkg-config,libglib2.0-dev,libjansson-dev
packages=$packages,file,dpkg-dev,debhelper,dh-apache2,ninja-build,pkgconf
packages=$packages,crossbuild-essential-arm64,libglib2.0-dev:arm64,libjansson-dev:arm64
exec 9>"$cache.lock"
flock 9
if [ -z "$(find "$cache/root.tar" -mmin -1440 2>/dev/null)" ] ||
  [ "$(cat "$cache/root.packages" 2>/dev/null)" != "$packages" ]; then
  say "making the Debian $oldest_number build root"
  rm -f "$cache/root.tar" "$cache/root.packages"
  # shellcheck disable=SC2016 # "$1" is the root, expanded by mmdebstrap's hooks
  mmdebstrap --quiet --variant=apt --architectures=amd64,arm64 --include="$packages" \
    --skip=download/empty --skip=essential/unlink \
    --setup-hook='mkdir -p "$1"/var/cache/apt/archives/' \
    --setup-hook="sync-in $cache/archives /var/cache/apt/archives/" \
    --customize-hook="sync-out /var/cache/apt/archives $cache/archives" \
    --customize-hook='rm -f "$1"/var/cache/apt/archives/*.deb' \
    "$oldest" "$cache/new.tar" || die "mmdebstrap could not make the build root"
  mv "$cache/new.tar" "$cache/root.tar"
  echo "$packages" >"$cache/root.packages"
fi
mkdir "$work/root"
tar -C "$work/root" -xf "$cache/root.tar" || die "the build root's tarball would not unpack"
exec 9>&-

# The commit cloned in, dist.sh run in the root with the machine's /dev,
# /proc and /sys, in a mount namespace of its own, so that no mount
# outlives the build; dist.sh's output copied out.
say "building $sha in a clean Debian $oldest_number root"
cp -a "$work/src" "$work/root/root/src"
# shellcheck disable=SC2016 # expanded by the inner shell
unshare --mount --propagation private sh -ec '
  for fs in dev proc sys; do mount --rbind "/$fs" "$1/$fs"; done
  chroot "$1" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 sh -ec "
    cd /root/src && git checkout -q --detach $2
    scripts/dist.sh /root/out"' sh "$work/root" "$sha" || die "the build in the clean root failed"
cp -a "$work/root/root/out/." "$work/new/"
rm -rf "$work/root"

version=$(basename "$(ls "$work"/new/getgroups-*.tar.gz)" .tar.gz) version=${version#getgroups-}
debs=()
for arch in amd64 arm64; do
  deb=getgroups_${version}_$arch.deb
  [ -f "$work/new/$deb" ] || die "the build made no $deb"
  debs+=("$deb")
done
# The recipes, where the commit has their templates (1.2.0 on).
recipes=getgroups-${version}-recipes
if git -C "$repo" cat-file -e "$sha:recipes" 2>/dev/null; then
  [ -d "$work/new/$recipes" ] || die "the build made no $recipes"
else
  recipes=""
fi
# The source package, where the commit has debian/, with the
# section and priority its control file gives (a .dsc names neither).
dsc=""
if git -C "$repo" cat-file -e "$sha:debian/source/format" 2>/dev/null; then
  dsc=getgroups_$version.dsc
  [ -f "$work/new/$dsc" ] || die "the build made no $dsc"
  control=$(git -C "$repo" show "$sha:debian/control" | sed '/^$/q')
  section=$(echo "$control" | sed -n 's/^Section: *//p')
  priority=$(echo "$control" | sed -n 's/^Priority: *//p')
fi
say "getgroups $version: $(cd "$work/new" && echo *)"

# 2. The repository. reprepro exports and signs Release (InRelease,
# Release.gpg) itself; its Origin and Label are what unattended-upgrades'
# Origins-Pattern matches. Packages is kept uncompressed as well, so that
# what apt checks is plain to see.
mkdir -p "$out/reprepro/conf" "$out/apt"
cat >"$out/reprepro/conf/distributions" <<EOF
Origin: getgroups
Label: getgroups
Codename: stable
Suite: stable
Architectures: amd64 arm64 source
Components: main
Description: getgroups releases, for Debian $oldest_number and later
SignWith: $keyid
DebIndices: Packages Release . .gz
DscIndices: Sources Release . .gz
EOF
cat >"$out/reprepro/conf/options" <<EOF
outdir $out/apt
dbdir $out/reprepro/db
EOF
rr=(reprepro --silent --confdir "$out/reprepro/conf")
# The keyring package: the one the repository holds, if the keys are those
# it has, else its next version.
gpg --batch --export "$keyid" "${also[@]}" >"$work/keyring.pgp"
previous=$("${rr[@]}" -A amd64 --list-format '${$filekey}\n' list stable getgroups-archive-keyring 2>/dev/null) ||
  previous=""
previous=${previous:+$out/apt/$previous}
keyring_deb=$("$repo/packaging/keyring/build.sh" ${previous:+--previous "$previous"} \
  "$work/keyring.pgp" "$work/keyring") || die "the keyring package could not be built"
if [ -n "$previous" ] && cmp -s "$previous" "$keyring_deb"; then
  say "keyring: $(basename "$keyring_deb"), as published: the keys are unchanged"
else
  say "keyring: $(basename "$keyring_deb"), new: the keys changed"
fi
# reprepro RUN...: reprepro, its messages shown and kept for what failed.
reprepro_says() { tail -n 3 "$work/reprepro.log" | paste -sd ' '; }
rr_run() {
  local status=0
  "${rr[@]}" "$@" >"$work/reprepro.log" 2>&1 || status=$?
  cat "$work/reprepro.log" >&2
  return "$status"
}
# rr_failed FILE REFUSED: dies for a package reprepro did not take: saying
# REFUSED where the pool holds FILE's name with other bytes.
rr_failed() {
  if grep -q "Already existing files can only be included again" "$work/reprepro.log"; then
    die "reprepro refused $1: $2"
  fi
  die "reprepro could not take $1: $(reprepro_says)"
}
# The key again, now that the build has taken its time: an agent may have
# forgotten the passphrase since.
can_sign "after the build"
# The packages go into the pool and reprepro's db first, with the indices
# and the older version's files as they were, so that OUT stays a
# repository apt can use until the signed indices are written.
touched=yes
for deb in "${debs[@]}"; do
  # Refuses (and changes nothing) if the pool holds this name with other
  # bytes; the same bytes again are no change.
  rr_run --export=silent-never --keepunreferencedfiles includedeb stable "$work/new/$deb" || {
    # Nothing changed, unless an earlier .deb of this run went in.
    [ "$deb" != "${debs[0]}" ] || touched=""
    rr_failed "$deb" "getgroups $version is published with other content"
  }
done
if [ -n "$dsc" ]; then
  rr_run --export=silent-never --keepunreferencedfiles -S "$section" -P "$priority" \
    includedsc stable "$work/new/$dsc" ||
    rr_failed "$dsc" "getgroups $version is published with other content"
fi
# The keyring package: the same bytes again when the keys are those it had.
rr_run --export=silent-never --keepunreferencedfiles includedeb stable "$keyring_deb" ||
  rr_failed "$(basename "$keyring_deb")" "that version is published with other keys"
# What OUT holds under a name stays: the tarball, which reprepro doesn't
# know, and the .debs beside the repository.
for file in "getgroups-$version.tar.gz" "${debs[@]}"; do
  if [ -e "$out/$file" ] && ! cmp -s "$out/$file" "$work/new/$file"; then
    die "$file was published already with other content; a changed package needs a new version (CMakeLists.txt, debian/changelog)"
  fi
done
if [ -n "$recipes" ] && [ -e "$out/$recipes" ] && ! diff -r "$out/$recipes" "$work/new/$recipes" >/dev/null; then
  die "$recipes was published already with other content; a changed recipe needs a new version (CMakeLists.txt, debian/changelog)"
fi
if ! rr_run export stable; then
  if grep -Eqi 'gpgme|sign' "$work/reprepro.log"; then
    die "signing the repository's Release with key $keyid failed: $(reprepro_says)"
  fi
  die "reprepro could not write the repository's indices: $(reprepro_says)"
fi
# The older version's files, which the indices no longer name.
rr_run deleteunreferenced || die "reprepro could not delete the older version's files: $(reprepro_says)"
# The digests apt will check: sqv takes nothing older than SHA-256.
digest=$(gpg --batch --list-packets "$out/apt/dists/stable/Release.gpg" 2>/dev/null |
  sed -n 's/.*digest algo \([0-9]*\).*/\1/p' | head -n 1)
case $digest in
8 | 9 | 10) ;; # SHA-256, SHA-384, SHA-512
*) die "Release is signed with digest algorithm '$digest'; set digest-algo SHA512 in gpg.conf" ;;
esac

cp "$work/new/getgroups-$version.tar.gz" "${debs[@]/#/$work/new/}" "$out/"
[ -z "$recipes" ] || [ -e "$out/$recipes" ] || cp -R "$work/new/$recipes" "$out/"

# 3. The keys, the same bytes as the keyring package installs, and the
# source an admin installs, which names the package's keyring.
cp "$work/keyring.pgp" "$out/apt/getgroups-archive-keyring.pgp"
cat >"$out/apt/getgroups.sources" <<EOF
Types: deb deb-src
URIs: $url
Suites: stable
Components: main
Signed-By: /usr/share/keyrings/getgroups-archive-keyring.pgp
EOF

# 4. Checksums of everything published, and their signature.
# The SBOMs, one beside each artefact, where scripts/sbom.sh exists:
if [ -x "$repo/scripts/sbom.sh" ]; then "$repo/scripts/sbom.sh" "$out"; fi
(cd "$out" && find . -path ./reprepro -prune -o -type f ! -name 'SHA256SUMS*' -print |
  sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum) >"$out/SHA256SUMS"
rm -f "$out/SHA256SUMS.asc"
gpg --batch --yes --local-user "$keyid" --digest-algo SHA512 --armor \
  --detach-sign -o "$out/SHA256SUMS.asc" "$out/SHA256SUMS" >"$work/probe.log" 2>&1 ||
  die "signing SHA256SUMS with key $keyid failed: $(tail -n 2 "$work/probe.log" | paste -sd ' ')"
finished=yes
say "ok: getgroups $version in $out (repository $out/apt, for $url)"
