#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what is needed, builds the endpoint against the sample data file
# examples/data.conf and serves it with lighttpd on 127.0.0.1 until Ctrl-C,
# with the page examples/index.html at /.
# Usage: scripts/serve.sh [PORT]   (default 8080)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
port=${1:-8080}

scripts/install-deps.sh serve

cmake -S . -B build-serve -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DGETGROUPS_BUILD_TESTS=OFF -DGETGROUPS_DATA_FILE="$root/examples/data.conf"
cmake --build build-serve

# The lighttpd setup the tests run, webserver/conf/lighttpd.conf.in.
site="$root/build-serve/site" work="$root/build-serve/work"
mkdir -p "$site/cgi-bin" "$work"
cp build-serve/getgroups/getgroups.cgi "$site/cgi-bin/"
cp examples/index.html examples/getgroups.js "$site/"
sed -e "s|@SITE@|$site|g" -e "s|@WORK@|$work|g" -e "s|@PORT@|$port|g" \
  webserver/conf/lighttpd.conf.in >"$work/lighttpd.conf"

echo "Serving http://127.0.0.1:$port/ (the page) and"
echo "        http://127.0.0.1:$port/cgi-bin/getgroups.cgi (Ctrl-C stops)"
exec lighttpd -D -f "$work/lighttpd.conf"
