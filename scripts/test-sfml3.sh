#!/usr/bin/env bash
# Builds the project against SFML 3 and runs there the tests labelled "sfml": those that run a
# program built with SFML (the panel's unit tests with and without a window, the drawing, the
# assets, the installed program's command line, the display checks, and every end-to-end test
# that opens the panel's window). The other tests run code that no SFML is compiled into, the
# same as the plain build's, which runs them all. SFML 3.0.2 comes from the
# source tarball beside the project (../shared/deps/, or TQR350_SFML3_TARBALL); it is built
# once into build-sfml3/sfml-3.0.2, which later runs reuse. That prefix lies outside CMake's
# default search paths, so only this build, which names it in SFML_DIR, ever finds it.
# Without the tarball it says so and succeeds. Runs on the DISPLAY it is given, or on a
# private Xvfb display when there is none.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tarball="${TQR350_SFML3_TARBALL:-$(dirname "$root")/shared/deps/SFML-3.0.2.tar.gz}"
tarball_sha256=4ec112c9d011405049ab3b96ba1915675f08d8ab16f5c62d317ed1b14fbe33d4
build="$root/build-sfml3"
prefix="$build/sfml-3.0.2"
jobs="$(nproc)"

if [[ ! -f "$tarball" ]]; then
  echo "SFML 3: skipped, no source tarball at $tarball; the tests ran against SFML 2.5 only"
  exit 0
fi
"$root/scripts/install-deps.sh"
build_only="${TQR350_BUILD_ONLY:-0}"  # 1: build what the tests run, run nothing (scripts/test.sh)
if [[ -z "${DISPLAY:-}" && "$build_only" == 0 ]]; then
  exec xvfb-run -a -s "-screen 0 2560x1600x24 -nolisten tcp -noreset" "$0" "$@"
fi

# SFML 3.0.2 itself: built when the prefix lacks the stamp of a finished install.
stamp="$prefix/installed-from.sha256"
if [[ "$(cat "$stamp" 2>/dev/null)" != "$tarball_sha256" ]]; then
  actual_sha256="$(sha256sum "$tarball" | cut -d' ' -f1)"
  if [[ "$actual_sha256" != "$tarball_sha256" ]]; then
    echo "SFML 3: $tarball has sha256 $actual_sha256, expected $tarball_sha256" >&2
    exit 1
  fi
  echo "SFML 3: building SFML 3.0.2 into $prefix"
  work="$build/sfml-3.0.2-work"
  rm -rf "$work" "$prefix"
  mkdir -p "$work"
  tar -xzf "$tarball" -C "$work"
  cmake -S "$work/SFML-3.0.2" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DSFML_USE_SYSTEM_DEPS=ON -DSFML_BUILD_AUDIO=OFF -DSFML_BUILD_NETWORK=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_RPATH='$ORIGIN' >/dev/null
  cmake --build "$work/build" -j"$jobs"
  cmake --install "$work/build" >/dev/null
  rm -rf "$work"
  echo "$tarball_sha256" >"$stamp"
fi

# Which SFML the project's CMake takes: Debian's when nothing names another (the install above
# stays unseen), and the install that SFML_DIR names, also when that one is an SFML 2.
check_sfml_choice() {  # check_sfml_choice EXPECTED_SFML_DIR [CMAKE_OPTION...]
  local expected="$1" scratch="$build/sfml-choice" found
  shift
  rm -rf "$scratch"
  cmake -S "$root" -B "$scratch" -DTQR350_TESTS=OFF -DTQR350_BENCHMARKS=OFF "$@" >/dev/null
  found="$(sed -n 's/^SFML_DIR:PATH=//p' "$scratch/CMakeCache.txt")"
  rm -rf "$scratch"
  [[ "$found" == "$expected" ]] && return 0
  echo "SFML 3: CMake took the SFML in $found, expected $expected (options: $*)" >&2
  return 1
}
debian_sfml="$(dirname "$(dpkg -L libsfml-dev | grep '/SFMLConfig\.cmake$')")"
other_sfml2="$build/sfml-2-elsewhere"  # Debian's SFML 2.5 seen through another folder
mkdir -p "$other_sfml2"
echo "include(\"$debian_sfml/SFMLConfig.cmake\")" >"$other_sfml2/SFMLConfig.cmake"
echo "include(\"$debian_sfml/SFMLConfigVersion.cmake\")" >"$other_sfml2/SFMLConfigVersion.cmake"
check_sfml_choice "$debian_sfml"
check_sfml_choice "$other_sfml2" -DSFML_DIR="$other_sfml2"

# The project against it: a plain build of what those tests run (not the benchmarks, nor the
# test programs without SFML).
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQR350_BENCHMARKS=OFF \
  -DSFML_DIR="$prefix/lib/cmake/SFML" >/dev/null
cmake --build "$build" -j"$jobs" --target tqr350_sfml_tests
[[ "$build_only" == 0 ]] || exit 0
# The window is the panel program's; tqr350, the command line and the logger, has no SFML.
if ! ldd "$build/tqr350-panel" | grep -q "$prefix/lib/libsfml-graphics.so.3"; then
  echo "SFML 3: $build/tqr350-panel is not linked against $prefix" >&2
  exit 1
fi
if ldd "$build/tqr350" | grep -q "libsfml"; then
  echo "SFML 3: $build/tqr350 is linked against SFML" >&2
  exit 1
fi

echo "SFML 3: running the tests labelled sfml against SFML 3.0.2"
"$root/scripts/run-ctest.sh" "$build" -L sfml --no-tests=error
