# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Sourced by the tests here, which run from the unpacked source against the
# installed package: the sample data file, the expected reply, the servers
# (started and stopped by the test itself, so that one test's server never
# holds the next one's port) and the reply check.
set -eu

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

work=${AUTOPKGTEST_TMP:-$(mktemp -d)}
data_file=/etc/quillbay/data.conf
# The links that say the package's confs are on.
# shellcheck disable=SC2034 # used by the tests that source this
apache_link=/etc/apache2/conf-enabled/getgroups.conf
# shellcheck disable=SC2034 # used by the tests that source this
lighttpd_link=/etc/lighttpd/conf-enabled/50-getgroups.conf
# shellcheck disable=SC2034 # used by the tests that source this
url_path=/cgi-bin/getgroups.cgi
started=""

# The sample, where the package's README.Debian says to put it, and the
# body it must give, computed from the file rather than from the endpoint.
install_sample() {
  install -D -m 644 /usr/share/doc/getgroups/examples/data.conf "$data_file"
  python3 debian/tests/expected-body "$data_file" >"$work/expected"
}

# apt_logged WHAT APT-GET-ARGUMENT...: apt-get -y, its output in
# $work/WHAT.log, its end shown if it fails.
apt_logged() {
  what=$1
  shift
  apt-get -y -q "$@" >"$work/$what.log" 2>&1 ||
    fail "apt-get $*: $(tail -n 20 "$work/$what.log")"
}

# deploy_blocks HEADING NAME: the shell blocks of the installed
# deploy.md.gz's paragraph that opens with **HEADING**, up to the next
# bold one, in order as $work/NAME-1.sh, NAME-2.sh, ...: an admin's
# commands as the shipped document has them.
deploy_blocks() {
  zcat /usr/share/doc/getgroups/deploy.md.gz | awk -v heading="**$1**" -v out="$work/$2" '
    index($0, heading) == 1 { section = 1; next }
    section && /^\*\*/ { exit }
    section && /^```sh$/ { inside = 1; n++; next }
    inside && /^```$/ { inside = 0; next }
    inside { print > (out "-" n ".sh") }'
}

# apache_setup MPM MODULE: only that MPM and that CGI module on, as an
# admin switches them (the MPM's neighbours off first: a2enmod refuses an
# MPM while another is on), and Debian's serve-cgi-bin.conf off, as
# README.Debian advises: otherwise it maps all of /cgi-bin/ and serves the
# endpoint even where the package's own conf does not.
apache_setup() {
  a2disconf -q serve-cgi-bin >/dev/null
  a2dismod -q -f cgi cgid >/dev/null
  for mpm in event worker prefork; do
    [ "$mpm" = "$1" ] || a2dismod -q -f "mpm_$mpm" >/dev/null
  done
  a2enmod -q "mpm_$1" "$2" >/dev/null
  [ "$(a2query -M)" = "$1" ] && a2query -q -m "$2" ||
    fail "Apache runs MPM '$(a2query -M)', modules: $(a2query -m | cut -d' ' -f1 | paste -sd ' ')"
}

# start SERVER / stop_all: with the service command, as an admin runs it
# (Debian's init scripts where no init system runs). A restart, so that a
# server its package already started (where policy-rc.d lets it) runs the
# setup the test just made.
start() {
  service "$1" restart >"$work/$1.start" 2>&1 ||
    fail "service $1 restart: $(cat "$work/$1.start")"
  started="$started $1"
}
stop_all() {
  for server in $started; do
    service "$server" stop >/dev/null 2>&1 || :
  done
  started=""
}

# fetch NAME URL [CURL ARGUMENT...]: the reply's head in $work/NAME.head
# and body in $work/NAME.body, over HTTP/1.1, waiting up to 10 s for a
# server that is still starting.
fetch() {
  name=$1 url=$2
  shift 2
  tries=0
  until curl -sS --http1.1 --max-time 5 -D "$work/$name.head" \
    -o "$work/$name.body" "$@" "$url" 2>"$work/$name.curl"; do
    tries=$((tries + 1))
    [ "$tries" -lt 20 ] || fail "$name: $url: $(cat "$work/$name.curl")"
    sleep 0.5
  done
}

# header NAME FIELD: each value of FIELD in the reply's head, one a line.
header() {
  tr -d '\r' <"$work/$1.head" | sed -n 's/^'"$2"': *//Ip'
}

# exact_reply NAME URL [CURL ARGUMENT...]: the status line (status_line,
# by default "HTTP/1.1 200 OK"; HTTP/2's has no reason phrase), the type,
# one Content-Length of the expected body's size and no other framing, and
# the body's bytes.
exact_reply() {
  fetch "$@"
  name=$1 want=${status_line:-HTTP/1.1 200 OK}
  status=$(head -n 1 "$work/$name.head" | tr -d '\r')
  case $status in
  "$want" | "$want "*) ;;
  *) fail "$name: status line '$status', expected '$want'" ;;
  esac
  [ "$(header "$name" Content-Type)" = application/json ] ||
    fail "$name: Content-Type '$(header "$name" Content-Type)'"
  size=$(wc -c <"$work/expected")
  [ "$(header "$name" Content-Length)" = "$size" ] ||
    fail "$name: Content-Length '$(header "$name" Content-Length)', the body is $size bytes"
  [ -z "$(header "$name" Transfer-Encoding)" ] ||
    fail "$name: Transfer-Encoding '$(header "$name" Transfer-Encoding)'"
  cmp -s "$work/$name.body" "$work/expected" ||
    fail "$name: body '$(cat "$work/$name.body")', expected '$(cat "$work/expected")'"
  echo "ok: $name: $status, $size bytes, exact"
}

# request_mix NAME URL [TRANSPORT]: the request mix of
# tests/support/request_mix.py (GET, HEAD, HTTP/1.0, a range, POSTs up to
# 2 MiB; one after another and 16 at a time) over TRANSPORT (http, h2 or
# h1.1; http by default), every reply exact; then the server still gives
# a new GET its exact reply.
request_mix() {
  python3 tests/support/request_mix.py --transport "${3:-http}" "$1" "$2" "$work/expected" \
    >"$work/$1.mix" 2>&1 || fail "$1: the request mix: $(cat "$work/$1.mix")"
  sed 's/^/  /' "$work/$1.mix"
  case ${3:-http} in
  h2)
    status_line="HTTP/2 200"
    exact_reply "$1-after" "$2" --insecure --http2
    status_line=""
    ;;
  h1.1) exact_reply "$1-after" "$2" --insecure ;;
  *) exact_reply "$1-after" "$2" ;;
  esac
}

# status_is CODE NAME URL [CURL ARGUMENT...]: the server's CODE.
status_is() {
  code=$1
  shift
  fetch "$@"
  status=$(head -n 1 "$work/$1.head" | tr -d '\r')
  case $status in
  "HTTP/1.1 $code "*) echo "ok: $1: $status" ;;
  *) fail "$1: status line '$status', expected $code" ;;
  esac
}
# refused NAME URL [CURL ARGUMENT...]: the server's 403.
refused() { status_is 403 "$@"; }
