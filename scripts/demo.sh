#!/usr/bin/env bash
# The demo walk-through: the launcher runs headless on real time through the whole road of a
# fresh device (boot, warnings, the update run at the command post, running a content and coming
# back, the operator lock, settings, sensor and accuracy check, usage, package manager,
# announcements), driven by an input script of timed keys, taps, screenshots and the simulator's
# shots (docs/scripts/demo.txt). The device is the development defaults played as a device: the
# Linux device plugin on a contents folder of its own, the device simulator's sensor board and
# keypad on its serial lines, the development content server on a free port. Everything it stores
# goes below var/demo (never var/storage). It writes a screenshot of each stop and one contact
# sheet of them all, and fails (exit 1) when the launcher fails, a screenshot is missing or the
# launcher did not pass through the states the script's "# road:" lines name.
# Usage: scripts/demo.sh [--preset release|debug] [--script FILE] [--sheet FILE]
set -euo pipefail
cd "$(dirname "$0")/.."

preset=release
script=docs/scripts/demo.txt
sheet=var/demo/contact-sheet.png
while [ $# -gt 0 ]; do
  case "$1" in
    --preset) preset=$2; shift 2 ;;
    --script) script=$2; shift 2 ;;
    --sheet) sheet=$2; shift 2 ;;
    *) echo "demo: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -r "$script" ] || { echo "demo: cannot read the input script $script" >&2; exit 2; }

source scripts/lib/dev-launcher.sh
dev_build "$preset"
bin=build/$preset
work=var/demo
rm -rf "$work"
mkdir -p "$work/shots"

dev_start_content_server "$bin" "$work/content-server.log"
# One installer comes slowly, so that the progress page shows a download on its bar.
dev_server_fault "/apk/game005*" "drip:4000"
dev_start_devsim "$bin" "$work/devsim" "$work/devsim.log" --quiet
dev_device_settings "$work/settings.toml" \
  --set server base_address "\"$dev_server_address\"" \
  --set serial extra_ports '["devsim/sensor", "devsim/keypad"]' \
  --set device_files /dev/ttyS1 '"devsim/keypad"' \
  --set device_files /dev/ttyUSB0 '"devsim/sensor"' \
  --set device_files /dev/ttyUSB1 '"devsim/no-line"'
# The script's "# pin:" line: the operator lock's PIN, so that the settings button asks for it.
pin=$(sed -n 's/^# pin: *//p' "$script" | head -n 1)
if [ -n "$pin" ]; then
  printf '%s\n' "$pin" | "$bin/tools/vlx-tool/vlx-tool" --settings "$work/settings.toml" operator set-pin >/dev/null
  # A device whose lock has been used: without its document the first PIN would be refused once.
  output="$work/storage/Android/data/com.kestrion.vlx/Output"
  mkdir -p "$output"
  echo '{"failures":0}' | "$bin/tools/vlx-tool/vlx-tool" --settings "$work/settings.toml" \
    encrypt "$output/operatorLock.bin" --json >/dev/null
fi

# The launcher runs until 3 s after the script's last line.
seconds=$(awk '$1 ~ /^[0-9.]+$/ { if ($1 > last) last = $1 } END { print int(last) + 3 }' "$script")
out=$work/launcher.out
: >"$out"

# The script's "# devsim: STATE +S COMMAND" lines: the simulator gets COMMAND S seconds after the
# launcher first enters STATE, whenever that is.
devsim_after_state() {
  local state=$1 delay=$2 command=$3 _
  for _ in $(seq $((seconds * 10))); do
    if grep -q "^state $state\$" "$out"; then
      sleep "$delay"
      echo "$command" >"$work/devsim/commands"
      return 0
    fi
    sleep 0.1
  done
}
watchers=()
while read -r state delay command; do
  devsim_after_state "$state" "${delay#+}" "$command" &
  watchers+=($!)
done < <(sed -n 's/^# devsim: *//p' "$script")

echo "demo: $seconds s of a fresh device (launcher log in $work/launcher.log)"
status=0
"$bin/vlx-launcher" --settings "$work/settings.toml" --realtime --seconds "$seconds" --script "$script" \
  >"$out" 2>&1 || status=$?
for watcher in "${watchers[@]}"; do kill "$watcher" 2>/dev/null || true; done
for watcher in "${watchers[@]}"; do wait "$watcher" 2>/dev/null || true; done
if [ "$status" -ne 0 ]; then
  echo "demo: FAILED: the launcher exited with $status; its output, $out:" >&2
  tail -n 20 "$out" >&2
  exit 1
fi

# The keys only lead where the script means when every page came on time: the script's
# lines "# road: STATE ..." name the states the launcher must have passed through, in this order.
road=$(sed -n 's/^# road: *//p' "$script" | tr '\n' ' ')
passed=$(sed -n 's/^state //p' "$out" | tr '\n' ' ')
remaining=" $passed"
for state in $road; do
  case "$remaining" in
    *" $state "*) remaining=" ${remaining#*" $state "}" ;;
    *) echo "demo: FAILED: the launcher never reached $state in order (states: $passed)" >&2; exit 1 ;;
  esac
done

/usr/bin/python3 scripts/lib/contact-sheet.py "$script" "$sheet" || { echo "demo: FAILED: see above" >&2; exit 1; }
echo "demo: ok: the screenshots are in $work/shots"
