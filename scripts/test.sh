#!/bin/bash
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Installs what is missing, then builds and tests the builds named, or all
# of them, each through its CMake workflow preset. The builds are the
# workflow presets of CMakePresets.json (cmake --list-presets=workflow);
# cmake --list-presets shows what each builds.
# A failed build doesn't stop the others; the summary at the end lists
# each build's tests and time, and the exit status is non-zero if any
# failed. Each build's whole output is in test-logs/BUILD.log.
# Usage: scripts/test.sh [BUILD...]
#        scripts/test.sh --folder BUILD   prints the build's binary folder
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

# configure_preset BUILD: the configure preset of the workflow preset's
# first step, and its binaryDir (its own or the nearest it inherits), with
# the macros expanded. One line each.
configure_preset() {
  python3 - "$root" "$1" <<'EOF'
import json
import sys

root, workflow = sys.argv[1:]
with open(root + "/CMakePresets.json") as f:
    presets = json.load(f)
configure = {p["name"]: p for p in presets["configurePresets"]}
name = next(p for p in presets["workflowPresets"]
            if p["name"] == workflow)["steps"][0]["name"]


def binary_dir(preset):
    if "binaryDir" in preset:
        return preset["binaryDir"]
    parents = preset.get("inherits", [])
    for parent in [parents] if isinstance(parents, str) else parents:
        found = binary_dir(configure[parent])
        if found is not None:
            return found
    return None


found = binary_dir(configure[name])
if found is None:
    sys.exit("configure preset %s has no binaryDir" % name)
print(name)
print(found.replace("${sourceDir}", root).replace("${presetName}", name))
EOF
}

# What the presets can't do: put the platform's writer (and for a build
# through a sysroot, the sysroot it lives in) where the configure preset
# looks for it, in its CMAKE_PREFIX_PATH or GETGROUPS_SYSROOT.
prepare() {
  local found preset dir vars sysroot
  found=$(configure_preset "$1") || return 1
  { read -r preset && read -r dir; } <<<"$found"
  vars=$(cmake --preset "$preset" -N) || return 1
  # cmake -N lists them as '  NAME="value"' or '  NAME:TYPE="value"'.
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
  found=$(configure_preset "$folder_of") || exit 2
  sed -n 2p <<<"$found"
  exit 0
fi

$deps_installed || scripts/install-deps.sh test || exit 1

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
    run=${line##* out of } failed=${line#*passed, }
    failed=${failed%% test*}
  else
    run=- failed=-
  fi
  # A build whose workflow ran no test proves nothing: it fails too.
  if [ "$status" -eq 0 ] && [ "$run" != - ] && [ "$run" -gt 0 ]; then
    outcome=passed
  else
    outcome=FAILED failures=$((failures + 1))
    if grep -q '^No tests were found' "$log"; then
      outcome="FAILED: no tests"
    elif [ -z "$line" ]; then
      outcome="FAILED before its tests"
    fi
  fi
  summary+=("$(printf '%-9s %6s %7s %8s  %s' "$build" "$run" "$failed" "$seconds" "$outcome")")
done

echo
printf '%-9s %6s %7s %8s  %s\n' build tests failed seconds outcome
printf '%s\n' "${summary[@]}"
[ "$failures" -eq 0 ] || { echo "$failures of ${#builds[@]} builds failed; see test-logs/" && exit 1; }
