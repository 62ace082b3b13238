#!/bin/sh
# SPDX-License-Identifier: MIT
# The shipped executable carries the distribution's hardening. On x86_64
# hardening-check reads it (control-flow protection aside: the C library's
# start files aren't built with it). For arm64, which that tool can't
# disassemble, and for static executables, whose symbols it looks for among
# the dynamic ones, the ELF itself: GNU_RELRO, the stack protector's and
# fortified functions' symbols, and for shared ones PIE and BIND_NOW (a
# static executable is not PIE, see README, and binds nothing at run time).
# Usage: hardening_test.sh EXECUTABLE READELF x86_64|aarch64 shared|static
set -eu
exe=$1 readelf=$2 machine=$3 linkage=$4
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$machine" = x86_64 ] && [ "$linkage" = shared ]; then
  hardening-check --nocfprotection "$exe" || fail "hardening-check"
  exit 0
fi

header=$("$readelf" -h "$exe") segments=$("$readelf" -lW "$exe")
dynamic=$("$readelf" -dW "$exe") symbols=$("$readelf" -sW "$exe")
echo "$segments" | grep -q GNU_RELRO || fail "no GNU_RELRO segment"
echo "$symbols" | grep -q '__stack_chk_fail' || fail "no stack protector"
echo "$symbols" | grep -qE '__[a-z]+_chk' || fail "no fortified functions"
if [ "$linkage" = shared ]; then
  echo "$header" | grep -qE 'Type:.*DYN' || fail "not PIE"
  echo "$dynamic" | grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' ||
    fail "no BIND_NOW"
fi
echo "ok: $(basename "$exe") is hardened ($machine, $linkage)"
