#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Time and peak memory of one request for large data files: group names
# alone ("[group number N]", about 20 bytes a group) and groups with three
# keys each (about 72 bytes a group). Prints a markdown table.
# Usage: bench/sizing.sh ENDPOINT [GROUPS...]
#   ENDPOINT  an endpoint that reads data.conf in its working folder
#             (build-host/bench/getgroups_bench_endpoint)
set -eu
endpoint=$(realpath "$1")
shift
[ $# -gt 0 ] || set -- 10000 100000 1000000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "| data file | groups | MB | seconds | peak MB | µs a group | KB a group | s a MB | MB a MB |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
for shape in names keys; do
  for groups in "$@"; do
    awk -v n="$groups" -v shape="$shape" 'BEGIN {
      for (i = 0; i < n; i++) {
        printf "[group number %d]\n", i
        if (shape == "keys")
          printf "name=value %d\naddress=10.0.%d.%d\nenabled=true\n", i, i % 256, i % 200
      }
    }' >data.conf
    bytes=$(stat -c %s data.conf)
    /usr/bin/time -f "%e %M" -o usage "$endpoint" >/dev/null
    read -r seconds kb <usage
    awk -v shape="$shape" -v g="$groups" -v b="$bytes" -v s="$seconds" -v kb="$kb" 'BEGIN {
      mb = b / 1e6; peak = kb / 1024
      printf "| %s | %d | %.1f | %.2f | %.0f | %.2f | %.2f | %.3f | %.1f |\n",
        shape, g, mb, s, peak, s * 1e6 / g, kb / g, s / mb, peak / mb }'
  done
done
