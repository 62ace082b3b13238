#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# What a check runs on this machine, as root: the Debian packages of the
# tools named that are not on PATH, installed in one apt-get run
# (--no-install-recommends, waiting up to 10 minutes for dpkg's lock, which
# a check beside it may hold). Prints what it installs; exits 1, saying
# what, if apt-get fails.
# Usage: scripts/host-tools.sh TOOL[:PACKAGE]...   (PACKAGE defaults to TOOL)
set -eu
missing=""
for tool; do
  command -v "${tool%%:*}" >/dev/null || missing="$missing ${tool#*:}"
done
[ -n "$missing" ] || exit 0
echo "host-tools: installing$missing"
# shellcheck disable=SC2086 # one word a package
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install \
  -y -qq --no-install-recommends $missing >/dev/null || {
  echo "host-tools: can't install$missing" >&2
  exit 1
}
