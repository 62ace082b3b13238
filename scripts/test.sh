#!/bin/bash
# SPDX-License-Identifier: MIT
# Installs what is missing, then builds and tests the builds named, or all
# of them, each through its CMake workflow preset (CMakePresets.json):
#   host      this machine, memcheck and the web servers included (build/)
#   arm64     64-bit Arm under qemu-user, and the whole arm64 system
#   sanitize  clang's AddressSanitizer and UndefinedBehaviorSanitizer, fuzzer
#   static    linked statically
#   system    linked against a platform's own libcgihelper.so.1
#   sdk       64-bit Arm through a vendor SDK style sysroot, same writer
# A failed build doesn't stop the others; the summary at the end lists
# each build's tests and time, and the exit status is non-zero if any
# failed. Each build's whole output is in test-logs/BUILD.log.
# Usage: scripts/test.sh [BUILD...]
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -u
cd "$(dirname "$0")/.."
root=$(pwd)
all="host arm64 sanitize static system sdk"

builds=("$@")
[ ${#builds[@]} -gt 0 ] || read -r -a builds <<<"$all"
for build in "${builds[@]}"; do
  case " $all " in
  *" $build "*) ;;
  *) echo "unknown build '$build'; the builds are: $all" >&2 && exit 2 ;;
  esac
done

scripts/install-deps.sh test || exit 1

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

# What the presets can't do: put the platform's writer (and for the SDK
# build, the sysroot it lives in) where the configure preset looks.
prepare() {
  case $1 in
  system)
    platform_writer build-system/platform-writer "$root/build-system/platform"
    ;;
  sdk)
    local sysroot="$root/build-sdk/sysroot/root"
    scripts/make-sysroot.sh build-sdk/sysroot &&
      platform_writer build-sdk/platform-writer "$sysroot/usr" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-sysroot.cmake" \
        -DGETGROUPS_SYSROOT="$sysroot"
    ;;
  esac
}

mkdir -p test-logs
summary=() failures=0
for build in "${builds[@]}"; do
  echo "== $build"
  log=test-logs/$build.log
  started=$(date +%s)
  { prepare "$build" && cmake --workflow --preset "$build"; } 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  seconds=$(($(date +%s) - started))
  # ctest's last word: "100% tests passed, 0 tests failed out of 109"
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    run=${line##* out of } failed=$(echo "$line" | sed 's/.*passed, \([0-9]*\) test.*/\1/')
  else
    run=- failed=-
  fi
  if [ "$status" -eq 0 ]; then
    outcome=passed
  else
    outcome=FAILED failures=$((failures + 1))
    [ -n "$line" ] || outcome="FAILED before its tests"
  fi
  summary+=("$(printf '%-9s %6s %7s %8s  %s' "$build" "$run" "$failed" "$seconds" "$outcome")")
done

echo
printf '%-9s %6s %7s %8s  %s\n' build tests failed seconds outcome
printf '%s\n' "${summary[@]}"
[ "$failures" -eq 0 ] || { echo "$failures of ${#builds[@]} builds failed; see test-logs/" && exit 1; }
