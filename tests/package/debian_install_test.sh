#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The .deb as Debian installs it, in a clean root of this machine's Debian
# release (scripts/check-root.sh: the release's base, unpacked), so that
# nothing this machine has or lacks changes the result: there
# (debian_install_paths.sh) Debian's stock servers are installed from the
# archive, and each path below runs in private mount, PID, network and IPC
# namespaces of its own, whose /etc, /usr and /var are overlays of the
# root's (a tmpfs on /run), so that the paths share no state, not even
# System V IPC. Every path starts from Debian's stock servers: once, before
# the paths, the servers, their trees and whatever depends on them and
# ssl-cert's snakeoil pair are taken away, and the stock servers installed
# from their .debs, in two layers under the paths' overlays.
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
# The package is DEB, the source package's .deb built from SOURCE_DIR as
# it stands (tests/support/source_deb.sh): getgroups, or getgroups-static,
# which takes getgroups' place with the same maintainer scripts and
# conffiles. The newer version (from the same sources) and the earlier ones
# are built here, on this machine, and installed in the root: the newer one
# as Debian builds it, from the source package (dpkg-buildpackage), and the
# earlier ones as they were released (CPack, in their commits' trees). The
# data file is the one the package's description names.
# Servers are stopped by their pid; the PID namespace ends whatever is
# left; the root's packages and /etc are the same after the paths as
# before, and the root goes with its check.
# Usage: debian_install_test.sh SOURCE_DIR DEB [PATH...]
#   (default: every path; GETGROUPS_PACKAGE_PATHS="docs event", if set,
#   runs only those, while working on them)
set -eu
source=$1 deb=$2
shift 2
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
# mmdebstrap and the root's hooks run programs of the sbin folders by name
# (chroot), which a root shell's PATH may lack (su without -, or a user's
# PATH kept).
for dir in /sbin /usr/sbin /usr/local/sbin; do
  case ":$PATH:" in *":$dir:"*) ;; *) PATH=$dir:$PATH ;; esac
done
export PATH

[ "$(id -u)" -eq 0 ] ||
  skip "needs root: it makes a clean root with mmdebstrap and mounts in it"
# As root, a tool that is missing is a failure that says what to install.
for tool in mmdebstrap:mmdebstrap git:git dpkg-deb:dpkg dpkg-buildpackage:dpkg-dev \
  dh:debhelper dh_apache2:dh-apache2; do
  command -v "${tool%%:*}" >/dev/null ||
    fail "${tool%%:*} is missing: install the Debian package ${tool#*:}"
done
# The root is of this machine's release, whose libraries the build links.
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
debian_releases=$source/scripts/debian-releases
# shellcheck source=scripts/debian-releases.sh
. "$source/scripts/debian-releases.sh"
codename=$(debian_codename "$release" 2>/dev/null) ||
  skip "this machine runs no Debian release of scripts/debian-releases ('$release'), whose root the package would be tested in"

[ -f "$deb" ] || fail "no such .deb: $deb"
data_file=$(dpkg-deb -f "$deb" Description | sed -n 's/^ Reads //p')
[ -n "$data_file" ] || fail "$deb's description names no data file (\" Reads FILE\")"
# The newer version: these sources with the next patch version, its
# changelog entry and a changed conffile, built without the tests, for the
# paths that upgrade.
newer=-
if taken 'docs' || taken 'choice-*' || taken 'upgrade-*'; then
  newer_tree=$scratch/newer/getgroups
  copy_sources "$newer_tree"
  version=$(dpkg-deb -f "$deb" Version)
  next=${version%.*}.$((${version##*.} + 1))
  sed -i "s/^  VERSION $version$/  VERSION $next/" "$newer_tree/CMakeLists.txt"
  { printf 'getgroups (%s) unstable; urgency=medium\n\n  * A newer version for the package test.\n\n' "$next"
    printf ' -- The getgroups authors <getgroups@example.org>  Thu, 01 Jan 2026 00:00:00 +0000\n\n'
    cat "$source/debian/changelog"; } >"$newer_tree/debian/changelog"
  echo "# $next" >>"$newer_tree/packaging/apache2/getgroups.conf"
  newer=$(sh "$here/../support/source_deb.sh" "$newer_tree")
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

# What the root's check gets: the paths' scripts, the .debs, and the runs.
# GETGROUPS_EXTRA_DEB names another .deb, e.g. one built on an older
# release, that takes the first install's paths too (as extra-event,
# extra-prefork).
check=$scratch/check
mkdir -p "$check/debs" "$check/package" "$check/support"
cp "$here/debian_install_paths.sh" "$here/debian_install_round.sh" "$check/package/"
cp "$here/../support/request_mix.py" "$here/../support/requests.json" "$check/support/"
in_debs() { # DEB: its name in the check's debs/, copied there
  if [ "$1" = - ]; then echo -; else cp "$1" "$check/debs/" && basename "$1"; fi
}
deb_name=$(in_debs "$deb")
newer_name=$(in_debs "$newer")
runs=$paths
if [ -n "$extra_deb" ]; then
  [ -f "$extra_deb" ] || fail "no such .deb: $extra_deb"
  cp "$extra_deb" "$check/debs/extra-$(basename "$extra_deb")"
  runs="$runs extra-event extra-prefork"
fi
for run in $runs; do
  path=${run#extra-} run_deb=$deb_name
  [ "$path" = "$run" ] || run_deb=extra-$(basename "$extra_deb")
  case $path in
  upgrade-1.0.0) old=$deb_1_0_0 ;;
  upgrade-main) old=$deb_main ;;
  upgrade-1.1.0) old=$deb_1_1_0 ;;
  *) old=- ;;
  esac
  [ "$old" = - ] || { mkdir -p "$check/debs/$path" && cp "$old" "$check/debs/$path/" &&
    old=$path/$(basename "$old"); }
  echo "$run $path $run_deb $old"
done >"$check/runs"

# The downloaded packages are kept for the next run, which waits for this
# one.
cache=${GETGROUPS_CHECK_ROOT_CACHE:-/var/cache/getgroups-check-root}/package-$codename
echo "the paths in a clean $codename root:" $runs
status=0
"$source/scripts/check-root.sh" --init-scripts "$cache" "$codename" "$check" "$scratch/results" \
  package/debian_install_paths.sh "$data_file" "$newer_name" >"$scratch/mmdebstrap.log" 2>&1 || status=$?
for run in stock-gone stock-back $runs; do
  [ -f "$scratch/results/$run.log" ] || continue
  echo "== $run"
  cat "$scratch/results/$run.log"
done
echo "== the root"
cat "$scratch/results/in-root.log" 2>/dev/null || :
[ "$status" -eq 0 ] || fail "mmdebstrap ($status): $(tail -n 20 "$scratch/mmdebstrap.log")"
[ "$(cat "$scratch/results/status" 2>/dev/null)" = 0 ] ||
  fail "in the root: $(tail -n 5 "$scratch/results/in-root.log" 2>/dev/null)"
echo "ok: paths:" $runs
