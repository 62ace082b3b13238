#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# scripts/sbom.sh on a release folder made here: DEB, the source package's
# .deb (getgroups-static's for a static build), built from the sources as
# they stand (tests/support/source_deb.sh), and the source tarball of the
# checkout's HEAD (git archive, as a release makes it). Each SBOM must pass
# the CycloneDX project's own validator (pinned in
# sbom/, installed by scripts/install-deps.sh) and list exactly its
# artefact's files, each with a licence; for a static build (LINK_MAP
# given, its relative names LINK_DIR's, the folder the linker ran in) its
# libraries must be exactly the packages the linker's map shows the link
# took (this build's, of the same sources), at their versions, each with a
# licence.
# Usage: sbom_test.sh BUILD_DIR SOURCE_DIR DEB VERSION [LINK_MAP LINK_DIR]
set -eu
build=$(realpath "$1")
source=$2
deb=$3
version=$4
map=${5:-}
link_dir=${6:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/common.sh"

command -v node >/dev/null ||
  fail "no Node.js for the SBOM validator: run scripts/install-deps.sh"
[ -d "$here/sbom/node_modules/@cyclonedx/cyclonedx-library" ] ||
  fail "the SBOM validator is not installed: run scripts/install-deps.sh"

out="$scratch/release"
mkdir -p "$out"
[ -f "$deb" ] || fail "no such .deb: $deb"
cp "$deb" "$out/"
git -C "$source" archive --format=tar --prefix="getgroups-$version/" HEAD |
  gzip -9n >"$out/getgroups-$version.tar.gz"

sh "$source/scripts/sbom.sh" "$out" >/dev/null 2>"$scratch/sbom.log" || {
  cat "$scratch/sbom.log"
  fail "scripts/sbom.sh"
}
for artefact in "$out"/*.deb "$out"/*.tar.gz; do
  [ -f "$artefact.cdx.json" ] || fail "no SBOM beside $(basename "$artefact")"
done
node "$here/sbom/validate.js" "$out"/*.cdx.json >"$scratch/valid" || {
  cat "$scratch/valid"
  fail "an SBOM the CycloneDX validator refuses"
}

# The components each SBOM must have: the artefact's files, and for the
# static build the packages of the link map ("SOURCE VERSION").
for deb in "$out"/*.deb; do
  dpkg-deb -c "$deb" | awk '$1 ~ /^-/ { sub(/^\./, "", $6); print $6 }' |
    sort >"$deb.files"
done
# A symbolic link is another name of a file listed as itself (debian/'s
# getgroups-static.*), with no content or licence of its own.
tar -tvzf "$out/getgroups-$version.tar.gz" | awk '$1 ~ /^-/ { print $6 }' |
  sed "s|^getgroups-$version/||" | sort >"$out/getgroups-$version.tar.gz.files"
: >"$scratch/embedded"
if [ -n "$map" ]; then
  (cd "$link_dir" && awk '/^Archive member included/ { m = 1; next }
    /^(Discarded input sections|Memory Configuration)/ { exit }
    m && /^[^ (]+\.a\(/ { sub(/\(.*/, ""); print }' "$map" |
    sort -u | xargs -r realpath) | while read -r archive; do
    case $archive in "$build"/*) continue ;; esac
    dpkg-query -W -f='${source:Package} ${source:Version}\n' \
      "$(dpkg -S "$archive" | sed 's/: .*//')"
  done | sort -u >"$scratch/embedded"
  [ -s "$scratch/embedded" ] || fail "$map shows no package embedded"
fi

python3 - "$out" "$scratch/embedded" <<'PY'
import glob, json, sys
out, embedded_file = sys.argv[1:3]
failed = False
def fail(message):
    global failed
    failed = True
    print("FAIL:", message)
embedded = {tuple(line.split(" ", 1))
            for line in open(embedded_file).read().splitlines()}
for sbom_file in sorted(glob.glob(out + "/*.cdx.json")):
    artefact = sbom_file[:-len(".cdx.json")]
    name = artefact.rsplit("/", 1)[1]
    bom = json.load(open(sbom_file))
    components = bom.get("components", [])
    want = set(open(artefact + ".files").read().splitlines())
    have = {c["name"] for c in components if c["type"] == "file"}
    for f in sorted(want - have):
        fail(f"{name}: its SBOM misses the file {f}")
    for f in sorted(have - want):
        fail(f"{name}: its SBOM lists {f}, which it does not hold")
    for c in components:
        if not c.get("licenses"):
            fail(f"{name}: no licence for {c['name']}")
    libraries = {(c["name"], c.get("version")) for c in components
                 if c["type"] == "library"}
    expected = embedded if name.endswith(".deb") else set()
    for n, v in sorted(expected - libraries):
        fail(f"{name}: its SBOM misses the embedded {n} {v}")
    for n, v in sorted(libraries - expected):
        fail(f"{name}: its SBOM lists {n} {v}, which the link map does not")
    if not failed:
        print(f"ok: {name}: {len(have)} files, {len(libraries)} libraries")
sys.exit(1 if failed else 0)
PY
