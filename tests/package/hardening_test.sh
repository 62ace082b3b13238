#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The shipped executable carries the distribution's hardening, as
# dpkg-buildflags (hardening=+all) asks for it and hardening-check reports
# it. Our own objects are checked too, for what a whole executable can't
# show:
# - control-flow protection (x86_64: IBT and SHSTK; aarch64: BTI and PAC) is
#   a property of every object, which the linker keeps only where all inputs
#   have it: each of ours must carry it, and the executable must wherever
#   the C library's start file does;
# - a static executable holds glibc's and GLib's own stack-protected and
#   fortified code, so its symbols prove nothing about ours: there, some
#   object of ours must call the stack protector, and a fortified function
#   where they can (below).
# On x86_64 hardening-check reads the shared executable. Lines it may report
# that are not failures of ours:
# - "Stack clash protection: unknown": it recognises the protection only by
#   the probing loop the compiler emits for a stack frame larger than a page
#   or of variable size, and the endpoint has none (the tool itself counts
#   "unknown" as no failure);
# - "Branch Protection: no": it looks for the AArch64 feature property,
#   which an x86-64 executable can't carry (x86's is the line above it);
# - "Control flow integrity: no": only where the start file lacks IBT and
#   SHSTK, see above.
# For arm64, which that tool can't disassemble, and for static executables,
# the ELF itself: GNU_RELRO, the stack protector's and fortified functions'
# symbols, and for shared ones PIE and BIND_NOW (a static executable is not
# PIE, see README, and binds nothing at run time).
# Fortification is checked where our objects can have it: a fortified
# build calls no plain printf, fprintf, vprintf, vfprintf, dprintf or
# vdprintf (glibc replaces those whatever the sizes), and where an object
# of ours calls such a function, or any _chk one, the executable (or, for
# a static one, our objects) must carry fortified calls. With the platform's
# writer our objects call none (memcpy with sizes the compiler can't know
# stays memcpy), and the output says that it is left out. A Debug build is
# not optimised, and fortification needs the optimiser: it is left out too.
# The notes are read in GNU readelf's spelling ("Properties: AArch64
# feature: BTI, PAC") and LLVM's ("Properties:    aarch64 feature: BTI,
# PAC"), whatever else a newer toolchain lists beside them (GCS), and an
# AArch64 object's build attributes where it has those instead (GCC 16).
# Usage: hardening_test.sh EXECUTABLE READELF x86_64|aarch64 shared|static
#        BUILD_TYPE COMPILER OBJECT...
set -eu
exe=$1 readelf=$2 machine=$3 linkage=$4 build_type=$5 compiler=$6
shift 6
. "$(dirname "$0")/../support/common.sh"
[ $# -gt 0 ] || fail "no objects of ours named"

fortified=yes
if [ "$build_type" = Debug ]; then
  fortified=no
  echo "not checked: fortified functions (a Debug build is not optimised)"
fi

case "$machine" in
x86_64) family=x86 wanted="IBT SHSTK" ;;
aarch64) family=AArch64 wanted="BTI PAC" ;;
*) fail "no control-flow protection known for $machine" ;;
esac
feature="$family feature: $(echo $wanted | sed 's/ /, /g')"
has_feature() {
  found=" $("$readelf" -n "$1" | sed -n "s/.*$family feature: *//Ip" |
    tr ',\n' '  ' | tr -s ' ') "
  # GCC 16 with binutils 2.45 and later writes an AArch64 object's features
  # as build attributes instead (readelf -A: "Tag_Feature_BTI:	1 (0x1)",
  # LLVM's "Tag_Feature_BTI: 1"); the linker turns them into the note.
  if [ "$family" = AArch64 ]; then
    found="$found $("$readelf" -A "$1" 2>/dev/null |
      sed -n 's/^ *Tag_Feature_\([A-Z]*\):[[:space:]]*1\([[:space:]].*\)\{0,1\}$/\1/p' | xargs) "
  fi
  for want in $wanted; do
    case "$found" in *" $want "*) ;; *) return 1 ;; esac
  done
}
for object in "$@"; do
  has_feature "$object" || fail "$(basename "$object") lacks $feature"
