#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Installs from the Debian release's own archive (Debian 12, 13 or 14) what
# one of three sets needs:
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
#          contract, the source package's builder (debhelper, and
#          apache2-dev, the real package behind debian/control's
#          dh-apache2, which dpkg can't be asked for),
#          the package checkers (lintian, hardening-check from
#          devscripts, faketime for the reproducibility check), reuse for the
#          licence check and the SBOM validator, shellcheck for the shell
#          scripts, GNU time for bench/sizing.sh, and mount and ip, which a
#          minimal Debian 14 lacks.
#   sdk    what docs/firmware.md's commands need on the build machine:
#          CMake, Ninja, pkg-config, clang with the arm64 binutils, qemu-user
#          to run arm64 programs, dpkg-dev for the hardening check, and the
#          arm64 architecture in apt's lists, from which
#          scripts/make-sysroot.sh downloads the sysroot's packages.
# Every package goes by a name both releases give it. Does nothing when the
# set is there already, so a contributor who has the packages needs no root;
# otherwise it runs apt-get as root, or through sudo. No service is started
# or stopped by the installation, and a service of a package it installed
# (lighttpd, apache2, nginx, fcgiwrap's socket) is not left enabled at boot:
# the tests start their own servers. A service the machine had before is
# not touched. What stays for good: the packages, and the arm64 (multiarch)
# architecture that the test and sdk sets add to dpkg.
# Usage: scripts/install-deps.sh [serve|test|sdk]
#        scripts/install-deps.sh --list [serve|test|sdk]   the set's packages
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
  wrk gnuplot-nox python3 time
  debhelper apache2-dev
  lintian devscripts ssl-cert lighttpd-mod-openssl reuse faketime shellcheck
  crossbuild-essential-arm64 qemu-user qemu-system-arm cpio xz-utils
  mount iproute2 mmdebstrap
  libc6:arm64 libstdc++6:arm64 libgcc-s1:arm64
  libglib2.0-dev:arm64 libjansson-dev:arm64 libgtest-dev:arm64
"

# The firmware integrator's build machine: no compiler for itself, no
# GLib of its own (a leak of the build machine's headers can't happen).
sdk="
  cmake ninja-build pkg-config clang binutils-aarch64-linux-gnu qemu-user
  dpkg-dev
"

case $set_name in
serve) packages=$serve ;;
sdk) packages=$sdk ;;
test)
  packages=$test
  # Node.js and npm from the archive where the machine has none; one it has
  # already is used if it satisfies the linter's engines (npm ci checks).
  command -v node >/dev/null || packages="$packages nodejs"
  command -v npm >/dev/null || packages="$packages npm"
  ;;
*)
  echo "usage: $0 [--list] [serve|test|sdk]" >&2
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
[ "$set_name" != sdk ] || needs_arm64=yes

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
  # What starts at boot before, to tell what this run's packages enable.
  boot_links() {
    find /etc/systemd/system -path '*.wants/*' -type l 2>/dev/null
    ls -d /etc/rc[2-5S].d/S* 2>/dev/null || :
  }
  boot_links | sort >"$policy/before"
  dpkg_path=
  eval "$(apt-config shell dpkg_path DPkg::Path)"
  $as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
  # shellcheck disable=SC2086 # one word per package
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get \
    -o DPkg::Lock::Timeout=600 \
    -o DPkg::Path="$policy:${dpkg_path:-/usr/sbin:/usr/bin:/sbin:/bin}" \
    install -y -qq --no-install-recommends $missing >/dev/null

  # Their maintainer scripts enabled their services at boot (and units
  # those name, as lighttpd's maintenance timer on Debian 13): taken back
  # through the same helpers, for what this run added alone.
  boot_links | sort | comm -13 "$policy/before" - | while read -r link; do
    case $link in
    /etc/systemd/system/*)
      unit=${link##*/}
      # dpkg knows the unit by the path the link names, or (Debian 13's
      # merged /usr) by the path it resolves to.
      package=$({ dpkg-query -S "$(readlink "$link")" || dpkg-query -S "$(readlink -f "$link")"; } 2>/dev/null |
        sed 's/:.*//;q') || :
      [ -n "$package" ] || continue
      echo "install-deps: $unit stays off at boot"
      # The helper acts for a package's maintainer scripts only: here for
      # the package's, as its own removal would.
      $as_root env DPKG_MAINTSCRIPT_PACKAGE="$package" DPKG_MAINTSCRIPT_NAME=postinst \
        deb-systemd-helper disable "$unit" >/dev/null
      ;;
    *)
      name=${link##*/S[0-9][0-9]}
      $as_root update-rc.d "$name" disable >/dev/null 2>&1 || :
      ;;
    esac
  done
fi

[ "$set_name" = test ] || exit 0

# The package test installs the servers again, in throwaway roots, from
# their own .debs in apt's cache: fetch any that the cache lacks.
uncached=""
for server in apache2 lighttpd lighttpd-mod-openssl; do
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

# The npm trees the tests use, at the versions their lockfiles pin, from
# the npm registry into the clone: the OpenAPI linter (tests/contract/lint)
# and the SBOM validator (tests/licences/sbom, the CycloneDX project's
# library). Run as root in a user's checkout, node_modules is then given to
# the checkout's owner (give-back.sh). --engine-strict refuses a Node.js or
# npm that a package of the tree does not take; no package's install script
# is needed.
top="$(cd "$(dirname "$0")/.." && pwd)"
# npm_tree DIR FILE WHAT: npm ci in DIR unless DIR/node_modules/FILE is there.
npm_tree() {
  [ ! -e "$1/node_modules/$2" ] || return 0
  echo "install-deps: $3 (npm ci in $1), Node.js $(node --version), npm $(npm --version)"
  (cd "$1" && npm ci --engine-strict --ignore-scripts --no-audit \
    --no-fund --loglevel=error >/dev/null) || {
    echo "install-deps: npm ci failed for $3; its" \
      "package-lock.json gives the Node.js and npm versions each package takes" >&2
    exit 1
  }
}
npm_tree "$top/tests/contract/lint" @redocly/cli/bin/cli.js "the OpenAPI linter"
npm_tree "$top/tests/licences/sbom" @cyclonedx/cyclonedx-library "the SBOM validator"
"$(dirname "$0")/give-back.sh"
