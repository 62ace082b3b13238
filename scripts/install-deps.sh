#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs from Debian 12's archive everything the builds, the tests, the
# benchmark and the local server need: the host toolchain and libraries,
# clang with its sanitizer and libFuzzer runtimes, the arm64 cross toolchain
# with arm64 (multiarch) libraries, qemu-user to run them and
# qemu-system-arm to boot a whole arm64 system, and the web
# servers the end-to-end tests start, headless Chromium for the page, the
# JSON Schema validator and OpenAPI linter for the contract, and the package
# checkers (lintian, hardening-check from devscripts). Does nothing when all of it is there
# already, so a contributor who has the packages needs no root; otherwise it
# runs apt-get as root, or through sudo.
set -eu

host="
  build-essential cmake ninja-build pkg-config file dpkg-dev
  libglib2.0-dev libjansson-dev libgtest-dev valgrind
  clang libclang-rt-14-dev
  lighttpd busybox nginx-light fcgiwrap apache2 civetweb curl
  chromium fonts-dejavu-core python3-jsonschema python3-yaml
  wrk gnuplot-nox python3
  lintian devscripts
"
arm64="
  crossbuild-essential-arm64 qemu-user qemu-system-arm cpio
  libc6:arm64 libstdc++6:arm64 libgcc-s1:arm64
  libglib2.0-dev:arm64 libjansson-dev:arm64 libgtest-dev:arm64
"

has_arm64() {
  case " $(dpkg --print-foreign-architectures | tr '\n' ' ') " in
  *" arm64 "*) return 0 ;;
  esac
  return 1
}

# The OpenAPI linter, at the version its lockfile pins; as the user who runs
# this, from the npm registry.
lint="$(cd "$(dirname "$0")/.." && pwd)/tests/contract/lint"
if ! [ -x "$lint/node_modules/.bin/redocly" ]; then
  command -v npm >/dev/null ||
    { echo "install-deps: the OpenAPI linter needs Node.js 20 and npm" >&2; exit 1; }
  echo "install-deps: the OpenAPI linter (npm ci in $lint)"
  (cd "$lint" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi

missing=""
for package in $host $arm64; do
  dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null |
    grep -q '^ii' || missing="$missing $package"
done
if [ -z "$missing" ] && has_arm64; then
  exit 0
fi
echo "install-deps: installing$missing"

if [ "$(id -u)" -eq 0 ]; then as_root=; else as_root=sudo; fi
has_arm64 || $as_root dpkg --add-architecture arm64
$as_root apt-get update -qq
# Web server packages would start their service on installation: the tests
# start their own, on 127.0.0.1. Where no policy says otherwise, forbid it.
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $as_root tee /usr/sbin/policy-rc.d >/dev/null
  $as_root chmod 755 /usr/sbin/policy-rc.d
  trap '$as_root rm -f /usr/sbin/policy-rc.d' EXIT
fi
# shellcheck disable=SC2086 # one word per package
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq \
  --no-install-recommends $missing >/dev/null
