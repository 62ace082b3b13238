#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The static package's copyright file: OWN, then for each embedded package
# (PACKAGE|VERSION|SOURCE|SOURCE_VERSION, from the link map) a stanza with
# its copyright lines, taken from its own /usr/share/doc/PACKAGE/copyright,
# and the licence under which its part of the executable comes; then the
# full texts of those licences, which travel with the executable.
# Usage: static-copyright.sh OWN OUT ENTRY...
# Environment: GETGROUPS_ROOT, a sysroot whose packages the entries are: the
# copyright files are then its own usr/share/doc/PACKAGE/copyright.
set -eu
# The lines are sorted the same whatever the builder's locale.
export LC_ALL=C
own=$1
out=$2
shift 2

# copyright_lines FILE: the holders a package names: the Copyright fields of
# a machine-readable file, or the "Copyright ..." lines of a free-form one.
copyright_lines() {
  if head -1 "$1" | grep -q '^Format:'; then
    awk '/^Copyright:/ { sub(/^Copyright: */, ""); print; c = 1; next }
      c && /^[ \t]/ { sub(/^[ \t]+/, ""); print; next } { c = 0 }' "$1"
  else
    sed -n 's/^[ \t]*\(Copyright\( (C)\| ©\)\? *[0-9].*\)/\1/p' "$1"
  fi | sed 's/^Copyright\( (C)\| ©\)\? *//; /^\.\?$/d' | sort -u |
    sed 's/^/ /'
}

# dep5_text FILE NAME: the text of licence NAME in a machine-readable file.
dep5_text() {
  # The first such field followed by text; a Files stanza may name the
  # licence alone.
  awk -v name="$2" '$0 == "License: " name { t = 1; n = 0; next }
    t && /^[ \t]/ { print; n++; next } t && n { exit } { t = 0 }' "$1"
}

# common_text NAME: a licence text of base-files, as a paragraph's lines.
common_text() {
  sed 's/^[ \t]*$/./; s/^/ /' "/usr/share/common-licenses/$1"
}

cp "$own" "$out"
texts=""
for entry in "$@"; do
  IFS='|' read -r package version source source_version <<ENTRY
$entry
ENTRY
  doc=/usr/share/doc/${package%%:*}/copyright
  file=${GETGROUPS_ROOT:-}$doc
  [ -f "$file" ] || { echo "$0: $package has no $file" >&2; exit 1; }
  # The licence of what the link takes from each source: what Debian's
  # copyright file gives for those libraries.
  case $source in
  glib2.0 | glibc) licence=LGPL-2.1+ text=common:LGPL-2.1 ;;
  gcc-*) licence="GPL-3+ with GCC-exception-3.1" text=common:GPL-3 ;;
  jansson) licence=Expat text=dep5 ;;
  pcre2)
    licence="BSD-3-clause-Cambridge with BINARY LIBRARY-LIKE PACKAGES exception"
    text=dep5
    ;;
  # GLib's profiler hooks, libsysprof-capture: under its own licence, for
  # static linking, whatever the rest of sysprof's is.
  sysprof) licence=BSD-2-Clause-Patent text=dep5 ;;
  *)
    echo "$0: the endpoint embeds $package (source $source), whose licence" \
      "this script doesn't know: add it" >&2
    exit 1
    ;;
  esac
  {
    echo
    echo "Files: embedded/$source/*"
    echo "Copyright:"
    copyright_lines "$file"
    echo "License: $licence"
    if [ "$text" = dep5 ]; then
      dep5_text "$file" "$licence"
    fi
    echo "Comment: linked into usr/lib/cgi-bin/getgroups.cgi from $package"
    echo " $version (source $source $source_version); that package's"
    echo " $doc has every notice."
  } >>"$out"
  [ "$text" = dep5 ] || case " $texts " in
  *" ${text#common:} "*) ;;
  *) texts="$texts ${text#common:}" ;;
  esac
done
for name in $texts; do
  case $name in
  LGPL-2.1) short=LGPL-2.1+ ;;
  GPL-3) short="GPL-3+ with GCC-exception-3.1" ;;
  esac
  {
    echo
    echo "License: $short"
    if [ "$name" = GPL-3 ]; then
      echo " The GCC Runtime Library Exception 3.1 allows the executable that"
      echo " the runtime is linked into to be conveyed under any terms."
      echo " ."
    fi
    common_text "$name"
  } >>"$out"
done