done
if [ "$linkage" = static ]; then start=crt1.o; else start=Scrt1.o; fi
start=$("$compiler" -print-file-name=$start)
[ -f "$start" ] || fail "no start file $start"
start_has_feature=no
if has_feature "$start"; then start_has_feature=yes; fi

# The functions our objects call from elsewhere, one name a line.
undefined() { "$readelf" -sW "$1" | awk '$7 == "UND" && $8 != "" { print $8 }'; }
if [ "$fortified" = yes ]; then
  can_fortify=no
  for object in "$@"; do
    calls=$(undefined "$object")
    plain=$(echo "$calls" | grep -xE 'v?f?printf|v?dprintf' | xargs)
    [ -z "$plain" ] || fail "$(basename "$object") calls $plain, not fortified"
    # __stack_chk_fail ends otherwise.
    if echo "$calls" | grep -qE '^__[a-z0-9_]+_chk$'; then can_fortify=yes; fi
  done
  if [ "$can_fortify" = no ]; then
    fortified=no
    echo "not checked: fortified functions (no object of ours calls one that" \
      "fortification replaces whatever the sizes)"
  fi
fi

if [ "$machine" = x86_64 ] && [ "$linkage" = shared ]; then
  options=
  [ "$fortified" = yes ] || options=--nofortify
  # shellcheck disable=SC2086 # no word or one
  command -v hardening-check >/dev/null ||
    fail "no hardening-check: install devscripts"
  report=$(hardening-check $options "$exe") || true
  echo "$report"
  echo "$report" | sed 1d | while IFS= read -r line; do
    case "$line" in
    "" | *": yes" | *": yes "*) ;;
    " Stack clash protection: unknown, no -fstack-clash-protection instructions found") ;;
    " Branch Protection: no, not found!") ;;
    " Control flow integrity: no, not found!")
      [ "$start_has_feature" = no ] ||
        fail "hardening-check: $line, though $start has $feature" ;;
    " Fortify Source functions: "*" (ignored)") [ "$fortified" = no ] ||
      fail "hardening-check: $line" ;;
    *) fail "hardening-check: $line" ;;
    esac
  done || exit 1
  for name in "Position Independent Executable" "Stack protected" \
    "Read-only relocations" "Immediate binding"; do
    echo "$report" | grep -q "^ $name: yes" || fail "hardening-check: no $name"
  done
  echo "ok: $(basename "$exe") is hardened ($machine, $linkage, $build_type)"
  exit 0
fi

header=$("$readelf" -h "$exe") segments=$("$readelf" -lW "$exe")
dynamic=$("$readelf" -dW "$exe")
if [ "$linkage" = static ]; then
  symbols=$(for object in "$@"; do "$readelf" -sW "$object"; done)
  whose="our objects"
else
  symbols=$("$readelf" -sW "$exe")
  whose=$(basename "$exe")
fi
echo "$segments" | grep -q GNU_RELRO || fail "no GNU_RELRO segment"
echo "$symbols" | grep -q ' __stack_chk_fail$' ||
  echo "$symbols" | grep -q ' __stack_chk_fail@' ||
  fail "no stack protector in $whose"
# A fortified function's name ends in _chk (__printf_chk, __memcpy_chk), as
# the stack protector's __stack_chk_fail does not.
if [ "$fortified" = yes ]; then
  echo "$symbols" | grep -qE ' __[a-z0-9_]+_chk(@[^ ]*)?( \([0-9]+\))?$' ||
    fail "no fortified functions in $whose"
fi
if [ "$start_has_feature" = yes ]; then
  has_feature "$exe" || fail "$start has $feature, $(basename "$exe") not"
fi
if [ "$linkage" = shared ]; then
  echo "$header" | grep -qE 'Type:.*DYN' || fail "not PIE"
  echo "$dynamic" | grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' ||
    fail "no BIND_NOW"
fi
echo "ok: $(basename "$exe") is hardened ($machine, $linkage, $build_type)"
