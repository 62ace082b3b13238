#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Runs in a clean Debian root that tests/release/keyring-rotation.sh made,
# as root there, in a network namespace of its own: BASE/apt (lighttpd on
# 127.0.0.1 in that namespace) is whichever snapshot of one release folder
# /srv/www/apt links to, which this script switches, as the releases are
# published over time:
#   A         getgroups A, signed by OLD; keyring package 1 (OLD)
#   stranger  B's repository, Release signed by a key in no keyring
#   B         getgroups B, signed by OLD; keyring package 2 (OLD, NEW)
#   C         getgroups C, signed by NEW alone; keyring package 3 (NEW)
#   E         C, signed by NEW with its expiry extended; keyring package 4
#   late      E, signed by NEW four years on: past its first expiry
#   evil      E with a keyring package 5 of OLD alone, signed by OLD after
#             the releaser revoked it (a copy of its secret key taken)
# The admin runs README.md's "repository" block once (but for its repo=
# line; its service is a stand-in that starts nothing) and its
# "unattended" block, and from then on only apt-get update and apt-get
# upgrade -y, once unattended-upgrade: no output of theirs may hold a
# warning (W:), an error (E:) or NO_PUBKEY, and each upgrade must install
# getgroups' version and the keyring package of that snapshot, whose keys
# are then byte for byte the snapshot's getgroups-archive-keyring.pgp.
# What must be refused (stranger, evil, and NEW past its first expiry,
# faketime ahead) must say so and leave both packages as they were. Then
# machines set up as the README's earlier block did (keys in
# /etc/apt/keyrings/): one moves as docs/release.md says while OLD signs;
# one doesn't, is stuck at C, and runs the README's block again.
# Usage: keyring-in-root.sh BASE A B C
set -eu
base=$1 version_a=$2 version_b=$3 version_c=$4
check=/root/check
results=$check/results
mkdir -p "$results" "$check/run"
export DEBIAN_FRONTEND=noninteractive
keyring=/usr/share/keyrings/getgroups-archive-keyring.pgp
sources=/etc/apt/sources.list.d/getgroups.sources

fail() {
  echo "keyring-in-root: FAIL: $*" >&2
  exit 1
}
step() { echo "keyring-in-root: $*"; }

