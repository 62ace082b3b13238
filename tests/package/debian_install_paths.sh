#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The paths of debian_install_test.sh, as root in the clean root it made
# (scripts/check-root.sh), from /root/check: package/ with this and
# debian_install_round.sh, support/ with request_mix.py and the request
# table it reads, the .debs in debs/, and runs, a line per path:
# "RUN PATH DEB OLD_DEB" (file names in debs/, - for none). Installs
# Debian's stock servers and what the paths use from the archive, then
# runs the paths side by side, each in private mount, PID, network and IPC
# namespaces of its own over overlays of this root's /etc, /usr and /var;
# each one's output goes to results/RUN.log, and a failed one to
# results/failed.
# Usage: debian_install_paths.sh DATA_FILE NEWER_DEB
set -eu
data_file=$1 newer=$2
check=/root/check
results=$check/results
mkdir -p "$results"
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
[ "$newer" = - ] || newer=$check/debs/$newer

export DEBIAN_FRONTEND=noninteractive
# The root shares the machine's network: no server starts here (the paths
# start their own, in networks of their own).
printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
chmod 755 /usr/sbin/policy-rc.d
# Debian's stock servers and the tools the paths run, as an admin installs
# them. The servers' own .debs stay in apt's cache, whence the paths
# install them again (stock-back, transaction, after).
apt-get -q update >"$scratch/apt.log" 2>&1 || fail "apt-get update: $(tail -n 20 "$scratch/apt.log")"
apt-get -q -y install --no-install-recommends apache2 lighttpd lighttpd-mod-openssl \
  ssl-cert curl python3 iproute2 mount >"$scratch/apt.log" 2>&1 ||
  fail "apt-get install: $(tail -n 20 "$scratch/apt.log")"
# What every .deb here depends on, so that dpkg -i of any of them finds it
# installed, as on a machine that has the libraries (a static build's
# depends on nothing).
depends=$(find "$check/debs" -name '*.deb' -exec dpkg-deb -f {} Depends \; | paste -sd ',')
if [ -n "$depends" ]; then
  apt-get -q -y satisfy --no-install-recommends "$depends" >"$scratch/apt.log" 2>&1 ||
    fail "apt-get satisfy $depends: $(tail -n 20 "$scratch/apt.log")"
fi
unshare --mount --pid --net --ipc --fork true 2>/dev/null ||
  fail "this root allows no private mount, PID, network and IPC namespaces"

# server_deb PACKAGE: the installed version's .deb in apt's cache, which
# the paths' overlays of /var show as it is.
server_deb() {
  version=$(dpkg-query -W -f '${Version}' "$1" | sed 's/:/%3a/')
  file=$(ls /var/cache/apt/archives/"$1_${version}"_*.deb 2>/dev/null | head -n 1)
  [ -n "$file" ] || fail "no $1 $version in /var/cache/apt/archives"
  echo "$file"
}
server_debs="$(server_deb apache2) $(server_deb lighttpd) $(server_deb lighttpd-mod-openssl)"

# This root as it is now, to compare with after the paths: they change
# nothing outside their overlays.
machine_state() {
  dpkg -l
  find /etc -xdev -printf '%p %y %m %u:%g %l\n' | sort
  find /etc -xdev -type f -exec sha256sum {} + 2>/dev/null | sort
}
machine_state >"$scratch/machine.before"

# Debian's stock servers, made once in layers that every path's overlays
# stack on (debian_install_round.sh, stock-gone and stock-back), each step
# in namespaces of its own, as a path is: the same trees each path took
# the servers away and installed them again to get.
for step in gone back; do
  mkdir -p "$scratch/stock/$step"
  unshare --mount --pid --net --ipc --fork --mount-proc --propagation private \
    sh -c 'sh "$@" & wait $!' sh "$check/package/debian_install_round.sh" "stock-$step" - - \
    "$scratch/stock/$step" "$check/support/request_mix.py" "$data_file" "$server_debs" - "$scratch/stock" \
    >"$results/stock-$step.log" 2>&1 ||
    fail "the stock servers ($step): $(tail -n 20 "$results/stock-$step.log")"
done

# The paths run side by side: each has its own network.
while read -r run path deb old; do
  [ "$old" = - ] || old=$check/debs/$old
  mkdir -p "$scratch/$run"
  # PID 1 of the namespace reaps the servers' children, as init does.
  unshare --mount --pid --net --ipc --fork --mount-proc --propagation private \
    sh -c 'sh "$@" & wait $!' sh "$check/package/debian_install_round.sh" "$path" "$check/debs/$deb" \
    "$newer" "$scratch/$run" "$check/support/request_mix.py" "$data_file" "$server_debs" "$old" \
    "$scratch/stock" >"$results/$run.log" 2>&1 &
  echo $! >"$scratch/$run.pid"
done <"$check/runs"
while read -r run _; do
  wait "$(cat "$scratch/$run.pid")" || echo "$run" >>"$results/failed"
done <"$check/runs"
machine_state >"$scratch/machine.after"
diff "$scratch/machine.before" "$scratch/machine.after" >"$results/machine.diff" ||
  fail "the root changed outside the paths' overlays: $(head -c 2000 "$results/machine.diff")"
[ ! -s "$results/failed" ] || fail "paths: $(paste -sd ' ' "$results/failed")"
echo "ok: paths: $(cut -d' ' -f1 "$check/runs" | paste -sd ' ')"
