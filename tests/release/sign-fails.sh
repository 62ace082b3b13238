#!/bin/bash
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# scripts/release.sh with keys that can't sign, run as a release machine
# without a terminal runs it (stdin /dev/null, no GPG_TTY, no agent that
# holds the passphrase), into a copy of a published OUT (one of an older
# version: the commit is new to it):
#   passphrase  a key with a passphrase;
#   subkey      a valid key whose signing subkey has expired;
#   expired     a key that has expired;
#   public      the public key alone, without its secret key.
# Each must fail before the build, with a message that names the signing
# and says that nothing was published (never "published with other
# content"), leave every file of OUT (reprepro's db too) as it was, and
# leave no gpg-agent or pinentry of the key's GNUPGHOME running. Seconds,
# not minutes: nothing is built.
# Usage: tests/release/sign-fails.sh RELEASE_SH OUT LOGS   (as root)
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -euo pipefail

say() { echo "sign-fails: $*"; }
die() {
  echo "sign-fails: FAIL: $*" >&2
  exit 1
}
[ $# -eq 3 ] || {
  echo "usage: $0 RELEASE_SH OUT LOGS" >&2
  exit 2
}
release_sh=$1 published=$2 logs=$3
[ "$(id -u)" -eq 0 ] || die "needs root, as scripts/release.sh does"
mkdir -p "$logs"
work=$(mktemp -d /var/tmp/getgroups-sign-fails.XXXXXX)

# The processes of a GNUPGHOME: gpg-agent names it on its command line,
# and pinentry has it in the environment the agent passed on.
of_home() { # HOME: their pids
  local proc comm
  for proc in /proc/[0-9]*; do
    comm=""
    read -r comm 2>/dev/null <"$proc/comm" || continue
    case $comm in
    gpg* | pinentry* | scdaemon | dirmngr | keyboxd) ;;
    *) continue ;;
    esac
    { tr '\0' '\n' <"$proc/cmdline" | grep -qxF -- "$1" ||
      tr '\0' '\n' <"$proc/environ" | grep -qxF -- "GNUPGHOME=$1"; } 2>/dev/null &&
      echo "${proc#/proc/}"
  done
  return 0
}
stop_agent() { # HOME: the agent that making the key started, by its pid
  local pid
  GNUPGHOME=$1 gpgconf --kill gpg-agent 2>/dev/null || true
  for pid in $(of_home "$1"); do
    [ "$pid" != $$ ] || continue
    kill "$pid" 2>/dev/null || true
  done
}
cleanup() {
  local status=$? home
  set +e
  for home in "$work"/home-*; do [ -d "$home" ] && stop_agent "$home"; done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# key CASE: a new GNUPGHOME with the case's key; prints its fingerprint.
key() {
  local home=$work/home-$1 fpr
  mkdir -m 700 "$home"
  export GNUPGHOME=$home
  local gen=(gpg --batch --quiet --pinentry-mode loopback)
  case $1 in
  passphrase)
    "${gen[@]}" --passphrase 'not given' --quick-gen-key "passphrase <release-test@invalid>" ed25519 sign 1d
    ;;
  subkey)
    "${gen[@]}" --passphrase '' --faked-system-time 20200101T000000 \
      --quick-gen-key "subkey <release-test@invalid>" ed25519 cert 0
    fpr=$(gpg --batch --with-colons --list-keys subkey | awk -F: '$1 == "fpr" { print $10; exit }')
    "${gen[@]}" --passphrase '' --faked-system-time 20200101T000000 --quick-add-key "$fpr" ed25519 sign 1d
    ;;
  expired)
    "${gen[@]}" --passphrase '' --faked-system-time 20200101T000000 \
      --quick-gen-key "expired <release-test@invalid>" ed25519 sign 1d
    ;;
  public)
    mkdir -m 700 "$work/secret"
    GNUPGHOME=$work/secret "${gen[@]}" --passphrase '' \
      --quick-gen-key "public <release-test@invalid>" ed25519 sign 1d
    GNUPGHOME=$work/secret gpg --batch --export public | gpg --batch --quiet --import
    stop_agent "$work/secret"
    ;;
  esac
  unset GNUPGHOME
  GNUPGHOME=$home gpg --batch --with-colons --list-keys "$1" 2>/dev/null |
    awk -F: '$1 == "fpr" { print $10; exit }'
} 2>>"$logs/sign-fails-keys.log"

snapshot() { (cd "$1" && find . -printf '%p %y %m\n' | sort && find . -type f -print0 | sort -z | xargs -0 sha256sum); }

for case in passphrase subkey expired public; do
  fpr=$(key "$case")
  [ -n "$fpr" ] || die "$case: no key made"
  home=$work/home-$case
  # The agent that made the key holds its passphrase: gone before the run.
  stop_agent "$home"
  for _ in $(seq 50); do [ -z "$(of_home "$home")" ] && break; sleep 0.1; done
  [ -z "$(of_home "$home")" ] || die "$case: the agent that made the key is still running"
  out=$work/out-$case
  cp -a "$published" "$out"
  snapshot "$out" >"$work/before"
  log=$logs/sign-fails-$case.log
  started=$(date +%s)
  if env -u GPG_TTY -u DISPLAY GNUPGHOME="$home" "$release_sh" --key "$fpr" "$out" \
    </dev/null >"$log" 2>&1; then
    die "$case: release.sh published with a key that can't sign"
  fi
  grep -Eq 'FAIL: .*(sign).*nothing was published' "$log" ||
    die "$case: release.sh failed, but not saying that the key can't sign and nothing was published: $(tail -n 3 "$log")"
  if grep -q 'published with other content' "$log"; then
    die "$case: release.sh calls a signing failure other content: $(tail -n 3 "$log")"
  fi
  snapshot "$out" | cmp -s - "$work/before" ||
    die "$case: release.sh changed OUT: $(snapshot "$out" | diff "$work/before" - | head -n 10)"
  left=$(of_home "$home")
  if [ -n "$left" ]; then
    # shellcheck disable=SC2086 # pids
    die "$case: left running: $(ps -o pid=,args= -p "$(echo $left | tr ' ' ,)")"
  fi
  say "ok: $case: refused in $(($(date +%s) - started)) s, naming the signing; OUT as it was, no agent left"
done
