#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The hardening flags of every target of ours hold each one that this
# release's dpkg-buildflags asks of a package built for ARCH with
# hardening=+all: stack protector and clash protection, control-flow
# protection, format checks, fortification, relro and immediate binding. A
# release that asks for more fails here until the build gives it. The
# fortification level is met by a -D_FORTIFY_SOURCE of ours or by the
# compiler's own, at least as high; a Debug build, not optimised, has none.
# Usage: buildflags_test.sh ARCH BUILD_TYPE COMPILER FLAG...
set -eu
arch=$1 build_type=$2 compiler=$3
shift 3
. "$(dirname "$0")/../support/common.sh"
command -v dpkg-buildflags >/dev/null || fail "no dpkg-buildflags: install dpkg-dev"

ours=" $(echo "$*" | sed 's/LINKER:/-Wl,/g') "
asked=$(for kind in CPPFLAGS CXXFLAGS LDFLAGS; do
  DEB_HOST_ARCH=$arch DEB_BUILD_MAINT_OPTIONS=hardening=+all \
    dpkg-buildflags --get $kind
done | tr ' ' '\n' | grep -E '^-(fstack-|fcf-|mbranch-|D_FORTIFY_SOURCE|Wformat|Werror=format|Wl,-z,)' | sort -u)
[ -n "$asked" ] || fail "dpkg-buildflags asks for no hardening"
for flag in $asked; do
  case "$flag" in
  -D_FORTIFY_SOURCE=*)
    level=${flag#*=}
    if [ "$build_type" = Debug ]; then
      echo "not checked: $flag (a Debug build is not optimised)"
      continue
    fi
    case "$ours" in *" $flag "*) continue ;; esac
    own=$("$compiler" -O2 -dM -E -x c++ /dev/null |
      sed -n 's/^#define _FORTIFY_SOURCE //p')
    if [ -z "$own" ] || [ "$own" -lt "$level" ]; then
      fail "dpkg-buildflags asks for $flag; ours: $* (the compiler's: ${own:-none})"
    fi
    ;;
  *)
    case "$ours" in *" $flag "*) ;; *) fail "dpkg-buildflags asks for $flag; ours: $*" ;; esac
    ;;
  esac
done
echo "ok: every hardening flag dpkg-buildflags asks for $arch:" "$(echo "$asked" | tr '\n' ' ')"
