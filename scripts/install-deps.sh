#!/bin/sh
# Installs from Debian 12's archive everything the build, the tests and the
# local server need. Runs as root, or through sudo.
set -eu

if [ "$(id -u)" -eq 0 ]; then as_root=; else as_root=sudo; fi

packages="
  build-essential cmake ninja-build pkg-config file
  libglib2.0-dev libjansson-dev libgtest-dev valgrind
  lighttpd busybox nginx-light fcgiwrap curl
"

$as_root apt-get update -qq
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq \
  --no-install-recommends $packages >/dev/null
