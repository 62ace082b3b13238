#!/bin/sh
# Installs what is needed, then builds with warnings as errors and runs every
# test: for this machine (build/, memcheck included), for 64-bit Arm under
# qemu-user (build-arm64/), and with clang's AddressSanitizer and
# UndefinedBehaviorSanitizer (build-sanitize/, with a bounded fuzzer run),
# and linked statically (build-static/).
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)

# build_and_test DIR [CMAKE_ARGS...]
build_and_test() {
  dir=$1
  shift
  echo "== $dir"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGETGROUPS_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure
}

build_and_test build
build_and_test build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
build_and_test build-sanitize -DCMAKE_CXX_COMPILER=clang++ \
  -DGETGROUPS_SANITIZE=ON -DGETGROUPS_FUZZ=ON
build_and_test build-static -DGETGROUPS_STATIC=ON
