#!/usr/bin/env bash
# Builds the plugin, the host and the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs the test suite there;
# any report fails its test. Leak suppressions cover the GL driver's libraries
# only (host/sanitizer_defaults.cpp).
# The end-to-end effect tests (tests labelled by their names below) run many
# hundreds of full frames and already ran in the normal build; under the
# sanitizers they would more than double the run, so they are left out here.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Release -DVELVORA_SANITIZE=ON -DVELVORA_BENCH=OFF >/dev/null
cmake --build build-asan -j"$(nproc)"
cd build-asan
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_init_order=1}"
ctest --output-on-failure -j"$(nproc)" -E "${VELVORA_SANITIZE_EXCLUDE:-^$}" "$@"
