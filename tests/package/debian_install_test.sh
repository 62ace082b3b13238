#!/bin/sh
# SPDX-License-Identifier: MIT
# The .deb as Debian installs it, into a throwaway root: a private mount,
# PID and network namespace whose /etc, /usr and /var are overlays of this
# machine's (a tmpfs on /run), so that dpkg, the maintainer scripts and the
# servers change nothing outside. Two rounds, each from a fresh root:
#   event    Debian's stock Apache tree (event MPM; the package enables
#            mod_cgid) and the stock lighttpd tree;
#   prefork  the Apache tree switched to the prefork MPM first (the package
#            then enables mod_cgi).
# In each, with only the ports moved to 127.0.0.1, every request of
# request_mix.py must get the exact reply; then the package is purged, and
# nothing of it may be left and the server trees must be as before.
# Servers are stopped by their pid; the PID namespace ends whatever is left.
# Usage: debian_install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1 source=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

[ "$(id -u)" -eq 0 ] ||
  skip "needs root: dpkg installs the package into overlays of /etc, /usr and /var"
for command in unshare dpkg apache2ctl lighttpd lighty-enable-mod curl python3; do
  command -v "$command" >/dev/null || skip "needs $command"
done
unshare --mount --pid --net --fork true 2>/dev/null ||
  skip "this machine allows no private mount, PID and network namespaces"

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >/dev/null
deb=$(ls "$scratch"/out/*.deb)
# GETGROUPS_EXTRA_DEB names another .deb, e.g. one built on an older
# release, that takes the same rounds after this build's.
n=0
for deb in "$deb" ${GETGROUPS_EXTRA_DEB:+"$GETGROUPS_EXTRA_DEB"}; do
  n=$((n + 1))
  [ -f "$deb" ] || fail "no such .deb: $deb"
  for round in event prefork; do
    echo "== $round: $deb"
    mkdir -p "$scratch/$n-$round"
    unshare --mount --pid --net --fork --mount-proc --propagation private \
      sh "$here/debian_install_round.sh" "$round" "$deb" "$scratch/$n-$round" \
      "$here/request_mix.py" || fail "round $round, $deb"
  done
done
echo "ok: installed, served exactly by Apache (event, prefork) and lighttpd, purged without a trace"
