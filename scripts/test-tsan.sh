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
          tests/panel/panel_text_tests tests/mqtt/tqr350_publish_tests tests/outlets/outlets_tests
          tests/sources/sources_tests tests/feed/feed_tests tests/feed/feed_port_tests)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQR350_TSAN=ON -DTQR350_PANEL=OFF \
  -DTQR350_BENCHMARKS=OFF >/dev/null
targets=()
for program in "${programs[@]}"; do targets+=(--target "$(basename "$program")"); done
# The publishing tests start this helper program as a client that can be killed.
cmake --build "$build" -j"$(nproc)" "${targets[@]}" --target tqr350_publish_helper
# TQR350_BUILD_ONLY=1: the build alone (scripts/test.sh builds it ahead while other tests run).
[[ "${TQR350_BUILD_ONLY:-0}" == 0 ]] || exit 0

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
# The subscribing panel end to end: its frame loop, the subscriber's network thread and the
# queue between them, beside a logger whose publisher has a thread too, all built with
# ThreadSanitizer in build-tsan-panel/ (each case starts its own Xvfb and broker). The window's
# software OpenGL is not instrumented: tests/tsan.supp leaves out races on its stacks.
# A build of its own of the whole panel (about 7 minutes on two cores): TQR350_TSAN_PANEL=1
# asks for it; the test command leaves it out to keep the whole run short.
if [[ "${TQR350_TSAN_PANEL:-0}" != 0 ]]; then
  panel_build="$root/build-tsan-panel"
  cmake -S "$root" -B "$panel_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQR350_TSAN=ON -DTQR350_PANEL=ON \
    -DTQR350_BENCHMARKS=OFF >/dev/null
  cmake --build "$panel_build" -j"$(nproc)" --target tqr350 tqr350-demo tqr350-simulator
  reports="$panel_build/tsan-reports"
  rm -rf "$reports"
  mkdir -p "$reports"
  cases="e2e_logger_(logger_readings_reach_the_panel_exactly_and_in_order|killed_logger_and_restarted_broker"
  cases+="|hostile_payloads_are_refused_and_never_shown|client_certificate_admits_the_panel)"
  if ! TSAN_OPTIONS="log_path=$reports/report exitcode=66 suppressions=$root/tests/tsan.supp" \
       ctest --test-dir "$panel_build" -R "$cases" --no-tests=error --output-on-failure ||
     compgen -G "$reports/report*" >/dev/null; then
    echo "=== the subscribing panel under ThreadSanitizer: FAILED"
    cat "$reports"/report* 2>/dev/null || true
    status=1
  else
    echo "=== the subscribing panel under ThreadSanitizer: passed"
  fi
fi
if [[ $status -eq 0 ]]; then echo "tsan: no reports"; else echo "tsan: FAILED"; fi
exit "$status"
