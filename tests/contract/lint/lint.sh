#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Lints an OpenAPI document with the pinned Redocly CLI and its settings
# here, without telemetry or an update check (no outside connection). The
# linter is this folder's npm package, which scripts/install-deps.sh
# installs. A warning fails as an error does: redocly.yaml raises the
# recommended rules to errors, and a warning from anything else still fails
# here, since the CLI itself exits 0 on warnings.
# Usage: lint.sh OPENAPI_YAML
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../support/common.sh"
cli="$here/node_modules/@redocly/cli/bin/cli.js"
command -v node >/dev/null ||
  fail "no Node.js for the OpenAPI linter: run scripts/install-deps.sh"
[ -f "$cli" ] ||
  fail "the OpenAPI linter is not installed: run scripts/install-deps.sh"
status=0
out=$(REDOCLY_TELEMETRY=off REDOCLY_SUPPRESS_UPDATE_NOTICE=true \
  node "$cli" lint --config "$here/redocly.yaml" "$1" 2>&1) || status=$?
printf '%s\n' "$out"
[ "$status" -eq 0 ] || fail "the linter exited with status $status"
case $out in
*"You have "*" warning"*) fail "the linter warned" ;;
esac
case $out in
*"Your API description is valid"*) ;;
*) fail "the linter did not say the description is valid" ;;
esac
