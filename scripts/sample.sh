#!/usr/bin/env bash
# Sets up, builds and runs the effect over the shipped sample picture through
# our own FFGL host, writing a before|after picture.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh sample
mkdir -p out
./build/velvora run tests/data/sample.jpg out/sample_before_after.png --side-by-side --frames 30
echo "Before|after picture written to out/sample_before_after.png"
