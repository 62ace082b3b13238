#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The .deb as Debian installs it, into throwaway roots: each path below runs
# in private mount, PID, network and IPC namespaces of its own, whose /etc,
# /usr and /var are overlays of this machine's (a tmpfs on /run), so that
# dpkg, the maintainer scripts and the servers change nothing outside, and
# the paths share no System V IPC. Every path starts from Debian's stock
# servers: once, before the paths, the servers, their trees and whatever
# depends on them (lighttpd-mod-deflate, Apache's modules, the admin's
# sites) and ssl-cert's snakeoil pair are taken away, and the stock servers
# installed from their .debs, in two layers under the paths' overlays, so
# that what else the machine has does not matter; the machine's own
# servers, on port 80 or not, are outside the namespaces.
# The paths are an admin's life with the package:
#   event, worker, prefork  Apache under each MPM (mod_cgid, mod_cgid,
#             mod_cgi) and lighttpd, both serving HTTPS with Debian's
#             snakeoil certificate (HTTP/2 under the threaded MPMs): the
#             install opens no other program in /usr/lib/cgi-bin and
#             enables no module, lighttpd serves the endpoint at once, the
#             purge leaves the trees exactly as before; installed again,
#             the command postinst prints makes Apache serve it, and every
#             request of request_mix.py over HTTP, HTTPS with HTTP/2 and
#             HTTPS with HTTP/1.1 gets the exact reply, with both servers
#             still answering new requests; under event also removal and a
#             new install, and a purge beside an admin's ScriptAlias
#             program and another package's lighttpd conf that depends on
#             cgi, which must still run and never be served as source;
#   docs      README.Debian's and deploy.md's command blocks as written, from
#             the installed copies: CGI on, the access drop-ins (127.0.0.2
#             refused, 127.0.0.1 and [::1] answered), the unattended upgrade that
#             keeps an edited conffile beside the new .dpkg-dist;
#   choice-*  the admin turns off the conf or the lighttpd conf, turns on
#             mod_cgid, or edits the conffile, then reinstalls and upgrades
#             to a newer version with a changed conffile: the choice stays;
#   upgrade-1.0.0, upgrade-main, upgrade-1.1.0  from the earlier versions,
#             built here from their commits: what is enabled stays as the
#             admin has it, and an edit of 1.1.0's lighttpd conf, which the
#             upgrade changes, is kept with the new one beside it;
#   transaction  the servers installed in the same dpkg run as the package,
#             configured after it;
#   after     the servers installed after the package.
# The newer version is built here from the same sources. The servers' .debs
# come from the archive cache. Servers are stopped by their pid; the PID
# namespace ends whatever is left. The machine's packages and /etc are the
# same after as before.
# Usage: debian_install_test.sh BUILD_DIR SOURCE_DIR DATA_FILE [PATH...]
#   (default: every path; GETGROUPS_PACKAGE_PATHS="docs event", if set,
#   runs only those, while working on them)
set -eu
build=$1 source=$2 data_file=$3
shift 3
paths="event worker prefork docs choice-conf choice-module choice-lighttpd choice-edit
  upgrade-1.0.0 upgrade-main upgrade-1.1.0 transaction after"
# A build that names its paths is not the reference build, whose run the
# extra .deb below joins.
extra_deb=${GETGROUPS_EXTRA_DEB:-}
[ $# -eq 0 ] || paths="$*" extra_deb=""
paths=${GETGROUPS_PACKAGE_PATHS:-$paths}
# taken PATTERN: a path that PATTERN matches runs.
taken() {
  for taken_path in $paths; do
    # shellcheck disable=SC2254 # the pattern is the argument's
    case $taken_path in $1) return 0 ;; esac
  done
  return 1
}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
# dpkg, the maintainer scripts and the servers' helpers run the programs of
# the sbin folders by name, which a root shell's PATH may lack (su without
# -, or a user's PATH kept).
for dir in /sbin /usr/sbin /usr/local/sbin; do
  case ":$PATH:" in *":$dir:"*) ;; *) PATH=$dir:$PATH ;; esac
