#!/usr/bin/env bash
# The fleet load run, end to end on a release build: 200 devices (unless told) start at once
# against the development content server on loopback, each making the boot's requests, asking for
# the content list and downloading one 20 MB installer from nginx, which publishes the catalogue's
# files; then curl downloads the same installer as many times in parallel from the same nginx.
# Prints the answer times (p50, p99) per request kind and both throughputs, and fails when any
# request failed. The installers are written under build/release/fleet-load and removed as each
# one arrives.
# Usage: scripts/fleet-load.sh [--devices N] [--installer-mb MB]
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/dev-launcher.sh
dev_build release bench_fleet_load
exec build/release/bench/bench_fleet_load --work build/release/fleet-load "$@"
