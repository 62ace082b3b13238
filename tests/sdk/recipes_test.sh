#!/bin/sh
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The release's Yocto and Buildroot recipes (recipes/, made by
# scripts/recipes.sh), checked against the tarball scripts/dist.sh --source
# makes for the checkout's commit, and built from that tarball the way the
# two systems run CMake:
# - the recipes' version is CMakeLists.txt's, their sha256 the tarball's,
#   their licence checksums its LICENSE's;
# - Yocto: a toolchain file as cmake.bbclass writes it (no CMAKE_SYSROOT;
#   --sysroot in the compile and link flags, the ONLY find modes over the
#   sysroot and a native sysroot with the tools), the recipe environment's
#   PKG_CONFIG_*, Ninja, its install options and the .bb's EXTRA_OECMAKE,
#   then cmake --build . --target install with DESTDIR;
# - Buildroot: a toolchain file as toolchainfile.cmake (CMAKE_SYSROOT, a
#   pkg-config wrapper), Unix Makefiles, cmake-package's options and the
#   .mk's GETGROUPS_CONF_OPTS, then make install DESTDIR=;
# - each shared and static (-DGETGROUPS_STATIC=ON with the platform writer
#   as an archive, named by CGIHELPER_LIBRARY): the staged tree holds the
#   endpoint and its copyright file and nothing of Debian's, and the staged
#   endpoint gives the exact reply under qemu through the platform writer
#   (tests/platform_writer/, in the sysroot).
# The one option not from the recipes is GETGROUPS_DATA_FILE, a file of
# this run's. The recipes are the commit's: commit what you change first.
# Usage: recipes_test.sh SOURCE_DIR SYSROOT
set -eu
source=$1 sysroot=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/common.sh"

version=$(sed -n '/^project(getgroups/,/)/s/^ *VERSION \([0-9.]*\)$/\1/p' \
  "$source/CMakeLists.txt")
"$source/scripts/dist.sh" --source "$scratch/out" >"$scratch/dist.log" 2>&1 ||
  fail "dist.sh --source failed: $(cat "$scratch/dist.log")"
tarball=$scratch/out/getgroups-$version.tar.gz
[ -f "$tarball" ] || fail "dist.sh made no getgroups-$version.tar.gz: $(ls "$scratch/out")"
recipes=$scratch/out/getgroups-$version-recipes
bb=$recipes/yocto/meta-getgroups/recipes-support/getgroups/getgroups_$version.bb
mk=$recipes/buildroot/package/getgroups/getgroups.mk
hash=$recipes/buildroot/package/getgroups/getgroups.hash
for file in "$bb" "$mk" "$hash" "$recipes/yocto/meta-getgroups/conf/layer.conf" \
  "$recipes/buildroot/package/getgroups/Config.in"; do
  [ -f "$file" ] || fail "no ${file#"$scratch/out/"}: $(cd "$recipes" && find . -type f)"
done

mkdir "$scratch/src"
tar -C "$scratch/src" -xzf "$tarball"
src=$scratch/src/getgroups-$version
[ -d "$src" ] || fail "the tarball's top folder is not getgroups-$version, the recipes' S"
sha256=$(sha256sum <"$tarball" | cut -d' ' -f1)
license_md5=$(md5sum <"$src/LICENSE" | cut -d' ' -f1)
license_sha256=$(sha256sum <"$src/LICENSE" | cut -d' ' -f1)
# what|in the recipe|expected
while IFS='|' read -r what said expected; do
  [ "$said" = "$expected" ] || fail "$what is '$said', not '$expected'"
done <<TABLE
the .bb's SRC_URI sha256sum|$(sed -n 's/^SRC_URI\[sha256sum\] = "\(.*\)"$/\1/p' "$bb")|$sha256
the .bb's LIC_FILES_CHKSUM|$(sed -n 's/^LIC_FILES_CHKSUM = "\(.*\)"$/\1/p' "$bb")|file://LICENSE;md5=$license_md5
the .mk's GETGROUPS_VERSION|$(sed -n 's/^GETGROUPS_VERSION = //p' "$mk")|$version
the .mk's GETGROUPS_SOURCE|$(sed -n 's/^GETGROUPS_SOURCE = //p' "$mk" | sed "s/\$(GETGROUPS_VERSION)/$version/")|getgroups-$version.tar.gz
the .hash's tarball line|$(grep " getgroups-$version.tar.gz\$" "$hash")|sha256  $sha256  getgroups-$version.tar.gz
the .hash's LICENSE line|$(grep ' LICENSE$' "$hash")|sha256  $license_sha256  LICENSE
TABLE
echo "ok: the recipes name getgroups $version, its tarball's sha256 $sha256 and its LICENSE's checksums"

