#!/usr/bin/env bash
# Cross-builds, for 64-bit Windows and statically, the libraries that the Windows build links,
# from Debian 12's own source packages (apt-get source, which checks them against their .dsc):
#  - FreeType and SFML 2.5.1 (with the fix in cmake/patches/sfml-2.5-mingw-opengl32.patch);
#  - libmosquitto, the MQTT client library, with TLS through OpenSSL (library only);
#  - cpp-httplib's header-only httplib.h (the HTTP outlets), which needs no build: its HTTPS
#    goes through the OpenSSL above, which the project's CMake finds in the mqtt group.
# Prints their prefixes as one CMAKE_PREFIX_PATH value ("panel;mqtt;http") on standard output; its
# progress goes to standard error. A deb-src entry for bookworm is added to APT's sources when
# none is there.
#
# Each group is kept in a cache outside the clone, so later runs, other clones and CI reuse it:
#   ${TQR350_DEPS_CACHE:-${XDG_CACHE_HOME:-~/.cache}/tqr350}/windows-deps/<key>/prefix
# <key> names the group, its packages' versions and a hash of their .dsc files' SHA256 (as
# APT's source index gives them, before any download), the toolchain file and the group's
# build steps. An entry counts only when its file "stamp" holds the key: it is built in a
# temporary folder beside it, checked, stamped, and only then renamed into place, so an
# interrupted build leaves no entry that looks complete. A lock keeps two runs from building
# the same entry at once. Older entries stay until deleted. A group's key covers its own
# packages and steps only: adding a group (http came after panel and mqtt) leaves the others'
# keys, and so their entries, as they were.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
sfml_patch="$root/cmake/patches/sfml-2.5-mingw-opengl32.patch"
check_project="$root/cmake/windows-deps-check"
jobs="$(nproc)"
home="${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}"
cache="${TQR350_DEPS_CACHE:-${XDG_CACHE_HOME:-$home/.cache}/tqr350}/windows-deps"

# Everything but the prefixes goes to standard error; they go to descriptor 3.
exec 3>&1 1>&2
"$root/scripts/install-deps.sh"

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

# A fresh machine usually lists binary packages only.
ensure_source_entry() {
  if apt-get source --print-uris -qq freetype/bookworm >/dev/null 2>&1; then
    return 0
  fi
  echo "Adding a deb-src entry for bookworm to APT's sources"
  local entry
  entry="$(mktemp)"
  python3 "$root/scripts/bookworm-source-entry.py" >"$entry"
  as_root install -m 644 "$entry" /etc/apt/sources.list.d/tqr350-bookworm-src.sources
  rm -f "$entry"
  as_root apt-get update -qq
}

# The .dsc of each source package, as APT's index gives it: file name and SHA256.
declare -A dsc_name dsc_sum

# find_dscs <source package...>: fills dsc_name and dsc_sum for the packages' bookworm
# versions (one look-up: each costs seconds).
find_dscs() {
  local package name sum
  local -a names=()
  for package in "$@"; do names+=("$package/bookworm"); done
  while read -r name sum; do
    dsc_name[${name%%_*}]="$name"
    dsc_sum[${name%%_*}]="$sum"
  done < <(apt-get source --print-uris -qq "${names[@]}" |
             awk '$2 ~ /\.dsc$/ && $4 ~ /^SHA256:/ { print $2, substr($4, 8) }')
  for package in "$@"; do
    [[ -n "${dsc_sum[$package]:-}" ]] ||
      { echo "APT's index gives no .dsc with a SHA256 for $package/bookworm" >&2; return 1; }
  done
}

# upstream_version <source package>: 3.0.20 of openssl_3.0.20-1~deb12u2.dsc.
upstream_version() {
  local version="${dsc_name[$1]#*_}"
  echo "${version%%-*}"
}

# run_logged <log> <command...>: runs the command with its output in the log, and shows the
# log's end when it fails.
run_logged() {
  local log="$1"; shift
  if ! "$@" >>"$log" 2>&1; then
    echo "failed: $* (the end of $log follows)" >&2
    tail -n 60 "$log" >&2
    return 1
  fi
}

