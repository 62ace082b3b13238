#!/bin/bash
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# A signing key rotation as admins live through it, as root, from this
# checkout's HEAD:
#   1. packaging/keyring/build.sh on its own, a table of keyrings: the
#      version goes up exactly when the keys' bytes change, the same keys
#      give the same .deb; lintian takes every package it made;
#   2. in a throwaway GNUPGHOME (passphrase by loopback, as
#      docs/release.md says), OLD made by docs/release.md's "signing-key"
#      block and NEW by its "rotate-key" block (a key for that user ID
#      exists by then); scripts/release.sh cuts into one OUT, each a
#      snapshot: A (HEAD) signed by OLD; B (the next patch version,
#      tests/release/make-next.sh) by OLD with --keyring-add NEW; C (the
#      one after) by NEW alone; D, C again with the keys unchanged: the
#      same keyring package, byte for byte; E, C again after NEW's expiry
#      was extended (docs/release.md's "extend-key" command, for 5y): the
#      next keyring version. Then OLD is revoked as docs/release.md says:
#      release.sh refuses it; a copy of it taken before signs "evil", E
#      with a keyring package of OLD alone. "stranger" is B re-signed by
#      a key in no keyring; "late" is E signed by NEW four years on;
#   3. for each released Debian of scripts/debian-releases (or those
#      named), a clean root (mmdebstrap) where the snapshots are served by
#      lighttpd on 127.0.0.1 inside a network namespace of its own (the
#      machine's ports are never touched) and tests/release/keyring-in-root.sh
#      is the admin: README.md's block once, then apt-get update and
#      upgrade alone, without a warning. The roots run side by side.
# Usage: tests/release/keyring-rotation.sh [RELEASE...]
# Environment: RELEASE_CACHE (default /var/cache/getgroups-release) keeps
# the downloaded packages; test-logs/keyring/ gets every step's output.
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
# shellcheck source=scripts/debian-releases.sh
. "$repo/scripts/debian-releases.sh"