# The options the recipes pass: one line, no variable of bitbake or make
# (this test passes them as they are).
oecmake=$(sed -n 's/^EXTRA_OECMAKE = "\(.*\)"$/\1/p' "$bb")
conf_opts=$(sed -n 's/^GETGROUPS_CONF_OPTS = //p' "$mk")
for options in "$oecmake" "$conf_opts"; do
  case $options in
  "" | *'$'*) fail "recipe options not on one line, or with a variable: '$options'" ;;
  esac
done

# The platform writer, as the sysroot has it, and as an archive for the
# static builds.
cc="clang --target=aarch64-linux-gnu --sysroot=$sysroot"
$cc -O2 -c -o "$scratch/cgihelper.o" "$source/tests/platform_writer/cgihelper.c"
aarch64-linux-gnu-ar rcs "$scratch/libcgihelper.a" "$scratch/cgihelper.o"

# Compiler and binutils wrappers, as the systems' cross tools are named.
# tools FOLDER PREFIX
tools() {
  mkdir -p "$1"
  printf '#!/bin/sh\nexec clang --target=aarch64-linux-gnu "$@"\n' >"$1/$2gcc"
  printf '#!/bin/sh\nexec clang++ --target=aarch64-linux-gnu "$@"\n' >"$1/$2g++"
  chmod +x "$1/$2gcc" "$1/$2g++"
  for tool in ar ranlib strip nm objcopy objdump readelf; do
    ln -s "$(command -v "aarch64-linux-gnu-$tool")" "$1/$2$tool"
  done
}

# Yocto: the recipe's sysroot has the target's libraries, headers and
# data but no programs (SYSROOT_DIRS), so that find_program, searching
# the find roots only, takes the native sysroot's cross tools and
# pkg-config; the test sysroot's arm64 usr/bin is left out.
# Its folders are real ones (hard links, as Yocto stages a recipe's
# sysroot, or copies across file systems): ld reads the absolute paths in
# libc.so's linker script inside --sysroot only when the script's real
# path is inside it, and through symbolic links it took the build
# machine's /lib/aarch64-linux-gnu/libc.so.6.
recipe_sysroot=$scratch/recipe-sysroot
mkdir -p "$recipe_sysroot/usr"
stage() { # FROM TO
  cp -al "$1" "$2" 2>/dev/null || { rm -rf "$2" && cp -a "$1" "$2"; }
}
stage "$sysroot/lib" "$recipe_sysroot/lib"
for folder in include lib share; do
  stage "$sysroot/usr/$folder" "$recipe_sysroot/usr/$folder"
done
native=$scratch/recipe-sysroot-native
tools "$native/usr/bin" aarch64-poky-linux-
for tool in pkg-config ninja; do
  ln -s "$(command -v "$tool")" "$native/usr/bin/$tool"
