#!/usr/bin/env bash
# Builds the tests that need no window (the serial link with its reader thread, the readings,
# the text, the status line's text, the publisher and the subscriber with their network threads
# against a real broker, the sources without a window (a published reading read, a portless
# link's readings handed on), the database courier against an endpoint in its process) with
# ThreadSanitizer in build-tsan/, and runs them. Passes
# only when every test passes and ThreadSanitizer reports nothing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-tsan"
programs=(tests/serial/tqr350_serial_tests tests/readings/readings_tests tests/text/text_tests
          tests/panel/panel_text_tests tests/publish/tqr350_publish_tests tests/outlets/outlets_tests
          tests/sources/sources_tests)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQR350_TSAN=ON -DTQR350_PANEL=OFF \
  -DTQR350_BENCHMARKS=OFF >/dev/null
targets=()
for program in "${programs[@]}"; do targets+=(--target "$(basename "$program")"); done
# The publishing tests start this helper program as a client that can be killed.
cmake --build "$build" -j"$(nproc)" "${targets[@]}" --target tqr350_publish_helper

status=0
for program in "${programs[@]}"; do
  log="$build/$(basename "$program").log"
  if ! TSAN_OPTIONS="halt_on_error=1 exitcode=66" "$build/$program" >"$log" 2>&1 ||
     grep -q "ThreadSanitizer" "$log"; then
    echo "=== $(basename "$program") under ThreadSanitizer: FAILED"
    cat "$log"
    status=1
  else
    echo "=== $(basename "$program") under ThreadSanitizer: $(grep -E '^\[  PASSED  \]' "$log")"
  fi
done
if [[ $status -eq 0 ]]; then echo "tsan: no reports"; else echo "tsan: FAILED"; fi
exit "$status"
