#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The package test on a contributor's everyday machine: this machine as it
# is, with what such a machine has on top, in a private mount and PID
# namespace whose /etc, /usr and /var are overlays of this machine's (a
# tmpfs on /run, no service started by a package), so that the machine
# itself changes nothing. On top:
#   - lighttpd with its Recommends (lighttpd-mod-deflate, -openssl), as
#     apt installs it by default;
#   - Apache with modules, a site and a conf of the admin's enabled, and
#     serving on 127.0.0.1:80, outside the test's namespaces, while the
#     test runs;
# then configures BUILD_DIR from these sources and runs
# package_installed_behind_debian_servers there, which must pass, and
# compares the namespace's dpkg -l and /etc after with before. (The package
# test installs the package in a clean root of its own: this shows that
# nothing such a machine has reaches it.)
# Run as root, with the archive reachable (for lighttpd-mod-deflate).
# Usage: tests/machine/everyday_machine_test.sh BUILD_DIR
set -eu
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$1
source=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root: the overlays and dpkg need it"
if [ "${EVERYDAY_INSIDE:-}" != yes ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/getgroups-everyday.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  status=0
  EVERYDAY_INSIDE=yes EVERYDAY_WORK=$work unshare --mount --pid --fork --mount-proc \
    --propagation private sh "$0" "$build" || status=$?
  exit "$status"
fi

work=$EVERYDAY_WORK
# The machine's layers on a file system of their own: the package test's
# overlays, on top of these, keep theirs on /tmp's, and dpkg in an overlay
# of an overlay whose layers share one file system can't remove its update
# files ("failed to remove incorporated update file").
mount -t tmpfs -o size=4g tmpfs "$work"
for tree in etc usr var; do
  mkdir -p "$work/$tree.upper" "$work/$tree.work"
  mount -t overlay overlay -o "lowerdir=/$tree,upperdir=$work/$tree.upper,workdir=$work/$tree.work" "/$tree"
done
mount -t tmpfs tmpfs /run
mkdir -p /run/lock
printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
chmod 755 /usr/sbin/policy-rc.d

echo "== what an everyday machine has"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq lighttpd lighttpd-mod-deflate \
  lighttpd-mod-openssl apache2 ssl-cert >/dev/null
# The servers' .debs, as install-deps leaves them in apt's cache.
apt-get install -qq --reinstall --download-only apache2 lighttpd lighttpd-mod-openssl >/dev/null
lighty-enable-mod deflate >/dev/null 2>&1 || :
a2enmod -q rewrite headers proxy proxy_http ssl cgid
cat >/etc/apache2/conf-available/admin-extra.conf <<'EOF'
Header always set X-Admin "everyday"
EOF
a2enconf -q admin-extra
cat >/etc/apache2/sites-available/admin-site.conf <<'EOF'
Listen 127.0.0.1:8099
<VirtualHost 127.0.0.1:8099>
	DocumentRoot /var/www/html
	RewriteEngine on
	RewriteRule ^/old$ /new [R]
</VirtualHost>
EOF
a2ensite -q admin-site default-ssl
[ -e /etc/ssl/private/ssl-cert-snakeoil.key ] || make-ssl-cert generate-default-snakeoil
sed -i 's/^Listen 80$/Listen 127.0.0.1:80/; s/^\(\s*\)Listen 443$/\1Listen 127.0.0.1:443/' /etc/apache2/ports.conf
apache2ctl start 2>/dev/null
tries=0
until curl -s -o /dev/null --max-time 2 http://127.0.0.1/; do
  tries=$((tries + 1))
  [ "$tries" -lt 50 ] || fail "the machine's own Apache does not answer on 127.0.0.1:80"
  sleep 0.1
done
echo "the machine's own Apache answers on 127.0.0.1:80 (pid $(cat /run/apache2/apache2.pid))"
dpkg -l lighttpd-mod-deflate | tail -n 1

echo "== the package test"
cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DGETGROUPS_BUILD_BENCH=OFF >"$work/configure.log" 2>&1 || fail "configure: $(tail -n 20 "$work/configure.log")"
cmake --build "$build" >"$work/build.log" 2>&1 || fail "build: $(tail -n 20 "$work/build.log")"
status=0
(cd "$build" && ctest -R '^package_installed_behind_debian_servers$' --output-on-failure) \
  >"$work/ctest.log" 2>&1 || status=$?
grep -E '^FAIL|^ok|Test +#|tests passed|Skipped' "$work/ctest.log"
apache2ctl stop 2>/dev/null || :
[ "$status" -eq 0 ] || fail "the package test failed on this machine: $(grep -v '^  [|$] ' "$work/ctest.log" | tail -n 30)"
if grep -q Skipped "$work/ctest.log"; then fail "the package test was skipped"; fi
echo "ok: the package test passes beside lighttpd-mod-deflate, Apache's extra modules, site and conf, and a server on 127.0.0.1:80"