# fetch_source <source package> <work>: unpacks the package's bookworm version into
# <work>/src, checks its .dsc against APT's index, and prints the unpacked folder.
fetch_source() {
  local package="$1" work="$2"
  local sandbox=()  # root's downloads into a folder that APT's own user cannot enter
  [[ $(id -u) -ne 0 ]] || sandbox=(-o APT::Sandbox::User=root)
  mkdir -p "$work/src"
  (cd "$work/src" && run_logged "$work/src/$package.log" apt-get source -qq "${sandbox[@]}" "$package/bookworm")
  [[ "$(sha256sum <"$work/src/${dsc_name[$package]}" | cut -d' ' -f1)" == "${dsc_sum[$package]}" ]] ||
    { echo "${dsc_name[$package]} does not match APT's index" >&2; return 1; }
  local folders=("$work/src/$package"-*/)
  [[ -d "${folders[0]}" ]] || { echo "apt-get source $package left no folder" >&2; return 1; }
  echo "${folders[0]%/}"
}

# cross_cmake <source> <build> <prefix> <options...>: configures, builds and installs into the
# prefix; the tools' output goes to <build>.log, shown when a step fails.
cross_cmake() {
  local source="$1" binary="$2" prefix="$3"; shift 3
  mkdir -p "$binary"
  run_logged "$binary.log" cmake -S "$source" -B "$binary" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@"
  run_logged "$binary.log" nice -n 10 cmake --build "$binary" -j"$jobs"
  run_logged "$binary.log" cmake --install "$binary"
}

