#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs from the Debian release's own archive (Debian 12, 13 or 14) what one
# of two sets needs:
#   serve  building the endpoint and serving it with lighttpd: the compiler,
#          CMake, Ninja, pkg-config, GLib and jansson, lighttpd
#          (scripts/serve.sh)
#   test   everything the builds, the tests and the benchmark need
#          (scripts/test.sh, the default): the serve set, GoogleTest and
#          valgrind, clang with its sanitizer and libFuzzer runtimes, the
#          arm64 cross toolchain with arm64 (multiarch) libraries, qemu-user
#          to run them and qemu-system-arm to boot a whole arm64 system, the
#          web servers the end-to-end tests start, headless Chromium for the
#          page (with its setuid sandbox, for a user whose machine, or
#          chroot, allows no unprivileged user namespaces), the JSON Schema
#          validator, Node.js and npm with the OpenAPI linter for the
#          contract, the package checkers (lintian, hardening-check from
#          devscripts), and mount and ip, which a minimal Debian 14 lacks.
# Every package goes by a name both releases give it. Does nothing when the
# set is there already, so a contributor who has the packages needs no root;
# otherwise it runs apt-get as root, or through sudo. No service is started
# or stopped by the installation.
# Usage: scripts/install-deps.sh [serve|test]
#        scripts/install-deps.sh --list [serve|test]   the set's packages
set -eu

list=
if [ "${1:-}" = --list ]; then
  list=yes
  shift
fi
set_name=${1:-test}

serve="
  build-essential cmake ninja-build pkg-config
  libglib2.0-dev libjansson-dev lighttpd
"
# libclang-rt-dev is the runtime of the release's default clang (the
# archive resolves it to libclang-rt-14-dev on Debian 12, -19- on 13).
test="$serve
  file dpkg-dev libgtest-dev valgrind
  clang libclang-rt-dev
  busybox nginx-light fcgiwrap apache2 civetweb curl
  chromium chromium-sandbox fonts-dejavu-core python3-jsonschema python3-yaml
  wrk gnuplot-nox python3
  lintian devscripts ssl-cert lighttpd-mod-openssl
  crossbuild-essential-arm64 qemu-user qemu-system-arm cpio xz-utils
  mount iproute2
  libc6:arm64 libstdc++6:arm64 libgcc-s1:arm64
  libglib2.0-dev:arm64 libjansson-dev:arm64 libgtest-dev:arm64
"

case $set_name in
serve) packages=$serve ;;
test)
  packages=$test
  # Node.js and npm from the archive where the machine has none; one it has
  # already is used if it satisfies the linter's engines (npm ci checks).
  command -v node >/dev/null || packages="$packages nodejs"
  command -v npm >/dev/null || packages="$packages npm"
  ;;
*)
  echo "usage: $0 [--list] [serve|test]" >&2
  exit 2
  ;;
esac

if [ -n "$list" ]; then
  # shellcheck disable=SC2086 # one word per package
  printf "%s\n" $packages
  exit 0
fi

has_arm64() {
  case " $(dpkg --print-foreign-architectures | tr '\n' ' ') " in
  *" arm64 "*) return 0 ;;
  esac
  return 1
}

needs_arm64=
case $packages in
*:arm64*) needs_arm64=yes ;;
esac

# installed NAME[:ARCH]: a name without an architecture is the machine's
# own package (or an Architecture: all one), which an installed arm64
# package of that name does not stand for.
native=$(dpkg --print-architecture)
installed() {
  case $1 in
  *:*) arch=${1#*:} ;;
  *) arch=$native ;;
  esac
  dpkg-query -W -f='${db:Status-Abbrev} ${Architecture}\n' "$1" 2>/dev/null |
    grep -Eq "^ii +($arch|all)\$"
}

missing=""
for package in $packages; do
  installed "$package" || missing="$missing $package"
done

