# SPDX-License-Identifier: MIT
# Sourced by the scripts that assemble arm64 trees from Debian's packages.
# Needs the arm64 architecture in apt's lists (scripts/install-deps.sh).

# arm64_debs FOLDER PACKAGE...: sets $debs to the file names of the arm64
# packages as apt would fetch them now, one per line, sorted (what a cache's
# stamp compares), and downloads them into FOLDER unless all are there.
arm64_debs() {
  folder=$1
  shift
  names=$(for p in "$@"; do printf '%s:arm64 ' "$p"; done)
  # shellcheck disable=SC2086 # one word per package
  debs=$(apt-get download --print-uris $names | awk '{print $2}' | sort)
  mkdir -p "$folder"
  for file in $debs; do
    if ! [ -f "$folder/$file" ]; then
      # shellcheck disable=SC2086
      (cd "$folder" && apt-get download -qq $names)
      break
    fi
  done
}
