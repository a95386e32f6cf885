#!/bin/bash
# Replays what a hostile or unlucky operator does to the launcher and its tools: stored files that
# are folders, FIFOs, device links, huge or deeply nested; files that cannot be read or written;
# settings of the wrong type; absurd shot lines and command-line values; bundles and keys that are
# not what they claim. Every case must end as a clear error or a recovery: no crash, no hang, no
# silent default and no lost file. Prints one line per case and exits non-zero if any failed.
#
#     scripts/replay-hostile-cases.sh [BUILD_DIR]      # default build/debug
#
# Cases that need another user (a file the launcher cannot read, a storage it cannot write) run
# as "nobody" when the script runs as root, and are skipped otherwise.

set -u
cd "$(dirname "$0")/.."
source_dir=$(pwd)
build=$(realpath "${1:-build/debug}")
launcher="$build/vlx-launcher"
tool="$build/tools/vlx-tool/vlx-tool"
bundle="$build/tools/content-server/vlx-bundle"
server="$build/tools/content-server/vlx-content-server"
for program in "$launcher" "$tool" "$bundle" "$server"; do
  [ -x "$program" ] || { echo "missing $program: build first (cmake --build --preset debug)"; exit 2; }
done
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
work=$(mktemp -d /tmp/vlx-hostile-XXXXXX)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
failures=0
cases=0

# The development settings with a storage root, no serial ports and the log file of the case.
settings_for() {  # folder [extra toml lines...]
  local folder=$1
  shift
  mkdir -p "$folder"
  sed -e "s|^shared_root = .*|shared_root = \"$folder/storage\"|" \
      -e "s|^extra_ports = .*|extra_ports = []|" \
      -e "s|^public_key_file = .*|public_key_file = \"$source_dir/tools/content-server/catalogue/keys/development-public.pem\"|" \
      -e "s|^contents_dir = .*|contents_dir = \"$folder/contents\"|" \
      -e "s|^games_dir = .*|games_dir = \"$folder/games\"|" \
      "$source_dir/config/development.toml" > "$folder/settings.toml"
  for line in "$@"; do
    python3 - "$folder/settings.toml" "$line" <<'EOF'
import re, sys
path, line = sys.argv[1], sys.argv[2]
text = open(path).read()
section, assignment = line.split("]", 1)
section += "]"
key = assignment.split("=")[0].strip()
if section == "[top]":
    text = assignment.strip() + "\n" + text
elif re.search(r"^" + re.escape(section) + r"\s*$", text, re.M):
    pattern = re.compile(r"^" + re.escape(key) + r"\s*=.*$", re.M)
    start = text.index(section + "\n")
    end = text.find("\n[", start + 1)
    end = len(text) if end < 0 else end
    block = text[start:end]
    block = pattern.sub(lambda m: assignment.strip(), block) if pattern.search(block) else block.rstrip("\n") + "\n" + assignment.strip() + "\n"
    text = text[:start] + block + text[end:]
else:
    text += "\n" + section + "\n" + assignment.strip() + "\n"
open(path, "w").write(text)
EOF
  done
  echo "$folder/settings.toml"
}

# expect NAME CODE TEXT -- COMMAND...: runs COMMAND (60 s at most) and checks its exit code
# ("nonzero" for any failure) and that TEXT appears in what it printed. A time-out, a signal or a
# sanitizer report fails the case whatever the code.
expect() {
  local name=$1 want=$2 text=$3
  shift 4
  cases=$((cases + 1))
  local out="$work/out.txt"
  # Through bash, so that the helper functions below can be the command.
  timeout 60 bash -c '"$@"' bash "$@" > "$out" 2>&1
  local code=$?
  local problem=""
  if [ $code -eq 124 ]; then
    problem="hung (no end in 60 s)"
  elif [ $code -ge 128 ]; then
    problem="killed by signal $((code - 128))"
  elif grep -qE "AddressSanitizer|runtime error:|terminate called" "$out"; then
    problem="sanitizer or uncaught exception: $(grep -m1 -E "AddressSanitizer|runtime error:|terminate called" "$out")"
  elif [ "$want" = nonzero ] && [ $code -eq 0 ]; then
    problem="exit 0, expected a failure"
  elif [ "$want" != nonzero ] && [ $code -ne "$want" ]; then
    problem="exit $code, expected $want"
  elif [ -n "$text" ] && ! grep -qF -- "$text" "$out"; then
    problem="no \"$text\" in: $(head -c 300 "$out" | tr '\n' ' ')"
  fi
  if [ -n "$problem" ]; then
    failures=$((failures + 1))
    echo "FAIL  $name: $problem"
  else
    echo "ok    $name"
  fi
}

# check NAME CONDITION...: a condition on what a case left behind.
check() {
  local name=$1
  shift
  cases=$((cases + 1))
  if "$@"; then
    echo "ok    $name"
  else
    failures=$((failures + 1))
    echo "FAIL  $name"
  fi
}

run_launcher() {  # settings [extra args]
  local settings=$1
  shift
  "$launcher" --settings "$settings" --headless --seconds 1.5 "$@"
}

