# shellcheck shell=sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Sourced by the checks that run in a clean root (in-root.sh,
# dist-upgrade-in-root.sh): the root shares the machine's network, so no
# package may start a service there (policy-rc.d), and the init system a
# root lacks is a stand-in systemctl that starts or restarts Apache on
# 127.0.0.1:80 and lighttpd only where its conf binds 127.0.0.1; service,
# which the README's blocks use, is Debian's own behind the same limits;
# stop ends a server by its pid.

# stop PIDFILE: the server of that pid file, by its pid, until it is gone.
stop() {
  pid=$(cat "$1" 2>/dev/null) || return 0
  kill "$pid" 2>/dev/null || return 0
  tries=0
  while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  kill -9 "$pid" 2>/dev/null || true
}
printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
chmod 755 /usr/sbin/policy-rc.d
cat >/usr/local/sbin/systemctl <<'EOF'
#!/bin/sh
# Stand-in for the init system (tests/release/root-setup.sh).
case "$1 $2" in
"start apache2" | "restart apache2" | "reload apache2")
  sed -i 's/^Listen 80$/Listen 127.0.0.1:80/' /etc/apache2/ports.conf
  exec apache2ctl -k restart
  ;;
"start lighttpd" | "restart lighttpd")
  # Never on the other addresses of the machine this root shares.
  grep -qx 'server.bind = "127.0.0.1"' /etc/lighttpd/lighttpd.conf || {
    echo "systemctl stand-in: lighttpd.conf binds more than 127.0.0.1" >&2
    exit 1
  }
  pid=$(cat /run/lighttpd.pid 2>/dev/null) && kill "$pid" 2>/dev/null &&
    while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  exec lighttpd -f /etc/lighttpd/lighttpd.conf
  ;;
esac
echo "systemctl stand-in: no '$*' here" >&2
exit 1
EOF
chmod 755 /usr/local/sbin/systemctl
# The README's blocks restart Apache with service, which in a root (no
# systemd running) runs Debian's own init script, as in a container; this
# keeps it to 127.0.0.1:80 first, and lighttpd to a conf that binds
# 127.0.0.1.
cat >/usr/local/sbin/service <<'EOF'
#!/bin/sh
# Debian's service, on 127.0.0.1 only (tests/release/root-setup.sh).
case $1 in
apache2) sed -i 's/^Listen 80$/Listen 127.0.0.1:80/' /etc/apache2/ports.conf ;;
lighttpd)
  grep -qx 'server.bind = "127.0.0.1"' /etc/lighttpd/lighttpd.conf || {
    echo "service stand-in: lighttpd.conf binds more than 127.0.0.1" >&2
    exit 1
  }
  ;;
esac
exec /usr/sbin/service "$@"
EOF
chmod 755 /usr/local/sbin/service
