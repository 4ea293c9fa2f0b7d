#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite on a headless GL context.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# The network tests compare with the published MediaPipe models; without them
# (no registry reachable) those tests skip, so a failed fetch is not fatal.
./tools/fetch_models.sh || echo "test: MediaPipe models unavailable; the network reference tests will skip"
./tools/fetch_footage.sh || echo "test: webcam clip unavailable; the real-footage tests will skip"
status=0
(cd build && ctest --output-on-failure -j"$(nproc)" "$@") || status=1
# The Windows build of the same commit, under Wine; runs even when a Linux
# test failed, so one run reports both.
./scripts/test_windows.sh || status=1
# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer, in
# build-asan/, without the slowest end-to-end tests that ran above.
./scripts/test_sanitized.sh || status=1
exit "$status"
