#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Installs what is needed, builds the endpoint against the sample data file
# examples/data.conf and serves it with lighttpd on 127.0.0.1 until Ctrl-C,
# with the page examples/index.html at /.
# Usage: scripts/serve.sh [PORT]   (default 8080)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
port=${1:-8080}
# Started as root, lighttpd would run the endpoint as root too: it serves
# as www-data instead, from a folder of its own that www-data can read (this
# tree may be in a home it can't enter), with a copy of the data file.
serve=$root/build-serve data=$root/examples/data.conf
if [ "$(id -u)" = 0 ]; then
  serve=/run/getgroups-serve data=/run/getgroups-serve/data.conf
fi

scripts/install-deps.sh serve

cmake -S . -B build-serve -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DGETGROUPS_BUILD_TESTS=OFF -DGETGROUPS_DATA_FILE="$data"
cmake --build build-serve

# The lighttpd setup the tests run, webserver/conf/lighttpd.conf.in, with
# the package's own setup of the endpoint.
site="$serve/site" work="$serve/work"
[ "$(id -u)" != 0 ] || rm -rf "$serve"
mkdir -p "$site/cgi-bin" "$work"
cp build-serve/getgroups/getgroups.cgi "$site/cgi-bin/"
cp examples/index.html examples/getgroups.js "$site/"
sed -e "s|@SITE@|$site|g" -e "s|@WORK@|$work|g" -e "s|@PORT@|$port|g" \
  -e "s|@LIGHTTPD_SETUP@|$root/packaging/lighttpd/50-getgroups.conf|g" \
  webserver/conf/lighttpd.conf.in >"$work/lighttpd.conf"
if [ "$(id -u)" = 0 ]; then
  install -m 644 examples/data.conf "$data"
  chmod -R go+rX "$serve"
  chown www-data:www-data "$work" # lighttpd opens its log as www-data
  printf 'server.username = "www-data"\nserver.groupname = "www-data"\n' \
    >>"$work/lighttpd.conf"
  echo "Serving as www-data; the data file is $data, a copy of examples/data.conf"
fi

# Run as root in a user's checkout, build-serve goes back to the user.
scripts/give-back.sh
echo "Serving http://127.0.0.1:$port/ (the page) and"
echo "        http://127.0.0.1:$port/cgi-bin/getgroups.cgi (Ctrl-C stops)"
# Ctrl-C reaches lighttpd too (the terminal's whole group); this waits for
# it to end, then takes back the folder it served from as root, so that
# nothing of the run is left but the build.
lighttpd -D -f "$work/lighttpd.conf" &
server=$!
trap 'kill "$server" 2>/dev/null || :' INT TERM HUP
status=0
wait "$server" || status=$?
# A signal ends the first wait early; the second one sees lighttpd exit.
wait "$server" 2>/dev/null || :
[ "$(id -u)" != 0 ] || rm -rf "$serve"
exit "$status"
