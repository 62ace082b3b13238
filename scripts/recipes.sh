#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The Yocto and Buildroot recipes of a release tarball, into
# OUT/getgroups-VERSION-recipes/ (yocto/meta-getgroups/, buildroot/package/
# getgroups/, as recipes/ in the tree): the tarball's own recipes/ folder,
# each TEMPLATE.tmpl written as TEMPLATE with @VERSION@, @SHA256@ (the
# tarball's), @LICENSE_MD5@ and @LICENSE_SHA256@ (its LICENSE's) filled in;
# the Yocto recipe is named getgroups_VERSION.bb. A tarball can't hold its
# own checksum, so the recipes are made beside it: scripts/dist.sh runs this.
# Usage: scripts/recipes.sh getgroups-VERSION.tar.gz OUT
set -eu
[ $# -eq 2 ] || {
  echo "usage: $0 getgroups-VERSION.tar.gz OUT" >&2
  exit 2
}
tarball=$1 out=$2
name=$(basename "$tarball" .tar.gz)
version=${name#getgroups-}
[ "$name" != "$version" ] && [ -n "$version" ] || {
  echo "recipes: $tarball is not getgroups-VERSION.tar.gz" >&2
  exit 2
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar -C "$work" -xzf "$tarball" "$name/recipes" "$name/LICENSE"
sha256=$(sha256sum <"$tarball" | cut -d' ' -f1)
license_md5=$(md5sum <"$work/$name/LICENSE" | cut -d' ' -f1)
license_sha256=$(sha256sum <"$work/$name/LICENSE" | cut -d' ' -f1)

target=$out/$name-recipes
rm -rf "$target"
mkdir -p "$target"
cp -R "$work/$name/recipes/." "$target/"
find "$target" -name '*.tmpl' | while read -r template; do
  made=${template%.tmpl}
  case $made in */getgroups.bb) made=${made%.bb}_$version.bb ;; esac
  sed -e "s/@VERSION@/$version/g" -e "s/@SHA256@/$sha256/g" \
    -e "s/@LICENSE_MD5@/$license_md5/g" -e "s/@LICENSE_SHA256@/$license_sha256/g" \
    "$template" >"$made"
  rm "$template"
  if grep -n '@[A-Z0-9_]*@' "$made" >&2; then
    echo "recipes: $made: a placeholder left unfilled" >&2
    exit 1
  fi
done
echo "recipes: $target"
