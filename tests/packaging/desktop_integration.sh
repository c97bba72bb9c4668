#!/usr/bin/env bash
# Starts the real program under Xvfb with --data-folder and checks what the
# desktop sees: the window's class matches the launcher's StartupWMClass,
# the window carries the application icon and its minimum size, the data
# goes to the named folder only, and with no update address configured the
# start-up update check stays silent.
#   desktop_integration.sh PELLUCAN DESKTOP_FILE OUTPUT_FOLDER
set -euo pipefail
pellucan=$1
desktop=$2
out=$3

# shellcheck source=../e2e/e2e_lib.sh
source "$(dirname "$0")/../e2e/e2e_lib.sh"
e2e_in_xvfb "$0" "$@"
e2e_prepare
data="$out/named data"

"$pellucan" --data-folder "$data" >"$out/run.log" 2>&1 &
pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Pellucan - ' | head -n 1) || fail "no main window"
sleep 3 # splash gone, start-up timer done
kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"

wm_class=$(xprop -id "$wid" WM_CLASS)
want=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[ -n "$want" ] || fail "the desktop file has no StartupWMClass"
[[ "$wm_class" == *"\"$want\""* ]] || fail "WM_CLASS is $wm_class, the launcher expects $want"

xprop -id "$wid" -notype _NET_WM_ICON >"$out/icon.txt"
grep -q 'Icon (32 x 32)' "$out/icon.txt" || fail "no window icon: $(head -c 200 "$out/icon.txt")"
hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
grep -q 'program specified minimum size: 730 by 456' <<<"$hints" || fail "minimum size: $hints"

others=$(xdotool search --onlyvisible --name '.' 2>/dev/null | grep -vx "$wid" | while read -r w; do
  xdotool getwindowname "$w" 2>/dev/null; done | grep -v '^$' || true)
[ -z "$others" ] || fail "unexpected windows (an update check?): $others"
import -window root "$out/main-window.png"

e2e_press_exit "$wid" || fail "Exit did not end the program"
[ "$e2e_status" -eq 0 ] || fail "exit code $e2e_status"
[ -f "$data/pellucan.ini" ] || fail "no pellucan.ini in the named data folder"
[ -f "$data/Profiles/Profile_1/profile.ini" ] || fail "no profile in the named data folder"
[ ! -e "$XDG_DATA_HOME/pellucan4" ] || fail "the usual data folder was used as well"
echo "desktop integration: ok"
