#!/bin/bash
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Cuts a release of a commit into OUT, as root:
#   1. in a clean Debian 12 root (mmdebstrap, the oldest release we support:
#      its .debs install on 13), scripts/dist.sh makes the source tarball and
#      the amd64 and arm64 .debs;
#   2. reprepro takes the .debs into the apt repository OUT/apt (suite
#      stable, component main, Origin and Label "getgroups") and signs it;
#      it refuses a package whose version it holds with other content, and
#      the tarball and the .debs beside the repository must be byte for
#      byte what OUT holds under their names, if it does: a version is
#      published once;
#   3. OUT/apt gets the repository's public key,
#      getgroups-archive-keyring.pgp, and getgroups.sources (deb822, with
#      Signed-By) naming URL;
#   4. OUT/SHA256SUMS over every published file, with its detached
#      signature OUT/SHA256SUMS.asc.
# OUT keeps every release: run this with the same OUT for the next version.
# The repository's own state (reprepro's conf and db) is OUT/reprepro, which
# is not published. docs/release.md says how to make the key and publish.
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
# in build-bookworm/, the clean root's downloaded packages.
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
mkdir -p "$1"
out=$(cd "$1" && pwd)
cache=${RELEASE_CACHE:-/var/cache/getgroups-release}/build-bookworm

for tool in mmdebstrap:mmdebstrap reprepro:reprepro gpg:gpg; do
  command -v "${tool%%:*}" >/dev/null && continue
  say "installing ${tool#*:}"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install \
    -y -qq --no-install-recommends "${tool#*:}" >/dev/null || die "can't install ${tool#*:}"
done

# The key: Debian 13's apt (sqv) refuses SHA-1 and weak keys.
pub=$(gpg --batch --with-colons --list-keys "$key" 2>/dev/null | awk -F: '$1 == "pub"' | head -n 1) ||
  true
[ -n "$pub" ] || die "no key '$key' in ${GNUPGHOME:-~/.gnupg}"
IFS=: read -r _ validity bits algo keyid _ expires _ <<<"$pub"
case $validity in e | r | d) die "key $keyid is expired, revoked or disabled ($validity)" ;; esac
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
gpg --batch --list-secret-keys "$keyid" >/dev/null 2>&1 || die "no secret key for $keyid"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q --no-hardlinks --no-checkout "$repo" "$work/src"
mkdir -p "$cache" "$work/new"
# One build root at a time copies the cache in and out.
exec 9>"$cache.lock"
flock 9

# 1. The build root: Debian 12 with what dist.sh needs, arm64 as a foreign
# architecture; the commit cloned in; dist.sh's output copied out. apt's
# downloads are kept in RELEASE_CACHE between runs.
say "building $sha in a clean Debian 12 root"
packages=git,ca-certificates,build-essential,cmake,pkg-config,libglib2.0-dev,libjansson-dev
packages=$packages,file,dpkg-dev,crossbuild-essential-arm64,libglib2.0-dev:arm64,libjansson-dev:arm64
# shellcheck disable=SC2016 # "$1" is the root, expanded by mmdebstrap's hooks
mmdebstrap --quiet --variant=apt --architectures=amd64,arm64 --include="$packages" \
  --skip=download/empty --skip=essential/unlink \
  --setup-hook='mkdir -p "$1"/var/cache/apt/archives/' \
  --setup-hook="sync-in $cache /var/cache/apt/archives/" \
  --customize-hook='mkdir -p "$1/root/src"' \
  --customize-hook="sync-in $work/src /root/src" \
  --customize-hook='chroot "$1" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 sh -ec "
    cd /root/src && git checkout -q --detach '"$sha"'
    scripts/dist.sh /root/out"' \
  --customize-hook="sync-out /root/out $work/new" \
  --customize-hook="sync-out /var/cache/apt/archives $cache" \
  bookworm /dev/null || die "the build in the clean root failed"
exec 9>&-

version=$(basename "$(ls "$work"/new/getgroups-*.tar.gz)" .tar.gz) version=${version#getgroups-}
debs=()
for arch in amd64 arm64; do
  deb=getgroups_${version}_$arch.deb
  [ -f "$work/new/$deb" ] || die "the build made no $deb"
  debs+=("$deb")
done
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
Architectures: amd64 arm64
Components: main
Description: getgroups releases, for Debian 12 and later
SignWith: $keyid
DebIndices: Packages Release . .gz
EOF
cat >"$out/reprepro/conf/options" <<EOF
outdir $out/apt
dbdir $out/reprepro/db
EOF
rr=(reprepro --silent --confdir "$out/reprepro/conf")
for deb in "${debs[@]}"; do
  # Refuses (and changes nothing) if the pool holds this name with other
  # bytes; the same bytes again are no change.
  "${rr[@]}" includedeb stable "$work/new/$deb" ||
    die "reprepro refused $deb: getgroups $version is published with other content"
done
"${rr[@]}" export stable
# The digests apt will check: sqv takes nothing older than SHA-256.
digest=$(gpg --batch --list-packets "$out/apt/dists/stable/Release.gpg" 2>/dev/null |
  sed -n 's/.*digest algo \([0-9]*\).*/\1/p' | head -n 1)
case $digest in
8 | 9 | 10) ;; # SHA-256, SHA-384, SHA-512
*) die "Release is signed with digest algorithm '$digest'; set digest-algo SHA512 in gpg.conf" ;;
esac
# What OUT holds under a name stays: the tarball, which reprepro doesn't
# know, and the .debs beside the repository.
for file in "getgroups-$version.tar.gz" "${debs[@]}"; do
  if [ -e "$out/$file" ] && ! cmp -s "$out/$file" "$work/new/$file"; then
    die "$file was published already with other content; a changed package needs a new version (CMakeLists.txt, packaging/changelog)"
  fi
done

cp "$work/new/getgroups-$version.tar.gz" "${debs[@]/#/$work/new/}" "$out/"

# 3. The key and the source an admin installs.
for extra in "${also[@]}"; do
  gpg --batch --list-keys "$extra" >/dev/null 2>&1 || die "no key '$extra' to add to the keyring"
done
gpg --batch --export "$keyid" "${also[@]}" >"$out/apt/getgroups-archive-keyring.pgp"
cat >"$out/apt/getgroups.sources" <<EOF
Types: deb
URIs: $url
Suites: stable
Components: main
Signed-By: /etc/apt/keyrings/getgroups-archive-keyring.pgp
EOF

# 4. Checksums of everything published, and their signature.
# The SBOMs, one beside each artefact, where scripts/sbom.sh exists:
if [ -x "$repo/scripts/sbom.sh" ]; then "$repo/scripts/sbom.sh" "$out"; fi
(cd "$out" && find . -path ./reprepro -prune -o -type f ! -name 'SHA256SUMS*' -print |
  sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum) >"$out/SHA256SUMS"
rm -f "$out/SHA256SUMS.asc"
gpg --batch --yes --local-user "$keyid" --digest-algo SHA512 --armor \
  --detach-sign -o "$out/SHA256SUMS.asc" "$out/SHA256SUMS"
say "ok: getgroups $version in $out (repository $out/apt, for $url)"