done
export PATH

[ "$(id -u)" -eq 0 ] ||
  skip "needs root: dpkg installs the package into overlays of /etc, /usr and /var"
# As root, a tool that is missing is a failure that says what to install.
for tool in unshare:util-linux mount:mount ip:iproute2 dpkg:dpkg apache2ctl:apache2 \
  lighttpd:lighttpd lighty-enable-mod:lighttpd curl:curl python3:python3 \
  make-ssl-cert:ssl-cert git:git; do
  command -v "${tool%%:*}" >/dev/null ||
    fail "${tool%%:*} is missing: install the Debian package ${tool#*:}"
done
[ -e /usr/lib/lighttpd/mod_openssl.so ] || fail "needs lighttpd-mod-openssl: apt-get install lighttpd-mod-openssl"
unshare --mount --pid --net --ipc --fork true 2>/dev/null ||
  skip "this machine allows no private mount, PID, network and IPC namespaces"

# The installed servers' own .debs, to install them again in a root without.
# Copied out of apt's cache: the paths' overlay of /var shows only what is on
# /var's own file system, and the cache may be a mount of its own.
mkdir -p "$scratch/server-debs"
server_deb() { # PACKAGE
  version=$(dpkg-query -W -f '${Version}' "$1" | sed 's/:/%3a/')
  file=$(ls /var/cache/apt/archives/"$1_${version}"_*.deb 2>/dev/null | head -n 1)
  [ -n "$file" ] ||
    fail "no $1 $version in /var/cache/apt/archives; run: apt-get install --reinstall --download-only $1"
  cp "$file" "$scratch/server-debs/"
  echo "$scratch/server-debs/$(basename "$file")"
}
server_debs="$(server_deb apache2) $(server_deb lighttpd) $(server_deb lighttpd-mod-openssl)"

