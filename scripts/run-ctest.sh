#!/usr/bin/env bash
# Runs the tests of a build folder, several at a time: the tests on the shared display (its
# window and mouse pointer) hold the RESOURCE_LOCK "display" and so run one at a time, the others
# (each with its own folders, ports and private Xvfb) beside them. Most of the end-to-end tests
# wait on their programs rather than compute, so twice as many run as there are cores, at
# least 4 and at most 8 (TQR350_TEST_JOBS sets the number). The tests that failed run once
# more, one at a time, so that a test that a busy machine upset once is told apart from one
# that fails: each one that passed only then is named on the last line ("passed on the second
# try"), so it stays in sight; one that fails twice fails the run.
# Usage: scripts/run-ctest.sh BUILD_DIR [CTEST OPTION...]   (e.g. -L sfml: those tests only)
# With TQR350_SECOND_TRY_LOG set, that line is also appended to the file it names.
set -euo pipefail
build="$1"
shift
cores="$(nproc)"
jobs=$(( 2 * cores < 4 ? 4 : 2 * cores > 8 ? 8 : 2 * cores ))
jobs="${TQR350_TEST_JOBS:-$jobs}"
if ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@"; then
  exit 0
fi
failed_log="$build/Testing/Temporary/LastTestsFailed.log"
[[ -s "$failed_log" ]] || exit 1
first_failures="$(cut -d: -f2- "$failed_log" | paste -sd' ' -)"
echo "Running once more the tests that failed: $first_failures"
if ctest --test-dir "$build" --rerun-failed --output-on-failure "$@"; then
  echo "passed on the second try in $build: $first_failures" | tee -a "${TQR350_SECOND_TRY_LOG:-/dev/null}"
  exit 0
fi
exit 1
