#!/usr/bin/env bash
# Installs the build into a throwaway root with cmake --install and checks
# what a desktop needs: the two programs, the launcher entry, the icons, the
# AppStream file, the manual pages and the example pellucan.conf, nothing
# else (the simulators stay out), and an administrator's pellucan.conf kept
# on a second install.
#   install_tree.sh BUILD_DIR VERSION OUTPUT_FOLDER
set -euo pipefail
build=$1
version=$2
out=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$out"
mkdir -p "$out"
root="$out/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >"$out/install1.log"

id=com.pellucan.Pellucan
expected="/etc/pellucan4/pellucan.conf
/usr/bin/pellucan
/usr/bin/pellucan-ini
/usr/share/applications/$id.desktop
/usr/share/icons/hicolor/128x128/apps/$id.png
/usr/share/icons/hicolor/16x16/apps/$id.png
/usr/share/icons/hicolor/256x256/apps/$id.png
/usr/share/icons/hicolor/32x32/apps/$id.png
/usr/share/icons/hicolor/48x48/apps/$id.png
/usr/share/icons/hicolor/64x64/apps/$id.png
/usr/share/icons/hicolor/scalable/apps/$id.svg
/usr/share/man/man1/pellucan-ini.1.gz
/usr/share/man/man1/pellucan.1.gz
/usr/share/metainfo/$id.metainfo.xml"
actual=$(cd "$root" && find . -type f -o -type l | sed 's/^\.//' | LC_ALL=C sort)
[ "$actual" = "$(LC_ALL=C sort <<<"$expected")" ] \
  || fail "installed files differ:$(diff <(LC_ALL=C sort <<<"$expected") <(echo "$actual") || true)"

# Each PNG is the size its folder names.
for png in "$root"/usr/share/icons/hicolor/*x*/apps/$id.png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  got=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png")
  [ "$got" = "$size" ] || fail "$png is $got"
done

desktop="$root/usr/share/applications/$id.desktop"
desktop-file-validate "$desktop" || fail "desktop file does not validate"
grep -qx 'Exec=pellucan' "$desktop" || fail "launcher does not start pellucan"
grep -qx "Icon=$id" "$desktop" || fail "launcher icon is not $id"
appstreamcli validate-tree --no-net "$root" >"$out/validate-tree.log" 2>&1 \
  || { cat "$out/validate-tree.log" >&2; fail "installed tree does not validate"; }
for page in "$root"/usr/share/man/man1/*.gz; do gzip -t "$page" || fail "$page"; done

# The programs answer without a display.
got=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/pellucan" --version)
[ "$got" = "Pellucan $version" ] || fail "pellucan --version printed '$got'"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/pellucan" --help | grep -q -- '--data-folder <folder>' \
  || fail "pellucan --help does not show --data-folder"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/pellucan" --no-such-option 2>"$out/bogus.err" || status=$?
[ "$status" -eq 2 ] || fail "unknown option ended with $status, not 2"
grep -q "Unknown option 'no-such-option'" "$out/bogus.err" || fail "unknown option message: $(cat "$out/bogus.err")"
got=$("$root/usr/bin/pellucan-ini" --version)
[ "$got" = "pellucan-ini (Pellucan) $version" ] || fail "pellucan-ini --version printed '$got'"

# The example configuration is never installed over the administrator's.
conf="$root/etc/pellucan4/pellucan.conf"
grep -qx 'UpdateURL=' "$conf" || fail "the example does not leave the update address empty"
printf '[Updater]\nUpdateURL=https://updates.example.com/current.html\n' >"$conf"
DESTDIR="$root" cmake --install "$build" --prefix /usr >"$out/install2.log"
grep -q 'updates.example.com' "$conf" || fail "the second install replaced pellucan.conf"
echo "install tree: ok"