export -f run_launcher
export launcher

not() { ! "$@"; }

stored_setting() { echo "$1/storage/Android/data/com.kestrion.vlx/Output/setting"; }
stored_log() { echo "$1/storage/QDV/Log/444F4E4F54455241534554484546494C452E.bin"; }

as_nobody() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
  else
    "$@"
  fi
}
export -f as_nobody

echo "== crashes and hangs"
touch "$work/a-file"
for target in "/proc/version" "$work/logdir" "$work/a-file/launcher.log"; do
  mkdir -p "$work/logdir"
  s=$(settings_for "$work/log-$(basename "$target")" "[log] file = \"$target\"")
  expect "log file $target: reported, the launcher goes on" 0 "going on without a log file" -- run_launcher "$s"
done
mkfifo "$work/log.fifo"
s=$(settings_for "$work/log-fifo" "[log] file = \"$work/log.fifo\"")
expect "log file that is a FIFO: reported, no wait for a reader" 0 "not a regular file" -- run_launcher "$s"

make_damage() {  # kind path settings
  local kind=$1 path=$2 settings=$3
  mkdir -p "$(dirname "$path")"
  rm -rf "$path"
  case $kind in
    folder) mkdir -p "$path/kept" ;;
    fifo) mkfifo "$path" ;;
    zero) ln -s /dev/zero "$path" ;;
    deep) python3 -c "print('{\"a\":' + '[' * 100000 + ']' * 100000 + '}')" > "$work/deep.json"
          "$tool" --settings "$settings" encrypt "$path" --input "$work/deep.json" ;;
  esac
}
for kind in folder fifo zero deep; do
  dir="$work/damaged-$kind"
  s=$(settings_for "$dir")
  make_damage "$kind" "$(stored_setting "$dir")" "$s"
  make_damage "$kind" "$(stored_log "$dir")" "$s"
  expect "tool settings show, setting is $kind: clear error" 1 "" -- "$tool" --settings "$s" settings show
  expect "tool log, log is $kind: clear error" 1 "" -- "$tool" --settings "$s" log
  expect "tool decrypt, setting is $kind: clear error" 1 "" -- "$tool" --settings "$s" decrypt "$(stored_setting "$dir")"
  expect "launcher, setting and log are $kind: restored" 0 "state BOOT" -- run_launcher "$s" --seconds 3
  check "  setting restored as a regular file ($kind)" test -f "$(stored_setting "$dir")" -a ! -L "$(stored_setting "$dir")"
  check "  log restored as a regular file ($kind)" test -f "$(stored_log "$dir")" -a ! -L "$(stored_log "$dir")"
done
check "  a folder in the document's place kept its files" test -d "$(stored_setting "$work/damaged-folder").damaged-1/kept"
for kind in fifo zero; do
  dir="$work/settings-$kind"
  mkdir -p "$dir"
  if [ $kind = fifo ]; then mkfifo "$dir/settings.toml"; else ln -s /dev/zero "$dir/settings.toml"; fi
  expect "settings file is $kind: refused at once" 2 "not a regular file" -- "$launcher" --settings "$dir/settings.toml" --headless --seconds 1
  expect "tool, settings file is $kind: refused at once" 2 "not a regular file" -- "$tool" --settings "$dir/settings.toml" log
done

echo "== nothing lost, no failure reported as success"
dir="$work/unreadable"
s=$(settings_for "$dir")
"$tool" --settings "$s" settings set bgmvolume 42 > /dev/null
printf '{"detection":7,"error":0,"etc":0,"log":[]}' > "$work/log7.json"
"$tool" --settings "$s" encrypt "$(stored_log "$dir")" --input "$work/log7.json" --json
before_setting=$(sha256sum < "$(stored_setting "$dir")")
before_log=$(sha256sum < "$(stored_log "$dir")")
chmod 600 "$(stored_setting "$dir")" "$(stored_log "$dir")"
chmod -R a+rX "$dir"
chmod 600 "$(stored_setting "$dir")" "$(stored_log "$dir")"
if [ "$(id -u)" -eq 0 ] || [ "$(stat -c %u "$dir")" != "$(id -u)" ]; then
  [ "$(id -u)" -eq 0 ] || chmod 000 "$(stored_setting "$dir")" "$(stored_log "$dir")"
  expect "launcher as another user, setting and log unreadable: runs on defaults, says so" 0 \
    "the packaged default is used and the file is left as it is" -- as_nobody "$launcher" --settings "$s" --headless --seconds 3
  check "  settings file untouched (bgmvolume 42 kept)" test "$before_setting" = "$(sha256sum < "$(stored_setting "$dir")")"
  check "  log untouched (detection 7 kept)" test "$before_log" = "$(sha256sum < "$(stored_log "$dir")")"
  expect "  tool: the stored value is still 42" 0 '"bgmvolume": 42' -- "$tool" --settings "$s" settings show
