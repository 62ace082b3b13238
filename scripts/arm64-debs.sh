# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Sourced by the scripts that assemble arm64 trees from Debian's packages.
# Needs the arm64 architecture in apt's lists (scripts/install-deps.sh).
# Packages are named as apt names them for an arm64 tree: NAME:arm64, or
# NAME alone for one built for all architectures.

# arm64_depends PACKAGE...: the packages they depend or pre-depend on, as
# this release's archive resolves them for arm64, with the section each is
# in: "NAME SECTION" per line. Each alternative counts, and for a virtual
# package the first that provides it.
arm64_depends() {
  # shellcheck disable=SC2046 # one word per package
  apt-cache show --no-all-versions $(apt-cache depends --no-recommends \
    --no-suggests --no-conflicts --no-breaks --no-replaces --no-enhances \
    "$@" | awk '
    /^ *\|?(Pre)?Depends: / { name = $2; virtual = (name ~ /^</); if (!virtual) print name; next }
    /^    / && virtual { print $1; virtual = 0; next }
    { virtual = 0 }' | sort -u) 2>/dev/null | awk '
    /^Package: / { name = $2 } /^Architecture: / { arch = $2 }
    /^Section: / { section = $2 }
    /^$/ && name != "" { print (arch == "all" ? name : name ":" arch), section; name = "" }
    END { if (name != "") print (arch == "all" ? name : name ":" arch), section }'
}

# arm64_closure SECTIONS PACKAGE...: the packages named and, recursively,
# those of their dependencies in one of the archive sections SECTIONS (e.g.
# "libs libdevel"), one per line, sorted. A dependency in another section
# (an init system, a shell, a compiler) is left out with what it needs.
arm64_closure() {
  sections=" $1 "
  shift
  seen=" " todo="$*"
  while [ -n "$todo" ]; do
    for package in $todo; do seen="$seen$package "; done
    # shellcheck disable=SC2086 # one word per package
    todo=$(arm64_depends $todo | while read -r name section; do
      case "$sections" in *" $section "*) ;; *) continue ;; esac
      case "$seen" in *" $name "*) ;; *) echo "$name" ;; esac
    done | sort -u)
  done
  # shellcheck disable=SC2086 # one word per package
  printf '%s\n' $seen | grep -v '^$' | sort
}

# arm64_debs FOLDER PACKAGE...: sets $debs to the file names of the packages
# as apt would fetch them now, one per line, sorted (what a cache's stamp
# compares), and downloads them into FOLDER unless all are there.
arm64_debs() {
  folder=$1
  shift
  # shellcheck disable=SC2086 # one word per package
  debs=$(apt-get download --print-uris "$@" | awk '{print $2}' | sort)
  [ -n "$debs" ] || return 1
  mkdir -p "$folder"
  for file in $debs; do
    if ! [ -f "$folder/$file" ]; then
      (cd "$folder" && apt-get download -qq "$@")
      break
    fi
  done
}
