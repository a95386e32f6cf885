#!/usr/bin/env bash
# Builds the device's Debian package from the release preset, in a build folder of its own without
# the tests and benchmarks, and prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/package
# No development key: a device's programs start only with its own settings and provisioned key.
cmake --preset release -B "$build" -DVLX_BUILD_TESTS=OFF -DVLX_BUILD_BENCH=OFF -DVLX_DEVELOPMENT_KEY=OFF >&2
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target package >&2
ls -t "$build"/vlx-launcher_*.deb | head -n 1
