#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# One path of debian_install_test.sh through an admin's life with the
# package, as PID 1 of its own namespaces (see there for the paths).
# Usage: debian_install_round.sh PATH DEB NEWER_DEB SCRATCH REQUEST_MIX \
#          DATA_FILE APACHE2_DEB LIGHTTPD_DEB
# shellcheck disable=SC2086 # lists of trees, links and steps split in words
set -eu
path=$1 deb=$2 newer=$3 work=$4 request_mix=$5 data_file=$6
apache2_deb=$7 lighttpd_deb=$8
fail() { echo "FAIL: $path: $*" >&2; exit 1; }

for tree in etc usr var; do
  mkdir -p "$work/$tree.upper" "$work/$tree.work"
  mount -t overlay overlay -o "lowerdir=/$tree,upperdir=$work/$tree.upper,workdir=$work/$tree.work" "/$tree"
done
mount -t tmpfs tmpfs /run
mkdir -p /run/lock
ip link set lo up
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
still_running() { # what happened
  runs $apache_pid || fail "Apache stopped after $1: $(tail -n 5 /var/log/apache2/error.log)"
  if [ "$lighttpd" = yes ]; then
    runs $lighttpd_pid || fail "lighttpd stopped after $1: $(tail -n 5 /var/log/lighttpd/error.log)"
  fi
}

# The stock trees' ports on 127.0.0.1 (lighttpd's on 8080), and with tls,
# HTTPS with HTTP/2 and Debian's snakeoil certificate, as an admin sets
# them: Apache's default-ssl site on 443, lighttpd's 10-ssl.conf on 8443.
ports() {
  sed -i 's/^\(\s*\)Listen \(80\|443\)$/\1Listen 127.0.0.1:\2/' /etc/apache2/ports.conf
  sed -i -e 's/^server.port *= *80$/server.port = 8080\nserver.bind = "127.0.0.1"/' \
    -e '/use-ipv6.pl/d' /etc/lighttpd/lighttpd.conf
}
tls() {
  [ -e /etc/ssl/private/ssl-cert-snakeoil.key ] || make-ssl-cert generate-default-snakeoil
  a2enmod -q ssl
  a2ensite -q default-ssl
  # Debian's http2.conf offers h2 first.
  a2enmod -q http2
  lighty-enable-mod ssl >/dev/null
  sed -i -e 's|^ssl.pemfile = .*|ssl.pemfile = "/etc/ssl/certs/ssl-cert-snakeoil.pem"\nssl.privkey = "/etc/ssl/private/ssl-cert-snakeoil.key"|' \
    -e 's|"0.0.0.0:443"|"127.0.0.1:8443"|' -e '/use-ipv6.pl/d' /etc/lighttpd/conf-available/10-ssl.conf
}

# Apache's module for CGI programs under this MPM.
case $path in
prefork) cgi=cgi ;;
*) cgi=cgid ;;
esac
ours="/etc/apache2/conf-enabled/getgroups.conf /etc/lighttpd/conf-enabled/50-getgroups.conf"
shared="/etc/apache2/mods-enabled/$cgi.load /etc/apache2/mods-enabled/sed.load
  /etc/lighttpd/conf-enabled/10-cgi.conf"
on() { for link; do [ -e "$link" ] || fail "$link is off"; done; }
off() { for link; do [ ! -e "$link" ] || fail "$link is on"; done; }
install_deb() { # DEB...: dpkg -i, its output shown; a failure fails
  dpkg -i "$@" >"$work/dpkg.log" 2>&1 || fail "dpkg -i $*: $(cat "$work/dpkg.log")"
  sed 's/^/  | /' "$work/dpkg.log"
}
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
  install -D -m 644 /usr/share/doc/getgroups/examples/data.conf "$data_file"
  /usr/lib/cgi-bin/getgroups.cgi >"$work/response"
  sed '1,/^\r$/d' "$work/response" >"$work/expected"
  grep -q '"Status": 0' "$work/expected" || fail "the endpoint says: $(cat "$work/response")"
}
# exact URL: one GET gets the reply, byte for byte.
exact() {
  code=$(curl -s -k -o "$work/got" -w '%{http_code}' --max-time 5 "$1") || code="curl $?"
  if [ "$code" != 200 ] || ! cmp -s "$work/got" "$work/expected"; then
    fail "GET $1: $code, $(head -c 200 "$work/got")"
  fi
}
status() { # URL: the status of a GET
  curl -s -k -o /dev/null -w '%{http_code}' --max-time 5 "$1" || echo "curl $?"
}
apache_url=http://127.0.0.1/cgi-bin/getgroups.cgi
lighttpd_url=http://127.0.0.1:8080/cgi-bin/getgroups.cgi

