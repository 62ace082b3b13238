#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Staged installs, as a firmware image is put together: DESTDIR with prefix
# /usr gives usr/lib/cgi-bin/getgroups.cgi and its copyright file (the
# endpoint alone when only the endpoint component is installed), and
# nothing of Debian's; the package's own component debian puts the server
# setups in etc/; another prefix keeps everything below it, the setups in
# its etc/; the folders are 0755 and the files 0755 or 0644 under any
# umask; the data component alone stages the data file where the endpoint
# reads it; a build configured with an absolute GETGROUPS_CGI_DIR puts the
# endpoint there under DESTDIR instead.
# Usage: staged_install_test.sh SOURCE_DIR BUILD_DIR DATA_FILE DATA_SOURCE
#        [CMAKE_ARGS...]
set -eu
source=$1 build=$2 data_file=$3 data_source=$4
shift 4
. "$(dirname "$0")/../support/common.sh"

check_staged() { # STAGE_DIR RELATIVE_PATH: the endpoint there and only there
  found=$(cd "$1" && find . -name getgroups.cgi)
  [ "$found" = "./$2" ] && [ -x "$1/$2" ] ||
    fail "want $2, staged: $(cd "$1" && find . -type f)"
  echo "ok: $2"
}

# A plain install, as an image's recipe runs it, stages what every image
# needs and nothing more: the endpoint and its copyright file. The server
# setups, README.Debian, the changelog, the notes, the sample and lintian's
# overrides are the package's alone (a Yocto recipe would fail its
# installed-vs-shipped check on them).
DESTDIR="$scratch/default" cmake --install "$build" --prefix /usr >/dev/null
check_staged "$scratch/default" usr/lib/cgi-bin/getgroups.cgi
files=$(cd "$scratch/default" && find . ! -type d | sort)
[ "$files" = "./usr/lib/cgi-bin/getgroups.cgi
./usr/share/doc/getgroups/copyright" ] ||
  fail "a plain install staged more than the endpoint and its copyright: $files"
echo "ok: a plain install stages the endpoint and its copyright file alone"

# The package's component debian: the setups in the prefix's etc/, which
# for /usr is /etc.
DESTDIR="$scratch/debian" cmake --install "$build" --prefix /usr \
  --component debian >/dev/null
[ ! -e "$scratch/debian/usr/lib/cgi-bin/getgroups.cgi" ] ||
  fail "--component debian staged the endpoint"

# Under a prefix of the image's own, nothing lands outside it, from the
# plain install or the component debian: not among the paths each install
# says it wrote, not in DESTDIR. (What cmake says, not the build's
# install_manifest files, which any other install of the build, run
# alongside, rewrites.)
{ DESTDIR="$scratch/fw" cmake --install "$build" --prefix /opt/fw &&
  DESTDIR="$scratch/fw" cmake --install "$build" --prefix /opt/fw \
    --component debian; } >"$scratch/fw.log"
written=$(sed -n 's/^-- \(Installing\|Up-to-date\): //p' "$scratch/fw.log")
[ -n "$written" ] || fail "--prefix /opt/fw: no path in cmake's output: $(cat "$scratch/fw.log")"
outside=$(printf '%s\n' "$written" | grep -v "^$scratch/fw/opt/fw/" || true)
[ -z "$outside" ] || fail "--prefix /opt/fw wrote outside it: $outside"
outside=$(cd "$scratch/fw" && find . -path ./opt/fw -prune -o -type f -print)
[ -z "$outside" ] || fail "--prefix /opt/fw wrote outside it: $outside"
for setup in apache2/conf-available/getgroups.conf \
  lighttpd/conf-available/50-getgroups.conf; do
  [ -f "$scratch/fw/opt/fw/etc/$setup" ] || fail "no opt/fw/etc/$setup"
  [ -f "$scratch/debian/etc/$setup" ] ||
    fail "--prefix /usr --component debian: no etc/$setup"
done
echo "ok: --prefix /opt/fw writes below DESTDIR/opt/fw alone, the setups in its etc/"

# The web server's user reaches the endpoint whoever installed it; the
# package's files are as open.
(umask 077 && DESTDIR="$scratch/umask" cmake --install "$build" --prefix /usr \
  >/dev/null && DESTDIR="$scratch/umask" cmake --install "$build" \
  --prefix /usr --component debian >/dev/null)
modes=$(cd "$scratch/umask" && find . -mindepth 1 \( -type d -o -type f \) \
  -printf '%m %y %p\n' | grep -vE '^755 d |^755 f \./usr/lib/cgi-bin/getgroups\.cgi$|^644 f ' || true)
[ -z "$modes" ] || fail "under umask 077: $modes"
echo "ok: under umask 077 the folders are 0755, the endpoint 0755, the rest 0644"

# The data file only when asked for, at the path compiled in.
[ ! -e "$scratch/default$data_file" ] || fail "a plain install staged $data_file"
(umask 077 && DESTDIR="$scratch/data" cmake --install "$build" \
  --component data >/dev/null)
files=$(cd "$scratch/data" && find . -type f)
[ "$files" = ".$data_file" ] || fail "component data: $files"
cmp "$data_source" "$scratch/data$data_file" || fail "component data: not $data_source"
[ "$(stat -c %a "$scratch/data$data_file")" = 644 ] || fail "$data_file not 0644"
echo "ok: --component data stages $data_file alone, 0644"

# An image without documentation stages the endpoint alone.
DESTDIR="$scratch/bare" cmake --install "$build" --prefix /usr \
  --component endpoint >/dev/null
files=$(cd "$scratch/bare" && find . -type f)
[ "$files" = ./usr/lib/cgi-bin/getgroups.cgi ] || fail "component endpoint: $files"
echo "ok: --component endpoint stages the endpoint alone"

cmake -S "$source" -B "$scratch/build" -G Ninja -DGETGROUPS_BUILD_TESTS=OFF \
  -DGETGROUPS_BUILD_BENCH=OFF -DGETGROUPS_CGI_DIR=/www/cgi-bin "$@" >/dev/null
cmake --build "$scratch/build" >/dev/null
DESTDIR="$scratch/www" cmake --install "$scratch/build" --prefix /usr >/dev/null
check_staged "$scratch/www" www/cgi-bin/getgroups.cgi

# --strip strips, or stops the install when the toolchain's strip fails
# (false stands in for a strip that refuses the file).
DESTDIR="$scratch/stripped" cmake --install "$build" --prefix /usr \
  --component endpoint --strip >/dev/null
! readelf -S "$scratch/stripped/usr/lib/cgi-bin/getgroups.cgi" | grep -q '\.symtab' ||
  fail "--strip left the symbol table"
cmake -DCMAKE_STRIP=false "$scratch/build" >/dev/null
if DESTDIR="$scratch/nostrip" cmake --install "$scratch/build" --prefix /usr \
  --strip >"$scratch/strip.log" 2>&1; then
  fail "--strip with a failing strip installed: $(cat "$scratch/strip.log")"
fi
grep -q "could not strip" "$scratch/strip.log" ||
  fail "--strip failed, not saying why: $(cat "$scratch/strip.log")"
echo "ok: --strip strips, and a strip that fails stops the install"
