#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# One path of debian_install_test.sh through an admin's life with the
# package, as PID 1 of its own namespaces (see there for the paths).
# The paths start from Debian's stock servers, made once for all of them
# in two layers under STOCK by the paths stock-gone (the machine's servers
# and their trees taken away) and stock-back (the stock servers installed
# from their .debs, over stock-gone's layer): each path's overlays of /etc,
# /usr and /var stack on those layers, stock-back's too unless the path
# installs the servers itself.
# Usage: debian_install_round.sh PATH DEB NEWER_DEB SCRATCH REQUEST_MIX \
#          DATA_FILE SERVER_DEBS OLD_DEB STOCK
# shellcheck disable=SC2086 # lists of trees, links and steps split in words
set -eu
path=$1 deb=$2 newer=$3 work=$4 request_mix=$5 data_file=$6 server_debs=$7
old_deb=$8 stock=$9
fail() { echo "FAIL: $path: $*" >&2; exit 1; }
# The package's name: getgroups, or getgroups-static in its place.
package=getgroups
[ "$deb" = - ] || package=$(dpkg-deb -f "$deb" Package)

# lower TREE: the layers under this path's overlay of /TREE, the top first.
lower() {
  case $path in
  stock-gone) echo "/$1" ;;
  stock-back | transaction | after) echo "$stock/gone/$1.upper:/$1" ;;
  *) echo "$stock/back/$1.upper:$stock/gone/$1.upper:/$1" ;;
  esac
}
for tree in etc usr var; do
  mkdir -p "$work/$tree.upper" "$work/$tree.work"
  mount -t overlay overlay -o "lowerdir=$(lower "$tree"),upperdir=$work/$tree.upper,workdir=$work/$tree.work" "/$tree"
done
mount -t tmpfs tmpfs /run
mkdir -p /run/lock
ip link set lo up
ip addr add 127.0.0.2/8 dev lo 2>/dev/null || : # the other client address
# Packages start no server from here: the test starts them, on 127.0.0.1.
# Restarts and reloads of the running ones go through, as on a real
# machine, so that the maintainer scripts' own are tested.
cat >/usr/sbin/policy-rc.d <<'EOF'
#!/bin/sh
for word; do
  case $word in
  start | "(start)") exit 101 ;; # "(start)": invoke-rc.d knows no runlevel here
  esac
done
exit 0
EOF
chmod 755 /usr/sbin/policy-rc.d