else
  chmod 000 "$(stored_setting "$dir")" "$(stored_log "$dir")"
  expect "launcher, setting and log unreadable: runs on defaults, says so" 0 \
    "the packaged default is used and the file is left as it is" -- run_launcher "$s" --seconds 3
  chmod 600 "$(stored_setting "$dir")" "$(stored_log "$dir")"
  check "  settings file untouched" test "$before_setting" = "$(sha256sum < "$(stored_setting "$dir")")"
  check "  log untouched" test "$before_log" = "$(sha256sum < "$(stored_log "$dir")")"
fi

dir="$work/readonly"
s=$(settings_for "$dir")
"$tool" --settings "$s" settings set bgmvolume 42 > /dev/null
chmod -R a+rX "$dir"
if [ "$(id -u)" -eq 0 ]; then
  chown -R 65534:65534 "$dir/storage"
fi
chmod 555 "$(dirname "$(stored_setting "$dir")")"
if [ "$(id -u)" -eq 0 ] || [ ! -w "$(dirname "$(stored_setting "$dir")")" ]; then
  expect "tool settings set on a read-only storage: fails" nonzero "cannot store the settings" -- \
    as_nobody "$tool" --settings "$s" settings set bgmvolume 5
  expect "  the file still holds 42" 0 '"bgmvolume": 42' -- "$tool" --settings "$s" settings show
  expect "tool encrypt into a read-only folder: fails" 1 "cannot create" -- \
    as_nobody "$tool" --settings "$s" encrypt "$(dirname "$(stored_setting "$dir")")/x" --input "$work/log7.json"
fi
chmod 755 "$(dirname "$(stored_setting "$dir")")"

dir="$work/temporaries"
s=$(settings_for "$dir")
run_launcher "$s" > /dev/null 2>&1
sleep 0.1 & gone=$!
wait $gone
for document in "$(stored_setting "$dir")" "$(stored_log "$dir")"; do
  for n in 0 1 2; do
    echo partial > "$(dirname "$document")/.$(basename "$document").tmp-$gone-$n"
  done
done
expect "launcher after killed writes" 0 "state BOOT" -- run_launcher "$s"
check "  their temporaries are gone" test -z "$(find "$dir/storage" -name "*.tmp-$gone-*")"

echo "== settings that are checked"
for line in '[server] stall_timeout_s = "3"' '[server] connect_timeout_s = 99999999999999' '[device] platform = 1' \
            '[device] allow_power_off = "yes"' '[server] base_address = 8642' '[serial] extra_ports = "x"' \
            '[server] max_document_bytes = -1' '[server] base_address = "http://127.0.0.1:99999"'; do
  key=$(echo "$line" | sed -e 's/ =.*//')
  s=$(settings_for "$work/typed" "$line")
  expect "settings $line: refused naming the key" 2 "$key" -- run_launcher "$s"
  expect "  vlx-tool too" 2 "$key" -- "$tool" --settings "$s" log
done
s=$(settings_for "$work/misspelt" '[sever] base_adress = "http://x"' '[server] base_adress = "http://y"')
expect "misspelt section: warned" 0 "unknown section [sever]" -- run_launcher "$s"
expect "misspelt key: warned" 0 "unknown key [server] base_adress" -- run_launcher "$s"
dir="$work/empty-root"
s=$(settings_for "$dir" '[storage] shared_root = ""')
run_launcher "$s" > "$work/first.txt" 2>&1
written=$(stat -c %y "$dir/Android/data/com.kestrion.vlx/Output/setting" 2>/dev/null)
expect "empty shared_root: the second start finds the settings" 0 "" -- run_launcher "$s"
check "  stored below the settings folder" test -f "$dir/Android/data/com.kestrion.vlx/Output/setting"
check "  no doubled path" test -z "$(find "$dir" -path "*com.kestrion.vlx*com.kestrion.vlx*")"
check "  not restored again on the second start" \
  test "$written" = "$(stat -c %y "$dir/Android/data/com.kestrion.vlx/Output/setting" 2>/dev/null)"
expect "vlx-tool --settings a folder: says what is wrong" 2 "is a directory" -- "$tool" --settings /tmp log
s=$(settings_for "$work/fresh")
expect "fresh start: no removal failure" 0 "state BOOT" -- run_launcher "$s"
check "  no \"Remove Fail\"" not grep -q "Remove Fail" "$work/out.txt"

echo "== deployment settings that point at the wrong things, manifests, stored numbers"
dir="$work/logplace"
for target in "$dir/storage/launcher.log" "$dir/storage" \
              "$source_dir/tools/content-server/catalogue/keys/development-public.pem"; do
  s=$(settings_for "$dir" "[log] file = \"$target\"")
  expect "[log] file = $(basename "$target"): refused saying why" 2 "the log would be written into" -- run_launcher "$s"
