#!/usr/bin/env bash
# Installs the build into a temporary root and checks what lands there: the programs answer
# --version, the desktop entry and the AppStream file validate, the file types and the udev rule
# say what they must. Usage: install_check.sh BUILD_DIR
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
usr="$root/usr"
expected=(
  bin/ultrik2 bin/ultrik2-cli bin/ultrik2-emulator
  share/applications/org.ruririz.Ultrik2.desktop
  share/metainfo/org.ruririz.Ultrik2.metainfo.xml
  share/mime/packages/ultrik2.xml
  share/icons/hicolor/scalable/apps/ultrik2.svg
  share/icons/hicolor/16x16/apps/ultrik2.png share/icons/hicolor/32x32/apps/ultrik2.png
  share/icons/hicolor/48x48/apps/ultrik2.png share/icons/hicolor/64x64/apps/ultrik2.png
  share/icons/hicolor/128x128/apps/ultrik2.png share/icons/hicolor/256x256/apps/ultrik2.png
  lib/udev/rules.d/60-ultrik2.rules
  share/man/man1/ultrik2.1.gz share/man/man1/ultrik2-cli.1.gz share/man/man1/ultrik2-emulator.1.gz
  share/doc/ultrik2/copyright share/doc/ultrik2/changelog.gz
  share/ultrik2/guide/guide.ru.md share/ultrik2/guide/guide.en.md
  lib/ultrik2/libultrik2-cli-pages.so
)
for f in "${expected[@]}"; do [ -s "$usr/$f" ] || fail "missing $f"; done
# Every picture a guide shows is installed beside it, and is a picture.
guide=$usr/share/ultrik2/guide
pictures=$(grep -ho '](screenshots/[^)]*)' "$guide"/guide.*.md | sed 's/^](//; s/)$//' | sort -u)
[ -n "$pictures" ] || fail "the guides show no picture"
for p in $pictures; do
  [ -s "$guide/$p" ] || fail "the guide's picture $p is not installed"
  identify "$guide/$p" >/dev/null 2>&1 || fail "$p is not a picture"
done
[ ! -e "$usr/bin/ultrik2-emulator-loop" ] || fail "the benchmark aid was installed"

for p in ultrik2 ultrik2-cli ultrik2-emulator; do
  out=$(QT_QPA_PLATFORM=offscreen "$usr/bin/$p" --version) || fail "$p --version failed"
  [[ "$out" =~ ^$p\ [0-9]+\.[0-9]+ ]] || fail "$p --version printed: $out"
  # Read whole first: grep -q stops at its match, and a longer help then ends on a broken pipe.
  help=$(QT_QPA_PLATFORM=offscreen "$usr/bin/$p" --help) || fail "$p --help failed"
  grep -q -- '--version' <<<"$help" || fail "$p --help lists no --version"
done

# The installed tool finds its drawing module: a report of a missing project fails on the project.
err=$("$usr/bin/ultrik2-cli" --lang en report "$root/none.ultrik2" -o "$root/none.pdf" 2>&1 >/dev/null) && fail "report of no project"
[[ "$err" != *"drawing module"* ]] || fail "the installed tool misses its drawing module: $err"

# Each PNG is the size its folder names.
for s in 16 32 48 64 128 256; do
  size=$(identify -format '%wx%h' "$usr/share/icons/hicolor/${s}x${s}/apps/ultrik2.png")
  [ "$size" = "${s}x${s}" ] || fail "icon ${s}x${s} is $size"
done

desktop-file-validate "$usr/share/applications/org.ruririz.Ultrik2.desktop" || fail "desktop entry"
appstreamcli validate --no-net --pedantic "$usr/share/metainfo/org.ruririz.Ultrik2.metainfo.xml" >/dev/null \
  || fail "metainfo"
desktop=$usr/share/applications/org.ruririz.Ultrik2.desktop
grep -qx 'Exec=ultrik2 %f' "$desktop" || fail "Exec line"
grep -qx 'Icon=ultrik2' "$desktop" || fail "Icon line"
mime=$usr/share/mime/packages/ultrik2.xml
# The program opens projects; material files get a type of their own but are loaded from the
# materials editor.
grep -qx 'MimeType=application/x-ultrik2-project;' "$desktop" || fail "the desktop entry does not open projects"
for t in application/x-ultrik2-project application/x-ultrik2-materials; do
  grep -q "<mime-type type=\"$t\">" "$mime" || fail "no type $t"
done
grep -q '<glob pattern="\*.ultrik2"/>' "$mime" || fail "no .ultrik2 glob"
grep -q '<glob pattern="\*.multrik2"/>' "$mime" || fail "no .multrik2 glob"

# The udev rule: every line parses as KEY op "value" pairs, and the device line matches the
# instrument and grants what it must.
rules=$usr/lib/udev/rules.d/60-ultrik2.rules
pair='[A-Z_]+(\{[A-Za-z_]+\})?(==|!=|\+=|=|:=)"[^"]*"'
device_lines=0
while IFS= read -r line; do
  [[ -z "$line" || "$line" == \#* ]] && continue
  rest=$line
  declare -A seen=()
  while [ -n "$rest" ]; do
    [[ "$rest" =~ ^($pair)(,[[:space:]]*|$)(.*)$ ]] || fail "rule does not parse at: $rest"
    seen["${BASH_REMATCH[1]}"]=1
    rest=${BASH_REMATCH[5]}
  done
  for need in 'SUBSYSTEM=="tty"' 'ATTRS{idVendor}=="0483"' 'ATTRS{idProduct}=="5740"' 'TAG+="uaccess"' \
              'ENV{ID_MM_DEVICE_IGNORE}="1"'; do
    [ -n "${seen[$need]:-}" ] || fail "the rule lacks $need"
  done
  device_lines=$((device_lines + 1))
  unset seen
done <"$rules"
[ "$device_lines" = 1 ] || fail "expected one rule line, found $device_lines"
if command -v udevadm >/dev/null && udevadm verify --help >/dev/null 2>&1; then
  udevadm verify "$rules" || fail "udevadm verify"
fi

for page in ultrik2 ultrik2-cli ultrik2-emulator; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man page $page: $warnings"
done
echo "install check passed"
