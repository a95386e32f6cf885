#!/usr/bin/env bash
# Checks a built device package: lintian finds no error, the maintainer scripts can run twice,
# systemd accepts the service, and the package unpacked into a temporary root runs the launcher
# headless from there (its resources from the installed layout, its key provisioned there) up to
# the warning page.
set -euo pipefail

deb=$(realpath "$1")
sources=$(realpath "$(dirname "$0")/..")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

echo "== lintian"
# Errors fail the check; warnings are shown.
lintian --fail-on error "$deb"

echo "== maintainer scripts"
"$sources/scripts/check-maintainer-scripts.sh" "$deb"

dpkg-deb -x "$deb" "$root"

echo "== no development key in the programs"
# Neither as text (what strings shows) nor as its raw bytes.
dev_key=$(sed -n 's/^aes_key_hex = "\([0-9a-fA-F]*\)".*/\1/p' "$sources/config/development.toml")
dev_iv=$(sed -n 's/^aes_iv_hex = "\([0-9a-fA-F]*\)".*/\1/p' "$sources/config/development.toml")
[ -n "$dev_key" ] && [ -n "$dev_iv" ] || { echo "no development key found in config/development.toml" >&2; exit 1; }
for program in "$root"/usr/bin/*; do
    if strings -a "$program" | grep -qiF -e "$dev_key" -e "$dev_iv"; then
        echo "$program holds the development key or IV as text" >&2
        exit 1
    fi
    python3 -c 'import sys; data = open(sys.argv[1], "rb").read(); sys.exit(any(bytes.fromhex(h) in data for h in sys.argv[2:]))' \
        "$program" "$dev_key" "$dev_iv" || { echo "$program holds the development key or IV as bytes" >&2; exit 1; }
done
# Without its settings a packaged program refuses at once, saying why.
status=0
said=$("$root/usr/bin/vlx-launcher" --headless --seconds 1 2>&1) || status=$?
[ "$status" -eq 2 ] && grep -q "start it with --settings FILE" <<<"$said" ||
    { echo "$said"; echo "the packaged launcher without --settings did not refuse with exit 2" >&2; exit 1; }
echo "none; without --settings: $(head -n 1 <<<"$said")"

echo "== the unpacked package, provisioned"
settings="$root/etc/vlx-launcher/device.toml"
# The device's paths, moved under the temporary root; no serial boards and no power-off here.
sed -e "s|/etc/vlx-launcher|$root/etc/vlx-launcher|g" -e "s|/var/lib/vlx-launcher|$root/var/lib/vlx-launcher|g" \
    -e "s|^packaged_dir = \"/usr\"|packaged_dir = \"$root/usr\"|" \
    -e 's|^allow_power_off = true|allow_power_off = false|' -i "$settings"
mkdir -p "$root/var/lib/vlx-launcher/launcher/handover"
# Before the provisioning there is no key: the launcher refuses to start and says why.
status=0
said=$("$root/usr/bin/vlx-launcher" --headless --seconds 1 --settings "$settings" 2>&1) || status=$?
[ "$status" -eq 2 ] && grep -q "is not there: the device is not provisioned yet" <<<"$said" ||
    { echo "$said"; echo "the launcher without its storage key did not refuse with exit 2" >&2; exit 1; }
"$root/usr/bin/vlx-tool" provision --no-operator-pin --key-file "$root/etc/vlx-launcher/storage.key" \
    --documents "$root/var/lib/vlx-launcher/resources" --maker-key-file "$root/etc/vlx-launcher/maker-public.pem" \
    --maker-key "$sources/tools/content-server/catalogue/keys/development-public.pem"
[ "$(stat -c %a "$root/etc/vlx-launcher/storage.key")" = 600 ] || { echo "the key file is not 0600" >&2; exit 1; }
# The settings hold the operator PIN's hash: never readable by every user, even as unpacked.
[ "$(stat -c %a "$settings")" = 640 ] || { echo "the settings file is $(stat -c %a "$settings"), not 0640" >&2; exit 1; }
# The service's first step: with no update waiting, the packaged launcher becomes current.
"$root/usr/bin/vlx-apply-update" --settings "$settings"
launcher="$root/var/lib/vlx-launcher/launcher/current/bin/vlx-launcher"
[ -x "$launcher" ] || { echo "the update step left no current launcher" >&2; exit 1; }

echo "== systemd-analyze verify"
# The apply step runs as root: the versions and the current link are out of the launcher user's reach.
grep -q '^ExecStartPre=+/usr/bin/vlx-apply-update ' "$root/lib/systemd/system/vlx-launcher.service" ||
    { echo "the unit does not run the apply step as root (ExecStartPre=+...)" >&2; exit 1; }
# The unit as installed, with the package's paths moved under the temporary root (the compositor
# and the system's units are the host's).
verify="$root/verify"
mkdir "$verify"
sed -e "s|/usr/bin/vlx-|$root/usr/bin/vlx-|g" -e "s|/var/lib/vlx-launcher|$root/var/lib/vlx-launcher|g" \
    -e "s|/etc/vlx-launcher|$root/etc/vlx-launcher|g" "$root/lib/systemd/system/vlx-launcher.service" \
    >"$verify/vlx-launcher.service"
out=$(systemd-analyze verify "$verify/vlx-launcher.service" 2>&1) || { echo "$out"; echo "systemd-analyze verify rejected the unit" >&2; exit 1; }
[ -z "$out" ] || { echo "$out"; echo "systemd-analyze verify complained about the unit" >&2; exit 1; }

echo "== the unpacked package runs"
cd "$root"
log=$("$launcher" --headless --seconds 20 --settings "$settings" \
    --resources "$root/var/lib/vlx-launcher/resources" 2>&1) || { echo "$log"; exit 1; }
grep -q "^state WARNING$" <<<"$log" || { echo "$log"; echo "the launcher did not reach WARNING" >&2; exit 1; }
grep -q "Resources from $root/var/lib/vlx-launcher/resources, $root/usr/share/vlx-launcher$" <<<"$log" ||
    { echo "$log" | grep "Resources from" >&2; echo "the resources were not taken from the unpacked root" >&2; exit 1; }
if grep -q "$sources" <<<"$log"; then
    echo "the launcher used a path into the source or build tree" >&2
    exit 1
fi
[ -e "$root/var/lib/vlx-launcher/launcher/handover/alive" ] || { echo "the launcher wrote no alive mark" >&2; exit 1; }
grep -e "Resources from" -e "^state " <<<"$log"

echo "== the unpacked package runs in the kiosk compositor"
# As the service starts it, on a headless output instead of the screen; the compositor refuses to
# run as root, so a root run hands the temporary root to nobody.
kiosk="$root/kiosk"
mkdir -m 0700 "$kiosk"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chmod 0755 "$root"
    chown -R nobody "$root/etc/vlx-launcher" "$root/var" "$kiosk"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
status=0
log=$("${as_user[@]}" env HOME="$kiosk" XDG_RUNTIME_DIR="$kiosk" WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy \
    timeout 120 cage -- "$launcher" --settings "$settings" \
    --resources "$root/var/lib/vlx-launcher/resources" --seconds 20 2>&1) || status=$?
grep -q "^state WARNING$" <<<"$log" && [ "$status" -eq 0 ] ||
    { echo "$log"; echo "the launcher did not reach WARNING in the compositor" >&2; exit 1; }
grep -e "info Window" -e "^state " <<<"$log"
echo "package checked: $deb"