done
s=$(settings_for "$dir" "[log] file = \"$dir/settings.toml\"")
before_settings=$(sha256sum < "$s")
expect "[log] file = the settings file: refused saying why" 2 "the log would be written into the settings file" -- run_launcher "$s"
expect "  vlx-tool too" 2 "the log would be written into the settings file" -- "$tool" --settings "$s" log
check "  the settings file is unchanged" test "$before_settings" = "$(sha256sum < "$s")"
for line in '[storage] shared_root = "a\u0000b"' '[log] file = "x\u0000.log"' '[desktop] games_dir = "g\u0000"' \
            '[packages] public_key_file = "k.pem\u0000"'; do
  s=$(settings_for "$work/nul" "$line")
  expect "settings $line: refused" 2 "without NUL characters" -- run_launcher "$s"
done
for section in server device; do
  s=$(settings_for "$work/array-$section")
  sed -i "s/^\[$section\]$/[[$section]]/" "$s"
  expect "settings [[$section]]: refused naming it" 2 "[$section]: expected a section [$section], not an array of tables" -- run_launcher "$s"
done
mkfifo "$work/maker.fifo"
echo "not a key" > "$work/maker.txt"
for key in /dev/zero "$work/maker.fifo" "$work/maker.txt"; do
  s=$(settings_for "$work/makerkey" "[packages] public_key_file = \"$key\"")
  expect "public_key_file $(basename "$key"): refused at once" 2 "[packages] public_key_file:" -- run_launcher "$s"
done
s=$(settings_for "$work/makerkey" "[packages] public_key_file = \"$work/not-provisioned.pem\"")
expect "public_key_file not provisioned yet: the launcher starts" 0 "state BOOT" -- run_launcher "$s"
dir="$work/manifests"
s=$(settings_for "$dir")
mkdir -p "$dir/games/good" "$dir/games/fifo" "$dir/games/zero"
mkfifo "$dir/games/fifo/manifest.json"
ln -s /dev/zero "$dir/games/zero/manifest.json"
echo '{"good":"GOOD GAME","fifo":"FIFO GAME","zero":"ZERO GAME"}' > "$work/names.json"
"$tool" --settings "$s" encrypt "$dir/storage/Android/data/com.kestrion.vlx/Output/nameList.bin" --input "$work/names.json" --json
expect "desktop manifest.json that is a FIFO: that content unlisted, no hang" 0 "manifest.json is a FIFO" -- run_launcher "$s"
expect "desktop manifest.json that is /dev/zero: that content unlisted" 0 "manifest.json is a device" -- run_launcher "$s"
dir="$work/ranges"
s=$(settings_for "$dir")
echo '{"type":4,"subtype":"N","SB":false,"shotpointsize":50,"effectvolume":80,"bgmvolume":1000,"masterCmdSkip":false,"joystick":false}' \
  > "$work/volume.json"
"$tool" --settings "$s" encrypt "$(stored_setting "$dir")" --input "$work/volume.json" --json
expect "stored bgmvolume 1000: logged with its key, the default used" 0 "Settings: bgmvolume = 1000 is not a whole number from 0 to 100" -- run_launcher "$s"
expect "  stored back as the default 60, nothing else changed" 0 '"bgmvolume": 60' -- "$tool" --settings "$s" settings show
dir="$work/lockedout"
s=$(settings_for "$dir")
printf '258000\n258000\n' | "$tool" --settings "$s" operator set-pin > /dev/null
echo '{"failures":9223372036854775807,"lockedUntil":9223372036854775807}' > "$work/lock.json"
"$tool" --settings "$s" encrypt "$dir/storage/Android/data/com.kestrion.vlx/Output/operatorLock.bin" --input "$work/lock.json" --json
printf '22 key S\n24 key SLR\n' > "$work/lock-script.txt"
expect "operatorLock.bin lockedUntil = INT64_MAX: the PIN page opens on the lock-out, no overflow" 0 "state OPERATORLOCK" -- \
  run_launcher "$s" --seconds 26 --script "$work/lock-script.txt"
# The venue's opening hours are checked by the launcher itself: a list it cannot read stops it.
for line in '[venue] open = "9-22"' '[venue] open = "09:00-25:00"' '[venue] open = "10:00-10:00"' \
            '[venue] open = "09:00-12:00;13:00-22:00"' '[venue] idle_return_s = -1'; do
  key=$(echo "$line" | sed -e 's/ =.*//' -e 's/^\[venue\] //')
  s=$(settings_for "$work/venue" "$line")
  expect "settings $line: refused naming the key" 2 "$key" -- run_launcher "$s"
done
s=$(settings_for "$work/venue" '[venue] open = "09:00-12:00, 13:00-02:00"')
expect "settings [venue] open with two ranges, one past midnight: runs" 0 "state BOOT" -- run_launcher "$s"

echo "== bundles and the bundle tool"
key="$source_dir/tools/content-server/catalogue/keys/development-private.pem"
public="$source_dir/tools/content-server/catalogue/keys/development-public.pem"
mkdir -p "$work/content/bin"
echo 'echo hi' > "$work/content/bin/start.sh"
ln -s /etc/hostname "$work/content/secret"
expect "make of a folder with a link: refused" 1 "is a link" -- \
  "$bundle" make --folder "$work/content" --name X --package com.x --ver 1 --key "$key" --output "$work/x.apk"
