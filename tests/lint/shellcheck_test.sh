#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Every shell script of the tree through shellcheck, following the files
# each sources (-x; the top's .shellcheckrc finds them beside it): no
# finding of severity warning or above, and no disable directive without
# its reason on the same line. A shell script is a file named *.sh or one
# whose first line runs a shell (#!/bin/sh, bash, dash, busybox sh,
# env bash, ...); the tree's files are git's, tracked or new but not
# ignored, so that build folders and npm trees are not read.
# Usage: shellcheck_test.sh SHELLCHECK SOURCE_DIR
set -eu
shellcheck=$1 top=$2
. "$(dirname "$0")/../support/common.sh"

git -C "$top" ls-files --cached --others --exclude-standard >"$scratch/files" ||
  fail "can't list the files of $top with git"
while IFS= read -r file; do
  [ -f "$top/$file" ] || continue # deleted, not yet committed
  [ ! -L "$top/$file" ] || continue # another name of a script checked as itself
  case $file in
  *.sh) echo "$file" && continue ;;
  esac
  first=
  IFS= read -r first <"$top/$file" || :
  case $first in
  '#!'*) ;;
  *) continue ;;
  esac
  set -f
  # shellcheck disable=SC2086 # the interpreter and its arguments, as the kernel splits them
  set -- ${first#??}
  set +f
  interpreter=${1:-}
  case ${interpreter##*/} in
  env | busybox) interpreter=${2:-} ;;
  esac
  case ${interpreter##*/} in
  sh | bash | dash | ash | ksh | mksh | posh) echo "$file" ;;
  esac
done <"$scratch/files" >"$scratch/scripts"
count=$(wc -l <"$scratch/scripts")
[ "$count" -gt 0 ] || fail "no shell script found in $top"

cd "$top"
# A few scripts a process, on every core.
tr '\n' '\0' <"$scratch/scripts" |
  xargs -0 -n 4 -P "$(nproc)" "$shellcheck" -x -S warning >"$scratch/findings" 2>&1 ||
  fail "shellcheck -x -S warning:
$(cat "$scratch/findings")"
tr '\n' '\0' <"$scratch/scripts" |
  xargs -0 grep -nE '^[[:space:]]*#[[:space:]]*shellcheck[[:space:]]+(.*[[:space:]])?disable=' |
  grep -vE 'disable=[^[:space:]]+[[:space:]]+#[[:space:]]*[^[:space:]]' >"$scratch/bare" &&
  fail "disable directives without a reason on their line:
$(cat "$scratch/bare")"
echo "ok: $count shell scripts, no shellcheck finding of severity warning or above, every disable with its reason: $(tr '\n' ' ' <"$scratch/scripts")"
