#!/bin/bash
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Installs what is missing, then builds and tests the builds named, or all
# of them, each through its CMake workflow preset. The builds are the
# workflow presets of CMakePresets.json (cmake --list-presets=workflow);
# cmake --list-presets shows what each builds.
# A failed build doesn't stop the others; the summary at the end lists
# each build's tests, failures, skips and time, counted from ctest's JUnit
# report (test-logs/BUILD.junit.xml), and the exit status is non-zero if
# any failed. Skips are reported, not failed. Each build's whole output is
# in test-logs/BUILD.log.
# Usage: scripts/test.sh [BUILD...]
#        scripts/test.sh --folder BUILD   prints the build's binary folder
# Environment: GETGROUPS_TESTS=REGEX runs only the tests whose names match
# (ctest -R; every test preset's filter reads it).
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -u
cd "$(dirname "$0")/.." || exit 2
root=$(pwd)
folder_of=""
if [ "${1:-}" = --folder ]; then
  folder_of=${2:?"usage: scripts/test.sh --folder BUILD"}
  set -- "$folder_of"
fi
# The list of builds comes from cmake, which a fresh machine may lack.
deps_installed=false
if ! command -v cmake >/dev/null; then
  scripts/install-deps.sh test || exit 1
  deps_installed=true
fi
# cmake lists them as '  "name"', or '  "name" - displayName'.
all=$(cmake --list-presets=workflow | sed -n 's/^  "\([^"]*\)".*/\1/p' | xargs)
[ -n "$all" ] || { echo "no workflow presets in CMakePresets.json" >&2 && exit 2; }

builds=("$@")
[ ${#builds[@]} -gt 0 ] || read -r -a builds <<<"$all"
for build in "${builds[@]}"; do
  case " $all " in
  *" $build "*) ;;
  *) echo "unknown build '$build'; the builds are: $all" >&2 && exit 2 ;;
  esac
done

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

# platform_writer BUILD_DIR PREFIX [CMAKE_ARGS...]: the stand-in for a
# platform's libcgihelper, installed into PREFIX/lib.
platform_writer() {
  local dir=$1 prefix=$2
  shift 2
  cmake -S tests/platform_writer -B "$dir" -G Ninja "$@" >/dev/null &&
    cmake --build "$dir" &&
    cmake --install "$dir" --prefix "$prefix" >/dev/null
}

# The presets' rule, which CMakePresets.json keeps: each workflow preset
# runs the configure, build and test presets of its own name, and every
# configure preset builds in the binaryDir of the hidden "base" it
# inherits, build-NAME; each test preset writes ctest's JUnit report to
# test-logs/NAME.junit.xml.
folder() { echo "$root/build-$1"; }
[ "$(grep -c '"binaryDir": "${sourceDir}/build-${presetName}"' CMakePresets.json)" = 1 ] &&
  [ "$(grep -c '"binaryDir"' CMakePresets.json)" = 1 ] || {
  echo "CMakePresets.json: only base sets binaryDir, as build-\${presetName}" >&2
  exit 2
}

# preset_variables BUILD: the configure preset's cache variables as cmake
# resolves them (inheritance and macros), one '  NAME="value"' or
# '  NAME:TYPE="value"' a line; CMake 4 prints them only when verbose.
preset_variables() { cmake --preset "$1" -N --log-level=VERBOSE; }

# What the presets can't do: put the platform's writer (and for a build
# through a sysroot, the sysroot it lives in) where the configure preset
# looks for it, in its CMAKE_PREFIX_PATH or GETGROUPS_SYSROOT.
prepare() {
  local dir vars sysroot
  dir=$(folder "$1")
  vars=$(preset_variables "$1") || return 1
  grep -q '^  CMAKE_BUILD_TYPE' <<<"$vars" ||
    { echo "cmake printed no variables of preset $1" >&2 && return 1; }
  variable() { sed -n "s/^  $1\(:[A-Z]*\)\{0,1\}=\"\(.*\)\"\$/\2/p" <<<"$vars"; }
  [ "$(variable GETGROUPS_CGIHELPER)" = system ] || return 0
  sysroot=$(variable GETGROUPS_SYSROOT)
  if [ -z "$sysroot" ]; then
    platform_writer "$dir/platform-writer" "$(variable CMAKE_PREFIX_PATH)"
    return
  fi
  # scripts/make-sysroot.sh DIR makes the sysroot DIR/root.
  [ "$(basename "$sysroot")" = root ] ||
    { echo "GETGROUPS_SYSROOT must end in /root: $sysroot" >&2 && return 1; }
  scripts/make-sysroot.sh "$(dirname "$sysroot")" &&
    platform_writer "$dir/platform-writer" "$sysroot/usr" \
      -DCMAKE_TOOLCHAIN_FILE="$(variable CMAKE_TOOLCHAIN_FILE)" \
      -DGETGROUPS_SYSROOT="$sysroot"
}

if [ -n "$folder_of" ]; then
  folder "$folder_of"
  exit 0
fi

$deps_installed || scripts/install-deps.sh test || exit 1
# Run as root in a user's checkout, what it writes goes back to the user.
trap 'scripts/give-back.sh' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mkdir -p test-logs
summary=() failures=0 skips=0
for build in "${builds[@]}"; do
  echo "== $build"
  log=test-logs/$build.log report=test-logs/$build.junit.xml
  rm -f "$report"
  started=$(date +%s)
  { prepare "$build" && cmake --workflow --preset "$build"; } 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  seconds=$(($(date +%s) - started))
  # ctest's own report, not its summary line: a test it didn't run is a skip.
  if [ -f "$report" ] && counts=$(scripts/junit-counts.sh "$report"); then
    read -r run failed skipped <<<"$counts"
  else
    run=- failed=- skipped=-
  fi
  # A build whose workflow ran no test proves nothing: it fails too.
  if [ "$status" -eq 0 ] && [ "$run" != - ] && [ "$run" -gt 0 ]; then
    outcome=passed
    if [ "$skipped" -gt 0 ]; then
      outcome="passed, $skipped skipped" skips=$((skips + 1))
    fi
  else
    outcome=FAILED failures=$((failures + 1))
    if grep -q '^No tests were found' "$log"; then
      outcome="FAILED: no tests"
    elif [ "$run" = - ]; then
      outcome="FAILED before its tests"
    fi
  fi
  summary+=("$(printf '%-9s %6s %7s %8s %8s  %s' "$build" "$run" "$failed" "$skipped" "$seconds" "$outcome")")
done

echo
printf '%-9s %6s %7s %8s %8s  %s\n' build tests failed skipped seconds outcome
printf '%s\n' "${summary[@]}"
[ "$skips" -eq 0 ] || echo "$skips of ${#builds[@]} builds skipped tests; ctest's reports are test-logs/*.junit.xml"
[ "$failures" -eq 0 ] || { echo "$failures of ${#builds[@]} builds failed; see test-logs/" && exit 1; }
