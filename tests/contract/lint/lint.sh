#!/bin/sh
# SPDX-License-Identifier: MIT
# Lints an OpenAPI document with the pinned Redocly CLI and its settings
# here, without telemetry or an update check (no outside connection). The
# linter is this folder's npm package, which scripts/install-deps.sh
# installs; without it the test is skipped and says so.
# Usage: lint.sh OPENAPI_YAML
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../support/common.sh"
cli="$here/node_modules/@redocly/cli/bin/cli.js"
[ -f "$cli" ] || skip "the OpenAPI linter is not installed: run scripts/install-deps.sh"
REDOCLY_TELEMETRY=off REDOCLY_SUPPRESS_UPDATE_NOTICE=true \
  node "$cli" lint --config "$here/redocly.yaml" "$1"