done
pc="$recipe_sysroot/usr/lib/aarch64-linux-gnu/pkgconfig:$recipe_sysroot/usr/lib/pkgconfig:$recipe_sysroot/usr/share/pkgconfig"
flags="--sysroot=$recipe_sysroot -O2 -pipe -g"
ldflags="--sysroot=$recipe_sysroot -Wl,-O1 -Wl,--hash-style=gnu -Wl,--as-needed"
cat >"$scratch/toolchain-yocto.cmake" <<TOOLCHAIN
set( CMAKE_SYSTEM_NAME Linux )
set( CMAKE_SYSTEM_PROCESSOR aarch64 )
set( CMAKE_C_COMPILER aarch64-poky-linux-gcc )
set( CMAKE_CXX_COMPILER aarch64-poky-linux-g++ )
set( CMAKE_AR aarch64-poky-linux-ar CACHE FILEPATH "Archiver" )
set( CMAKE_RANLIB aarch64-poky-linux-ranlib CACHE FILEPATH "Archive Indexer" )
set( CMAKE_STRIP aarch64-poky-linux-strip CACHE FILEPATH "Symbol Stripper" )
set( CMAKE_C_FLAGS "$flags" CACHE STRING "CFLAGS" )
set( CMAKE_CXX_FLAGS "$flags" CACHE STRING "CXXFLAGS" )
set( CMAKE_C_FLAGS_RELEASE "-DNDEBUG" CACHE STRING "Additional CFLAGS for release" )
set( CMAKE_CXX_FLAGS_RELEASE "-DNDEBUG" CACHE STRING "Additional CXXFLAGS for release" )
set( CMAKE_C_LINK_FLAGS "$ldflags" CACHE STRING "LDFLAGS" )
set( CMAKE_CXX_LINK_FLAGS "$ldflags" CACHE STRING "LDFLAGS" )
set( CMAKE_FIND_ROOT_PATH $recipe_sysroot $native )
set( CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY )
set( CMAKE_FIND_ROOT_PATH_MODE_PROGRAM ONLY )
set( CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY )
set( CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY )
set( CMAKE_PROGRAM_PATH "/" )
set( CMAKE_INSTALL_RPATH_USE_LINK_PATH ON )
TOOLCHAIN

# Buildroot: host/bin holds the cross tools and a pkg-config wrapper.
host=$scratch/host
tools "$host/bin" aarch64-buildroot-linux-gnu-
cat >"$host/bin/pkg-config" <<WRAPPER
#!/bin/sh
PKG_CONFIG_LIBDIR=\${PKG_CONFIG_LIBDIR:-$sysroot/usr/lib/aarch64-linux-gnu/pkgconfig:$sysroot/usr/share/pkgconfig} \\
PKG_CONFIG_SYSROOT_DIR=\${PKG_CONFIG_SYSROOT_DIR:-$sysroot} \\
exec $(command -v pkg-config) "\$@"
WRAPPER
chmod +x "$host/bin/pkg-config"
cat >"$scratch/toolchain-buildroot.cmake" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_FLAGS "\${CMAKE_C_FLAGS} -D_LARGEFILE_SOURCE -D_LARGEFILE64_SOURCE -D_FILE_OFFSET_BITS=64 -O2 -g0" CACHE STRING "Buildroot CFLAGS")
set(CMAKE_CXX_FLAGS "\${CMAKE_CXX_FLAGS} -D_LARGEFILE_SOURCE -D_LARGEFILE64_SOURCE -D_FILE_OFFSET_BITS=64 -O2 -g0" CACHE STRING "Buildroot CXXFLAGS")
set(CMAKE_INSTALL_SO_NO_EXE 0)
set(CMAKE_PROGRAM_PATH "$host/bin")
set(CMAKE_SYSROOT "$sysroot")
set(CMAKE_FIND_ROOT_PATH "$sysroot")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "$sysroot")
set(PKG_CONFIG_EXECUTABLE "$host/bin/pkg-config")
set(CMAKE_C_COMPILER "$host/bin/aarch64-buildroot-linux-gnu-gcc")
set(CMAKE_CXX_COMPILER "$host/bin/aarch64-buildroot-linux-gnu-g++")
TOOLCHAIN

data=$scratch/data.conf
printf '[general]\nkey=1\n[network]\n' >"$data"
body='{"Status": 0, "Groups": ["general", "network"]}'
expected=$(printf 'content-type: application/json\ncontent-length: %s\n\r\n%s' \
  "${#body}" "$body" | od -c)

