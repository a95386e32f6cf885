#!/usr/bin/env bash
# Installs what is missing, builds the launcher and starts it on the development settings, with
# the development content server (on a free port of its own, so that two checkouts on one machine
# never collide) and the device simulator beside it. With a display it opens the window. Without
# one it runs headless on real time through the first day's road (docs/scripts/first-day.txt:
# agree to the warnings, answer the update popup, stop on the command post), prints the state
# changes and writes the command post's picture to var/last-frame.png. The first run installs the
# sample contents into the desktop games folder (var/games). Extra arguments go to the launcher.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
source scripts/lib/dev-launcher.sh
# Only the programs it runs: the tests are built by scripts/test.sh.
dev_build release vlx-launcher vlx-content-server vlx-bundle vlx-devsim
bin=build/release

mkdir -p var
# A fresh desktop has no contents: the sample catalogue's are installed on the first run.
scripts/install-sample-contents.sh var/games

dev_start_content_server "$bin" var/content-server.log
# The simulator reads commands from this pipe: echo "shot 540 960" > var/devsim/commands
# (docs/device-simulator.md).
dev_start_devsim "$bin" var/devsim var/devsim.log
# The development settings pointed at this server; their relative paths stay relative to the
# checkout, as the embedded ones are.
root=$(pwd)
dev_settings var/run-settings.toml \
  --set server base_address "\"$dev_server_address\"" \
  --set storage shared_root "\"$root/var/storage\"" \
  --set desktop games_dir "\"$root/var/games\"" \
  --set serial extra_ports "[\"$root/var/devsim/sensor\", \"$root/var/devsim/keypad\"]" \
  --set packages contents_dir "\"$root/var/contents\"" \
  --set packages public_key_file "\"$root/tools/content-server/catalogue/keys/development-public.pem\""

if [ -n "${DISPLAY:-}" ]; then
  "$bin/vlx-launcher" --settings var/run-settings.toml "$@"
elif [[ " $* " == *" --script "* ]]; then
  # An input script of the caller's own (docs/command-post.md makes its pictures this way).
  "$bin/vlx-launcher" --settings var/run-settings.toml --realtime --screenshot var/last-frame.png "$@"
  echo "the last frame is in var/last-frame.png"
else
  script=docs/scripts/first-day.txt
  seconds=$(awk '$1 ~ /^[0-9.]+$/ { if ($1 > last) last = $1 } END { print int(last) + 4 }' "$script")
  echo "no display: running the first day headless on real time for $seconds s ($script)"
  rm -f var/last-frame.png
  "$bin/vlx-launcher" --settings var/run-settings.toml --realtime --seconds "$seconds" \
    --script "$script" --screenshot var/last-frame.png "$@"
  echo "the command post's picture is in var/last-frame.png"
fi
