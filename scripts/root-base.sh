# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Sourced, after scripts/debian-releases.sh, by the scripts that make a
# clean root of a release and run a check in it: one base per release, so
# that each root is unpacked rather than bootstrapped again.
#   root_base RELEASE   prints the path of RELEASE's base, made first if
#                       there is none or it is more than a day old (so that
#                       a root is as new as the archive): a tarball of
#                       mmdebstrap --variant=apt --include=ca-certificates
#                       with the apt options of RELEASE's row, without
#                       /dev's nodes (mmdebstrap's own tarball holds them,
#                       and a root unpacked by mmdebstrap --variant=custom
#                       --setup-hook='tar-in BASE /', as its manual shows,
#                       gets its /dev from mmdebstrap). Whoever makes it
#                       holds the lock beside it (base.lock); it is
#                       replaced whole. Beside it too, apt.conf: the row's
#                       apt options (empty if none), which a root made
#                       from the base gives mmdebstrap as its --aptopt, so
#                       that its apt takes the archive as the base's did.
# Environment: ROOT_BASE_CACHE (default /var/cache/getgroups-root-base)
# holds the bases, RELEASE/base.tar.
root_base() {
  root_base_release_=$(debian_codename "$1") || return 1
  root_base_dir_=${ROOT_BASE_CACHE:-/var/cache/getgroups-root-base}/$root_base_release_
  mkdir -p "$root_base_dir_" || return 1
  (
    flock 7
    [ -z "$(find "$root_base_dir_/base.tar" -mmin -1440 2>/dev/null)" ] || exit 0
    # Its scratch folders in the cache, not /tmp: a killed run leaves them
    # where the next one clears them.
    rm -rf "$root_base_dir_/tmp" && mkdir "$root_base_dir_/tmp" || exit 1
    debian_apt_options "$root_base_release_" | sed 's/$/;/' >"$root_base_dir_/apt.conf" || exit 1
    TMPDIR=$root_base_dir_/tmp mmdebstrap --quiet --variant=apt --include=ca-certificates \
      --aptopt="$root_base_dir_/apt.conf" "$root_base_release_" \
      "$root_base_dir_/full.tar" >"$root_base_dir_/mmdebstrap.log" 2>&1 || {
      echo "root-base: mmdebstrap $root_base_release_ failed: $(tail -n 5 "$root_base_dir_/mmdebstrap.log")" >&2
      exit 1
    }
    mmtarfilter --path-exclude='/dev/*' <"$root_base_dir_/full.tar" >"$root_base_dir_/new.tar" &&
      rm "$root_base_dir_/full.tar" && mv "$root_base_dir_/new.tar" "$root_base_dir_/base.tar"
  ) 7>"$root_base_dir_/base.lock" || return 1
  echo "$root_base_dir_/base.tar"
}
