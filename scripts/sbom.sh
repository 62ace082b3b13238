#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Writes a CycloneDX 1.6 JSON SBOM beside each release artefact in OUTDIR:
# ARTEFACT.cdx.json for every *.deb and getgroups-*.tar.gz there.
# - The source tarball: every file with its SHA-256, licence and copyright
#   (reuse spdx on the unpacked tree, REUSE.toml and the files' headers).
# - A .deb: every file it installs with its SHA-256 and licence; for a static
#   build, each package named in Static-Built-Using as a component (name,
#   version, Debian package URL) with the licence its copyright stanza gives,
#   and the executable's licence including theirs.
# The same artefact gives the same bytes: the serial number comes from its
# hash and the timestamp from SOURCE_DATE_EPOCH, left out when that is unset.
# Needs python3, reuse and dpkg-deb.
# Usage: scripts/sbom.sh OUTDIR
set -eu
[ $# -eq 1 ] && [ -d "$1" ] || {
  echo "usage: $0 OUTDIR" >&2
  exit 2
}
out=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
export LC_ALL=C

found=
for artefact in "$out"/*.deb "$out"/getgroups-*.tar.gz; do
  [ -f "$artefact" ] || continue
  found=yes
  rm -rf "$work/tree" "$work/info"
  mkdir -p "$work/tree" "$work/info"
  case $artefact in
  *.deb)
    kind=deb
    dpkg-deb -x "$artefact" "$work/tree"
    dpkg-deb -f "$artefact" Package Version Architecture Static-Built-Using \
      >"$work/info/fields"
    dpkg-deb --fsys-tarfile "$artefact" | tar -tf - >"$work/info/list"
    ;;
  *)
    kind=source
    tar -xzf "$artefact" -C "$work/tree"
    tar -tzf "$artefact" >"$work/info/list"
    top=$(ls "$work/tree")
    [ "$(echo "$top" | wc -l)" -eq 1 ] || {
      echo "sbom: $artefact has no single top folder" >&2
      exit 1
    }
    sh "$here/reuse-dep5.sh" "$work/tree/$top"
    reuse --root "$work/tree/$top" spdx >"$work/info/spdx"
    reuse --version | head -1 | grep -Eo '[0-9]+\.[0-9.]+' | head -1 \
      >"$work/info/reuse"
    ;;
  esac
  python3 - "$kind" "$artefact" "$work/tree" "$work/info" \
    >"$artefact.cdx.json.new" <<'PY'
import glob, hashlib, json, os, re, sys, uuid

kind, artefact, tree, info = sys.argv[1:5]


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 16), b""):
            h.update(block)
    return h.hexdigest()


# Debian's short names, as copyright files give them, in SPDX's terms.
DEBIAN_TO_SPDX = {
    "Expat": "MIT",
    "MIT": "MIT",
    "LGPL-2.1+": "LGPL-2.1-or-later",
    "GPL-3+ with GCC-exception-3.1": "GPL-3.0-or-later WITH GCC-exception-3.1",
    "BSD-3-clause-Cambridge with BINARY LIBRARY-LIKE PACKAGES exception":
        "BSD-3-Clause",
    "BSD-2-Clause-Patent": "BSD-2-Clause-Patent",
}


def spdx_of(name):
    if name in DEBIAN_TO_SPDX:
        return DEBIAN_TO_SPDX[name]
    return "LicenseRef-" + re.sub(r"[^A-Za-z0-9.-]+", "-", name)


def licences(expression):
    return [{"expression": expression}]


digest = sha256(artefact)
name = os.path.basename(artefact)
bom = {
    "bomFormat": "CycloneDX",
    "specVersion": "1.6",
    "serialNumber": "urn:uuid:" + str(uuid.uuid5(uuid.NAMESPACE_URL,
                                                 "sha256:" + digest)),
    "version": 1,
    "metadata": {
        "tools": {"components": [
            {"type": "application", "name": "getgroups sbom.sh"}]},
    },
    "components": [],
    "dependencies": [],
}
epoch = os.environ.get("SOURCE_DATE_EPOCH")
if epoch:
    import datetime
    bom["metadata"]["timestamp"] = datetime.datetime.fromtimestamp(
        int(epoch), datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")

files = []
embedded = []
if kind == "source":
    reuse_version = open(os.path.join(info, "reuse")).read().strip()
    bom["metadata"]["tools"]["components"].append(
        {"type": "application", "name": "reuse", "version": reuse_version})
    version = re.sub(r"^getgroups-(.*)\.tar\.gz$", r"\1", name)
    top = os.listdir(tree)[0]
    # reuse spdx's tag-value: a file's block starts at its FileName.
    per_file = {}
    current = None
    text = open(os.path.join(info, "spdx"), encoding="utf-8").read()
    for m in re.finditer(r"^(FileName|LicenseInfoInFile|FileCopyrightText): "
                         r"(<text>.*?</text>|[^\n]*)$", text, re.M | re.S):
        tag, value = m.group(1), m.group(2)
        if value.startswith("<text>"):
            value = value[len("<text>"):-len("</text>")]
        if tag == "FileName":
            current = per_file.setdefault(
                os.path.normpath(value), {"licences": [], "copyright": []})
        elif tag == "LicenseInfoInFile" and value not in ("NONE", "NOASSERTION"):
            current["licences"].append(value)
        elif tag == "FileCopyrightText" and value not in ("NONE", "NOASSERTION"):
            current["copyright"].append(
                re.sub(r"^SPDX-FileCopyrightText: *", "", value.strip()))
    for entry in open(os.path.join(info, "list")).read().splitlines():
        path = os.path.join(tree, entry)
        if entry.endswith("/") or not os.path.isfile(path) or os.path.islink(path):
            continue
        relative = os.path.relpath(path, os.path.join(tree, top))
        found = per_file.get(relative, {"licences": [], "copyright": []})
        # reuse leaves out the licence texts, REUSE.toml and empty files:
        # LICENSES/X.txt is the text of X, the others come under the
        # project's licence.
        if relative not in per_file and (
                relative.startswith("LICENSES/")
                or relative in ("LICENSE", "REUSE.toml")
                or os.path.getsize(path) == 0):
            found["licences"] = [
                os.path.splitext(os.path.basename(relative))[0]
                if relative.startswith("LICENSES/") else "MIT"]
        component = {
            "type": "file",
            "bom-ref": "file:" + relative,
            "name": relative,
            "hashes": [{"alg": "SHA-256", "content": sha256(path)}],
        }
        if found["licences"]:
            component["licenses"] = licences(
                " AND ".join(sorted(set(found["licences"]))))
        if found["copyright"]:
            component["copyright"] = "\n".join(sorted(set(found["copyright"])))
        files.append(component)
    subject = {"type": "application", "bom-ref": "getgroups",
               "name": "getgroups", "version": version,
               "licenses": licences("MIT")}
else:
    fields = {}
    key = None
    for line in open(os.path.join(info, "fields")).read().splitlines():
        if line[:1] in (" ", "\t") and key:
            fields[key] += " " + line.strip()
        elif ":" in line:
            key, value = line.split(":", 1)
            fields[key] = value.strip()
    version = fields["Version"]
    arch = fields["Architecture"]
    # The package's own copyright file, whatever folder of usr/share/doc
    # the package's name gives it.
    copyright_files = glob.glob(os.path.join(tree, "usr/share/doc/*/copyright"))
    if len(copyright_files) != 1:
        sys.exit(f"sbom: {name} has {len(copyright_files)} copyright files")
    copyright_file = copyright_files[0]
    stanza_licence = {}
    source = None
    for line in open(copyright_file, encoding="utf-8").read().splitlines():
        m = re.match(r"^Files: embedded/([^/]+)/\*$", line)
        if m:
            source = m.group(1)
        elif line.startswith("License: ") and source:
            stanza_licence[source] = line[len("License: "):]
            source = None
        elif line == "":
            source = None
    built_using = fields.get("Static-Built-Using", "")
    for item in filter(None, (s.strip() for s in built_using.split(","))):
        m = re.match(r"^(\S+) \(= (\S+)\)$", item)
        if not m:
            sys.exit("sbom: can't read Static-Built-Using: " + item)
        src, src_version = m.groups()
        if src not in stanza_licence:
            sys.exit(f"sbom: {name} embeds {src}, which its copyright file "
                     "gives no stanza")
        embedded.append({
            "type": "library",
            "bom-ref": f"deb:{src}@{src_version}",
            "name": src,
            "version": src_version,
            "purl": f"pkg:deb/debian/{src}@{src_version}?arch=source",
            "licenses": licences(spdx_of(stanza_licence[src])),
            "description": "Debian source package, linked into the "
                           "executable (Static-Built-Using)",
        })
    # The executable is ours and theirs: every licence once.
    parts = {"MIT"} | {spdx_of(stanza_licence[c["name"]]) for c in embedded}
    executable_licence = " AND ".join(
        sorted("(" + p + ")" if " " in p else p for p in parts))
    for entry in open(os.path.join(info, "list")).read().splitlines():
        path = os.path.join(tree, entry)
        if entry.endswith("/") or not os.path.isfile(path) or os.path.islink(path):
            continue
        relative = os.path.normpath(entry)
        component = {
            "type": "file",
            "bom-ref": "file:" + relative,
            "name": "/" + relative,
            "hashes": [{"alg": "SHA-256", "content": sha256(path)}],
            "licenses": licences(executable_licence
                                 if relative.startswith("usr/lib/cgi-bin/")
                                 and embedded else "MIT"),
        }
        files.append(component)
    subject = {"type": "application", "bom-ref": "getgroups",
               "name": fields["Package"], "version": version,
               "purl": f"pkg:deb/debian/{fields['Package']}@{version}"
                       f"?arch={arch}",
               "licenses": licences(executable_licence if embedded else "MIT")}

subject["hashes"] = [{"alg": "SHA-256", "content": digest}]
subject["description"] = name
bom["metadata"]["component"] = subject
bom["components"] = embedded + files
bom["dependencies"] = [{"ref": "getgroups",
                        "dependsOn": [c["bom-ref"] for c in embedded]}]
bom["dependencies"] += [{"ref": c["bom-ref"]} for c in embedded]
json.dump(bom, sys.stdout, indent=2, sort_keys=True, ensure_ascii=False)
sys.stdout.write("\n")
PY
  mv "$artefact.cdx.json.new" "$artefact.cdx.json"
  echo "sbom: $artefact.cdx.json"
done
[ -n "$found" ] || {
  echo "sbom: no *.deb or getgroups-*.tar.gz in $out" >&2
  exit 1
}