apache_pid=/run/apache2/apache2.pid lighttpd_pid=/run/lighttpd.pid
runs() { [ -s "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null; }
stop_servers() {
  for pidfile in $apache_pid $lighttpd_pid; do
    if runs "$pidfile"; then
      pid=$(cat "$pidfile")
      kill "$pid"
      while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
    fi
  done
}
trap stop_servers EXIT

install_deb() { # DEB...: dpkg -i, its output shown; a failure fails
  dpkg -i "$@" >"$work/dpkg.log" 2>&1 || fail "dpkg -i $*: $(cat "$work/dpkg.log")"
  sed 's/^/  | /' "$work/dpkg.log"
}
dpkg_logged() { # WHAT COMMAND...: a dpkg run other than an install
  what=$1
  shift
  "$@" >"$work/dpkg.log" 2>&1 || fail "$what: $(cat "$work/dpkg.log")"
  sed 's/^/  | /' "$work/dpkg.log"
}

# Debian's stock server trees, whatever the machine has: the servers (and
# whatever depends on them, lighttpd-mod-deflate, Apache's modules) go with
# their trees and state, and come back from their own .debs as on a new
# machine. The dependents stay installed in dpkg's records; their files in
# the trees are gone, as on a machine that never enabled them. So does
# ssl-cert's snakeoil pair, which a machine may or may not have: HTTPS
# works only where the admin's steps make it.
servers_gone() {
  dpkg_logged "purging the servers" dpkg --purge --force-depends \
    lighttpd-mod-openssl lighttpd apache2
  rm -rf /etc/apache2 /etc/lighttpd /var/lib/apache2 /var/log/apache2 \
    /var/log/lighttpd /var/cache/lighttpd /var/lib/getgroups
  find /etc/ssl/certs -lname ssl-cert-snakeoil.pem -delete
  rm -f /etc/ssl/certs/ssl-cert-snakeoil.pem /etc/ssl/private/ssl-cert-snakeoil.key
}
servers_back() {
  install_deb $server_debs
}

# waits for a server's pid file after it was started.
started() { # PIDFILE
  tries=0
  until runs "$1"; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || fail "no server behind $1"
    sleep 0.1
  done
}
start_apache() {
  apache2ctl configtest 2>&1 | grep -q 'Syntax OK' || fail "apache2ctl configtest: $(apache2ctl configtest 2>&1)"
  apache2ctl start
  started $apache_pid
}
start_lighttpd() {
  lighttpd -tt -f /etc/lighttpd/lighttpd.conf || fail "lighttpd -tt"
  lighttpd -f /etc/lighttpd/lighttpd.conf
  started $lighttpd_pid
}

# The stock trees' ports on 127.0.0.1 (lighttpd's on 8080), and with tls,
# HTTPS with Debian's snakeoil certificate, as an admin sets them: Apache's
# default-ssl site on 443 (with HTTP/2 under the threaded MPMs), lighttpd's
# 10-ssl.conf on 8443.
ports() {
  sed -i 's/^\(\s*\)Listen \(80\|443\)$/\1Listen 127.0.0.1:\2/' /etc/apache2/ports.conf
  sed -i -e 's/^server.port *= *80$/server.port = 8080\nserver.bind = "127.0.0.1"/' \
    -e '/use-ipv6.pl/d' /etc/lighttpd/lighttpd.conf
}
tls() {
  make-ssl-cert generate-default-snakeoil
  a2enmod -q ssl
  a2ensite -q default-ssl
  # Debian's http2.conf offers h2 first.
  [ "$mpm" = prefork ] || a2enmod -q http2
  lighty-enable-mod ssl >/dev/null
  sed -i -e 's|^ssl.pemfile = .*|ssl.pemfile = "/etc/ssl/certs/ssl-cert-snakeoil.pem"\nssl.privkey = "/etc/ssl/private/ssl-cert-snakeoil.key"|' \
    -e 's|"0.0.0.0:443"|"127.0.0.1:8443"|' -e '/use-ipv6.pl/d' /etc/lighttpd/conf-available/10-ssl.conf
}
mpm_is() { # MPM: the admin's choice of Apache's MPM
  [ "$1" = event ] && return 0
  a2dismod -q mpm_event
  a2enmod -q "mpm_$1"
}

ours="/etc/apache2/conf-enabled/getgroups.conf /etc/lighttpd/conf-enabled/50-getgroups.conf"
on() { for link; do [ -e "$link" ] || fail "$link is off"; done; }
off() { for link; do [ ! -e "$link" ] || fail "$link is on"; done; }
# The state the package keeps: never a line twice.
no_repeats() {
  if [ -d /var/lib/getgroups ]; then
    for file in /var/lib/getgroups/*; do
      [ -f "$file" ] || continue
      repeated=$(sort "$file" | uniq -d)
      [ -z "$repeated" ] || fail "$file repeats: $repeated"
    done
  fi
}

# The reply the endpoint gives, from the data file as README.Debian says.
expected() {
  install -D -m 644 /usr/share/doc/$package/examples/data.conf "$data_file"
  /usr/lib/cgi-bin/getgroups.cgi >"$work/response"
  sed '1,/^\r$/d' "$work/response" >"$work/expected"
  grep -q '"Status": 0' "$work/expected" || fail "the endpoint says: $(cat "$work/response")"
}
# exact URL [CURL_ARGS...]: one GET gets the reply, byte for byte.
exact() {
  url=$1
  shift
  code=$(curl -s -k -o "$work/got" -w '%{http_code}' --max-time 5 "$@" "$url") || code="curl $?"
  if [ "$code" != 200 ] || ! cmp -s "$work/got" "$work/expected"; then
    fail "GET $url $*: $code, $(head -c 200 "$work/got"); the servers' logs end: $(tail -n 3 /var/log/apache2/error.log /var/log/lighttpd/error.log 2>/dev/null)"
  fi
}
status() { # URL [CURL_ARGS...]: the status of a GET
  url=$1
  shift
  curl -s -k -o /dev/null -w '%{http_code}' --max-time 5 "$@" "$url" || echo "curl $?"
}
is() { # STATUS URL [CURL_ARGS...]
  want=$1
  shift
  got=$(status "$@")
  [ "$got" = "$want" ] ||
    fail "$* answers $got, not $want; the servers' logs end: $(tail -n 3 /var/log/apache2/error.log /var/log/lighttpd/error.log 2>/dev/null)"
}
apache_url=http://127.0.0.1/cgi-bin/getgroups.cgi
lighttpd_url=http://127.0.0.1:8080/cgi-bin/getgroups.cgi
# A server is up when it answers a new request, whatever its pid says.
answers() { # WHEN
  for url in http://127.0.0.1/ http://127.0.0.1:8080/; do
    [ "$url" != http://127.0.0.1:8080/ ] || [ "$lighttpd" = yes ] || continue
    case $(status "$url") in
    200 | 403 | 404) ;;
    *) fail "$url is not answered $1: $(status "$url"); $(tail -n 5 /var/log/apache2/error.log /var/log/lighttpd/error.log 2>/dev/null)" ;;
    esac
  done
}

# waits until both servers answer again after a restart.
up() {
  tries=0
  until [ "$(status http://127.0.0.1/)" != "curl 7" ] &&
    { [ "$lighttpd" = no ] || [ "$(status http://127.0.0.1:8080/)" != "curl 7" ]; }; do
    tries=$((tries + 1))
    [ "$tries" -lt 50 ] || fail "no server answers after the restart"
    sleep 0.1
  done
}

# The server trees as files, links, owners and modes, and their contents.
# Of Apache's state in /var/lib/apache2, the files: the helpers make empty
# folders there (disabled_by_admin, ...) when they first disable something.
trees="/etc/apache2 /etc/lighttpd"
snapshot() {
  { find $trees -printf '%p %y %m %u:%g %l\n'
    find /var/lib/apache2 ! -type d -printf '%p %y %m %u:%g %l\n'; } | sort
  find $trees /var/lib/apache2 -type f -exec sha256sum {} + | sort
}
modules() { ls /etc/apache2/mods-enabled /etc/lighttpd/conf-enabled; }

# An admin's CGI program in /usr/lib/cgi-bin that no server runs: the
# package must not open it. Its source holds a line never to be served.
# Beside it, files whose names start with the endpoint's (an admin's copy,
# dpkg's leftovers), which no URL of the endpoint may serve or run.
look_alikes="getgroups.cgi.bak getgroups.cgix getgroups.cgi-old getgroups.cgi.dpkg-old"
admin_program() {
  printf '#!/bin/sh\nSECRET=admin\nprintf "Content-Type: text/plain\\r\\n\\r\\nadmin program\\n"\n' \
    >/usr/lib/cgi-bin/admin.cgi
  chmod 755 /usr/lib/cgi-bin/admin.cgi
  for name in $look_alikes; do
    cp /usr/lib/cgi-bin/admin.cgi "/usr/lib/cgi-bin/$name"
  done
}
closed() { # WHEN: neither server runs or serves the admin's programs
  for port in 80 8080; do
    [ "$port" = 80 ] || [ "$lighttpd" = yes ] || continue
    for name in admin.cgi $look_alikes; do
      url=http://127.0.0.1:$port/cgi-bin/$name
      code=$(curl -s -o "$work/got" -w '%{http_code}' --max-time 5 "$url") || code="curl $?"
      [ "$code" = 404 ] || fail "$url $1: $code, $(head -c 200 "$work/got")"
    done
  done
}
# The command postinst says turns CGI on, from its output.
cgi_command() {
  sed -n '/To serve it, run:/{n;s/^getgroups: *//p;}' "$work/dpkg.log"
}

# The admin's own CGI program behind Apache (ScriptAlias) and another
# package's lighttpd conf that depends on cgi, with a CGI program of its
# own: each holds a line that must never be served.
neighbours() {
  mkdir -p /usr/local/lib/admin-cgi
  printf '#!/bin/sh\nSECRET=admin\nprintf "Content-Type: text/plain\\r\\n\\r\\nadmin program\\n"\n' \
    >/usr/local/lib/admin-cgi/hello.cgi
  printf '#!/bin/sh\nSECRET=other\nprintf "Content-Type: text/plain\\r\\n\\r\\nother program\\n"\n' \
    >/usr/lib/cgi-bin/other.cgi
  chmod 755 /usr/local/lib/admin-cgi/hello.cgi /usr/lib/cgi-bin/other.cgi
  cat >/etc/apache2/conf-available/admin-cgi.conf <<'EOF'
ScriptAlias /admin-cgi/ /usr/local/lib/admin-cgi/
<Directory /usr/local/lib/admin-cgi>
	Require all granted
</Directory>
EOF
  a2enconf -q admin-cgi
  # shellcheck disable=SC2016 # lighttpd's $HTTP
  printf '# -*- depends: cgi -*-\n$HTTP["url"] == "/cgi-bin/other.cgi" {\n\tserver.range-requests = "disable"\n}\n' \
    >/etc/lighttpd/conf-available/50-otherapp.conf
  lighty-enable-mod otherapp >/dev/null
}
neighbours_run() { # WHEN
  when=$1
  for check in "http://127.0.0.1/admin-cgi/hello.cgi admin" \
    "http://127.0.0.1:8080/cgi-bin/other.cgi other"; do
    set -- $check
    body=$(curl -s --max-time 5 "$1") || fail "$1 $when: curl $?"
    case $body in
    *SECRET=*) fail "$1 $when serves the program's source: $body" ;;
    "$2 program") ;;
    *) fail "$1 $when: $body" ;;
    esac
  done
}

