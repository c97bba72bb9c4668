#!/usr/bin/env bash
# The past transactions window through the real program under Xvfb, on the
# demo data folder with answers recorded the way a processing run records
# them: opens it from Past Transactions, checks the newest answer is
# selected, filters by invoice number, day and response from the keyboard,
# copies a detail and reads it back from the clipboard, exports the shown
# answers as CSV through the save dialog, reads the file with Python's csv
# module, closes the window and exits.
#   past_transactions.sh PELLUCAN PELLUCAN_INI ADD_RESULTS DEMO_PROFILE_SCRIPT OUTPUT_FOLDER
set -euo pipefail

pellucan=$1
ini_tool=$2
add_results=$3
demo_profile=$4
out=$5

# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
e2e_in_xvfb "$0" "$@"
e2e_prepare
# The demo's dates are written the United States way.
unset LC_ALL LC_TIME LC_NUMERIC LC_MONETARY
export LANG=en_US.UTF-8

pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# The demo data folder; no server is asked here, so any port will do.
data="$XDG_DATA_HOME/pellucan4"
bash "$demo_profile" "$ini_tool" "$data" 2143 "$(printf '0%.0s' $(seq 64))"
"$add_results" "$data/Profiles/Profile_1/profile.ini" || fail "could not record the answers"
log_before=$(sha256sum "$data/Profiles/Profile_1/Payscape.Log" | cut -d' ' -f1)

"$pellucan" >"$out/pellucan.log" 2>&1 &
pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Pellucan - ' | head -n 1) || fail "no main window"
sleep 3
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove --sync $((X + 90)) $((Y + 140)) click 1   # Past Transactions

results=$(timeout 30 xdotool search --sync --onlyvisible --name '^Payscape - Results for last six months$' \
  | head -n 1) || fail "no past transactions window"
sleep 1
xdotool windowfocus --sync "$results" 2>/dev/null || true
import -window root "$out/1-opened.png"

key() { xdotool key --clearmodifiers "$@"; sleep 0.4; }
type_text() { xdotool type --delay 60 "$1"; sleep 0.4; }
clipboard() { xclip -o -selection clipboard 2>/dev/null || true; }

# The details show the newest answer: Tab from the response list reaches
# the first detail, Ctrl+C copies it.
key alt+r
key Tab
key ctrl+c
[ "$(clipboard)" = "5012" ] || fail "the newest answer was not selected: '$(clipboard)'"

# Invoice number 12 and the day 12/01/26: three answers; then Declined.
key alt+i
key ctrl+a BackSpace
type_text 12
key alt+d
type_text 120126
import -window root "$out/2-filtered.png"
key alt+r
key Down Down     # All -> Approved -> Declined
key Tab
key ctrl+c
[ "$(clipboard)" = "4112" ] || fail "the declined answer of the day was not shown first: '$(clipboard)'"
# Down the details to the time stamp, copied as shown (the system's short
# date of the United States has no leading zeros).
key Tab
key ctrl+c
[ "$(clipboard)" = "12/1/2026 9:30:09 AM" ] || fail "time stamp copied as '$(clipboard)'"
key alt+r
key Up            # Approved
key Up            # All
import -window root "$out/3-all-responses.png"

# Export what is shown through the save dialog.
key alt+e
dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^Export CSV$' | head -n 1) \
  || fail "no save dialog"
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
sleep 0.5
key ctrl+a
type_text "$out/export"     # the dialog adds .csv
import -window root "$out/4-save-dialog.png"
key Return
for _ in $(seq 50); do [ -s "$out/export.csv" ] && break; sleep 0.1; done
[ -s "$out/export.csv" ] || fail "no export.csv"
import -window root "$out/5-exported.png"

python3 - "$out/export.csv" <<'PY' || fail "the export does not read as expected"
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    raw = f.read()
assert raw.count('\r\n') == raw.count('\n') == 4, 'every line ends in CR LF'
rows = list(csv.reader(raw.splitlines(keepends=True), strict=True))
assert rows[0] == ['InvoiceNo', 'TimeStamp', 'Response', 'ResponseCode', 'ResponseText', 'Authcode',
                   'TransactionID', 'AVSResponse', 'CVVResponse', 'PaymentAmount', 'CustomerName'], rows[0]
assert rows[1:] == [
    ['4012', '12/1/2026 9:30:05 AM', '1', '100', 'SUCCESS', '123456', '8812001', 'Y', 'M', '49.99', 'Ann Lee'],
    ['4112', '12/1/2026 9:30:09 AM', '2', '202', 'Insufficient funds', '', '8812002', 'Y', 'M', '125.00',
     'Acme Heating'],
    ['4120', '12/1/2026 9:31:00 AM', '3', '300', 'Duplicate transaction "REFID:7"', '', '', 'Y', 'M', '75.00',
     'Smith, Jones'],
], rows[1:]
PY

# Escape closes the window; the table was only read.
key Escape
sleep 0.5
xdotool search --onlyvisible --name '^Payscape - Results' >/dev/null 2>&1 && fail "the window did not close"
e2e_press_exit "$wid" || fail "the program did not end on Exit"
[ "$e2e_status" -eq 0 ] || fail "the program ended with $e2e_status"
log_after=$(sha256sum "$data/Profiles/Profile_1/Payscape.Log" | cut -d' ' -f1)
[ "$log_before" = "$log_after" ] || fail "the results file changed"
echo "past transactions passed"
