#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Two builds of the same sources must give byte-identical .debs for the same
# SOURCE_DATE_EPOCH, however the builders differ in what Debian's reprotest
# varies: the build path (another name and depth), the sources' mtimes (two
# years older), the clock (faketime, three years ahead), the time zone, the
# locale, the kernel release uname gives (2.6.x) and the umask (022 against
# 077). The 077 build's .deb must also have the modes Debian asks for
# (directories 0755, ar members 0644) and pass lintian.
# The .deb is the source package's for ARCH (getgroups-static's with
# --static), as Debian builds it (tests/support/source_deb.sh:
# dpkg-buildpackage, which takes SOURCE_DATE_EPOCH from debian/changelog).
# Usage: reproducible_test.sh SOURCE_DIR ARCH [--static]
set -eu
source=$1 arch=$2 flavour=${3:-}
. "$(dirname "$0")/common.sh"

# build_deb TREE UMASK [ENV...]: the sources in TREE (a folder of its own)
# built by a builder with that umask and environment; prints the path of
# its .deb.
build_deb() {
  tree=$1
  mask=$2
  shift 2
  # shellcheck disable=SC2086 # the option, or nothing
  (umask "$mask" && env "$@" sh "$(dirname "$0")/../support/source_deb.sh" \
    $flavour "$tree" "$arch")
}

copy_sources "$scratch/a/getgroups"
a=$(build_deb "$scratch/a/getgroups" 022 TZ=UTC LC_ALL=C)
b_tree="$scratch/a-folder-with-a-much-longer-name/and/deeper/b/getgroups"
copy_sources "$b_tree"
find "$b_tree" -exec touch -h -d '2 years ago' {} +
b=$(build_deb "$b_tree" 077 TZ=KIRI-14 LC_ALL=C.UTF-8 \
  setarch "$(uname -m)" --uname-2.6 faketime -f '+3y')
if ! cmp "$a" "$b"; then
  for deb in "$a" "$b"; do
    dpkg-deb -I "$deb" >"$deb.info"
    dpkg-deb -c "$deb" >"$deb.list"
    ar tv "$deb" >"$deb.ar"
    mkdir -p "$deb.x" && dpkg-deb -R "$deb" "$deb.x"
  done
  for part in info list ar; do diff "$a.$part" "$b.$part" || true; done
  diff -r "$a.x" "$b.x" || true
  fail "the two builds differ"
fi

# Modes of the build under umask 077.
ar tv "$b" | awk '$1 != "rw-r--r--" { bad = 1; print } END { exit bad }' ||
  fail "ar members that are not 0644"
dpkg-deb -c "$b" | awk '/^d/ && $1 != "drwxr-xr-x" { bad = 1; print }
  END { exit bad }' || fail "directories that are not 0755"
# lintian's temporary files (mldbm-elf-*) go with the scratch folder.
TMPDIR=$scratch lintian --fail-on error,warning "$b" >"$scratch/lintian" 2>&1 || {
  cat "$scratch/lintian"
  fail "lintian on the build under umask 077"
}

# The assertion names the source file by its path in the tree.
dpkg-deb --fsys-tarfile "$a" | tar -xO ./usr/lib/cgi-bin/getgroups.cgi >"$scratch/exe"
if grep -q "$scratch" "$scratch/exe"; then fail "a build path in $(basename "$a")'s endpoint"; fi
echo "ok: $(basename "$a") identical from both builders" \
  "(SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH, $(sha256sum <"$a" | cut -c1-16))"