# The documents' command blocks as an admin runs them, in their order:
# README.Debian's indented ones, and deploy.md's sh blocks of the package's
# section, from the installed package's own copies. Each block runs in
# FOLDER, as a whole, with sh -e.
doc_blocks() { # FOLDER
  mkdir -p "$work/blocks"
  # A block there follows a blank line, every line indented by 4 spaces
  # or more; a list item's indented lines follow its text.
  awk -v out="$work/blocks/readme" '
    /^    / && (inside || blank) { if (!inside) { n++; inside = 1 }
      sub(/^    /, ""); print > (out "-" n); blank = 0; next }
    { inside = 0; blank = ($0 == "") }' /usr/share/doc/$package/README.Debian
  zcat /usr/share/doc/$package/deploy.md.gz | awk -v out="$work/blocks/deploy" '
    /^## / { section = ($0 == "## On Debian: the package") }
    section && /^```sh$/ { n++; inside = 1; next }
    inside && /^```$/ { inside = 0; next }
    inside { print > (out "-" n) }'
  for block in $(cd "$work/blocks" && printf '%s\n' * | sort -t- -k1,1r -k2,2n); do
    echo "-- $block"
    sed 's/^/  $ /' "$work/blocks/$block"
    (cd "$1" && sh -e "$work/blocks/$block") >"$work/block.log" 2>&1 ||
      fail "$block failed: $(cat "$work/block.log")"
    sed 's/^/  | /' "$work/block.log"
  done
}