say() { echo "keyring-test: $*"; }
die() {
  echo "keyring-test: FAIL: $*" >&2
  exit 1
}
releases=()
for release in "$@"; do releases+=("$(debian_codename "$release")"); done
if [ ${#releases[@]} -eq 0 ]; then
  while read -r codename; do releases+=("$codename"); done < <(debian_released)
fi
[ "$(id -u)" -eq 0 ] || die "needs root: clean roots, network namespaces"
cache=${RELEASE_CACHE:-/var/cache/getgroups-release}
export RELEASE_CACHE=$cache
logs=$repo/test-logs/keyring
rm -rf "$logs" && mkdir -p "$logs"
started=$(date +%s)
elapsed() { echo "$(($(date +%s) - started)) s"; }
"$repo/scripts/host-tools.sh" mmdebstrap lighttpd lintian reprepro curl ||
  die "can't install the tools it runs"

work=$(mktemp -d /var/tmp/getgroups-keyring-test.XXXXXX)
mkdir -m 700 "$work/gnupg-show"
roots=()
cleanup() {
  local status=$?
  set +e
  for job in "${roots[@]}"; do
    kill -- -"$job" 2>/dev/null
    wait "$job" 2>/dev/null
  done
  for home in "$work"/gnupg-*; do GNUPGHOME=$home gpgconf --kill all 2>/dev/null; done
  rm -rf "$work"
  say "$(elapsed) in all"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The blocks docs/release.md gives the releaser, by name.
release_block() {
  awk -v want="$1" '
    /^<!-- release-block: [a-z0-9-]+ -->$/ { name = $3; next }
    /^```sh$/ && name == want { inblock = 1; next }
    /^```sh$/ { name = ""; next }
    inblock && /^```$/ { found = 1; exit }
    inblock { print }
    END { exit !found }
  ' "$repo/docs/release.md" || die "docs/release.md has no release-block $1"
}
fingerprints() { GNUPGHOME=$work/gnupg-show gpg --batch --with-colons --show-keys "$1" 2>/dev/null | awk -F: '$1 == "fpr" { print $10 }' | sort; }

# 1. The package builder alone: each row is a keyring and the version it
# must give after the row before (the same keys again keep the .deb).
unit=$work/unit
mkdir -p "$unit"
"$here/make-key.sh" "$work/gnupg-unit" "unit one" >/dev/null
"$here/make-key.sh" "$work/gnupg-unit" "unit two" >/dev/null
export GNUPGHOME=$work/gnupg-unit
gpg --batch --export "unit one" >"$unit/one.pgp"
gpg --batch --export "unit one" "unit two" >"$unit/both.pgp"
gpg --batch --quick-set-expire "$(fingerprints "$unit/one.pgp")" 2d 2>/dev/null
gpg --batch --export "unit one" >"$unit/one-extended.pgp"
unset GNUPGHOME
previous=""
while read -r row keys want; do
  deb=$("$repo/packaging/keyring/build.sh" ${previous:+--previous "$previous"} "$unit/$keys.pgp" "$unit/$row") ||
    die "build.sh failed on row $row"
  got=$(dpkg-deb -f "$deb" Version)
  [ "$got" = "$want" ] || die "row $row ($keys): keyring package version $got, not $want"
  if [ -n "$previous" ] && [ "$got" = "$(dpkg-deb -f "$previous" Version)" ]; then
    cmp -s "$previous" "$deb" || die "row $row: the unchanged keys gave other bytes under version $got"
  fi
  dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/keyrings/getgroups-archive-keyring.pgp |
    cmp -s - "$unit/$keys.pgp" || die "row $row: the package does not hold $keys.pgp"
  TMPDIR=$unit lintian --fail-on error,warning "$deb" >"$logs/lintian-$row.log" 2>&1 ||
    die "lintian on row $row: $(cat "$logs/lintian-$row.log")"
  previous=$deb
done <<'EOF'
first one 1
same one 1
added both 2
same-again both 2
dropped one 3
extended one-extended 4
EOF
# Built again elsewhere, with another umask, the same bytes.
(umask 077 && "$repo/packaging/keyring/build.sh" --previous "$unit/dropped/getgroups-archive-keyring_3_all.deb" \
  "$unit/one-extended.pgp" "$unit/again") >/dev/null
cmp "$unit/extended/getgroups-archive-keyring_4_all.deb" "$unit/again/getgroups-archive-keyring_4_all.deb" ||
  die "the keyring package built twice differs"
say "ok: keyring versions follow the keys; lintian clean ($(elapsed))"

# 2. The releases. The releaser's GNUPGHOME reads the passphrase from a
# file (loopback), as docs/release.md's "The passphrase" has it; gpg
# takes a passphrase file in batch mode alone, which release.sh uses and
# gpg.conf sets here for the docs' blocks.
gh=$work/gnupg-release
mkdir -m 700 "$gh"
echo "a test passphrase" >"$work/passphrase"
printf 'batch\npinentry-mode loopback\npassphrase-file %s\n' "$work/passphrase" >"$gh/gpg.conf"
export GNUPGHOME=$gh
release_block signing-key | sed "s|^export GNUPGHOME=.*|export GNUPGHOME=$gh|" >"$work/signing-key.sh"
old=$(bash -e "$work/signing-key.sh" 2>"$logs/signing-key.log" | tail -n 1) || die "the signing-key block failed: $(cat "$logs/signing-key.log")"
[ ${#old} -eq 40 ] || die "the signing-key block printed '$old', not a fingerprint"
release_block rotate-key >"$work/rotate-key.sh"
new=$(cd "$work" && bash -e rotate-key.sh 2>"$logs/rotate-key.log" | tail -n 1) || die "the rotate-key block failed: $(cat "$logs/rotate-key.log")"
[ ${#new} -eq 40 ] && [ "$new" != "$old" ] || die "the rotate-key block printed '$new', not the new key's fingerprint (old: $old)"
gpg --batch --list-secret-keys "$new" >/dev/null 2>&1 || die "the rotate-key block printed $new, which has no secret key here"
say "OLD $old, NEW $new"
stranger=$("$here/make-key.sh" "$work/gnupg-stranger" "a stranger")

port=8000
url=http://127.0.0.1:$port/apt
out=$work/out
www=$work/www
mkdir -p "$www"
"$here/make-next.sh" "$repo" HEAD "$work/b" >/dev/null
"$here/make-next.sh" "$work/b" next "$work/c" >/dev/null
versions=()
# release NAME TREE KEY-ARGS...: release.sh of TREE (its commit on branch
# next, or HEAD) into OUT, and OUT/apt kept as snapshot NAME.
release() {
  local name=$1 tree=$2
  shift 2
  say "release $name ($(elapsed))"
  "$tree/scripts/release.sh" --commit HEAD --url "$url" "$@" "$out" >"$logs/release-$name.log" 2>&1 </dev/null ||
    die "release $name failed: $(tail -n 5 "$logs/release-$name.log")"
  cp -a "$out/apt" "$www/$name"
}
packages=dists/stable/main/binary-amd64/Packages
# field SNAPSHOT PACKAGE FIELD
field() { awk -v p="$2" -v f="$3:" '$1 == "Package:" { in_p = $2 == p } in_p && $1 == f { print $2 }' "$www/$1/$packages"; }
keyring_of() { echo "$www/$1/$(field "$1" getgroups-archive-keyring Filename)"; }
# keys SNAPSHOT FPR...: the snapshot's keyring (file and package) holds those.
keys() {
  local name=$1 want got
  shift
  want=$(printf '%s\n' "$@" | sort)
  got=$(fingerprints "$www/$name/getgroups-archive-keyring.pgp")
  [ "$got" = "$want" ] || die "$name's keyring holds $(echo "$got" | paste -sd ' '), not $*"
  dpkg-deb --fsys-tarfile "$(keyring_of "$name")" | tar -xOf - ./usr/share/keyrings/getgroups-archive-keyring.pgp |
    cmp -s - "$www/$name/getgroups-archive-keyring.pgp" || die "$name's keyring package holds other keys than its .pgp"
}
# keyring_version SNAPSHOT WANT
keyring_version() {
  local got
  got=$(field "$1" getgroups-archive-keyring Version)
  [ "$got" = "$2" ] || die "$1's keyring package is version $got, not $2"
}
release A "$repo" --key "$old"
keys A "$old" && keyring_version A 1
release B "$work/b" --key "$old" --keyring-add "$new"
keys B "$old" "$new" && keyring_version B 2
release C "$work/c" --key "$new"
keys C "$new" && keyring_version C 3
release D "$work/c" --key "$new"
keyring_version D 3
cmp "$(keyring_of C)" "$(keyring_of D)" || die "D, with C's keys, published another keyring package"
grep -q "as published: the keys are unchanged" "$logs/release-D.log" || die "release.sh did not say D's keys are unchanged"
say "ok: D, the keys unchanged, publishes C's keyring package again"
release_block extend-key | sed "s/FINGERPRINT/$new/; s/ 3y$/ 5y/" >"$work/extend-key.sh"
bash -e "$work/extend-key.sh" >"$logs/extend-key.log" 2>&1 || die "the extend-key block failed: $(cat "$logs/extend-key.log")"
release E "$work/c" --key "$new"
keys E "$new" && keyring_version E 4
for name in A B C E; do versions+=("$(field "$name" getgroups Version)"); done
[ "${versions[2]}" = "${versions[3]}" ] || die "E's getgroups is ${versions[3]}, not C's ${versions[2]}"
say "getgroups ${versions[*]:0:3}"

# The old key revoked, as docs/release.md says, after an attacker's copy.
export GNUPGHOME=$work/gnupg-evil
mkdir -m 700 "$GNUPGHOME"
cp "$gh/gpg.conf" "$GNUPGHOME/"
GNUPGHOME=$gh gpg --batch --export-secret-keys "$old" | gpg --batch --quiet --import 2>/dev/null
export GNUPGHOME=$gh
sed 's/^:-----BEGIN/-----BEGIN/' "$gh/openpgp-revocs.d/$old.rev" | gpg --batch --quiet --import 2>/dev/null
if "$repo/scripts/release.sh" --key "$old" --url "$url" "$work/refused" >"$logs/release-revoked.log" 2>&1 </dev/null; then
  die "release.sh signed with the revoked key"
fi
grep -q "expired, revoked or disabled" "$logs/release-revoked.log" ||
  die "release.sh failed on the revoked key, but not for its revocation: $(tail -n 3 "$logs/release-revoked.log")"
# evil: E's repository with a keyring package of OLD alone, signed by OLD.
cp -a "$out" "$work/evil-out"
GNUPGHOME=$gh gpg --batch --export "$old" >"$work/evil.pgp"
evil_deb=$("$repo/packaging/keyring/build.sh" --previous "$(keyring_of E)" "$work/evil.pgp" "$work/evil-deb")
sed -i "s|$out|$work/evil-out|" "$work/evil-out/reprepro/conf/options"
sed -i "s|^SignWith: .*|SignWith: $old|" "$work/evil-out/reprepro/conf/distributions"
GNUPGHOME=$work/gnupg-evil reprepro --silent --confdir "$work/evil-out/reprepro/conf" includedeb stable "$evil_deb" \
  >"$logs/evil.log" 2>&1 || die "the evil repository: $(tail -n 3 "$logs/evil.log")"
cp -a "$work/evil-out/apt" "$www/evil"
keyring_version evil 5
# stranger: B re-signed by a key in no keyring.
cp -a "$www/B" "$www/stranger"
for kind in clearsign detach-sign; do
  file=InRelease
  [ "$kind" = clearsign ] || file=Release.gpg
  rm "$www/stranger/dists/stable/$file"
  GNUPGHOME=$work/gnupg-stranger gpg --batch --quiet --local-user "$stranger" --digest-algo SHA512 --armor \
    --"$kind" -o "$www/stranger/dists/stable/$file" "$www/stranger/dists/stable/Release"
done
# late: E's repository signed by NEW four years on (gpg's clock ahead),
# past NEW's first expiry but not its extended one.
cp -a "$www/E" "$www/late"
late=$(($(date +%s) + 4 * 365 * 86400))
for kind in clearsign detach-sign; do
  file=InRelease
  [ "$kind" = clearsign ] || file=Release.gpg
  rm "$www/late/dists/stable/$file"
  GNUPGHOME=$gh gpg --batch --quiet --faked-system-time "$late!" --local-user "$new" --digest-algo SHA512 --armor \
    --"$kind" -o "$www/late/dists/stable/$file" "$www/late/dists/stable/Release" 2>/dev/null
done
unset GNUPGHOME
say "ok: the revoked key is refused by release.sh; evil, stranger and late made ($(elapsed))"

# 3. Each Debian's root, in its own network namespace, side by side.
"$here/readme-blocks.sh" "$repo/README.md" "$work/blocks" >/dev/null
for release in "${releases[@]}"; do
  check=$work/check-$release
  mkdir -p "$check" "$logs/$release"
  cp -r "$work/blocks" "$check/blocks"
  cp "$here/keyring-in-root.sh" "$check/"
  cp -a "$www" "$work/www-$release"
  set -m
  "$here/keyring-root.sh" "$cache/keyring-root-$release" "$release" "$check" "$work/www-$release" \
    "$port" "$logs/$release" "${versions[@]:0:3}" >"$logs/mmdebstrap-$release.log" 2>&1 </dev/null &
  roots+=($!)
  set +m
  say "$release: the admin's root, alongside ($(elapsed))"
done
failed=""
for i in "${!releases[@]}"; do
  release=${releases[i]}
  status=0
  wait "${roots[i]}" || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 5 "$logs/mmdebstrap-$release.log" >&2
    failed="$failed $release(mmdebstrap)"
  elif [ "$(cat "$logs/$release/status" 2>/dev/null)" != 0 ]; then
    tail -n 20 "$logs/$release/in-root.log" >&2
    failed="$failed $release"
  else
    grep '^keyring-in-root: \(ok\|probe\)' "$logs/$release/in-root.log" | sed "s/^/$release: /"
  fi
done
roots=()
[ -z "$failed" ] || die "the admin's root failed:$failed (logs: $logs)"
say "ok: ${releases[*]}: every version and key by apt-get upgrade, no warning; refusals as docs/release.md says"
