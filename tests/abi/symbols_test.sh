#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The writer's operations must keep their C names: a platform's libcgihelper
# exports cgi_response_print_content_type, not a C++-mangled name. Checks the
# executable's symbols and the library's; with the platform's library, that
# the executable needs its SONAME. The library has the four functions the
# endpoint calls, and cgi_response_vprint where it is said to have five
# (this project's writer always does).
# Usage: symbols_test.sh NM READELF EXECUTABLE LIBRARY bundled|system 4|5
set -eu
nm=$1 readelf=$2 exe=$3 lib=$4 mode=$5 count=$6
. "$(dirname "$0")/../support/common.sh"

names="cgi_response_print_content_type cgi_response_print_content_length
  cgi_response_print_crlf cgi_response_print"
exe_symbols=$("$nm" "$exe")
case "$lib" in
*.a) lib_symbols=$("$nm" --defined-only "$lib") ;;
*) lib_symbols=$("$nm" -D --defined-only "$lib") ;;
esac

for symbols in "$exe_symbols" "$lib_symbols"; do
  if echo "$symbols" | grep -E '_Z[0-9]+cgi_response'; then
    fail "C++-mangled writer symbols"
  fi
done
library_names=$names
[ "$count" = 4 ] || library_names="$names cgi_response_vprint"
for name in $library_names; do
  echo "$lib_symbols" | grep -qE " T $name\$" || fail "library lacks $name"
done
for name in $names; do
  echo "$exe_symbols" | grep -qE " [TU] $name\$" || fail "executable lacks $name"
done

if [ "$mode" = system ]; then
  soname=$("$readelf" -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ -n "$soname" ] || fail "$lib has no SONAME"
  "$readelf" -d "$exe" | grep -q "(NEEDED).*\[$soname\]" ||
    fail "executable does not need $soname"
  echo "NEEDED $soname"
fi
echo "ok: C names in $(basename "$exe") and $(basename "$lib")"