# The machine as it is now, to compare with after the paths.
machine_state() {
  dpkg -l
  find /etc -xdev -printf '%p %y %m %u:%g %l\n' | sort
  find /etc -xdev -type f -exec sha256sum {} + 2>/dev/null | sort
}
machine_state >"$scratch/machine.before"

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >/dev/null
deb=$(ls "$scratch"/out/*.deb)
# The newer version: these sources with the next patch version, its
# changelog entry and a changed conffile, built without the tests, for the
# paths that upgrade.
newer=-
if taken 'docs' || taken 'choice-*' || taken 'upgrade-*'; then
  newer_tree=$scratch/newer
  copy_sources "$newer_tree"
  version=$(dpkg-deb -f "$deb" Version)
  next=${version%.*}.$((${version##*.} + 1))
  sed -i "s/^  VERSION $version$/  VERSION $next/" "$newer_tree/CMakeLists.txt"
  { printf 'getgroups (%s) unstable; urgency=medium\n\n  * A newer version for the package test.\n\n' "$next"
    printf ' -- The getgroups authors <getgroups@example.org>  Thu, 01 Jan 2026 00:00:00 +0000\n\n'
    cat "$source/debian/changelog"; } >"$newer_tree/debian/changelog"
  echo "# $next" >>"$newer_tree/packaging/apache2/getgroups.conf"
  cmake -S "$newer_tree" -B "$newer_tree/build" -G Ninja -DGETGROUPS_BUILD_TESTS=OFF \
    -DGETGROUPS_BUILD_BENCH=OFF "-DGETGROUPS_DATA_FILE=$data_file" >/dev/null
  cmake --build "$newer_tree/build" >/dev/null
  cpack --config "$newer_tree/build/CPackConfig.cmake" -G DEB -B "$newer_tree/out" >/dev/null
  newer=$(ls "$newer_tree"/out/*.deb)
  [ "$(dpkg-deb -f "$newer" Version)" = "$next" ] || fail "the newer build is not $next"
fi

# The earlier versions an admin upgrades from, built from their commits.
old_deb() { # NAME COMMIT
  tree=$scratch/old-$1
  mkdir -p "$tree"
  git -C "$source" archive "$2" | tar -xf - -C "$tree" ||
    fail "no commit $2 in $source: the upgrade paths need the history"
  cmake -S "$tree" -B "$tree/build" -G Ninja -DGETGROUPS_BUILD_TESTS=OFF \
    -DGETGROUPS_BUILD_BENCH=OFF "-DGETGROUPS_DATA_FILE=$data_file" >/dev/null
  cmake --build "$tree/build" >/dev/null
  cpack --config "$tree/build/CPackConfig.cmake" -G DEB -B "$tree/out" >/dev/null
  ls "$tree"/out/*.deb
}
! taken upgrade-1.0.0 || deb_1_0_0=$(old_deb 1.0.0 22fdd6f)
! taken upgrade-main || deb_main=$(old_deb main 27f70e3)
! taken upgrade-1.1.0 || deb_1_1_0=$(old_deb 1.1.0 337e05e)

# Debian's stock servers, made once in layers that every path's overlays
# stack on (debian_install_round.sh, stock-gone and stock-back), each step
# in namespaces of its own, as a path is: the same trees each path took
# the servers away and installed them again to get.
for step in gone back; do
  mkdir -p "$scratch/stock/$step"
  unshare --mount --pid --net --ipc --fork --mount-proc --propagation private \
    sh -c 'sh "$@" & wait $!' sh "$here/debian_install_round.sh" "stock-$step" - - \
    "$scratch/stock/$step" "$here/request_mix.py" "$data_file" "$server_debs" - "$scratch/stock" \
    >"$scratch/stock-$step.log" 2>&1 || fail "the stock servers ($step): $(tail -n 20 "$scratch/stock-$step.log")"
done

# The paths run side by side: each has its own network. GETGROUPS_EXTRA_DEB
# names another .deb, e.g. one built on an older release, that takes the
# first install's paths too (as extra-event, extra-prefork).
runs=$paths
if [ -n "$extra_deb" ]; then
  [ -f "$extra_deb" ] || fail "no such .deb: $extra_deb"
  runs="$runs extra-event extra-prefork"
fi
for run in $runs; do
  path=${run#extra-} run_deb=$deb
  [ "$path" = "$run" ] || run_deb=$extra_deb
  case $path in
  upgrade-1.0.0) old=$deb_1_0_0 ;;
  upgrade-main) old=$deb_main ;;
  upgrade-1.1.0) old=$deb_1_1_0 ;;
  *) old=- ;;
  esac
  mkdir -p "$scratch/$run"
  # PID 1 of the namespace reaps the servers' children, as init does.
  unshare --mount --pid --net --ipc --fork --mount-proc --propagation private \
    sh -c 'sh "$@" & wait $!' sh "$here/debian_install_round.sh" "$path" "$run_deb" "$newer" \
    "$scratch/$run" "$here/request_mix.py" "$data_file" "$server_debs" "$old" "$scratch/stock" \
    >"$scratch/$run.log" 2>&1 &
  echo $! >"$scratch/$run.pid"
done
failed=""
for run in $runs; do
  wait "$(cat "$scratch/$run.pid")" || failed="$failed $run"
  echo "== $run"
  cat "$scratch/$run.log"
done
machine_state >"$scratch/machine.after"
diff "$scratch/machine.before" "$scratch/machine.after" >"$scratch/machine.diff" ||
  failed="$failed (the machine changed: $(head -c 2000 "$scratch/machine.diff"))"
[ -z "$failed" ] || fail "paths:$failed"
echo "ok: paths:" $runs
echo "ok: installed, opening nothing else and enabling no module; served exactly over HTTP and HTTPS (HTTP/2, HTTP/1.1) by Apache (event, worker, prefork) and lighttpd once CGI is on as postinst says; the documents' commands, the admin's choices and upgrades from 1.0.0 and main kept; removed, purged to the trees as before; the machine as it was"