# staged NAME IMAGE: the image holds the endpoint and its copyright file,
# nothing of Debian's, and the endpoint gives the exact reply.
staged() {
  files=$(cd "$2" && find . -type f | sort)
  for wanted in ./usr/lib/cgi-bin/getgroups.cgi ./usr/share/doc/getgroups/copyright; do
    printf '%s\n' "$files" | grep -qx "$wanted" || fail "$1: no $wanted in the staged tree: $files"
  done
  debian=$(printf '%s\n' "$files" | grep -E 'etc/apache2|etc/lighttpd|README\.Debian|lintian') &&
    fail "$1: Debian's files staged: $debian"
  needed=$(aarch64-linux-gnu-readelf -d "$2/usr/lib/cgi-bin/getgroups.cgi" |
    sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | paste -sd ' ')
  case $1:$needed in
  *-static:) ;;
  *-shared:*libcgihelper.so.1*) ;;
  *) fail "$1: the endpoint needs '$needed'" ;;
  esac
  actual=$(REQUEST_METHOD=GET qemu-aarch64 -L "$sysroot" \
    "$2/usr/lib/cgi-bin/getgroups.cgi" | od -c)
  [ "$actual" = "$expected" ] || fail "$1: the staged endpoint said:
$actual"
  echo "ok: $1 stages $(printf '%s\n' "$files" | wc -l) files, the endpoint gives the exact reply"
}

# built NAME LOG: the log shown when a step failed.
built() { cat "$scratch/$1.log" >&2 && fail "$1: $2 failed"; }

for linking in shared static; do
  if [ $linking = static ]; then
    extra="-DGETGROUPS_STATIC=ON -DCGIHELPER_LIBRARY=$scratch/libcgihelper.a"
    shared_libs=OFF
  else
    extra="" shared_libs=ON
  fi

  name=yocto-$linking
  mkdir "$scratch/$name"
  # shellcheck disable=SC2086 # the recipe's options, one word each
  (cd "$scratch/$name" && env PATH="$native/usr/bin:$PATH" \
    PKG_CONFIG_SYSROOT_DIR="$recipe_sysroot" PKG_CONFIG_PATH="$pc" PKG_CONFIG_LIBDIR="$pc" \
    PKG_CONFIG_DISABLE_UNINSTALLED=yes LDFLAGS="$ldflags" \
    cmake "$src" -G Ninja -DCMAKE_MAKE_PROGRAM=ninja -DCMAKE_TOOLCHAIN_FILE="$scratch/toolchain-yocto.cmake" \
    -DCMAKE_INSTALL_PREFIX:PATH=/usr -DCMAKE_INSTALL_BINDIR:PATH=bin \
    -DCMAKE_INSTALL_SYSCONFDIR:PATH=/etc -DCMAKE_INSTALL_LIBDIR:PATH=lib \
    -DCMAKE_NO_SYSTEM_FROM_IMPORTED=1 -DCMAKE_EXPORT_NO_PACKAGE_REGISTRY=ON \
    -DFETCHCONTENT_FULLY_DISCONNECTED=ON -Wno-dev \
    $oecmake $extra -DGETGROUPS_DATA_FILE="$data" \
    >"$scratch/$name.log" 2>&1) || built "$name" configure
  (cd "$scratch/$name" && env PATH="$native/usr/bin:$PATH" DESTDIR="$scratch/$name-image" \
    cmake --build . --target install -- -j2 >"$scratch/$name.log" 2>&1) ||
    built "$name" "the build or install"
  staged "$name" "$scratch/$name-image"

  name=buildroot-$linking
  mkdir "$scratch/$name"
  # shellcheck disable=SC2086 # the package's options, one word each
  (cd "$scratch/$name" && cmake "$src" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$scratch/toolchain-buildroot.cmake" \
    -DCMAKE_INSTALL_PREFIX="/usr" -DCMAKE_COLOR_MAKEFILE=OFF -DBUILD_DOC=OFF \
    -DBUILD_DOCS=OFF -DBUILD_EXAMPLE=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TEST=OFF \
    -DBUILD_TESTS=OFF -DBUILD_TESTING=OFF -DBUILD_SHARED_LIBS=$shared_libs \
    -DCMAKE_BUILD_TYPE=Release $conf_opts $extra -DGETGROUPS_DATA_FILE="$data" \
    >"$scratch/$name.log" 2>&1) || built "$name" configure
  (cd "$scratch/$name" && make -j2 >"$scratch/$name.log" 2>&1 &&
    make install DESTDIR="$scratch/$name-image" >>"$scratch/$name.log" 2>&1) ||
    built "$name" "the build or install"
  staged "$name" "$scratch/$name-image"
done