# Debian's archive is out of reach here: only the repository is a source.
rm -f /etc/apt/sources.list /etc/apt/sources.list.d/*
printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
chmod 755 /usr/sbin/policy-rc.d
# The README's service line starts Apache; here nothing listens.
printf '#!/bin/sh\necho "service stand-in: $*: not started"\n' >/usr/local/sbin/service
chmod 755 /usr/local/sbin/service

# serve SNAPSHOT: published now. Its indices get a later mtime than any
# served before (a second on), as a new publication has: apt asks only for
# what changed since the Last-Modified of what it has.
serve() {
  sleep 1
  find "/srv/www/$1/dists" -type f -exec touch {} +
  ln -sfn "$1" /srv/www/apt.new
  mv -T /srv/www/apt.new /srv/www/apt
  step "serving $1"
}
installed() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo none; }
# clean LOG: apt said nothing of a warning, an error or a missing key.
clean() {
  if grep -E '^(W|E|Err):|NO_PUBKEY|EXPKEYSIG|Missing key' "$results/$1"; then
    fail "apt warned ($1): $(grep -E '^(W|E|Err):' "$results/$1" | head -n 3 | paste -sd ' ')"
  fi
}
# expect GETGROUPS KEYRING SNAPSHOT: what is installed, and its keys.
expect() {
  [ "$(installed getgroups)" = "$1" ] || fail "getgroups is $(installed getgroups), not $1"
  [ "$(installed getgroups-archive-keyring)" = "$2" ] ||
    fail "getgroups-archive-keyring is $(installed getgroups-archive-keyring), not $2"
  cmp -s "$keyring" "/srv/www/$3/getgroups-archive-keyring.pgp" ||
    fail "$keyring is not $3's keys"
  dpkg -S "$keyring" >/dev/null || fail "no package owns $keyring"
  step "ok: getgroups $1, keyring $2 ($3's keys)"
}
# upgrade NAME: the admin's apt-get update and upgrade, without a warning.
upgrade() {
  apt-get update >"$results/update-$1.log" 2>&1 || fail "apt-get update ($1): $(tail -n 3 "$results/update-$1.log")"
  clean "update-$1.log"
  apt-get upgrade -y >"$results/upgrade-$1.log" 2>&1 </dev/null ||
    fail "apt-get upgrade ($1): $(tail -n 3 "$results/upgrade-$1.log")"
  clean "upgrade-$1.log"
}
# ahead OFFSET COMMAND...: COMMAND with the clock OFFSET ahead; the files'
# times as they are (apt asks the server for what changed since them).
# apt's methods run as root then: through Debian 12's unprivileged one
# (_apt), the faked clock fails every signature, Debian's own too ("At
# least one invalid signature was encountered", gpgv exiting 1 with no
# status line), which would pass for a refusal. What apt checks is the
# same either way.
ahead() {
  offset=$1
  shift
  [ -e "$check/ahead.conf" ] || echo 'APT::Sandbox::User "root";' >"$check/ahead.conf"
  APT_CONFIG=$check/ahead.conf NO_FAKE_STAT=1 faketime -f "$offset" "$@"
}
# refused NAME WHY [OFFSET]: apt-get update verifies nothing, saying WHY
# (a regular expression), and the upgrade after it installs nothing.
refused() {
  name=$1 why=$2
  before="$(installed getgroups) $(installed getgroups-archive-keyring)"
  status=0
  if [ -n "${3:-}" ]; then
    ahead "$3" apt-get update >"$results/refused-$name.log" 2>&1 || status=$?
  else
    apt-get update >"$results/refused-$name.log" 2>&1 || status=$?
  fi
  grep -Eq "$why" "$results/refused-$name.log" ||
    fail "apt-get update took the $name repository (status $status): $(tail -n 5 "$results/refused-$name.log")"
  apt-get upgrade -y >"$results/refused-upgrade-$name.log" 2>&1 </dev/null || true
  after="$(installed getgroups) $(installed getgroups-archive-keyring)"
  [ "$after" = "$before" ] || fail "apt upgraded from the $name repository: $before -> $after"
  step "ok: $name refused (apt-get update exit $status: $(grep -Eo "$why" "$results/refused-$name.log" | head -n 1)), nothing upgraded"
}

# 1. The README's block, once, with A published.
serve A
sed "s|^repo=.*|repo=$base/apt|" "$check/blocks/repository.sh" >"$check/run/repository.sh"
step "README block repository"
sh -e "$check/run/repository.sh" >"$results/repository.log" 2>&1 </dev/null ||
  fail "README block repository failed: $(tail -n 5 "$results/repository.log")"
clean repository.log
grep -qx "Signed-By: $keyring" "$sources" || fail "$sources has no Signed-By: $keyring"
expect "$version_a" 1 A
sh -e "$check/blocks/unattended.sh" >"$results/unattended-block.log" 2>&1 </dev/null ||
  fail "README block unattended failed: $(tail -n 5 "$results/unattended-block.log")"

# 2. Another key's Release: refused.
serve stranger
refused stranger 'NO_PUBKEY|Missing key'

# 3. B: the new key arrives with the upgrade.
serve B
upgrade B
expect "$version_b" 2 B

# 4. C, signed by the new key alone.
serve C
upgrade C
expect "$version_c" 3 C

# 5. The new key's first expiry: four years on (the clock ahead), apt
# refuses what NEW signs then, until E's keyring package, taken by
# unattended-upgrade, has brought NEW's extended expiry.
serve late
refused late 'EXPKEYSIG|[Ee]xpired|not alive|not valid' '+4y'
serve E
apt-get update >"$results/update-E.log" 2>&1 || fail "apt-get update (E): $(tail -n 3 "$results/update-E.log")"
clean update-E.log
unattended-upgrade -v >"$results/unattended-E.log" 2>&1 ||
  fail "unattended-upgrade: $(tail -n 10 "$results/unattended-E.log")"
expect "$version_c" 4 E
serve late
ahead +4y apt-get update >"$results/update-late.log" 2>&1 || fail "apt-get update four years on: $(tail -n 3 "$results/update-late.log")"
clean update-late.log
step "ok: four years on, what the extended key signs verifies"

# 6. The revoked old key's Release, with a keyring package of its own.
serve evil
refused evil 'NO_PUBKEY|Missing key'

# 7. A machine of the README's earlier block: the keys fetched into
# /etc/apt/keyrings/, Signed-By there, no keyring package; getgroups A,
# then B by apt-get upgrade, which installs no keyring package.
old_setup() {
  apt-get purge -y getgroups getgroups-archive-keyring >"$results/purge-$1.log" 2>&1
  rm -f "$sources" /var/lib/apt/lists/127.0.0.1*
  serve A
  install -d -m 755 /etc/apt/keyrings
  cp /srv/www/A/getgroups-archive-keyring.pgp /etc/apt/keyrings/getgroups-archive-keyring.pgp
  sed "s|^Signed-By: .*|Signed-By: /etc/apt/keyrings/getgroups-archive-keyring.pgp|" \
    /srv/www/A/getgroups.sources >"$sources"
  apt-get update >"$results/$1-update-A.log" 2>&1
  clean "$1-update-A.log"
  apt-get install -y getgroups >"$results/$1-install-A.log" 2>&1 </dev/null
  serve B
  upgrade "$1-B"
  [ "$(installed getgroups)" = "$version_b" ] && [ "$(installed getgroups-archive-keyring)" = none ] ||
    fail "the earlier setup has getgroups $(installed getgroups), keyring $(installed getgroups-archive-keyring)"
}
# Moved while the old key still signs, as docs/release.md says.
old_setup moved
apt-get install -y getgroups-archive-keyring >"$results/moved-install.log" 2>&1 </dev/null
clean moved-install.log
curl -fsS -o "$sources" "$base/apt/getgroups.sources"
rm /etc/apt/keyrings/getgroups-archive-keyring.pgp
serve C
upgrade moved-C
expect "$version_c" 3 C
# Unmoved, it is stuck once the new key signs alone, until the admin runs
# the README's block again.
old_setup stuck
serve C
refused stuck 'NO_PUBKEY|Missing key'
# (Its first apt-get update still has the earlier source, and warns.)
sh -e "$check/run/repository.sh" >"$results/stuck-repository.log" 2>&1 </dev/null ||
  fail "README block repository, again: $(tail -n 5 "$results/stuck-repository.log")"
rm /etc/apt/keyrings/getgroups-archive-keyring.pgp
upgrade stuck-C
expect "$version_c" 3 C

# What apt takes as Signed-By with two files, the second missing, by
# space and by comma (found out for the docs, not a promise).
for separator in ' ' ', '; do
  sed -i "s|^Signed-By: .*|Signed-By: $keyring$separator/etc/apt/keyrings/getgroups-archive-keyring.pgp|" "$sources"
  status=0
  apt-get update >"$results/probe-two-files.log" 2>&1 || status=$?
  step "probe: Signed-By '$(sed -n 's/^Signed-By: //p' "$sources")', the second missing: exit $status, $(grep -cE '^(W|E):' "$results/probe-two-files.log") W:/E: lines: $(grep -E '^(W|E):' "$results/probe-two-files.log" | head -n 2 | paste -sd ' ')"
done
sed -i "s|^Signed-By: .*|Signed-By: $keyring|" "$sources"
step "done"