lighttpd=yes
mpm=event
case $path in
stock-gone) servers_gone ;;
stock-back) servers_back ;;
event | worker | prefork)
  # The package beside running servers that serve HTTPS, whatever the MPM:
  # it opens nothing, takes back all it did, and the command it prints
  # makes Apache serve it; then no request of the mix stops a server, on
  # any transport.
  mpm=$path
  mpm_is "$mpm"
  ports
  tls
  admin_program
  expected_after=$(snapshot)
  modules >"$work/modules"
  start_apache
  start_lighttpd
  closed "before the install"
  install_deb "$deb"
  on $ours
  closed "after the install"
  modules | diff "$work/modules" - | grep -v '^[0-9a-z,]*$' >"$work/modules.diff" || :
  [ "$(cat "$work/modules.diff")" = "> 50-getgroups.conf" ] ||
    fail "the install changed the modules: $(cat "$work/modules.diff")"
  expected
  exact $lighttpd_url
  is 404 $apache_url
  case $mpm in prefork) module=cgi ;; *) module=cgid ;; esac
  command=$(cgi_command)
  [ "$command" = "a2enmod $module && service apache2 restart" ] ||
    fail "postinst's command to turn CGI on: '$command'"
  answers "after the install"
  rm "$data_file" # the admin's own file
  dpkg_logged "dpkg --purge" dpkg --purge "$package"
  closed "after the purge"
  answers "after the purge"
  [ "$(snapshot)" = "$expected_after" ] ||
    fail "the server trees differ after the purge: $(snapshot | diff - /dev/fd/3 3<<EOF