# The server trees as files, links, owners and modes, and their contents.
# Of Apache's state in /var/lib/apache2, the files: the helpers make empty
# folders there (disabled_by_admin, ...) when they first disable something.
trees="/etc/apache2 /etc/lighttpd"
snapshot() {
  { find $trees -printf '%p %y %m %u:%g %l\n'
    find /var/lib/apache2 ! -type d -printf '%p %y %m %u:%g %l\n'; } | sort
  find $trees /var/lib/apache2 -type f -exec sha256sum {} + | sort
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

lighttpd=yes
case $path in
event | prefork)
  # First install with both servers running and serving HTTPS, the whole
  # request mix on every transport; then removal and a new install, and a
  # purge beside an admin's CGI program and another package's conf.
  if [ "$path" = prefork ]; then
    a2dismod -q mpm_event
    a2enmod -q mpm_prefork
    lighttpd=no
  fi
  ports
  # Prefork serves plain HTTP: with mod_ssl loaded, its children die on the
  # 2 MiB bodies' 413s ("couldn't release the accept mutex") and Apache
  # exits, with or without this package's setup.
  [ "$path" = prefork ] || tls
  snapshot >"$work/before"
  start_apache
  [ "$lighttpd" = no ] || start_lighttpd
  install_deb "$deb"
  on $ours $shared
  still_running "the install"
  expected
  if [ "$path" = prefork ]; then https=""; else https="h1.1 h2"; fi
  # getgroups.conf refuses bodies over 1 MiB (LimitRequestBody).
  python3 "$request_mix" "apache_$path" "$apache_url" "$work/expected" 1048576 ||
    fail "apache: $(tail -n 20 /var/log/apache2/error.log)"
  for transport in $https; do
    python3 "$request_mix" --transport "$transport" "apache_$path" \
      https://127.0.0.1/cgi-bin/getgroups.cgi "$work/expected" 1048576 ||
      fail "apache over $transport: $(tail -n 20 /var/log/apache2/error.log)"
  done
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

    # Removed, the endpoint is gone and its setups are off; the modules
    # stay. Installed again, both setups are back.
    dpkg -r getgroups >"$work/remove.log" 2>&1 || fail "dpkg -r: $(cat "$work/remove.log")"
    sed 's/^/  | /' "$work/remove.log"
    off $ours
    on $shared
    still_running "the removal"
    for url in $apache_url $lighttpd_url; do
      [ "$(status "$url")" = 404 ] || fail "removed, $url answers $(status "$url")"
    done
    install_deb "$deb"
    on $ours $shared
    still_running "the install after the removal"
    exact $apache_url
    exact $lighttpd_url
    neighbours
    apache2ctl graceful
    invoke-rc.d lighttpd restart >/dev/null 2>&1
    started $lighttpd_pid
    neighbours_run "before the purge"
  fi

  # What the package put here: its files, dpkg's records, its own state.
  { dpkg -L getgroups | grep -v '^/\.$'
    ls -d /var/lib/dpkg/info/getgroups.*; } >"$work/its_files"
  rm "$data_file" # the admin's own file
  dpkg --purge getgroups >"$work/purge.log" 2>&1 || fail "dpkg --purge: $(cat "$work/purge.log")"
  sed 's/^/  | /' "$work/purge.log"
  still_running "the purge"
  if [ "$lighttpd" = yes ]; then
    neighbours_run "after the purge"
    on /etc/lighttpd/conf-enabled/50-otherapp.conf
    # What the purge changed comes into force with a fresh start.
    stop_servers
    start_apache
    start_lighttpd
    neighbours_run "after the purge and a restart"
    stop_servers
    a2disconf -q admin-cgi
    lighty-disable-mod otherapp >/dev/null
    rm /etc/apache2/conf-available/admin-cgi.conf /etc/lighttpd/conf-available/50-otherapp.conf
  fi
  on $shared
  # The trees are as before but for the shared modules the first install
  # enabled, which stay, and the neighbours' traces.
  keep="mods-enabled/($cgi|sed)\.|conf-enabled/(10-cgi|50-otherapp|admin-cgi)\.conf|/var/lib/apache2/(module|conf)/[a-z_]+/($cgi|sed|admin-cgi)( |$)"
  snapshot | grep -Ev "$keep" >"$work/after"
  grep -Ev "$keep" "$work/before" | diff - "$work/after" || fail "the server trees differ after the purge"
  # Folders other packages share (/usr/lib/cgi-bin, ...) stay.
  left=$(while read -r file; do
    if [ -e "$file" ] && ! [ -d "$file" ]; then echo "$file"; fi
    if [ -d "$file" ] && ! dpkg -S "$file" >/dev/null 2>&1; then echo "$file"; fi
  done <"$work/its_files")
  [ -z "$left" ] || fail "left after the purge: $left"
  if [ -e /var/lib/getgroups ]; then fail "left after the purge: /var/lib/getgroups"; fi
  ;;