rm "$work/content/secret"
expect "make --package ../x: refused" 1 "not a plain name" -- \
  "$bundle" make --folder "$work/content" --name X --package ../x --ver 1 --key "$key" --output "$work/x.apk"
expect "make of a plain folder" 0 "" -- \
  "$bundle" make --folder "$work/content" --name X --package com.x --ver 1 --program bin/start.sh --key "$key" --output "$work/x.apk"
expect "  verify: declares its unpacked size" 0 '"unpacked_size": 8' -- "$bundle" verify "$work/x.apk" --key "$public"
mkfifo "$work/bundle.fifo"
expect "verify of a FIFO: refused at once" 1 "is not a file" -- "$bundle" verify "$work/bundle.fifo" --key "$public"
expect "verify --key /dev/zero: refused at once" 1 "is a device" -- "$bundle" verify "$work/x.apk" --key /dev/zero

echo "== tools that tell the truth"
s=$(settings_for "$work/tool")
expect "decrypt a folder" 1 "is a directory" -- "$tool" --settings "$s" decrypt /tmp
expect "encrypt --input a folder" 1 "is a directory" -- "$tool" --settings "$s" encrypt "$work/x.bin" --input /tmp
head -c 4096 /dev/urandom > "$work/random.bin"
expect "decrypt random bytes" 1 "is not a stored document" -- "$tool" --settings "$s" decrypt "$work/random.bin"
echo '[1,2]' > "$work/array.json"
expect "encrypt --json of an array" 1 "is not a JSON object" -- "$tool" --settings "$s" encrypt "$work/x.bin" --json --input "$work/array.json"
expect "settings set bgmvolume -5" 1 "from 0 to 100" -- "$tool" --settings "$s" settings set bgmvolume -5
expect "settings set type 99" 1 "from 0 to 4" -- "$tool" --settings "$s" settings set type 99
expect "settings set subtype of 100 KB" 1 "\"A\" or \"N\"" -- "$tool" --settings "$s" settings set subtype "$(head -c 100000 /dev/zero | tr '\0' A)"
for line in "0 0 0 0 nan" "0 0 0 0 inf" "0 0 0 0 1e308" "nan 0 0 0 20" "1e308 0 0 0 20"; do
  echo "$line" > "$work/shot.txt"
  expect "solve \"$line\": refused" 1 "line 1" -- "$tool" --settings "$s" solve --profile warning_27 --model 4 --subtype 0 < "$work/shot.txt"
done
head -c 100000000 /dev/zero | tr '\0' 7 > "$work/long.txt"
echo "0 0 0 0 20" >> "$work/long.txt"
expect "solve with a 100 MB line: refused quickly, the next line solved" 1 "longer than" -- \
  bash -c "\"$tool\" --settings \"$s\" solve --profile warning_27 --model 4 --subtype 0 < \"$work/long.txt\""
expect "--seconds nan" nonzero "expected a number of seconds" -- "$launcher" --headless --seconds nan
expect "--seconds abc: a short message" nonzero "expected a number of seconds from 0 to 1000000, not \"abc\"" -- "$launcher" --headless --seconds abc
s=$(settings_for "$work/shot")
expect "a screenshot that cannot be written" 1 "could not write the screenshot" -- \
  run_launcher "$s" --screenshot /nonexistent/folder/shot.png
expect "content server --port 99999" nonzero "not in range" -- "$server" --catalogue "$source_dir/tools/content-server/catalogue" --port 99999

echo "== files named on command lines: read and written only as what they claim to be"
apply_update="$build/tools/apply-update/vlx-apply-update"
devsim="$build/tools/devsim/vlx-devsim"
s=$(settings_for "$work/named")
head -c 3000000 /dev/zero | tr '\0' a > "$work/3mb.txt"
expect "encrypt of 3 MB (stored 6 MB): refused" 1 "more than the 4194304 that the launcher reads" -- \
  "$tool" --settings "$s" encrypt "$work/named/big.bin" --input "$work/3mb.txt"
check "  nothing written" test ! -e "$work/named/big.bin"
mkfifo "$work/named/target.fifo"
ln -s /dev/null "$work/named/to-null"
expect "encrypt into a FIFO: refused, no wait" 1 "is a FIFO, not a regular file" -- \
  "$tool" --settings "$s" encrypt "$work/named/target.fifo" --input "$work/log7.json"
check "  the FIFO is still there" test -p "$work/named/target.fifo"
expect "encrypt into a link to /dev/null: refused" 1 "/dev/null is a device" -- \
  "$tool" --settings "$s" encrypt "$work/named/to-null" --input "$work/log7.json"
check "  /dev/null is still the device" test -c /dev/null
mkdir -p "$work/named/etc"
mv "$s" "$work/named/etc/device.toml"
ln -s etc/device.toml "$s"
expect "operator set-pin through a linked settings file" 0 "operator PIN set" -- \
  bash -c "echo 471100 | \"$tool\" --settings \"$s\" operator set-pin"
