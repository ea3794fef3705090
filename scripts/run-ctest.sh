#!/usr/bin/env bash
# Runs every test of a build folder, one at a time (the window tests share the display and its
# mouse pointer). The tests that failed run once more, so that a test that a busy machine upset
# once is told apart from one that fails: each one that passed only then is named on the last
# line ("passed on the second try"), so it stays in sight; one that fails twice fails the run.
# Usage: scripts/run-ctest.sh BUILD_DIR
# With TQR350_SECOND_TRY_LOG set, that line is also appended to the file it names.
set -euo pipefail
build="$1"
if ctest --test-dir "$build" --output-on-failure; then
  exit 0
fi
failed_log="$build/Testing/Temporary/LastTestsFailed.log"
[[ -s "$failed_log" ]] || exit 1
first_failures="$(cut -d: -f2- "$failed_log" | paste -sd' ' -)"
echo "Running once more the tests that failed: $first_failures"
if ctest --test-dir "$build" --rerun-failed --output-on-failure; then
  echo "passed on the second try in $build: $first_failures" | tee -a "${TQR350_SECOND_TRY_LOG:-/dev/null}"
  exit 0
fi
exit 1
