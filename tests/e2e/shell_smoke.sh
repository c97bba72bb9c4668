#!/usr/bin/env bash
# Starts the real program three times under Xvfb on a data folder that holds
# only a pellucan.ini pointing the update check at a closed loopback port:
# waits for the main window, takes a screenshot, presses Exit (Alt+X) and
# checks that the program ended cleanly and wrote its files. Run 1 creates
# the profile "New Profile" and runs the start-up update check, whose failure
# box the test answers. The first-time note must show in runs 1 and 2
# (NumOfRuns 0 and 1) and not in run 3.
#   shell_smoke.sh PELLUCAN PELLUCAN_INI OUTPUT_FOLDER
set -euo pipefail

pellucan=$1
ini_tool=$2
out=$3

# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
e2e_in_xvfb "$0" "$@"
e2e_prepare
data="$XDG_DATA_HOME/pellucan4"
mkdir -p "$data"
printf '[Updater]\r\nUpdateURL=https://127.0.0.1:9/current.html\r\n' >"$out/seed.ini"
"$ini_tool" encrypt "$out/seed.ini" "$data/pellucan.ini"

# The number of pixels in the window's lower half close to the note's dark red.
dark_red_pixels() {
  local shot=$1 x=$2 y=$3 w=$4 h=$5
  # Below the welcome text, above the bottom bar, right of the left column.
  local cx=$((x + 180)) cy=$((y + h / 2)) cw=$((w - 190)) ch=$((h / 2 - 50))
  convert "$shot" -crop "${cw}x${ch}+${cx}+${cy}" +repage -fuzz 12% -fill white +opaque '#8b0000' \
    -fill black -opaque '#8b0000' -negate -format '%[fx:round(mean*w*h)]' info:
}

for run in 1 2 3; do
  "$pellucan" >"$out/run$run.log" 2>&1 &
  pid=$!
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Pellucan - ' | head -n 1) \
    || fail "run $run: no main window"
  if [ "$run" -eq 1 ]; then
    # The start-up check (every third start from the first) cannot reach
    # its page and says so.
    box=$(timeout 30 xdotool search --sync --onlyvisible --name '^Pellucan v4$' | head -n 1) \
      || fail "run 1: no update check message"
    sleep 0.5
    import -window root "$out/run1-update-check.png"
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    xdotool key --clearmodifiers Return
  fi
  # Splash (1.5 s) gone and the start-up timer done.
  sleep 3
  kill -0 "$pid" 2>/dev/null || fail "run $run: the program ended by itself"
  title=$(xdotool getwindowname "$wid")
  [[ "$title" =~ ^Pellucan\ -\ [0-9]+\.[0-9]+\.[0-9]+.*\ \|\ Profile\ Name:\ New\ Profile$ ]] \
    || fail "run $run: caption '$title'"
  # Nothing else on the screen: no message box is waiting.
  others=$(xdotool search --onlyvisible --name '.' 2>/dev/null | grep -vx "$wid" | while read -r w; do
    xdotool getwindowname "$w" 2>/dev/null; done | grep -v '^$' || true)
  [ -z "$others" ] || fail "run $run: unexpected windows: $others"

  import -window root "$out/run$run.png"
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  red=$(dark_red_pixels "$out/run$run.png" "$X" "$Y" "$WIDTH" "$HEIGHT")
  if [ "$run" -le 2 ]; then
    [ "$red" -gt 20 ] || fail "run $run: first-time note not shown ($red pixels)"
  else
    [ "$red" -le 20 ] || fail "run $run: first-time note still shown ($red pixels)"
  fi

  e2e_press_exit "$wid" || fail "run $run: Exit did not end the program"
  [ "$e2e_status" -eq 0 ] || fail "run $run: exit code $e2e_status"

  [ -f "$data/pellucan.ini" ] || fail "run $run: no pellucan.ini"
  [ -f "$data/Profiles/Profile_1/profile.ini" ] || fail "run $run: no profile"
  [ ! -d "$data/Profiles/Profile_2" ] || fail "run $run: a second profile appeared"
  settings=$("$ini_tool" show "$data/pellucan.ini") || fail "run $run: pellucan.ini unreadable"
  grep -q "^NumOfRuns=$run" <<<"$settings" || fail "run $run: NumOfRuns not $run: $settings"
  "$ini_tool" show "$data/Profiles/Profile_1/profile.ini" | grep -q '^ProfileName=New Profile' \
    || fail "run $run: profile not named New Profile"
  echo "run $run: ok (note pixels $red)"
done
