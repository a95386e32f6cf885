# Shared by the scripts that run the launcher headless against the development content server
# (and the device simulator): building, the server on a port of its own, the simulator on a
# folder of links, the launcher's settings, stopping what was started. Source it from the
# repository root after `set -euo pipefail`; every function that starts a program registers it,
# and the EXIT trap set here stops them all.

dev_children=()
dev_stop_children() {
  local pid
  for pid in "${dev_children[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${dev_children[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap dev_stop_children EXIT

# dev_build PRESET [TARGET...]: configures and builds quietly (only these targets when named);
# the programs are then under build/PRESET.
dev_build() {
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "${BUILD_JOBS:-$(nproc)}" ${1:+--target "$@"} >/dev/null
}

# dev_start_content_server BIN LOG [ARGS...]: the development content server on a free port of
# its own (so a server already running on the development port is never in the way), serving the
# sample catalogue (or the folder in dev_catalogue). Sets dev_server_address (http://127.0.0.1:PORT)
# once the server answers.
dev_start_content_server() {
  local bin=$1 log=$2
  shift 2
  "$bin/tools/content-server/vlx-content-server" --catalogue "${dev_catalogue:-tools/content-server/catalogue}" \
    --port 0 --state :memory: "$@" \
    >"$log" 2>&1 &
  dev_children+=($!)
  dev_server_address=
  local _
  for _ in $(seq 100); do
    dev_server_address=$(sed -n 's/.*serving .* on \(http:[^ ]*\).*/\1/p' "$log" | head -n 1)
    if [ -n "$dev_server_address" ] && curl -sf "$dev_server_address/vlx/core/VLX.Netcheck.php" >/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  echo "the development content server did not start; its log, $log:" >&2
  cat "$log" >&2
  return 1
}

# dev_server_fault PATH FAULT: a fault of the running server (docs/content-server.md).
dev_server_fault() {
  curl -sf -X POST -d "path=$1" -d "fault=$2" "$dev_server_address/_dev/faults" >/dev/null
}

# dev_start_devsim BIN LINK_DIR LOG [ARGS...]: the device simulator with its links "sensor" and
# "keypad" in LINK_DIR, reading commands from the pipe LINK_DIR/commands (held open here, so that
# writing one command does not end it). Returns once both links exist.
dev_start_devsim() {
  local bin=$1 link_dir=$2 log=$3
  shift 3
  mkdir -p "$link_dir"
  rm -f "$link_dir/commands" && mkfifo "$link_dir/commands"
  exec {dev_devsim_fd}<>"$link_dir/commands"
  "$bin/tools/devsim/vlx-devsim" --link-dir "$link_dir" "$@" <"$link_dir/commands" >"$log" 2>&1 &
  dev_children+=($!)
  local _
  for _ in $(seq 100); do
    [ -e "$link_dir/sensor" ] && [ -e "$link_dir/keypad" ] && return 0
    sleep 0.1
  done
  echo "the device simulator did not open its lines; its log, $log:" >&2
  cat "$log" >&2
  return 1
}

# dev_settings OUT [--set SECTION KEY VALUE]...: the development settings with these values
# replaced (scripts/lib/dev-settings.py). Relative paths in OUT are relative to OUT's folder.
dev_settings() {
  python3 scripts/lib/dev-settings.py "$@"
}

# dev_device_settings OUT [--set SECTION KEY VALUE]...: dev_settings for the launcher playing a
# device (the Linux device plugin), everything it stores and installs below OUT's folder and the
# sample catalogue's signing key, with these further values.
dev_device_settings() {
  local out=$1
  shift
  dev_settings "$out" \
    --set device platform '"device"' \
    --set storage shared_root '"storage"' \
    --set desktop games_dir '"games"' \
    --set packages contents_dir '"contents"' \
    --set packages public_key_file "\"$(pwd)/tools/content-server/catalogue/keys/development-public.pem\"" \
    --set log file '"launcher.log"' \
    "$@"
}

# dev_decrypt BIN SETTINGS FILE: a stored document in the clear, on standard output.
dev_decrypt() {
  "$1/tools/vlx-tool/vlx-tool" --settings "$2" decrypt "$3"
}
