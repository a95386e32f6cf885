#!/usr/bin/env bash
# A whole update run of a fresh device, driven by an input script only: the launcher runs
# headless on real time as a device (the Linux device plugin on a new contents folder) against
# the development content server, boots, agrees to the warnings with "S", answers "S" on the update
# popup's focused Update button and installs everything. Then the stored package list, the install
# records and the server's copy of them are checked against the contents the catalogue says belong
# on the device. One installer is served slowly so that the progress page shows its download.
# With --kill-after S the first run is killed (SIGKILL) S seconds in, every stored document is
# checked to decrypt as a whole JSON object, and a second run on the same storage completes it;
# "--kill-after random" picks S between the agreement to the warnings and the end of the installs.
# With --bin DIR the programs built in DIR are used as they are (nothing is built), the work folder
# is a new temporary one (removed when the run passed) and the input script's screenshots are left
# out (a test run keeps the docs' pictures as they are).
# With --contents A,B,... the device is offered only those contents of the sample catalogue, and
# --drip BYTES_PER_S sets how slowly the slow installer is served (4000 unless told): a shorter
# road through the same steps.
# Usage: scripts/update-run.sh [--preset debug|release | --bin DIR] [--script FILE] [--seconds N]
#                              [--kill-after S|random] [--contents A,B,...] [--drip BYTES_PER_S]
set -euo pipefail
cd "$(dirname "$0")/.."

preset=release
script=docs/scripts/update-run.txt
seconds=95
kill_after=
bin=
contents=
drip=4000
while [ $# -gt 0 ]; do
  case "$1" in
    --preset) preset=$2; shift 2 ;;
    --script) script=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --kill-after) kill_after=$2; shift 2 ;;
    --bin) bin=$(realpath "$2"); shift 2 ;;
    --contents) contents=$2; shift 2 ;;
    --drip) drip=$2; shift 2 ;;
    *) echo "update-run: unknown argument $1" >&2; exit 2 ;;
  esac
done

