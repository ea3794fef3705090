#!/usr/bin/env bash
# Installs what is missing, builds the project twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer), and runs every test of both builds against a private Xvfb
# display; then the tests that need no window under ThreadSanitizer, the tests of the programs
# built with SFML again against SFML 3 (when its source tarball is beside the repository), and
# the Windows build's tests and release zip under Wine. While the tests of one stage run (most of them wait on their
# programs), the builds of the next stages go on beside them at the lowest priority, so that
# they take only the time the tests leave; each stage builds again what is left (a build that
# failed there fails in its own stage).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
"$root/scripts/install-deps.sh"

build() {  # build <dir> <cmake options...>
  local dir="$1"; shift
  cmake -S "$root" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}
# The sanitizer build runs no benchmark, so it builds none.
asan_options=(-DCMAKE_BUILD_TYPE=Debug -DTQR350_SANITIZE=ON -DTQR350_BENCHMARKS=OFF)
build "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ahead_log_folder="$(mktemp -d)"
ahead_pid=""
build_ahead() {  # build_ahead NAME COMMAND...: runs in the background at the lowest priority
  local name="$1"; shift
  (
    renice -n 19 -p "$BASHPID" >/dev/null  # COMMAND may be a function of this script
    "$@" >"$ahead_log_folder/$name.log" 2>&1 || echo "building ahead ($name) failed; its stage builds again"
  ) &
  ahead_pid=$!
}
wait_ahead() {
  [[ -z "$ahead_pid" ]] || wait "$ahead_pid" || true
  ahead_pid=""
}
build_ahead asan build "$root/build-asan" "${asan_options[@]}"

# A display of our own, large enough that a window never lands partly off screen.
display_number=90
while [[ -e /tmp/.X11-unix/X$display_number || -e /tmp/.X$display_number-lock ]]; do
  display_number=$((display_number + 1))
done
Xvfb ":$display_number" -screen 0 2560x1600x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
export DISPLAY=":$display_number"
for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done

# Mesa's software renderer keeps no shader cache for the tests: its cache's thread and files
# made LeakSanitizer's tracer die (signal 11 in a thread's dynamic TLS) at the panel's leak
# check on a fresh Debian 12, and a test should not write into the user's ~/.cache anyway.
export MESA_SHADER_CACHE_DISABLE=true
# Nor into the user's settings and documents: the panel keeps its choices there and W records there.
test_home=$(mktemp -d)
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait_ahead; rm -rf "$test_home" "$ahead_log_folder"' EXIT
export XDG_CONFIG_HOME="$test_home/config" XDG_DOCUMENTS_DIR="$test_home/Documents"
# Mesa and Xlib keep allocations until exit; those are theirs, not ours.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Every stage runs, also after one that failed; the last lines name those that failed.
failed=()
export TQR350_SECOND_TRY_LOG="$root/build/second-try.log"
rm -f "$TQR350_SECOND_TRY_LOG"
stage() {  # stage NAME COMMAND...
  local name="$1"; shift
  "$@" || failed+=("$name")
}
# Several tests at a time, those on the display one at a time; see run-ctest.sh.
stage "plain build" "$root/scripts/run-ctest.sh" "$root/build"
wait_ahead
build "$root/build-asan" "${asan_options[@]}"
# Ahead of their stages: the ThreadSanitizer, SFML 3 and Windows builds (the Windows libraries among them).
build_ahead later env TQR350_BUILD_ONLY=1 bash -c \
  '"$1/scripts/test-tsan.sh"; "$1/scripts/test-sfml3.sh"; "$1/scripts/test-windows.sh"' - "$root"
stage "sanitizer build" "$root/scripts/run-ctest.sh" "$root/build-asan"
wait_ahead
stage "ThreadSanitizer" "$root/scripts/test-tsan.sh"
# The tests labelled sfml again against SFML 3.0.2, when its source tarball is beside the repository.
stage "SFML 3" "$root/scripts/test-sfml3.sh"
stage "Windows under Wine" "$root/scripts/test-windows.sh"
[[ ! -s "$TQR350_SECOND_TRY_LOG" ]] || cat "$TQR350_SECOND_TRY_LOG"
if (( ${#failed[@]} )); then
  printf 'FAILED stage: %s\n' "${failed[@]}"
  exit 1
fi
echo "every stage passed"
