# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Sourced by the shell tests: fail(), skip() and a scratch folder ($scratch)
# removed on exit.
fail() { echo "FAIL: $*" >&2; exit 1; }
# ctest reads this word as a skip (SKIP_RETURN_CODE 77).
skip() { echo "SKIPPED: $*"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
