#!/usr/bin/env bash
# Installs the development catalogue's sample contents into a desktop games folder, the way a
# desktop holds its contents: one folder per content, named after the content's key ("game001"),
# holding the files of its signed bundle (checked with the development public key first).
# Contents already there are left as they are. Usage: install-sample-contents.sh [GAMES_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

games_dir=${1:-var/games}
bundle_tool=build/release/tools/content-server/vlx-bundle
[ -x "$bundle_tool" ] || bundle_tool=build/debug/tools/content-server/vlx-bundle
if [ ! -x "$bundle_tool" ]; then
  echo "install-sample-contents: build vlx-bundle first (cmake --build --preset release)" >&2
  exit 1
fi
catalogue=tools/content-server/catalogue
mkdir -p "$games_dir"
for bundle in "$catalogue"/apk/*.apk; do
  key=$(basename "$bundle" .apk)
  key=${key%%_*}
  [ "$key" = launcher ] && continue
  [ -d "$games_dir/$key" ] && continue
  "$bundle_tool" unpack "$bundle" --key "$catalogue/keys/development-public.pem" --into "$games_dir/$key" >/dev/null
  echo "installed $key into $games_dir"
done