source scripts/lib/dev-launcher.sh
if [ -n "$bin" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/vlx-update-run-XXXXXX")
else
  dev_build "$preset"
  bin=build/$preset
  work=var/update-run
fi
serial=DEV-0001
rm -rf "$work"
mkdir -p "$work"
if [ "$work" != var/update-run ]; then
  grep -v '^[0-9.]* *screenshot ' "$script" >"$work/input.txt"
  script=$work/input.txt
fi
dev_catalogue=tools/content-server/catalogue
if [ -n "$contents" ]; then
  cp -r "$dev_catalogue" "$work/catalogue"
  dev_catalogue=$work/catalogue
  python3 - "$dev_catalogue/catalogue.json" "$contents" <<'PY'
import json, sys
path, kept = sys.argv[1], sys.argv[2].split(",")
catalogue = json.load(open(path))
named = lambda selection: selection if isinstance(selection, str) else selection["name"]
default = [s for s in catalogue["devices"]["default"] if named(s) in kept]
missing = set(kept) - {named(s) for s in default}
if missing:
    sys.exit(f"update-run: the default device is not offered {sorted(missing)}")
catalogue["devices"]["default"] = default
json.dump(catalogue, open(path, "w"), indent=2)
PY
fi
# How many contents the device installs.
installs=$(python3 - "$dev_catalogue/catalogue.json" <<'PY'
import json, sys
catalogue = json.load(open(sys.argv[1]))
contents = {c["name"]: c for c in catalogue["contents"]}
print(sum(1 for s in catalogue["devices"]["default"]
          if (contents[s]["install"] if isinstance(s, str) else s.get("install", contents[s["name"]]["install"]))))
PY
)
if [ "$kill_after" = random ]; then
  # The update popup is answered 26 s in; the installs follow about 5 s apart.
  kill_after=$((22 + RANDOM % (4 + 4 * installs)))
fi

dev_start_content_server "$bin" "$work/content-server.log"
dev_server_fault "/apk/game005*" "drip:$drip"
# A device with no serial lines attached: the development settings as a device, everything it
# stores below $work.
dev_device_settings "$work/settings.toml" \
  --set server base_address "\"$dev_server_address\"" \
  --set device serial_number "\"$serial\"" \
  --set serial extra_ports '[]' \
  --set device_files /dev/ttyS1 '"no-keypad"' \
  --set device_files /dev/ttyUSB0 '"no-sensor"' \
  --set device_files /dev/ttyUSB1 '"no-sensor"'

decrypt() { dev_decrypt "$bin" "$work/settings.toml" "$1"; }
storage="$work/storage/Android/data/com.kestrion.vlx"

if [ -n "$kill_after" ]; then
  echo "update-run: a fresh device's update run, killed $kill_after s in"
  "$bin/vlx-launcher" --settings "$work/settings.toml" --realtime --seconds "$seconds" --script "$script" \
    >"$work/killed-run.out" 2>&1 &
  launcher_pid=$!
  sleep "$kill_after"
  kill -KILL "$launcher_pid"
  wait "$launcher_pid" 2>/dev/null || true
  for document in "$storage/Output/package.bin" "$storage/Output/setting" "$storage/Output/nameList.bin" \
    "$storage/thumbnail/thumbnail.bin"; do
    [ -e "$document" ] || continue
    decrypt "$document" | python3 -c 'import json, sys; d = json.load(sys.stdin); assert isinstance(d, dict)' ||
      { echo "update-run: FAILED: $document is not a whole JSON object after the kill"; exit 1; }
  done
  echo "update-run: every stored document is whole after the kill; the device starts again"
fi

echo "update-run: $seconds s of the device's update run (log in $work/launcher.log)"
"$bin/vlx-launcher" --settings "$work/settings.toml" --realtime --seconds "$seconds" --script "$script" \
  --screenshot "$work/last-frame.png"
decrypt "$storage/Output/package.bin" >"$work/package.json"
decrypt "$storage/thumbnail/thumbnail.bin" >"$work/records.json"
curl -sf "$dev_server_address/_dev/records/$serial" >"$work/server-records.json"

python3 - "$work" "$dev_catalogue/catalogue.json" <<'PY'
import json, os, sys
work = sys.argv[1]
catalogue = json.load(open(sys.argv[2]))
contents = {c["name"]: c for c in catalogue["contents"]}
wanted = []
for selection in catalogue["devices"]["default"]:
    name, install = (selection, None) if isinstance(selection, str) else (selection["name"], selection.get("install"))
    if (contents[name]["install"] if install is None else install):
        wanted.append(contents[name]["fullname"])
wanted.sort()
listed = sorted(entry["name"] for entry in json.load(open(os.path.join(work, "package.json")))["qvnd"])
records = json.load(open(os.path.join(work, "records.json")))["item"]
recorded = sorted(r["name"] for r in records if r.get("install") is True and r.get("factoryReset") is False)
reported = sorted(r["name"] for r in json.load(open(os.path.join(work, "server-records.json")))["item"])
installed = sorted(d for d in os.listdir(os.path.join(work, "contents")) if not d.startswith("."))
failures = []
if listed != wanted:
    failures.append(f"stored list {listed} is not {wanted}")
if recorded != wanted:
    failures.append(f"install records {recorded} are not {wanted}")
if reported != sorted(n.replace(" ", "") for n in wanted):
    failures.append(f"the server's records {reported} do not name {wanted} (without blanks)")
if len(installed) != len(wanted):
    failures.append(f"installed folders {installed} are not {len(wanted)}")
for failure in failures:
    print("update-run: FAILED:", failure)
if failures:
    sys.exit(1)
print(f"update-run: ok: {len(wanted)} contents installed, listed, recorded and reported")
PY
# A test run leaves nothing behind when it passed; a failed one keeps its folder to be read.
[ "$work" = var/update-run ] || rm -rf "$work"
