# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Sourced by the release checks on the machine (bash): ports on 127.0.0.1.
# port_in_use PORT: whether anything listens on 127.0.0.1:PORT.
port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# free_port: prints a port of 127.0.0.1 that nothing listens on, or fails.
free_port() {
  local candidate
  for _ in $(seq 50); do
    candidate=$((20000 + RANDOM % 20000))
    port_in_use "$candidate" || { echo "$candidate" && return 0; }
  done
  return 1
}