if [ -n "$missing" ] || { [ -n "$needs_arm64" ] && ! has_arm64; }; then
  echo "install-deps: installing$missing"
  if [ "$(id -u)" -eq 0 ]; then
    as_root=
  elif command -v sudo >/dev/null; then
    as_root=sudo
  else
    echo "install-deps: run this as root: there is no sudo here" >&2
    exit 1
  fi

  # Web server packages start their service when installed; the tests start
  # their own, on 127.0.0.1. Only this apt-get run sees a policy-rc.d that
  # forbids it: invoke-rc.d and deb-systemd-invoke, the helpers maintainer
  # scripts call by name, come first on the PATH apt gives dpkg
  # (DPkg::Path) as copies that ask this policy. All of it lives in a
  # temporary folder, so nothing that changes the machine's services is
  # left behind, however the run ends.
  policy=$(mktemp -d)
  trap 'rm -rf "$policy"' EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  printf '#!/bin/sh\nexit 101\n' >"$policy/policy-rc.d"
  sed "s|^POLICYHELPER=.*|POLICYHELPER=$policy/policy-rc.d|" \
    /usr/sbin/invoke-rc.d >"$policy/invoke-rc.d"
  sed "s|'/usr/sbin/policy-rc.d'|'$policy/policy-rc.d'|" \
    /usr/bin/deb-systemd-invoke >"$policy/deb-systemd-invoke"
  chmod 755 "$policy"/*
  for helper in invoke-rc.d deb-systemd-invoke; do
    grep -q "$policy/policy-rc.d" "$policy/$helper" || {
      echo "install-deps: found no policy-rc.d in $helper to replace" >&2
      exit 1
    }
  done
  status=0
  "$policy/policy-rc.d" || status=$?
  [ "$status" -eq 101 ] || {
    echo "install-deps: can't run programs in $policy (mounted noexec?); set TMPDIR" >&2
    exit 1
  }

  if [ -n "$needs_arm64" ] && ! has_arm64; then
    $as_root dpkg --add-architecture arm64
  fi
  dpkg_path=
  eval "$(apt-config shell dpkg_path DPkg::Path)"
  $as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
  # shellcheck disable=SC2086 # one word per package
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get \
    -o DPkg::Lock::Timeout=600 \
    -o DPkg::Path="$policy:${dpkg_path:-/usr/sbin:/usr/bin:/sbin:/bin}" \
    install -y -qq --no-install-recommends $missing >/dev/null
fi

[ "$set_name" = test ] || exit 0

# The package test installs the servers again, in throwaway roots, from
# their own .debs in apt's cache: fetch any that the cache lacks.
uncached=""
for server in apache2 lighttpd; do
  version=$(dpkg-query -W -f='${Version}' "$server" | sed 's/:/%3a/')
  ls /var/cache/apt/archives/"${server}_${version}"_*.deb >/dev/null 2>&1 ||
    uncached="$uncached $server"
done
if [ -n "$uncached" ]; then
  echo "install-deps: fetching into apt's cache:$uncached"
  if [ "$(id -u)" -eq 0 ]; then as_root=; else as_root=sudo; fi
  # shellcheck disable=SC2086 # one word per package
  $as_root apt-get -o DPkg::Lock::Timeout=600 install -qq --reinstall \
    --download-only $uncached >/dev/null
fi

# The OpenAPI linter, at the versions its lockfile pins, from the npm
# registry into the clone; run as root in a user's checkout, node_modules
# is then given to the checkout's owner (give-back.sh).
# --engine-strict refuses a Node.js or npm that a package of the tree does
# not take; no package's install script is needed.
lint="$(cd "$(dirname "$0")/.." && pwd)/tests/contract/lint"
if ! [ -f "$lint/node_modules/@redocly/cli/bin/cli.js" ]; then
  echo "install-deps: the OpenAPI linter (npm ci in $lint)," \
    "Node.js $(node --version), npm $(npm --version)"
  (cd "$lint" && npm ci --engine-strict --ignore-scripts --no-audit \
    --no-fund --loglevel=error >/dev/null) || {
    echo "install-deps: npm ci failed for the OpenAPI linter; its" \
      "package-lock.json gives the Node.js and npm versions each package takes" >&2
    exit 1
  }
  "$(dirname "$0")/give-back.sh"
fi