check "  the link is kept" test -L "$s"
check "  the PIN is in the file the link names" grep -q '^pin_hash = "pbkdf2-sha256' "$work/named/etc/device.toml"
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 "$work/named/etc/device.toml"
  chmod 640 "$work/named/etc/device.toml"
  expect "operator add-card on a 0640 nobody:nogroup settings file" 0 "staff card added" -- \
    bash -c "echo CARD1 | \"$tool\" --settings \"$s\" operator add-card"
  check "  owner, group and mode kept" test "$(stat -c '%u:%g %a' "$work/named/etc/device.toml")" = "65534:65534 640"
fi
expect "vlx-tool frobnicate: names the word, exit 2" 2 'unknown command "frobnicate"' -- "$tool" frobnicate
expect "vlx-tool settings frob: names the word, exit 2" 2 'vlx-tool settings: unknown command "frob"' -- "$tool" settings frob
if [ ! -e /etc/vlx-launcher ] && [ ! -e /var/lib/vlx-launcher ]; then
  expect "vlx-tool provision without the package: nothing written" 1 "the launcher's package is not installed here" -- "$tool" provision
  check "  no system folder made" test ! -e /etc/vlx-launcher -a ! -e /var/lib/vlx-launcher
fi

mkdir -p "$work/named/usr/bin" "$work/named/launcher/handover/alive" "$work/named/bundle/bin"
printf '#!/bin/sh\necho packaged\n' > "$work/named/usr/bin/vlx-launcher"
printf '#!/bin/sh\necho 1.2.0\n' > "$work/named/bundle/bin/vlx-launcher"
chmod 755 "$work/named/usr/bin/vlx-launcher" "$work/named/bundle/bin/vlx-launcher"
echo "kept" > "$work/named/launcher/handover/alive/notes.txt"
u=$(settings_for "$work/update" "[launcher_update] root = \"$work/named/launcher\"" \
  "[launcher_update] packaged_dir = \"$work/named/usr\"")
mkdir -p "$work/update/storage/QDV/Temp"
"$bundle" make --folder "$work/named/bundle" --name "VLX LAUNCHER" --package com.kestrion.vlx --ver 1.2.0 \
  --program bin/vlx-launcher --key "$source_dir/tools/content-server/catalogue/keys/development-private.pem" --output "$work/update/storage/QDV/Temp/launcher.apk" > /dev/null
expect "apply step, alive_file is a folder: refused, the launcher starts" 0 "is a folder, not a mark the launcher writes" -- \
  "$apply_update" --settings "$u"
check "  the folder and its file are kept" test -f "$work/named/launcher/handover/alive/notes.txt"
check "  the bundle waits" test -f "$work/update/storage/QDV/Temp/launcher.apk"

s=$(settings_for "$work/shots")
mkfifo "$work/shots/shot.fifo"
expect "launcher --screenshot a FIFO: refused at once" 2 "is a FIFO, not a regular file" -- \
  run_launcher "$s" --screenshot "$work/shots/shot.fifo"
expect "launcher --screenshot /dev/null: refused" 2 "/dev/null is a device" -- run_launcher "$s" --screenshot /dev/null
expect "launcher --script /dev/zero: refused at once" 2 "/dev/zero is a device, not a regular file" -- \
  run_launcher "$s" --script /dev/zero
echo "1 screenshot $work/shots/shot.fifo" > "$work/shots/script.txt"
expect "launcher script line screenshot into a FIFO: refused" 2 "script.txt:1: the screenshot" -- \
  run_launcher "$s" --script "$work/shots/script.txt"

mkdir -p "$work/devsim"
expect "devsim --script /dev/zero: refused at once" 1 "/dev/zero is a device, not a regular file" -- \
  bash -c "\"$devsim\" --quiet --link-dir \"$work/devsim\" --script /dev/zero < /dev/null"
for line in "sleep 1e300" "sleep nan" "wait sensor Q nan" "wait keypad S inf"; do
  expect "devsim \"$line\": refused with an error line" 0 "(0 to 86400)" -- \
    bash -c "echo \"$line\" | \"$devsim\" --quiet --link-dir \"$work/devsim\""
done

