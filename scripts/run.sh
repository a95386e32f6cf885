#!/usr/bin/env bash
# Installs what is missing, builds the launcher and starts it on its embedded development
# defaults, with the development content server and the device simulator beside it: in a window
# when there is a display, headless otherwise (then it runs a minute on real time, prints the
# state changes and writes var/last-frame.png). The first run installs the sample contents into the
# desktop games folder (var/games). Extra arguments go to the launcher.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
bin=build/release

mkdir -p var
# A fresh desktop has no contents: the sample catalogue's are installed on the first run.
scripts/install-sample-contents.sh var/games
children=()
cleanup() {
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

if [ -x "$bin/tools/content-server/vlx-content-server" ]; then
  "$bin/tools/content-server/vlx-content-server" --catalogue tools/content-server/catalogue --port 8642 \
    >var/content-server.log 2>&1 &
  children+=($!)
fi
if [ -x "$bin/tools/devsim/vlx-devsim" ]; then
  # The simulator reads commands from this pipe: echo "shot 540 960" > var/devsim/commands
  # (docs/device-simulator.md). Holding the pipe open here keeps it from ending at the first echo.
  mkdir -p var/devsim
  rm -f var/devsim/commands && mkfifo var/devsim/commands
  exec 3<>var/devsim/commands
  "$bin/tools/devsim/vlx-devsim" --link-dir var/devsim <var/devsim/commands >var/devsim.log 2>&1 &
  children+=($!)
  sleep 0.5
fi

if [ -n "${DISPLAY:-}" ]; then
  "$bin/vlx-launcher" "$@"
else
  echo "no display: running headless on real time (60 s unless --seconds says otherwise; screenshot in var/last-frame.png)"
  "$bin/vlx-launcher" --realtime --seconds 60 --screenshot var/last-frame.png "$@"
fi
