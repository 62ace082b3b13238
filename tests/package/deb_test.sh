#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Checks the .deb as a distribution would: fields,
# file list, lintian with errors and warnings fatal, and for this machine's
# architecture that apt resolves its installation. Depends must name, for
# each shared library the endpoint links (its NEEDED entries), the package
# that dpkg says holds that library for ARCH here, whatever this release
# calls it. Then unpacks it into a scratch root and runs the endpoint there.
# DEB is the source package's for ARCH, built from SOURCE_DIR as it stands
# as Debian builds it (tests/support/source_deb.sh): getgroups, or for the
# static build getgroups-static, named for VERSION. Its data file is the
# one its description names, which the endpoint must hold.
# Usage: deb_test.sh SOURCE_DIR DEB ARCH VERSION shared|static [EMULATOR...]
set -eu
source=$1 deb=$2 arch=$3 version=$4 linkage=$5
shift 5

. "$(dirname "$0")/common.sh"
name=getgroups
[ "$linkage" = shared ] || name=getgroups-static
[ "$(basename "$deb")" = "${name}_${version}_${arch}.deb" ] ||
  fail "the package is $(basename "$deb"), not ${name}_${version}_${arch}.deb"
[ -f "$deb" ] || fail "the source package built no $deb"
[ "$(dpkg-deb -f "$deb" Package)" = "$name" ] ||
  fail "a $linkage build's package is $(dpkg-deb -f "$deb" Package), not $name"
# getgroups-static takes getgroups' place, files and conffiles: never
# beside it.
if [ "$name" = getgroups-static ]; then
  for relation in Conflicts:getgroups Replaces:getgroups "Provides:getgroups (= $version)"; do
    [ "$(dpkg-deb -f "$deb" "${relation%%:*}")" = "${relation#*:}" ] ||
      fail "${relation%%:*}: '$(dpkg-deb -f "$deb" "${relation%%:*}")', not '${relation#*:}'"
  done
fi
data_file=$(dpkg-deb -f "$deb" Description | sed -n 's/^ Reads //p')
[ -n "$data_file" ] || fail "the description names no data file: $(dpkg-deb -f "$deb" Description)"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/cgi-bin/getgroups.cgi |
  grep -aqF "$data_file" || fail "the endpoint doesn't hold $data_file, which the description names"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Architecture)" = "$arch" ] || fail "architecture"
[ "$(field Version)" = "$version" ] || fail "version"
[ "$(field Recommends)" = "apache2 | lighttpd" ] ||
  fail "Recommends: $(field Recommends)"
dpkg-deb -f "$deb" Description | grep -qxF " Reads $data_file" ||
  fail "the description names another data file: $(field Description)"
depends=$(field Depends)
built_using=$(field Static-Built-Using)
dpkg-deb -x "$deb" "$scratch/root"
endpoint="$scratch/root/usr/lib/cgi-bin/getgroups.cgi"
[ -x "$endpoint" ] || fail "not executable"
needed=$(readelf -dW "$endpoint" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
if [ "$linkage" = static ]; then
  [ -z "$needed" ] || fail "a static endpoint needs: $needed"
  [ -z "$depends" ] || fail "a static endpoint depends on: $depends"
  # The sources of what it embeds, at the versions built against.
  for dev in libc6-dev libglib2.0-dev libjansson-dev; do
    built_from=$(dpkg-query -W \
      -f='${source:Package} (= ${source:Version})' "$dev:$arch")
    case ", $built_using," in
    *", $built_from,"*) ;;
    *) fail "Static-Built-Using lacks $built_from: $built_using" ;;
    esac
  done
else
  [ -z "$built_using" ] || fail "Static-Built-Using: $built_using"
  [ -n "$needed" ] || fail "a shared endpoint needs no library"
  multiarch=$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
  # Every name Depends gives, alternatives included, one per line.
  named=$(echo "$depends" | tr '|' ',' | tr ',' '\n' | sed 's/^ *//; s/[ (].*//')
  for library in $needed; do
    owners=$(dpkg -S "*/$multiarch/$library" 2>/dev/null | grep -v '^diversion' |
      sed 's/: .*//' | tr ',' '\n' | sed 's/^ *//; s/:.*//' | sort -u)
    [ -n "$owners" ] ||
      fail "no package here holds $library for $arch (dpkg -S */$multiarch/$library)"
    found=no
    for owner in $owners; do
      if echo "$named" | grep -qxF "$owner"; then found=yes; fi
    done
    [ "$found" = yes ] ||
      fail "Depends lacks $(echo "$owners" | tr '\n' ' ')(holds $library): $depends"
  done
fi
case "$depends" in *libstdc++*) fail "Depends on libstdc++: $depends" ;; esac

files=$(dpkg-deb -c "$deb" | awk '{print $NF}' | grep -v '/$' | sort)
expected="./etc/apache2/conf-available/getgroups.conf
./etc/lighttpd/conf-available/50-getgroups.conf
./usr/lib/cgi-bin/getgroups.cgi
./usr/share/doc/$name/README.Debian
./usr/share/doc/$name/changelog.gz
./usr/share/doc/$name/copyright
./usr/share/doc/$name/deploy.md.gz
./usr/share/doc/$name/examples/data.conf
./usr/share/lintian/overrides/$name"
[ "$files" = "$(echo "$expected" | sort)" ] || fail "file list: $files"
# The changelog and the copyright file are the source package's, debian/'s;
# a static endpoint's copyright file goes on with the libraries it embeds.
doc=$scratch/root/usr/share/doc/$name
gzip -dc "$doc/changelog.gz" | cmp -s - "$source/debian/changelog" ||
  fail "changelog.gz is not debian/changelog: $(gzip -dc "$doc/changelog.gz" | diff - "$source/debian/changelog" | head -n 10)"
if [ "$linkage" = static ]; then
  head -c "$(wc -c <"$source/debian/copyright")" "$doc/copyright" >"$scratch/own-copyright"
  is="does not start as"
else
  cp "$doc/copyright" "$scratch/own-copyright"
  is="is not"
fi
cmp -s "$scratch/own-copyright" "$source/debian/copyright" ||
  fail "the copyright file $is debian/copyright: $(diff "$scratch/own-copyright" "$source/debian/copyright" | head -n 10)"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles >"$scratch/conffiles"
[ "$(cat "$scratch/conffiles")" = "/etc/apache2/conf-available/getgroups.conf
/etc/lighttpd/conf-available/50-getgroups.conf" ] ||
  fail "conffiles: $(cat "$scratch/conffiles")"

# lintian's temporary files (mldbm-elf-*) go with the scratch folder.
TMPDIR=$scratch lintian --fail-on error,warning "$deb" || fail "lintian"
if [ "$arch" = "$(dpkg --print-architecture)" ]; then
  apt-get install --simulate -qq "$deb" >"$scratch/apt.log" 2>&1 ||
    fail "apt can't install it: $(cat "$scratch/apt.log")"
fi

case "$arch" in
arm64) machine="ARM aarch64" ;;
amd64) machine="x86-64" ;;
*) fail "no machine known for architecture $arch" ;;
esac
file -b "$endpoint" | grep -q "$machine" ||
  fail "not built for $arch: $(file -b "$endpoint")"
# Whatever the data file holds here, the reply is a CGI response.
"$@" "$endpoint" >"$scratch/response" || fail "exit status $?"
head -c 50 "$scratch/response" | grep -q '^Content-Type: application/json' ||
  fail "response: $(cat "$scratch/response")"
echo "ok: $(basename "$deb"): ${depends:-Static-Built-Using: $built_using}"