$expected_after
EOF
)"

  echo "-- the documented command"
  install_deb "$deb"
  command=$(cgi_command)
  sh -ec "$command" >"$work/command.log" 2>&1 || fail "$command: $(cat "$work/command.log")"
  sleep 1
  up
  expected
  exact $apache_url
  exact $lighttpd_url
  # What the command opens besides, as postinst says: serve-cgi-bin.conf.
  is 200 http://127.0.0.1/cgi-bin/admin.cgi
  a2disconf -q serve-cgi-bin
  apache2ctl graceful
  sleep 1
  up
  closed "with CGI on and serve-cgi-bin off"
  exact $apache_url
  # An admin who turns mod_env off still has an Apache that starts.
  a2dismod -q -f env
  apache2ctl configtest 2>&1 | grep -q 'Syntax OK' ||
    fail "configtest without mod_env: $(apache2ctl configtest 2>&1)"
  a2enmod -q env
  case $mpm in prefork) https=h1.1 ;; *) https="h1.1 h2" ;; esac
  python3 "$request_mix" "apache_$mpm" "$apache_url" "$work/expected" ||
    fail "apache: $(tail -n 20 /var/log/apache2/error.log)"
  answers "after the request mix"
  for transport in $https; do
    python3 "$request_mix" --transport "$transport" "apache_$mpm" \
      https://127.0.0.1/cgi-bin/getgroups.cgi "$work/expected" ||
      fail "apache over $transport: $(tail -n 20 /var/log/apache2/error.log)"
    answers "after the request mix over $transport"
  done
  exact $apache_url
  [ "$mpm" = event ] || lighttpd=no
  if [ "$lighttpd" = yes ]; then
    python3 "$request_mix" lighttpd "$lighttpd_url" "$work/expected" ||
      fail "lighttpd: $(tail -n 20 /var/log/lighttpd/error.log)"
    for transport in $https; do
      python3 "$request_mix" --transport "$transport" lighttpd \
        https://127.0.0.1:8443/cgi-bin/getgroups.cgi "$work/expected" ||
        fail "lighttpd over $transport: $(tail -n 20 /var/log/lighttpd/error.log)"
    done
    # A range of the reply is no JSON document: the whole reply comes back.
    range=$(curl -s -o /dev/null -w '%{http_code}' -H 'Range: bytes=0-3' "$lighttpd_url")
    [ "$range" = 200 ] || fail "lighttpd answers a range request with $range"
    answers "after the request mix"

    # Removed, the endpoint is gone and its setups are off; installed
    # again, both are back.
    dpkg_logged "dpkg -r" dpkg -r "$package"
    off $ours
    answers "after the removal"
    for url in $apache_url $lighttpd_url; do is 404 "$url"; done
    install_deb "$deb"
    on $ours
    exact $apache_url
    exact $lighttpd_url
    neighbours
    apache2ctl graceful
    invoke-rc.d lighttpd restart >/dev/null 2>&1
    started $lighttpd_pid
    neighbours_run "before the purge"
    # What the package put here: its files, dpkg's records, its own state.
    { dpkg -L "$package" | grep -v '^/\.$'
      ls -d /var/lib/dpkg/info/"$package".*; } >"$work/its_files"
    rm "$data_file"
    dpkg_logged "dpkg --purge" dpkg --purge "$package"
    # Folders other packages share (/usr/lib/cgi-bin, ...) stay.
    left=$(while read -r file; do
      if [ -e "$file" ] && ! [ -d "$file" ]; then echo "$file"; fi
      if [ -d "$file" ] && ! dpkg -S "$file" >/dev/null 2>&1; then echo "$file"; fi
    done <"$work/its_files")
    [ -z "$left" ] || fail "left after the purge: $left"
    [ ! -e /var/lib/getgroups ] || fail "left after the purge: /var/lib/getgroups"
    answers "after the purge"
    neighbours_run "after the purge"
    # What the purge changed comes into force with a fresh start.
    stop_servers
    start_apache
    start_lighttpd
    neighbours_run "after the purge and a restart"
    is 404 $apache_url
    is 404 $lighttpd_url
  fi
  ;;

