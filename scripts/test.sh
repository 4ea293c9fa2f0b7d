#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite on a headless GL context.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cd build
ctest --output-on-failure -j"$(nproc)" "$@"