# Build tools' absolute paths in pkg-config files point into the temporary folder: make them
# relative to the file, which stays right after the rename.
relocate_pkgconfig() {
  local file
  for file in "$1"/lib/pkgconfig/*.pc; do
    [[ -f "$file" ]] || continue
    # shellcheck disable=SC2016  # ${pcfiledir} is for pkg-config to expand
    sed -i 's|^prefix=.*|prefix=${pcfiledir}/../..|' "$file"
  done
}

# build_panel_group <work>: FreeType and SFML (graphics, window, system, main) into
# <work>/prefix.
build_panel_group() {
  local work="$1" prefix="$1/prefix"
  echo "FreeType for Windows, from Debian's freetype source package (${dsc_name[freetype]})"
  local freetype
  freetype="$(fetch_source freetype "$work")"
  # No optional codecs: nothing else of them exists for Windows here.
  cross_cmake "$freetype" "$work/build/freetype" "$prefix" \
    -DFT_DISABLE_ZLIB=TRUE -DFT_DISABLE_BZIP2=TRUE -DFT_DISABLE_PNG=TRUE \
    -DFT_DISABLE_HARFBUZZ=TRUE -DFT_DISABLE_BROTLI=TRUE

  echo "SFML for Windows, from Debian's libsfml source package (${dsc_name[libsfml]})"
  local sfml
  sfml="$(fetch_source libsfml "$work")"
  patch -d "$sfml" -p1 --forward --quiet <"$sfml_patch"
  # Debian's tarball has no bundled Windows libraries: FreeType comes from the prefix.
  cross_cmake "$sfml" "$work/build/sfml" "$prefix" \
    -DSFML_BUILD_AUDIO=FALSE -DSFML_BUILD_NETWORK=FALSE -DSFML_BUILD_EXAMPLES=FALSE \
    -DSFML_BUILD_DOC=FALSE -DSFML_USE_SYSTEM_DEPS=TRUE \
    -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" \
    -DFREETYPE_INCLUDE_DIR_ft2build="$prefix/include/freetype2" \
    -DFREETYPE_INCLUDE_DIR_freetype2="$prefix/include/freetype2"
}

# build_openssl <source> <prefix> <build>: static libssl and libcrypto with their headers, no
# programs, tests or manuals. The folders that the libraries would look in at run time are the
# Windows defaults under Program Files (which only administrators can write to) rather than
# the build machine's paths: Configure takes no drive path, so make gets them. No DSO support:
# nothing is loaded from disk (no engines, no provider modules; the legacy provider is built
# in).
build_openssl() {
  local source="$1" prefix="$2" binary="$3"
  local paths=("OPENSSLDIR=C:/Program Files/Common Files/SSL"
               "ENGINESDIR=C:/Program Files/OpenSSL/lib/engines-3"
               "MODULESDIR=C:/Program Files/OpenSSL/lib/ossl-modules")
  mkdir -p "$binary"
  (cd "$binary" &&
     run_logged "$binary.log" "$source/Configure" mingw64 no-shared no-tests no-dso no-engine no-module \
       --cross-compile-prefix=x86_64-w64-mingw32- CC=gcc-posix --prefix="$prefix" --libdir=lib &&
     run_logged "$binary.log" nice -n 10 make -j"$jobs" build_libs "${paths[@]}" &&
     run_logged "$binary.log" make install_dev "${paths[@]}")
  install -D -m 644 "$source/LICENSE.txt" "$prefix/share/licenses/openssl/LICENSE.txt"
}

# build_mosquitto <source> <prefix> <build>: the static client library only, with TLS against
# the OpenSSL in the prefix and with its network thread (winpthreads).
build_mosquitto() {
  local source="$1" prefix="$2" binary="$3"
  run_logged "$binary.log" cmake -S "$source" -B "$binary" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
    -DOPENSSL_ROOT_DIR="$prefix" -DOPENSSL_USE_STATIC_LIBS=TRUE \
    -DWITH_STATIC_LIBRARIES=ON -DWITH_TLS=ON -DWITH_THREADING=ON \
    -DWITH_CLIENTS=OFF -DWITH_BROKER=OFF -DWITH_APPS=OFF -DWITH_PLUGINS=OFF \
    -DDOCUMENTATION=OFF -DWITH_CJSON=OFF -DWITH_SRV=OFF -DWITH_LIB_CPP=OFF
  # Only the static target: the shared one is not wanted, and cmake --install would build it.
  run_logged "$binary.log" nice -n 10 cmake --build "$binary" --target libmosquitto_static -j"$jobs"
  install -m 644 "$binary/lib/libmosquitto_static.a" "$prefix/lib/"
  install -m 644 "$source/include/mosquitto.h" "$source/include/mqtt_protocol.h" "$prefix/include/"
  install -d "$prefix/share/licenses/mosquitto"
  install -m 644 "$source/LICENSE.txt" "$source/epl-v20" "$source/edl-v10" \
    "$prefix/share/licenses/mosquitto/"
}

# check_mqtt_prefix <work>: builds the check program through cmake/find_mosquitto.cmake and
# refuses the prefix when the program imports a DLL that Windows does not ship.
check_mqtt_prefix() {
  local work="$1"
  local binary="$work/build/check"
  run_logged "$binary.log" cmake -S "$check_project" -B "$binary" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$work/prefix"
  run_logged "$binary.log" cmake --build "$binary"
  local dll foreign=()
  while read -r dll; do
    case "${dll,,}" in
      kernel32.dll | msvcrt.dll | ws2_32.dll | crypt32.dll | advapi32.dll | user32.dll | gdi32.dll) ;;
      *) foreign+=("$dll") ;;
    esac
  done < <(x86_64-w64-mingw32-objdump -p "$binary/mosquitto_check.exe" | awk '/DLL Name:/ { print $3 }')
  [[ ${#foreign[@]} -eq 0 ]] ||
    { echo "the check program needs DLLs that Windows does not ship: ${foreign[*]}" >&2; return 1; }
}

# build_mqtt_group <work>: OpenSSL, then libmosquitto against it, into <work>/prefix, checked.
build_mqtt_group() {
  local work="$1"
  echo "OpenSSL for Windows, from Debian's openssl source package (${dsc_name[openssl]})"
  local openssl
  openssl="$(fetch_source openssl "$work")"
  build_openssl "$openssl" "$work/prefix" "$work/build/openssl"
  echo "libmosquitto for Windows, from Debian's mosquitto source package (${dsc_name[mosquitto]})"
  local mosquitto
  mosquitto="$(fetch_source mosquitto "$work")"
  build_mosquitto "$mosquitto" "$work/prefix" "$work/build/mosquitto"
  echo "Checking libmosquitto for Windows with cmake/windows-deps-check"
  check_mqtt_prefix "$work"
}

# build_http_group <work>: httplib.h and its licence into <work>/prefix. Debian's binary
# package is a split build (declarations in the header, the rest in a shared library); the
# source package's httplib.h is the whole header-only library, with Debian's patches applied.
build_http_group() {
  local work="$1" prefix="$1/prefix"
  echo "cpp-httplib for Windows, from Debian's cpp-httplib source package (${dsc_name[cpp-httplib]})"
  local httplib
  httplib="$(fetch_source cpp-httplib "$work")"
  local version
  version="$(upstream_version cpp-httplib)"
  grep -q "^#define CPPHTTPLIB_VERSION \"${version%%+*}\"" "$httplib/httplib.h" ||
    { echo "$httplib/httplib.h is not version ${version%%+*}" >&2; return 1; }
  install -D -m 644 "$httplib/httplib.h" "$prefix/include/httplib.h"
  install -D -m 644 "$httplib/LICENSE" "$prefix/share/licenses/cpp-httplib/LICENSE"
}

work=""  # the temporary folder of a build, removed when the script ends before its rename
cached=""

# cached_prefix <group> <build function> <recipe> <source package...>: sets "cached" to the
# prefix of the group's cache entry, which the function builds when it is missing. <recipe> is
# what else the entry depends on (the build steps' text, a patch), hashed into its key.
cached_prefix() {
  local group="$1" build="$2" recipe="$3"; shift 3
  local package name="$group" inputs=""
  for package in "$@"; do
    name+="-$package-$(upstream_version "$package")"
    inputs+="${dsc_name[$package]} ${dsc_sum[$package]}"$'\n'
  done
  local key entry
  key="$name-$({ echo "$inputs"; cat "$toolchain"; echo "$recipe"; } | sha256sum | cut -c1-16)"
  entry="$cache/$key"
  if [[ "$(cat "$entry/stamp" 2>/dev/null)" != "$key" ]]; then
    mkdir -p "$cache"
    exec 4>"$cache/.$key.lock"
    flock 4
    if [[ "$(cat "$entry/stamp" 2>/dev/null)" != "$key" ]]; then  # not built meanwhile
      rm -rf "$entry" "$cache/.$key".build.*  # what an interrupted run left
      local started=$SECONDS
      work="$(mktemp -d "$cache/.$key.build.XXXXXX")"
      chmod 755 "$work"
      "$build" "$work"
      relocate_pkgconfig "$work/prefix"
      rm -rf "$work/src" "$work/build"
      echo "$key" >"$work/stamp"
      mv -T "$work" "$entry"
      work=""
      echo "Windows libraries ($group): built $entry in $((SECONDS - started)) s"
    fi
    exec 4>&-
  else
    echo "Windows libraries ($group): reusing $entry"
  fi
  cached="$entry/prefix"
}

trap '[[ -z "$work" ]] || rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
ensure_source_entry
find_dscs freetype libsfml openssl mosquitto cpp-httplib
cached_prefix panel build_panel_group \
  "$(declare -f cross_cmake build_panel_group relocate_pkgconfig; cat "$sfml_patch")" freetype libsfml
panel_prefix="$cached"
cached_prefix mqtt build_mqtt_group \
  "$(declare -f build_openssl build_mosquitto build_mqtt_group relocate_pkgconfig)" openssl mosquitto
mqtt_prefix="$cached"
cached_prefix http build_http_group "$(declare -f build_http_group)" cpp-httplib
echo "$panel_prefix;$mqtt_prefix;$cached" >&3