docs)
  # The command blocks of README.Debian and deploy.md, as written, after
  # the first install beside running servers: the endpoint then answers
  # 127.0.0.1 and [::1] on both servers and refuses 127.0.0.2, and runs no
  # other program; the upgrade block keeps the admin's edited conffile.
  ports
  # This machine over IPv6 as well, which the drop-ins let in.
  sed -i 's/^\(\s*\)Listen 127.0.0.1:80$/&\n\1Listen [::1]:80/' /etc/apache2/ports.conf
  # shellcheck disable=SC2016 # lighttpd's $SERVER
  printf '$SERVER["socket"] == "[::1]:8080" { }\n' >>/etc/lighttpd/lighttpd.conf
  admin_program
  start_apache
  start_lighttpd
  install_deb "$deb"
  mkdir -p "$work/debs"
  cp "$newer" "$work/debs/"
  echo "# the admin's line" >>/etc/apache2/conf-available/getgroups.conf
  cp /etc/apache2/conf-available/getgroups.conf "$work/edited"
  # Both servers take 443 in Debian's trees: lighttpd moves, as the page
  # says one of them must.
  sed -i -e 's|"0.0.0.0:443"|"127.0.0.1:8443"|' -e '/use-ipv6.pl/d' \
    /etc/lighttpd/conf-available/10-ssl.conf
  doc_blocks "$work/debs"
  expected
  [ "$(dpkg-query -W -f '${Version}' getgroups)" = "$(dpkg-deb -f "$newer" Version)" ] ||
    fail "the upgrade block did not upgrade"
  cmp -s "$work/edited" /etc/apache2/conf-available/getgroups.conf ||
    fail "the upgrade replaced the admin's getgroups.conf"
  [ -f /etc/apache2/conf-available/getgroups.conf.dpkg-dist ] ||
    fail "no getgroups.conf.dpkg-dist beside the admin's"
  started $lighttpd_pid
  up
  exact $apache_url
  exact $lighttpd_url
  exact "http://[::1]/cgi-bin/getgroups.cgi"
  exact "http://[::1]:8080/cgi-bin/getgroups.cgi"
  is 403 $apache_url --interface 127.0.0.2
  is 403 $lighttpd_url --interface 127.0.0.2
  exact https://127.0.0.1/cgi-bin/getgroups.cgi --http2
  exact https://127.0.0.1:8443/cgi-bin/getgroups.cgi --http2
  is 403 https://127.0.0.1/cgi-bin/getgroups.cgi --interface 127.0.0.2
  is 403 https://127.0.0.1:8443/cgi-bin/getgroups.cgi --interface 127.0.0.2
  closed "after the documents' commands"
  answers "after the documents' commands"
  # The limits per request: a run past them ends with Apache's 500.
  cp "$data_file" "$work/data.conf"
  seq 1000000 | sed 's/.*/[group &]/' >"$data_file"
  is 500 $apache_url
  cp "$work/data.conf" "$data_file"
  exact $apache_url
  ;;