choice-*)
  # What an admin turns off stays off through a reinstall and an upgrade
  # to a newer version with a changed conffile.
  lighttpd=no
  ports
  install_deb "$deb"
  on $ours $shared
  case $path in
  choice-conf) a2disconf -q getgroups; choice=/etc/apache2/conf-enabled/getgroups.conf ;;
  choice-module) a2dismod -q "$cgi"; choice=/etc/apache2/mods-enabled/$cgi.load ;;
  choice-lighttpd) lighty-disable-mod getgroups >/dev/null; choice=/etc/lighttpd/conf-enabled/50-getgroups.conf ;;
  choice-sed) a2dismod -q sed; choice=/etc/apache2/mods-enabled/sed.load ;;
  esac
  start_apache
  for step in "reinstall $deb" "upgrade $newer"; do
    set -- $step
    echo "-- $1"
    install_deb "$2"
    off "$choice"
    no_repeats
    still_running "the $1"
  done
  version=$(dpkg-deb -f "$newer" Version)
  [ "$(dpkg-query -W -f '${Version}' getgroups)" = "$version" ] || fail "not upgraded to $version"
  dpkg-deb --fsys-tarfile "$newer" | tar -xO ./etc/apache2/conf-available/getgroups.conf |
    cmp -s - /etc/apache2/conf-available/getgroups.conf || fail "the upgrade kept the old getgroups.conf"
  if [ "$path" = choice-sed ]; then
    grep -q 'mod_sed is off' "$work/dpkg.log" || fail "the upgrade did not warn that mod_sed is off"
    expected
    exact $apache_url
    # Without mod_sed no body reaches the endpoint: a prompt 413.
    head -c 30 /dev/zero >"$work/body"
    for try in 1 2 3 4 5 6 7 8 9 10; do
      got=$(curl -s -o /dev/null -w '%{http_code} %{time_total}' --max-time 5 \
        --data-binary @"$work/body" "$apache_url") || got="curl $?"
      case $got in
      "413 0."*) ;;
      *) fail "a 30-byte POST without mod_sed, try $try: $got (status, seconds)" ;;
      esac
    done
  fi
  ;;

transaction | after)
  # The servers installed with the package in one transaction (the package
  # configured first, the servers only unpacked), or after it.
  dpkg --purge lighttpd-mod-openssl lighttpd apache2 >"$work/servers.log" 2>&1 ||
    fail "purging the servers: $(cat "$work/servers.log")"
  if [ "$path" = transaction ]; then
    install_deb "$deb" "$apache2_deb" "$lighttpd_deb"
  else
    install_deb "$deb"
    echo "-- the servers"
    install_deb "$apache2_deb" "$lighttpd_deb"
  fi
  on $ours $shared
  no_repeats
  ports
  expected
  start_apache
  start_lighttpd
  exact $apache_url
  exact $lighttpd_url
  ;;
*) fail "no such path" ;;
esac
echo "ok: $path"
