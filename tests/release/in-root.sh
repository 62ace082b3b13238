#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Runs in a clean Debian root that tests/release/ci.sh made, as root, with
# this machine's network; the release's repositories are served at BASE:
#   BASE/good/apt      VERSION, as released
#   BASE/next/apt      the same repository after NEXT was published
#   BASE/tampered/apt  VERSION with one byte of its Packages files changed
#   BASE/otherkey/apt  VERSION with Release signed by another key
#   BASE/NAME/apt      for each line "NAME COMMIT VERSION HOW" of the
#                      check folder's old-releases (ci.sh's list of the
#                      releases before the source package: 1.0.0 and
#                      1.1.0), that version as built from COMMIT
# In order, each step's output in /root/check/results (no README block may
# use systemctl, which a root without systemd lacks):
#   1. README.md's "repository" block as written, but for its repo= line,
#      which names BASE/good/apt; then the "data-file" block, whose reply
#      ci.sh checks (reply-repository.out);
#   2. apt update refuses the tampered and the other key's repository;
#   3. twice, from VERSION: the admin turns the Apache conf off and edits
#      it, then NEXT arrives (the source is pointed at BASE/next/apt,
#      which stands for the same URL later). First apt-get upgrade takes
#      it, keeping the edit with the new file as .dpkg-dist; then, after a
#      purge and VERSION installed again, unattended-upgrade holds it back
#      while the edit is there, and takes it once the admin's file is the
#      shipped one again (unattended-upgrades set up by the README's
#      "unattended" block). Either way the conf stays off; at the end the
#      admin turns it on again (reply-upgrade.out);
#   4. for each of old-releases, in order (all CPack-built): purge,
#      install it from BASE/NAME/apt, the admin turns its Apache conf
#      off, then from BASE/good/apt apt-get upgrade (HOW apt) or
#      unattended-upgrade (HOW unattended): the same Apache and lighttpd
#      modules and confs enabled afterwards (reply-old.out);
#   5. the "source-package" block: VERSION's source package from
#      BASE/good/apt (deb-src), which must be the release's tarball's tree
#      (as ci.sh unpacked it into tree/, less the VCS file dpkg-source
#      leaves out: the same tree as a checkout's or the tarball's, which
#      the next block says to build alike); in it the "build" block,
#      which builds it with its tests and installs it over the
#      repository's build (the installed endpoint must be the built
#      .deb's), then the "data-file" block again (reply-source.out).
# The init system is the one step a root lacks: systemctl here is a
# stand-in that starts or restarts Apache with apache2ctl, listening on
# 127.0.0.1:80 only, and no package starts a service (policy-rc.d).
# Usage: in-root.sh BASE VERSION NEXT
set -eu
base=$1 version=$2 next=$3
check=/root/check
results=$check/results
blocks=$check/blocks
mkdir -p "$results" "$check/run"
export DEBIAN_FRONTEND=noninteractive

fail() {
  echo "in-root: FAIL: $*" >&2
  exit 1
}
step() { echo "in-root: $*"; }

# shellcheck source=tests/release/root-setup.sh
. "$check/root-setup.sh"
trap 'stop /run/apache2/apache2.pid' EXIT

# run NAME LOG [SED]: a README block, as written but for SED's edit.
run() {
  if [ -n "${3:-}" ]; then
    sed "$3" "$blocks/$1.sh" >"$check/run/$1.sh"
  else
    cp "$blocks/$1.sh" "$check/run/$1.sh"
  fi
  step "README block $1 (log: $2)"
  sh -e "$check/run/$1.sh" >"$results/$2" 2>&1 </dev/null ||
    fail "README block $1 failed: $(tail -n 5 "$results/$2")"
}