choice-*)
  # What an admin turns off stays off, and a module the admin turned on
  # stays on, through a reinstall and an upgrade to a newer version with a
  # changed conffile; an edited conffile is kept, the new one beside it.
  lighttpd=no
  ports
  install_deb "$deb"
  on $ours
  case $path in
  choice-conf) a2disconf -q getgroups; choice="off /etc/apache2/conf-enabled/getgroups.conf" ;;
  choice-module) a2enmod -q cgid; choice="on /etc/apache2/mods-enabled/cgid.load" ;;
  choice-lighttpd) lighty-disable-mod getgroups >/dev/null; choice="off /etc/lighttpd/conf-enabled/50-getgroups.conf" ;;
  choice-edit) echo "# the admin's line" >>/etc/apache2/conf-available/getgroups.conf; choice="on $ours" ;;
  esac
  cp /etc/apache2/conf-available/getgroups.conf "$work/before.conf"
  start_apache
  for step in "reinstall $deb" "upgrade $newer"; do
    set -- $step
    echo "-- $1"
    # The unattended way, which keeps an edited conffile.
    dpkg_logged "dpkg -i $2" dpkg --force-confdef --force-confold -i "$2"
    $choice
    no_repeats
    answers "the $1"
  done
  version=$(dpkg-deb -f "$newer" Version)
  [ "$(dpkg-query -W -f '${Version}' getgroups)" = "$version" ] || fail "not upgraded to $version"
  dpkg-deb --fsys-tarfile "$newer" | tar -xO ./etc/apache2/conf-available/getgroups.conf >"$work/new.conf"
  if [ "$path" = choice-edit ]; then
    cmp -s "$work/before.conf" /etc/apache2/conf-available/getgroups.conf ||
      fail "the upgrade replaced the edited getgroups.conf"
    cmp -s "$work/new.conf" /etc/apache2/conf-available/getgroups.conf.dpkg-dist ||
      fail "the new getgroups.conf is not beside it as getgroups.conf.dpkg-dist"
  else
    cmp -s "$work/new.conf" /etc/apache2/conf-available/getgroups.conf ||
      fail "the upgrade kept the old getgroups.conf"
  fi
  if [ "$path" = choice-module ]; then
    ! grep -q 'Apache runs no CGI program' "$work/dpkg.log" ||
      fail "the upgrade says CGI is off, with mod_cgid on"
    service apache2 restart >/dev/null
    up
    expected
    exact $apache_url
  fi
  ;;

upgrade-*)
  # From an earlier version, whatever it enabled: the admin's state is kept
  # as it is (here, lighttpd's conf turned off), the endpoint still
  # answers, and what that version kept in /var/lib/getgroups is tidied.
  ports
  # 1.1.0 enables no module: the admin has turned CGI on, as it says.
  [ "$path" != upgrade-1.1.0 ] || a2enmod -q cgid
  start_apache
  start_lighttpd
  install_deb "$old_deb"
  lighty-disable-mod getgroups >/dev/null
  lighttpd_conf=/etc/lighttpd/conf-available/50-getgroups.conf
  # 1.1.0's lighttpd conf is one the upgrade changes: the admin's edit of
  # it is kept, the new one beside it.
  [ "$path" != upgrade-1.1.0 ] || echo "# the admin's line" >>"$lighttpd_conf"
  cp "$lighttpd_conf" "$work/before.conf"
  invoke-rc.d lighttpd restart >/dev/null 2>&1
  started $lighttpd_pid
  modules >"$work/modules"
  dpkg_logged "dpkg -i $newer" dpkg --force-confdef --force-confold -i "$newer"
  modules | diff "$work/modules" - || fail "the upgrade changed what is enabled"
  if [ "$path" = upgrade-1.1.0 ]; then
    cmp -s "$work/before.conf" "$lighttpd_conf" ||
      fail "the upgrade replaced the edited 50-getgroups.conf"
    dpkg-deb --fsys-tarfile "$newer" | tar -xO ".$lighttpd_conf" >"$work/new.conf"
    cmp -s "$work/new.conf" "$lighttpd_conf.dpkg-dist" ||
      fail "the new 50-getgroups.conf is not beside it as 50-getgroups.conf.dpkg-dist"
  fi
  [ ! -e /var/lib/getgroups/enabled-modules ] || fail "the upgrade left /var/lib/getgroups/enabled-modules"
  expected
  apache2ctl graceful
  sleep 1
  up
  exact $apache_url
  off /etc/lighttpd/conf-enabled/50-getgroups.conf
  answers "after the upgrade"
  dpkg_logged "dpkg --purge" dpkg --purge "$package"
  [ ! -e /var/lib/getgroups ] || fail "left after the purge: /var/lib/getgroups"
  ;;

transaction | after)
  # The servers installed with the package in one transaction (the package
  # configured first, the servers only unpacked), or after it.
  if [ "$path" = transaction ]; then
    install_deb "$deb" $server_debs
  else
    install_deb "$deb"
    echo "-- the servers"
    servers_back
  fi
  on $ours
  no_repeats
  ports
  expected
  admin_program
  start_apache
  start_lighttpd
  exact $lighttpd_url
  closed "after the install"
  is 404 $apache_url
  a2enmod -q cgid
  service apache2 restart >/dev/null
  up
  exact $apache_url
  ;;
*) fail "no such path" ;;
esac
echo "ok: $path"
