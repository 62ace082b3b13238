#!/bin/sh
# SPDX-License-Identifier: MIT
# The shipped executable carries the distribution's hardening. On x86_64
# hardening-check reads it (control-flow protection aside: the C library's
# start files aren't built with it). For arm64, which that tool can't
# disassemble, and for static executables, whose symbols it looks for among
# the dynamic ones, the ELF itself: GNU_RELRO, the stack protector's and
# fortified functions' symbols, and for shared ones PIE and BIND_NOW (a
# static executable is not PIE, see README, and binds nothing at run time).
# A Debug build is not optimised, and fortification needs the optimiser: it
# is checked for everything else, and the output says when it is left out.
# Usage: hardening_test.sh EXECUTABLE READELF x86_64|aarch64 shared|static
#        BUILD_TYPE
set -eu
exe=$1 readelf=$2 machine=$3 linkage=$4 build_type=$5
. "$(dirname "$0")/../support/common.sh"

fortified=yes
if [ "$build_type" = Debug ]; then
  fortified=no
  echo "not checked: fortified functions (a Debug build is not optimised)"
fi

if [ "$machine" = x86_64 ] && [ "$linkage" = shared ]; then
  if [ "$fortified" = yes ]; then
    hardening-check --nocfprotection "$exe" || fail "hardening-check"
  else
    hardening-check --nocfprotection --nofortify "$exe" ||
      fail "hardening-check"
  fi
  exit 0
fi

header=$("$readelf" -h "$exe") segments=$("$readelf" -lW "$exe")
dynamic=$("$readelf" -dW "$exe") symbols=$("$readelf" -sW "$exe")
echo "$segments" | grep -q GNU_RELRO || fail "no GNU_RELRO segment"
echo "$symbols" | grep -q '__stack_chk_fail' || fail "no stack protector"
# A fortified function's name ends in _chk (__printf_chk, __memcpy_chk), as
# the stack protector's __stack_chk_fail does not.
if [ "$fortified" = yes ]; then
  echo "$symbols" | grep -qE ' __[a-z0-9_]+_chk(@[^ ]*)?$' ||
    fail "no fortified functions"
fi
if [ "$linkage" = shared ]; then
  echo "$header" | grep -qE 'Type:.*DYN' || fail "not PIE"
  echo "$dynamic" | grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' ||
    fail "no BIND_NOW"
fi
echo "ok: $(basename "$exe") is hardened ($machine, $linkage, $build_type)"
