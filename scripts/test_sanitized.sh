#!/usr/bin/env bash
# Builds the plugin, the host and the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs the test suite there;
# any report fails its test. Leak suppressions cover the GL driver's libraries
# only (host/sanitizer_defaults.cpp).
# The slowest end-to-end tests (the pattern below: several instances sharing
# work, long tracked-face sequences, the video and still runs of velvora, the
# real-footage replays with their CPU reference meshes, the still photos) run
# hundreds of full frames and already ran in the normal build; under the
# sanitizers each takes five to ten minutes on two cores, so they are left out
# here, and the lifecycle test runs 20 cycles instead of 200.
#   VELVORA_SANITIZE_EXCLUDE='^$' ./scripts/test_sanitized.sh    runs them all
set -euo pipefail
cd "$(dirname "$0")/.."
slowest='^(Sharing\.|TwoThreeFour/SharingCopies\.|VelvoraCli\.(CopiesShare|VideoKeeps|StillPicture)|FaceShape\.(ZeroIsExactly|ControlsMove|DefaultShapeAdds)|FaceFinder\.(TracksNoFaceOnBackground|FindsSmallFacesInHD)|StatusLinePlugin\.FirstLine|PluginGLStateCopies\.|HostFormats\.AFacePhoto|EffectEndToEnd\.(FollowsAPanned|SteadiesCameraNoise)|RealFootage/|Photos/StillConvergence\.)'
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Release -DVELVORA_SANITIZE=ON -DVELVORA_BENCH=OFF >/dev/null
cmake --build build-asan -j"$(nproc)"
cd build-asan
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_init_order=1}"
export VELVORA_LIFECYCLE_CYCLES="${VELVORA_LIFECYCLE_CYCLES:-20}"
ctest --output-on-failure -j"$(nproc)" -E "${VELVORA_SANITIZE_EXCLUDE:-$slowest}" "$@"
