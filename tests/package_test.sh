#!/bin/sh
# Builds the .deb with CPack and checks it: architecture, version, Depends,
# file list; then unpacks it into a scratch root and runs the endpoint there.
# Usage: package_test.sh BUILD_DIR ARCH VERSION LIBS [EMULATOR...]
# LIBS: the packages Depends must name, comma-separated, or "none" for a
# statically linked endpoint.
set -eu
build=$1 arch=$2 version=$3 libs=$4
shift 4

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >/dev/null
deb="$scratch/out/getgroups_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no package $deb"

[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "architecture"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version"
depends=$(dpkg-deb -f "$deb" Depends)
if [ "$libs" = none ]; then
  [ -z "$depends" ] || fail "a static endpoint depends on: $depends"
else
  for lib in $(echo "$libs" | tr ',' ' '); do
    case "$depends" in *"$lib "*) ;; *) fail "Depends lacks $lib: $depends" ;; esac
  done
fi
case "$depends" in *libstdc++*) fail "Depends on libstdc++: $depends" ;; esac

files=$(dpkg-deb -c "$deb" | awk '{print $NF}' | grep -v '/$')
[ "$files" = "./usr/lib/cgi-bin/getgroups.cgi" ] || fail "file list: $files"

dpkg-deb -x "$deb" "$scratch/root"
endpoint="$scratch/root/usr/lib/cgi-bin/getgroups.cgi"
[ -x "$endpoint" ] || fail "not executable"
case "$arch" in
arm64) machine="ARM aarch64" ;;
amd64) machine="x86-64" ;;
*) machine="" ;;
esac
file -b "$endpoint" | grep -q "$machine" ||
  fail "not built for $arch: $(file -b "$endpoint")"
# Whatever /etc/quillbay/data.conf holds here, the reply is a CGI response.
"$@" "$endpoint" >"$scratch/response" || fail "exit status $?"
head -c 50 "$scratch/response" | grep -q '^Content-Type: application/json' ||
  fail "response: $(cat "$scratch/response")"
echo "ok: $(basename "$deb"): $depends"
