#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# A signing key made for one test run, in a new GNUPGHOME: ed25519, which
# Debian 13's apt (sqv) accepts, expiring in a day, no passphrase. Prints
# its key id. A real release signs with the maintainer's key instead
# (docs/release.md); no key is ever stored in the repository.
# Usage: tests/release/make-key.sh GNUPGHOME [NAME]
set -eu
[ $# -ge 1 ] || {
  echo "usage: $0 GNUPGHOME [NAME]" >&2
  exit 2
}
GNUPGHOME=$1
export GNUPGHOME
name=${2:-getgroups test archive}
mkdir -p "$GNUPGHOME"
chmod 700 "$GNUPGHOME"
gpg --batch --quiet --passphrase '' \
  --quick-gen-key "$name <release-test@invalid>" ed25519 sign 1d 2>/dev/null
gpg --batch --with-colons --list-keys "$name" 2>/dev/null | awk -F: '$1 == "pub" { print $5; exit }'