echo "== bundles, keys and the content server that an install and a launcher can trust"
# A signed bundle with whatever entries the case needs, made without the maker's checks (as a
# hostile maker would): the development key signs it, so only the entry rules can refuse it.
hostile_bundle() {  # output entry...
  python3 - "$key" "$@" <<'EOF_PY'
import hashlib, io, json, subprocess, sys, tarfile, tempfile
key, output, names = sys.argv[1], sys.argv[2], sys.argv[3:]
raw = io.BytesIO()
with tarfile.open(fileobj=raw, mode="w:gz", format=tarfile.PAX_FORMAT) as tar:
    def add(name, data=b""):
        info = tarfile.TarInfo(name)
        info.size = len(data)
        tar.addfile(info, io.BytesIO(data))
    add("manifest.json", json.dumps({"name": "EVIL", "package": "com.x.evil", "ver": "1",
                                     "program": "", "unpacked_size": 1000}).encode())
    for name in names:
        add(name, b"x")
archive = raw.getvalue()
message = b"vlx-content-bundle-v1\n" + hashlib.sha512(archive).digest()
with tempfile.NamedTemporaryFile() as m:
    m.write(message)
    m.flush()
    signature = subprocess.run(["openssl", "pkeyutl", "-sign", "-rawin", "-inkey", key, "-in", m.name],
                               check=True, capture_output=True).stdout
open(output, "wb").write(archive + signature + len(archive).to_bytes(8, "little") + b"VLXBNDL1")
EOF_PY
}
deep_path=$(python3 -c "print('d/' * 2000 + 'x')")
long_name=$(python3 -c "print('n' * 300)")
for case in "manifest.json:a second manifest.json:twice" "data data/level:a file and a folder of one name:both a file and a folder" \
            "$long_name:a 300-byte name:longer than 255 bytes" "$deep_path:a 2,000-deep path:longer than 1024 bytes"; do
  entries=${case%%:*}
  rest=${case#*:}
  what=${rest%%:*}
  why=${rest#*:}
  # shellcheck disable=SC2086
  hostile_bundle "$work/hostile.apk" $entries
  expect "verify of a bundle with $what: refused" 1 "$why" -- "$bundle" verify "$work/hostile.apk" --key "$public"
  expect "  unpack refuses it alike, leaving nothing" 1 "$why" -- "$bundle" unpack "$work/hostile.apk" --key "$public" --into "$work/unpacked"
  check "  nothing unpacked" test ! -e "$work/unpacked"
done
mkdir -p "$work/crowd"
(cd "$work/crowd" && seq 1 20000 | xargs touch)
expect "make of a folder of 20,000 files (20,001 entries with the manifest): refused" 1 "more than 20000 entries" -- \
  "$bundle" make --folder "$work/crowd" --name X --package com.x --ver 1 --key "$key" --output "$work/crowd.apk"
check "  no bundle written" test ! -e "$work/crowd.apk"
expect "make with a 100,000-digit version: refused" 1 "manifest is too large" -- \
  "$bundle" make --folder "$work/content" --name X --package com.x --ver "$(head -c 100000 /dev/zero | tr '\0' 9)" \
  --key "$key" --output "$work/long-ver.apk"
expect "keygen" 0 "" -- "$bundle" keygen --private "$work/k1.pem" --public "$work/k1.pub"
before_key=$(sha256sum < "$work/k1.pem")
expect "keygen over an existing key: refused" 1 "it exists" -- "$bundle" keygen --private "$work/k1.pem" --public "$work/k2.pub"
check "  the key is unchanged and no half pair is left" test "$before_key" = "$(sha256sum < "$work/k1.pem")" -a ! -e "$work/k2.pub"
echo "precious" > "$work/precious.txt"
ln -s "$work/precious.txt" "$work/link.pem"
expect "keygen onto a link: refused" 1 "cannot create" -- "$bundle" keygen --private "$work/link.pem" --public "$work/k3.pub"
check "  the link's target is untouched" test "$(cat "$work/precious.txt")" = precious

catalogue="$source_dir/tools/content-server/catalogue"
expect "content server --port 0x5000: refused" nonzero "expected a decimal port number" -- "$server" --catalogue "$catalogue" --port 0x5000
expect "content server, a delay of INT64_MAX: refused" 1 "waits longer than" -- \
  "$server" --catalogue "$catalogue" --port 0 --state :memory: --fault '/x=delay:9223372036854775807'
mkdir -p "$work/fifo-catalogue"
mkfifo "$work/fifo-catalogue/catalogue.json"
expect "content server, catalogue.json is a FIFO: refused at once" 1 "not a regular file" -- "$server" --catalogue "$work/fifo-catalogue" --port 0
"$server" --catalogue "$catalogue" --port 0 --state :memory: > "$work/first-server.txt" 2>&1 &
first_server=$!
for _ in $(seq 100); do
  taken=$(sed -n 's/.*serving .* on http:.*:\([0-9]*\).*/\1/p' "$work/first-server.txt" | head -n 1)
  [ -n "$taken" ] && break
  sleep 0.1
done
expect "a second content server on a port in use: refused" 1 "cannot listen on 127.0.0.1:$taken" -- \
  "$server" --catalogue "$catalogue" --port "$taken" --state :memory:
kill "$first_server" 2>/dev/null
wait "$first_server" 2>/dev/null

dir="$work/partial-download"
s=$(settings_for "$dir")
mkdir -p "$dir/storage/QDV/Temp"
echo "half an installer" > "$dir/storage/QDV/Temp/.game001.apk.part-Ab12Cd"
echo "a finished installer" > "$dir/storage/QDV/Temp/game001.apk"
echo "half an installer" > "$dir/storage/QDV/Temp/.game002.apk.partial"
echo '{"url":"http://127.0.0.1:9/apk/game002_1.1.0.apk","validator":"\"e\"","size":1000}' \
  > "$dir/storage/QDV/Temp/.game002.apk.partial.json"
echo "half an installer without its note" > "$dir/storage/QDV/Temp/.game003.apk.partial"
expect "launcher after a run killed during a download" 0 "left by a download that cannot be resumed" -- run_launcher "$s"
check "  the older launcher's partial file is gone" test ! -e "$dir/storage/QDV/Temp/.game001.apk.part-Ab12Cd"
check "  the partial file without a note is gone" test ! -e "$dir/storage/QDV/Temp/.game003.apk.partial"
check "  the resumable one is kept with its note" test -f "$dir/storage/QDV/Temp/.game002.apk.partial" -a \
  -f "$dir/storage/QDV/Temp/.game002.apk.partial.json"
check "  the finished installer is kept" test -f "$dir/storage/QDV/Temp/game001.apk"

echo "== stored documents kept whatever the key or the file"
stored_output() { echo "$1/storage/Android/data/com.kestrion.vlx/Output/$2"; }
stored_records() { echo "$1/storage/Android/data/com.kestrion.vlx/thumbnail/thumbnail.bin"; }
hashes() { (cd "$1" && find . -print0 | sort -z | xargs -0 sha256sum 2>/dev/null; find . | sort); }
dir="$work/wrong-key"
s=$(settings_for "$dir")
run_launcher "$s" > /dev/null 2>&1
"$tool" --settings "$s" settings set bgmvolume 42 > /dev/null
before=$(hashes "$dir/storage")
right_key=$(sed -n 's/^aes_key_hex = "\(.*\)"/\1/p' "$s")
if [ "${right_key:0:1}" = 8 ]; then wrong_key="9${right_key:1}"; else wrong_key="8${right_key:1}"; fi
s=$(settings_for "$dir" "[storage] aes_key_hex = \"$wrong_key\"")
expect "launcher with one digit of the key wrong: says so" 0 \
  "the storage key does not open the stored documents: check the key" -- run_launcher "$s" --seconds 3
check "  no stored file changed, moved or added" test "$before" = "$(hashes "$dir/storage")"
s=$(settings_for "$dir")
expect "  back on the right key: the settings are as they were" 0 '"bgmvolume": 42' -- "$tool" --settings "$s" settings show

dir="$work/damaged-list"
s=$(settings_for "$dir")
mkdir -p "$(dirname "$(stored_output "$dir" package.bin)")"
head -c 4096 /dev/urandom > "$(stored_output "$dir" package.bin)"
list_hash=$(sha256sum < "$(stored_output "$dir" package.bin)")
expect "launcher, package.bin of random bytes: the line names the file, the reason and the copy" 0 \
  "is damaged (it is not a JSON object nested at most" -- run_launcher "$s"
check "  \"Remove Ok\" and \"jsonfile formet error\" as before" grep -q "jsonfile formet error" "$work/out.txt"
check "  the line says where it is kept" grep -qF "it is kept as $(stored_output "$dir" package.bin).damaged-1" "$work/out.txt"
check "  the copy holds the old bytes" test "$list_hash" = "$(sha256sum < "$(stored_output "$dir" package.bin).damaged-1")"

dir="$work/folder-names"
s=$(settings_for "$dir")
mkdir -p "$(stored_output "$dir" nameList.bin)/kept"
expect "launcher, a folder as nameList.bin: moved aside, named" 0 "nameList.bin.damaged-1" -- run_launcher "$s"
check "  its files kept" test -d "$(stored_output "$dir" nameList.bin).damaged-1/kept"
expect "  the next start" 0 "" -- run_launcher "$s"
check "  says nothing of it" not grep -qE "error .*nameList.bin" "$work/out.txt"

dir="$work/unreadable-lists"
s=$(settings_for "$dir")
echo '{"qvnd":[{"name":"X","package":"p","ver":"1","book":true,"new":false}]}' > "$work/list.json"
echo '{"item":[{"name":"X","package":"p","ver":"1","install":true,"factoryReset":false}]}' > "$work/records.json"
echo '{"X":"X"}' > "$work/names.json"
mkdir -p "$(dirname "$(stored_records "$dir")")"
"$tool" --settings "$s" encrypt "$(stored_output "$dir" package.bin)" --input "$work/list.json" --json
"$tool" --settings "$s" encrypt "$(stored_output "$dir" nameList.bin)" --input "$work/names.json" --json
"$tool" --settings "$s" encrypt "$(stored_records "$dir")" --input "$work/records.json" --json
lists=("$(stored_output "$dir" package.bin)" "$(stored_output "$dir" nameList.bin)" "$(stored_records "$dir")")
before=$(sha256sum "${lists[@]}")
if [ "$(id -u)" -eq 0 ]; then
  chmod -R a+rX "$dir"
  chmod 777 "$(dirname "${lists[0]}")" "$(dirname "${lists[2]}")"
  chmod 000 "${lists[@]}"
  expect "launcher as another user, package list, names and records unreadable: says so" 0 \
    "an empty list is used and the file is left as it is" -- as_nobody "$launcher" --settings "$s" --headless --seconds 3
  check "  none of the three replaced or renamed" test "$before" = "$(sha256sum "${lists[@]}")"
  chmod 600 "${lists[@]}"
fi

echo
echo "$((cases - failures)) of $cases cases as expected"
[ $failures -eq 0 ]
