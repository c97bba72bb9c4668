#!/usr/bin/env bash
# The report path of the demo set-up through the real program under Xvfb:
# the SW21 simulator with its demo dataset, a data folder prepared as
# scripts/run prepares it, then Next, Build Report, Next. Waits for the
# summary box, takes screenshots, presses Exit, and checks the conversation
# the simulator saw: connect, session, the eleven queries in report order,
# and the session closed when the program ended.
#   report_demo.sh PELLUCAN PELLUCAN_INI SW21_SIM DEMO_PROFILE_SCRIPT OUTPUT_FOLDER
set -euo pipefail

pellucan=$1
ini_tool=$2
sim_bin=$3
demo_profile=$4
out=$5

# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
e2e_in_xvfb "$0" "$@"
e2e_prepare
# The demo dataset's dates are written the United States way.
unset LC_ALL LC_TIME LC_NUMERIC LC_MONETARY
export LANG=en_US.UTF-8

pid=""
sim=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
}
trap cleanup EXIT

"$sim_bin" --port 0 --state-file "$out/sim.json" --request-log "$out/requests.log" >"$out/sim.out" 2>&1 &
sim=$!
for _ in $(seq 300); do
  [ -s "$out/sim.json" ] && break
  sleep 0.1
done
[ -s "$out/sim.json" ] || fail "the simulator did not start"
field() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$out/sim.json" "$1"; }
bash "$demo_profile" "$ini_tool" "$XDG_DATA_HOME/pellucan4" "$(field port)" "$(field fingerprint)"

"$pellucan" >"$out/pellucan.log" 2>&1 &
pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Pellucan - ' | head -n 1) || fail "no main window"
# Splash (1.5 s) gone and the start-up timer done.
sleep 3
eval "$(xdotool getwindowgeometry --shell "$wid")"
# Clicks at a point of the main window (its design size is fixed).
click() { xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1; sleep 1; }

click 700 479    # Welcome: Next (the checks pass on the demo profile)
import -window root "$out/1-first-step.png"
click 571 479    # First step: Build Report
import -window root "$out/2-report-date.png"
click 721 479    # Report date: Next, the build starts

box=$(timeout 60 xdotool search --sync --onlyvisible --name '^Pellucan v4$' | head -n 1) || fail "no summary box"
sleep 0.5
import -window root "$out/3-summary.png"
grep -q 'swAgrProcessDetQuery' "$out/requests.log" || fail "the report was not built to its end"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key --clearmodifiers Return
sleep 1
import -window root "$out/4-done.png"

e2e_press_exit "$wid" || fail "the program did not end on Exit"
[ "$e2e_status" -eq 0 ] || fail "the program ended with $e2e_status"

# The conversation, in order: no error box stopped the build.
grep -o -E '<(Connect|BeginSession|EndSession|Disconnect|swAgr[A-Za-z]+Query)[ >]' "$out/requests.log" \
  | tr -d '<> ' >"$out/conversation.txt"
expected="Connect BeginSession swAgrProcessQuery swAgrPreviousQuery swAgrTermQuery swAgrNewQuery \
swAgrChgToQuery swAgrChgFromQuery swAgrTermDetQuery swAgrNewDetQuery swAgrChgToDetQuery \
swAgrChgFromDetQuery swAgrProcessDetQuery EndSession Disconnect"
[ "$(tr '\n' ' ' <"$out/conversation.txt" | sed 's/ $//')" = "$expected" ] \
  || fail "conversation: $(tr '\n' ' ' <"$out/conversation.txt")"
grep -q '<NextBilling>2026-12-01</NextBilling><LastBilling>2026-11-01</LastBilling>' "$out/requests.log" \
  || fail "the queries did not carry the demo dates"
echo "report demo passed"
