#!/usr/bin/env bash
# Installs what is missing, builds everything (debug, with address and undefined-behaviour
# sanitizers) and runs every test. Needs no display and no sound card.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset debug
cmake --build --preset debug -j "$(nproc)"
# No test may touch a real sound card or display.
export SDL_AUDIODRIVER=dummy
ctest --preset debug -j "$(nproc)"
# The device's package: built from the release preset and checked as it will be installed.
scripts/check-package.sh "$(scripts/package.sh)"
