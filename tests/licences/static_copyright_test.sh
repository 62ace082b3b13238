#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The static build's copyright file, read against the linker's map on its
# own: every package whose archive the link took members from has a stanza
# (Files: embedded/SOURCE/*) with copyright lines, a licence and its version,
# each licence it names has its text in the file, and no stanza names a
# package the link did not take. The map's relative names are LINK_DIR's,
# the folder the linker ran in; archives in BUILD_DIR are the project's own.
# With ROOT, a cross build's sysroot, the owners are the packages its own
# dpkg records (ROOT/var/lib/dpkg/info/*.list, ROOT/var/lib/dpkg/status)
# list, and each SOURCE named (a grep pattern: glibc, gcc-[0-9]*) must have
# its stanza too.
# Usage: static_copyright_test.sh LINK_MAP LINK_DIR BUILD_DIR COPYRIGHT
#          [ROOT [SOURCE...]]
set -eu
map=$1
link_dir=$2
build=$(realpath "$3")
copyright=$4
shift 4
root=""
if [ $# -ge 1 ]; then
  root=$(realpath "$1")
  shift
fi
. "$(dirname "$0")/../support/common.sh"

[ -f "$copyright" ] || fail "no $copyright"
# The archives ld lists under "Archive member included", then their owners.
(cd "$link_dir" && awk '/^Archive member included/ { m = 1; next }
  /^(Discarded input sections|Memory Configuration)/ { exit }
  m && /^[^ (]+\.a\(/ { sub(/\(.*/, ""); print }' "$map" |
  sort -u | xargs -r realpath) >"$scratch/archives"
[ -s "$scratch/archives" ] || fail "$map names no archive"
: >"$scratch/expected"
while read -r archive; do
  case $archive in "$build"/*) continue ;; esac
  if [ -z "$root" ]; then
    package=$(dpkg -S "$archive" | sed 's/: .*//')
    dpkg-query -W -f='${source:Package} ${Version}\n' "$package" \
      >>"$scratch/expected"
    continue
  fi
  # The sysroot's package whose file list has the archive (merged /usr:
  # /usr/lib may be listed as /lib), and its status entry's source.
  path=${archive#"$root"}
  [ "$path" != "$archive" ] || fail "$archive is outside the sysroot $root"
  list=$(grep -lxF -e "$path" -e "${path#/usr}" "$root"/var/lib/dpkg/info/*.list |
    head -1) || fail "no package of $root owns $archive"
  package=$(basename "$list" .list)
  package=${package%%:*}
  awk -v p="$package" '$0 == "Package: " p { e = 1; next } /^Package: / { e = 0 }
    e && /^Version: / { v = $2 } e && /^Source: / { s = $2 }
    END { if (s == "") s = p; print s, v }' "$root/var/lib/dpkg/status" \
    >>"$scratch/expected"
done <"$scratch/archives"
sort -u -o "$scratch/expected" "$scratch/expected"
[ -s "$scratch/expected" ] || fail "the link embedded no package"

sed -n 's|^Files: embedded/\([^/]*\)/\*$|\1|p' "$copyright" | sort >"$scratch/stanzas"
cut -d' ' -f1 "$scratch/expected" | sort -u | diff - "$scratch/stanzas" >"$scratch/diff" ||
  fail "stanzas against the link map (< only in the map, > only in the file):
$(cat "$scratch/diff")"

# Each stanza: Copyright lines, a licence whose text is in the file, and the
# version the link took.
while read -r source version; do
  awk -v f="Files: embedded/$source/*" '$0 == f { p = 1 } p && /^$/ { exit }
    p' "$copyright" >"$scratch/stanza"
  grep -q '^Copyright:' "$scratch/stanza" && [ "$(sed -n '/^Copyright:/,/^[^ ]/p' "$scratch/stanza" | grep -c '^ ')" -gt 0 ] ||
    fail "$source: no copyright lines"
  licence=$(sed -n 's/^License: //p' "$scratch/stanza")
  [ -n "$licence" ] || fail "$source: no licence"
  grep -q " ${version}[ ;)]" "$scratch/stanza" || fail "$source: not version $version"
  awk -v l="License: $licence" '$0 == l { t = 1; next } t && /^ / { n++ }
    t && !/^ / { t = 0 } END { exit n < 10 }' "$copyright" ||
    fail "$source: no text of $licence"
done <"$scratch/expected"
for source in "$@"; do
  grep -qx "$source" "$scratch/stanzas" ||
    fail "no stanza for $source: the stanzas are $(tr '\n' ' ' <"$scratch/stanzas")"
done
echo "ok: a stanza for each of $(tr '\n' ' ' <"$scratch/stanzas")"