# A root has no systemd running, as a container has none: the README's
# blocks restart Apache with service, which works either way.
if grep -n 'systemctl' "$blocks"/*.sh; then
  fail "a README block uses systemctl, which fails where systemd doesn't run"
fi

# 1. The repository, as the README says.
changed=$(sed "s|^repo=.*|repo=$base/good/apt|" "$blocks/repository.sh" |
  diff "$blocks/repository.sh" - | grep -c '^>' || true)
[ "$changed" -eq 1 ] || fail "the repository block has no single repo= line to point here"
run repository repository.log "s|^repo=.*|repo=$base/good/apt|"
cp /etc/apt/sources.list.d/getgroups.sources "$check/run/getgroups.sources"
apt-cache policy getgroups >"$results/policy.txt"
grep -q "$base/good/apt stable/main" "$results/policy.txt" ||
  fail "getgroups is not from $base/good/apt: $(cat "$results/policy.txt")"
run data-file reply-repository.out
dpkg-query -W -f='${Version}\n' getgroups >"$results/version-repository.txt"
[ "$(cat "$results/version-repository.txt")" = "$version" ] ||
  fail "the repository block installed $(cat "$results/version-repository.txt"), not $version"

# 2. apt refuses what the key didn't sign.
sources=/etc/apt/sources.list.d/getgroups.sources
for kind in tampered otherkey; do
  sed "s|^URIs: .*|URIs: $base/$kind/apt|" "$sources" >/etc/apt/sources.list.d/refused.sources
  status=0
  apt-get update >"$results/refused-$kind.log" 2>&1 || status=$?
  rm /etc/apt/sources.list.d/refused.sources
  [ "$status" -ne 0 ] || fail "apt-get update took the $kind repository: $(cat "$results/refused-$kind.log")"
  case $kind in
  tampered) why='Hash Sum mismatch|File has unexpected size' ;;
  otherkey) why='NO_PUBKEY|not signed|could not be verified|couldn.t be verified|Missing key' ;;
  esac
  grep -Eq "$why" "$results/refused-$kind.log" ||
    fail "apt-get update failed on the $kind repository, but not for its signature or checksum: $(cat "$results/refused-$kind.log")"
  for list in /var/lib/apt/lists/*_"${kind}"_apt_dists_stable_main_binary-*; do
    [ ! -e "$list" ] || fail "apt kept a package list of the $kind repository: $list"
  done
  step "ok: apt refused the $kind repository"
done

# 3. The admin's choices over an upgrade to NEXT, taken each way an
# admin takes one (apt or unattended), from VERSION as installed.
conf=/etc/apache2/conf-available/getgroups.conf
upgrade_by() {
  mode=$1
  a2disconf getgroups >/dev/null
  systemctl reload apache2
  cp "$conf" "$check/run/shipped.conf"
  echo "# the admin's edit" >>"$conf"
  sed -i "s|^URIs: .*|URIs: $base/next/apt|" "$sources"
  apt-get update >"$results/update-next-$mode.log" 2>&1
  case $mode in
  apt)
    step "apt-get upgrade to $next"
    apt-get -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold \
      upgrade -y >"$results/upgrade-apt.log" 2>&1 </dev/null || fail "apt-get upgrade: $(tail -n 5 "$results/upgrade-apt.log")"
    grep -qx "# the admin's edit" "$conf" || fail "the upgrade lost the admin's edit of $conf"
    [ -f "$conf.dpkg-dist" ] || fail "no $conf.dpkg-dist beside the admin's file"
    grep -qxF "# $next: a comment, so that the conffile changes." "$conf.dpkg-dist" ||
      fail "$conf.dpkg-dist is not $next's file"
    ;;
  unattended)
    run unattended unattended-install.log
    step "unattended-upgrade, with the admin's edit"
    unattended-upgrade -v >"$results/unattended-held.log" 2>&1 || true
    [ "$(dpkg-query -W -f='${Version}' getgroups)" = "$version" ] ||
      fail "unattended-upgrade replaced an edited conffile's package"
    grep -q "conffile prompt" "$results/unattended-held.log" ||
      fail "unattended-upgrade held getgroups back, but not for its conffile: $(tail -n 20 "$results/unattended-held.log")"
    step "ok: unattended-upgrade holds back $next while $conf is edited"
    cp "$check/run/shipped.conf" "$conf"
    step "unattended-upgrade, the shipped file back"
    unattended-upgrade -v >"$results/unattended.log" 2>&1 ||
      fail "unattended-upgrade: $(tail -n 20 "$results/unattended.log")"
    grep -qxF "# $next: a comment, so that the conffile changes." "$conf" ||
      fail "$conf is not $next's after the upgrade"
    ;;
  esac
  [ "$(dpkg-query -W -f='${Version}' getgroups)" = "$next" ] || fail "getgroups is not $next after the $mode upgrade"
  if a2query -q -c getgroups; then fail "the $mode upgrade enabled the conf the admin turned off"; fi
  step "ok: $mode: $next installed, the Apache conf still off"
}
upgrade_by apt
# VERSION again, as a new install, for the other way: the purge takes the
# admin's file and the .dpkg-dist with it.
apt-get purge -y getgroups >"$results/purge-apt.log" 2>&1
for left in "$conf" "$conf.dpkg-dist"; do
  [ ! -e "$left" ] || fail "the purge left $left"
done
sed -i "s|^URIs: .*|URIs: $base/good/apt|" "$sources"
apt-get update >"$results/update-good.log" 2>&1
apt-get install -y getgroups >"$results/install-again.log" 2>&1
[ "$(dpkg-query -W -f='${Version}' getgroups)" = "$version" ] || fail "$version did not install again"
upgrade_by unattended
# Off, Debian's serve-cgi-bin.conf still runs the endpoint, without the
# exact Content-Length; the admin turns the conf on again.
a2enconf getgroups >/dev/null
systemctl reload apache2
curl -si http://127.0.0.1/cgi-bin/getgroups.cgi >"$results/reply-upgrade.out"

# 4. From the releases built before the source package (CPack), each
# upgraded through the repository, by apt-get upgrade or by
# unattended-upgrade (set up in step 3): their own scripts run on the
# way, and may take nothing back.
enabled() { ls /etc/apache2/mods-enabled /etc/apache2/conf-enabled /etc/lighttpd/conf-enabled 2>/dev/null || :; }
[ -s "$check/old-releases" ] || fail "no old-releases in $check"
# The list on its own descriptor: apt and dpkg's scripts get no line of it.
while read -r name _ number by <&3; do
  apt-get purge -y getgroups >"$results/purge-before-$number.log" 2>&1
  sed "s|^URIs: .*|URIs: $base/$name/apt|" "$check/run/getgroups.sources" >"$sources"
  apt-get update >"$results/update-$number.log" 2>&1
  apt-get install -y getgroups >"$results/install-$number.log" 2>&1
  [ "$(dpkg-query -W -f='${Version}' getgroups)" = "$number" ] || fail "$number did not install"
  a2disconf getgroups >/dev/null
  enabled >"$results/enabled-$number.txt"
  sed -i "s|^URIs: .*|URIs: $base/good/apt|" "$sources"
  apt-get update >"$results/update-from-$number.log" 2>&1
  case $by in
  apt)
    apt-get upgrade -y >"$results/upgrade-from-$number.log" 2>&1 </dev/null ||
      fail "apt-get upgrade from $number: $(tail -n 5 "$results/upgrade-from-$number.log")"
    ;;
  unattended)
    unattended-upgrade -v >"$results/upgrade-from-$number.log" 2>&1 ||
      fail "unattended-upgrade from $number: $(tail -n 20 "$results/upgrade-from-$number.log")"
    ;;
  *) fail "old-releases: '$by' for $number is neither apt nor unattended" ;;
  esac
  [ "$(dpkg-query -W -f='${Version}' getgroups)" = "$(cat "$results/version-repository.txt")" ] ||
    fail "$number was not upgraded to the repository's version"
  enabled >"$results/enabled-after-$number.txt"
  diff "$results/enabled-$number.txt" "$results/enabled-after-$number.txt" >&2 ||
    fail "the upgrade from $number changed what is enabled"
  step "ok: $number upgraded by $by, the same modules and confs enabled, the conf still off"
done 3<"$check/old-releases"
a2enconf getgroups >/dev/null
systemctl restart apache2
curl -si http://127.0.0.1/cgi-bin/getgroups.cgi >"$results/reply-old.out"

# 5. The source package from the repository (the deb-src of the source
# that step 1 fetched), as the README fetches it; before anything builds
# in it, it is the release's tarball, less the VCS file dpkg-source leaves
# out. Then the README's build block in it, run where that block says.
mkdir "$check/source"
(cd "$check/source" && run source-package source.log)
set -- "$check"/source/getgroups-*/
[ $# -eq 1 ] && [ -d "$1" ] || fail "apt-get source left no one getgroups-VERSION/: $*"
fetched=${1%/}
diff -r -x .gitignore "$check"/tree/getgroups-* "$fetched" >"$results/source-diff.txt" ||
  fail "the source package is not the release's tarball: $(head -n 5 "$results/source-diff.txt")"
(cd "$fetched" && run build build.log)
[ "$(dpkg-query -W -f='${Version}' getgroups)" = "$version" ] || fail "the build block left no getgroups $version"
# The version is the repository's too: what is installed must be the
# executable of the .deb the block built.
built=$check/source/getgroups_${version}_$(dpkg --print-architecture).deb
[ -f "$built" ] || fail "the build block built no $(basename "$built")"
dpkg-deb --fsys-tarfile "$built" | tar -xOf - ./usr/lib/cgi-bin/getgroups.cgi >"$results/source-built.cgi"
cmp "$results/source-built.cgi" /usr/lib/cgi-bin/getgroups.cgi >"$results/source-cmp.txt" 2>&1 ||
  fail "the installed endpoint is not the one the build block built: $(cat "$results/source-cmp.txt")"
step "ok: apt-get source gave the release's tree, built and installed"
run data-file reply-source.out
step "done"
