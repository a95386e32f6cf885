#!/usr/bin/env bash
# Runs the package's maintainer scripts as dpkg would, twice each, against a private copy of /etc
# and /var/lib (a mount namespace of their own, so the machine is not touched), and checks that
# the second run changes nothing: one user in its groups, the folders with their owners, the key
# kept. Needs root and permission for mount namespaces; says so and stops where they are missing.
set -euo pipefail

deb=$(realpath "$1")
if [ "${VLX_IN_NAMESPACE:-}" != 1 ]; then
    if [ "$(id -u)" -ne 0 ] || ! unshare --mount true 2>/dev/null; then
        echo "(maintainer scripts not run: this needs root and mount namespaces)"
        exit 0
    fi
    VLX_IN_NAMESPACE=1 exec unshare --mount "$0" "$deb"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/control" "$work/root" "$work/varlib"
dpkg-deb -e "$deb" "$work/control"
dpkg-deb -x "$deb" "$work/root"
cp -a /etc "$work/etc"
mount --make-rprivate /
mount --bind "$work/etc" /etc
mount --bind "$work/varlib" /var/lib
# The package's own files where dpkg would put them.
cp -a "$work/root/etc/vlx-launcher" /etc/
export PATH="$work/root/usr/bin:$PATH"

fail() {
    echo "maintainer scripts: $*" >&2
    exit 1
}
snapshot() {
    {
        id vlx-launcher
        grep -c "^vlx-launcher:" /etc/passwd
        stat -c "%n %U %G %a" /var/lib/vlx-launcher /var/lib/vlx-launcher/* /etc/vlx-launcher/*
        sha256sum /etc/vlx-launcher/storage.key 2>/dev/null || true
    } 2>&1
}

sh -e "$work/control/postinst" configure >/dev/null
for group in dialout video audio; do
    id -nG vlx-launcher | tr ' ' '\n' | grep -qx "$group" || fail "the user is not in $group"
done
vlx-tool --resources "$work/root/usr/share/vlx-launcher" provision --owner vlx-launcher --no-operator-pin >/dev/null
[ "$(stat -c "%U %a" /etc/vlx-launcher/storage.key)" = "vlx-launcher 600" ] || fail "the key file is not 0600 and the user's"
first=$(snapshot)
# An upgrade configures again (and re-encrypts the documents with the key it finds).
sh -e "$work/control/postinst" configure >/dev/null
[ "$(snapshot)" = "$first" ] || { diff <(echo "$first") <(snapshot) || true; fail "a second configure changed things"; }
[ -s /var/lib/vlx-launcher/resources/Config/setting.bytes ] || fail "no encrypted default documents"
# What the service runs is root's: the state folder, the versions and the current link; the
# launcher's user writes only its storage, its contents and the alive mark's folder.
for owned in "/var/lib/vlx-launcher root vlx-launcher 750" "/var/lib/vlx-launcher/launcher root vlx-launcher 750" \
    "/var/lib/vlx-launcher/launcher/handover vlx-launcher vlx-launcher 750" \
    "/var/lib/vlx-launcher/storage vlx-launcher vlx-launcher 750"; do
    set -- $owned
    [ "$(stat -c "%U %G %a" "$1")" = "$2 $3 $4" ] || fail "$1 is $(stat -c "%U %G %a" "$1"), not $2 $3 $4"
done
# The operator PIN's hash is in the settings: readable by the launcher's group only.
[ "$(stat -c "%U %G %a" /etc/vlx-launcher/device.toml)" = "root vlx-launcher 640" ] ||
    fail "the settings file is $(stat -c "%U %G %a" /etc/vlx-launcher/device.toml), not root vlx-launcher 640"

# An upgrade over a damaged key configures all the same and says what is wrong.
cp -a /etc/vlx-launcher/storage.key "$work/storage.key"
echo "not a key" >/etc/vlx-launcher/storage.key
said=$(sh -e "$work/control/postinst" configure 2>&1 >/dev/null) || fail "configure failed over a damaged key: $said"
grep -q "storage.key" <<<"$said" || fail "configure over a damaged key did not say what is wrong: $said"
cp -a "$work/storage.key" /etc/vlx-launcher/storage.key

# An upgrade from a package whose launcher folder was the user's: configure makes it root's.
mkdir -p /var/lib/vlx-launcher/launcher/versions/1.1.0/bin
ln -sfn versions/1.1.0 /var/lib/vlx-launcher/launcher/current
chown vlx-launcher:vlx-launcher /var/lib/vlx-launcher
chown -hR vlx-launcher:vlx-launcher /var/lib/vlx-launcher/launcher
sh -e "$work/control/postinst" configure >/dev/null
left=$(find /var/lib/vlx-launcher/launcher -path /var/lib/vlx-launcher/launcher/handover -prune -o ! -user root -print)
[ -z "$left" ] && [ "$(stat -c %U /var/lib/vlx-launcher)" = root ] ||
    fail "an upgrade left the launcher's versions or their folder to its user: $left"
rm -rf /var/lib/vlx-launcher/launcher/versions /var/lib/vlx-launcher/launcher/current

sh -e "$work/control/prerm" remove
sh -e "$work/control/postrm" remove
sh -e "$work/control/postrm" purge
sh -e "$work/control/postrm" purge
[ ! -e /var/lib/vlx-launcher ] && [ ! -e /etc/vlx-launcher/storage.key ] || fail "a purge left the device's files"
echo "maintainer scripts: configure twice, remove and purge twice: ok"
