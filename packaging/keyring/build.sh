#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Builds getgroups-archive-keyring, the package that installs the apt
# repository's public keys as /usr/share/keyrings/getgroups-archive-keyring.pgp
# (where getgroups.sources' Signed-By points), into OUTDIR, and prints the
# .deb's path. KEYRING is the binary OpenPGP keyring (gpg --export) it must
# hold; PREVIOUS is the keyring package the repository holds now, if any.
#   - KEYRING byte for byte the keyring PREVIOUS holds: PREVIOUS itself is
#     copied to OUTDIR, so that a release that leaves the keys as they were
#     publishes the same .deb under the same version, which reprepro takes
#     as no change;
#   - otherwise version PREVIOUS + 1 (1 without PREVIOUS): a new key, a new
#     expiry date or a revocation changes the keyring's bytes, and apt
#     upgrades to it. Its changelog is PREVIOUS's with an entry on top that
#     lists the keys.
# The date of that entry, and every mtime, is the newest time in KEYRING
# (a key made, a signature: an expiry set, a revocation), later than
# PREVIOUS's entry, so that the same arguments give the same bytes with
# the same dpkg-deb, whoever builds it when: owners root, modes 0755 and
# 0644 whatever the umask.
# Needs gpg, dpkg-deb, gzip.
# Usage: packaging/keyring/build.sh [--previous DEB] KEYRING OUTDIR
set -eu

name=getgroups-archive-keyring
fail() {
  echo "keyring: $*" >&2
  exit 1
}
previous=""
if [ "${1:-}" = --previous ]; then
  previous=${2:?} && shift 2
fi
[ $# -eq 2 ] || {
  echo "usage: $0 [--previous DEB] KEYRING OUTDIR" >&2
  exit 2
}
keyring=$1 outdir=$2
here=$(cd "$(dirname "$0")" && pwd)
[ -s "$keyring" ] || fail "no keyring at $keyring"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
umask 022
export LC_ALL=C TZ=UTC

# The keys, read by a gpg of their own: a binary keyring of public keys
# only (apt reads Signed-By files with other names than .asc as binary).
mkdir -m 700 "$work/gnupg"
export GNUPGHOME="$work/gnupg"
[ "$(head -c 5 "$keyring")" != "-----" ] || fail "$keyring is ASCII-armoured; give gpg --export's binary output"
gpg --batch --with-colons --fixed-list-mode --show-keys "$keyring" >"$work/keys" 2>"$work/gpg.log" ||
  fail "$keyring is no OpenPGP keyring: $(tail -n 2 "$work/gpg.log" | paste -sd ' ')"
! grep -q '^sec' "$work/keys" || fail "$keyring holds a secret key"
grep -q '^pub' "$work/keys" || fail "$keyring holds no key"
epoch=$(gpg --batch --list-packets "$keyring" 2>/dev/null |
  sed -n 's/.*created \([0-9]*\).*/\1/p' | sort -n | tail -n 1)
[ -n "$epoch" ] || fail "$keyring has no dated packet"

mkdir -p "$outdir"
if [ -n "$previous" ]; then
  [ "$(dpkg-deb -f "$previous" Package)" = "$name" ] || fail "$previous is not a $name package"
  old_version=$(dpkg-deb -f "$previous" Version)
  case $old_version in '' | *[!0-9]*) fail "$previous has version '$old_version', not a number" ;; esac
  mkdir "$work/previous"
  dpkg-deb -x "$previous" "$work/previous"
  if cmp -s "$keyring" "$work/previous/usr/share/keyrings/$name.pgp"; then
    cmp -s "$previous" "$outdir/$(basename "$previous")" || cp "$previous" "$outdir/"
    echo "$outdir/$(basename "$previous")"
    exit 0
  fi
  version=$((old_version + 1))
  gzip -dc "$work/previous/usr/share/doc/$name/changelog.gz" >"$work/changelog.previous"
  # The entry must be later than the one before it.
  old_date=$(sed -n 's/^ -- .*>  \(.*\)$/\1/p' "$work/changelog.previous" | head -n 1)
  old_epoch=$(date -d "$old_date" +%s) || fail "$previous's changelog has no date"
  [ "$epoch" -gt "$old_epoch" ] || epoch=$((old_epoch + 1))
else
  version=1
  : >"$work/changelog.previous"
fi

# The changelog entry: each key's fingerprint, user IDs and expiry, so
# that an admin can read in /usr/share/doc which keys apt trusts.
{
  printf '%s (%s) stable; urgency=medium\n\n' "$name" "$version"
  echo "  * The keys that sign the getgroups apt repository:"
  awk -F: '
    function day(t) { return t == "" ? "" : strftime("%Y-%m-%d", t) }
    $1 == "pub" {
      state = $2 == "r" ? "revoked" : $7 == "" ? "no expiry" : "expires " day($7)
      want_fpr = 1; next
    }
    $1 == "fpr" && want_fpr { printf "    - %s (%s)\n", $10, state; want_fpr = 0; next }
    $1 == "uid" { printf "      %s\n", $10 }
  ' "$work/keys"
  printf '\n -- %s  %s\n' "$(sed -n 's/^Maintainer: //p' "$here/control")" \
    "$(date -u -R -d "@$epoch")"
  [ ! -s "$work/changelog.previous" ] || printf '\n'
  cat "$work/changelog.previous"
} >"$work/changelog"

root=$work/root
doc=$root/usr/share/doc/$name
mkdir -p "$root/DEBIAN" "$root/usr/share/keyrings" "$doc"
cp "$keyring" "$root/usr/share/keyrings/$name.pgp"
cp "$here/copyright" "$doc/copyright"
gzip -9nc "$work/changelog" >"$doc/changelog.gz"
(cd "$root" && find usr -type f | sort | xargs md5sum) >"$root/DEBIAN/md5sums"
# Installed-Size as dpkg-gencontrol counts it: each file's KiB rounded up,
# one for each folder (du's figure depends on the file system).
size=$(cd "$root" && find usr -printf '%y %s\n' |
  awk '$1 == "d" { n++; next } { n += int(($2 + 1023) / 1024) } END { print n }')
sed -e "s/@VERSION@/$version/" -e "s/@INSTALLED_SIZE@/$size/" "$here/control" >"$root/DEBIAN/control"
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
find "$root" -exec touch -h -d "@$epoch" {} +
deb=$outdir/${name}_${version}_all.deb
SOURCE_DATE_EPOCH=$epoch dpkg-deb --root-owner-group -Zxz -z6 --build "$root" "$deb" >/dev/null
echo "$deb"
