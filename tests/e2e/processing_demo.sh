#!/usr/bin/env bash
# The whole path of the demo set-up through the real program under Xvfb,
# with both simulators: a second start refused, Import Invoices, the
# import's error report, Next, Click to Process Invoices, Process Invoices,
# Yes, the run, "Done", the run's error report, Past Transactions with
# its declines filtered, one copied and exported as CSV, Exit.
# Then the gateway's request log and its transaction report are checked
# against the tables the program wrote: every sale recorded once, no order
# approved twice, approvals marked paid, declines failed, the vault error's
# customer not charged, nothing left open in the charge journal.
#   processing_demo.sh PELLUCAN PELLUCAN_INI SW21_SIM GATEWAY_SIM E2E_TABLES DEMO_PROFILE_SCRIPT OUTPUT_FOLDER
set -euo pipefail

pellucan=$1
ini_tool=$2
sim_bin=$3
gateway_bin=$4
tables_tool=$5
demo_profile=$6
out=$7

# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
e2e_in_xvfb "$0" "$@"
e2e_prepare
# The demo dataset's dates are written the United States way (the
# system short date of the United States: 12/1/2026).
unset LC_ALL LC_TIME LC_NUMERIC LC_MONETARY
export LANG=en_US.UTF-8

pid=""
second=""
sim=""
gateway=""
cleanup() {
  for p in $pid $second; do kill "$p" 2>/dev/null || true; done
  for p in $sim $gateway; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

start_sim() { # BINARY NAME
  "$1" --port 0 --state-file "$out/$2.json" --request-log "$out/$2-requests.log" >"$out/$2.out" 2>&1 &
}
start_sim "$sim_bin" sw21
sim=$!
start_sim "$gateway_bin" gateway
gateway=$!
for _ in $(seq 300); do
  [ -s "$out/sw21.json" ] && [ -s "$out/gateway.json" ] && break
  sleep 0.1
done
[ -s "$out/sw21.json" ] && [ -s "$out/gateway.json" ] || fail "the simulators did not start"
field() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$out/$1.json" "$2"; }
gateway_host="127.0.0.1:$(field gateway port)"
bash "$demo_profile" "$ini_tool" "$XDG_DATA_HOME/pellucan4" "$(field sw21 port)" "$(field sw21 fingerprint)" \
  "$gateway_host" "$(field gateway fingerprint)"
profile="$XDG_DATA_HOME/pellucan4/Profiles/Profile_1/profile.ini"

"$pellucan" >"$out/pellucan.log" 2>&1 &
pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Pellucan - ' | head -n 1) || fail "no main window"
# Splash (1.5 s) gone and the start-up timer done.
sleep 3
eval "$(xdotool getwindowgeometry --shell "$wid")"
click() { xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1; sleep 1; }
key() { xdotool key --clearmodifiers "$@"; sleep 0.5; }
# Waits for a visible window whose title matches $1, focuses it, prints its id.
window() {
  local w
  w=$(timeout "${2:-60}" xdotool search --sync --onlyvisible --name "$1" | grep -v "^$wid\$" | head -n 1) || return 1
  sleep 0.5
  xdotool windowfocus --sync "$w" 2>/dev/null || true
  echo "$w"
}

# A second start on the same data folder says so and ends.
"$pellucan" >"$out/second.log" 2>&1 &
second=$!
window '^Pellucan v4$' 30 >/dev/null || fail "the second start showed no message"
import -window root "$out/0-already-running.png"
key Return
for _ in $(seq 50); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
kill -0 "$second" 2>/dev/null && fail "the second start did not end"
wait "$second" || fail "the second start ended with $?"
second=""
kill -0 "$pid" 2>/dev/null || fail "the first program ended"

click 90 105     # Import Invoices in the left column
key Return       # Enter in the date field: Next, the import starts
window '^Export Data Error Report$' >/dev/null || fail "no import error report"
import -window root "$out/1-import-report.png"
key alt+c        # Close
xdotool windowfocus --sync "$wid" 2>/dev/null || true
click 721 479    # Next: the Finished screen
import -window root "$out/2-finished.png"
click 273 86     # Click to Process Invoices

processing=$(window '^Process invoices with Payscape') \
  || fail "no processing window: $(xdotool search --name . getwindowname %@ 2>/dev/null | tr '\n' '|')"
[ "$(xdotool getwindowname "$processing")" = "Process invoices with Payscape (12/1/2026)" ] \
  || fail "processing window title: $(xdotool getwindowname "$processing")"
import -window root "$out/3-processing.png"
key alt+p        # Process Invoices
window '^Pellucan v4$' >/dev/null || fail "no confirmation"
import -window root "$out/4-confirm.png"
key alt+y        # Yes: the run
window '^Pellucan v4$' 120 >/dev/null || fail "no Done box"
import -window root "$out/5-done.png"
key Return
window '^Export Data Error Report$' >/dev/null || fail "no run error report"
import -window root "$out/6-run-report.png"
key alt+c
xdotool windowfocus --sync "$processing" 2>/dev/null || true
sleep 0.5
import -window root "$out/7-after-run.png"
key Escape       # closes the processing window
xdotool search --onlyvisible --name '^Process invoices with Payscape' >/dev/null 2>&1 \
  && fail "the processing window did not close"

xdotool windowfocus --sync "$wid" 2>/dev/null || true
click 90 140     # Past Transactions
window '^Payscape - Results for last six months$' >/dev/null || fail "no past transactions window"
import -window root "$out/8-past-transactions.png"
# The run's declines: Declined in the response filter, the first detail
# (the newest decline's invoice number) copied, what is shown exported.
key alt+r
key Down Down    # All -> Approved -> Declined
key Tab
key ctrl+c
xclip -o -selection clipboard >"$out/copied.txt" 2>/dev/null || true
import -window root "$out/9-declined.png"
key alt+e
window '^Export CSV$' 30 >/dev/null || fail "no save dialog"
key ctrl+a
xdotool type --delay 60 "$out/declined"   # the dialog adds .csv
sleep 0.4
key Return
for _ in $(seq 50); do [ -s "$out/declined.csv" ] && break; sleep 0.1; done
[ -s "$out/declined.csv" ] || fail "no declined.csv"
key Escape

e2e_press_exit "$wid" || fail "the program did not end on Exit"
[ "$e2e_status" -eq 0 ] || fail "the program ended with $e2e_status"

"$tables_tool" "$profile" >"$out/tables.txt" || fail "the tables cannot be read"
curl -s -k "https://$gateway_host/api/query.php?username=pellucan-demo&password=gw-demo-pass" \
  >"$out/transactions.xml" || fail "no transaction report"
python3 - "$out/tables.txt" "$out/gateway-requests.log" "$out/transactions.xml" "$out/declined.csv" "$out/copied.txt" <<'PY' || fail "the run's record does not match the gateway's"
import collections, json, sys, xml.etree.ElementTree as ET
invoices, results, open_charges = {}, [], []
for line in open(sys.argv[1], encoding='utf-8'):
    kind, *rest = line.split()
    if kind == 'invoice':
        invoices[rest[0]] = (rest[1], int(rest[2]))
    elif kind == 'result':
        results.append((rest[0], int(rest[1]), int(rest[2]), rest[3] if len(rest) > 3 else ''))
    elif kind == 'open':
        open_charges.append(rest[0])
sales = [dict(r['fields']) for r in map(json.loads, open(sys.argv[2])) if r['path'] == '/api/transact.php']
lookups = [dict(r['fields']) for r in map(json.loads, open(sys.argv[2])) if r['path'] == '/api/query.php']
gateway = [{c.tag: c.text or '' for c in t} for t in ET.parse(sys.argv[3]).getroot().iter('transaction')]

assert not open_charges, open_charges
assert sales, 'no sale'
# Every sale the gateway made is recorded once, with its answer.
recorded = collections.Counter(r[3] for r in results)
for t in gateway:
    assert recorded[t['transaction_id']] == 1, ('not recorded once', t)
assert len(results) == len(gateway) == len(sales), (len(results), len(gateway), len(sales))
approved = collections.Counter(t['order_id'] for t in gateway if t['response'] == '1')
assert max(approved.values()) == 1, 'an order approved twice'
day = {no for no, (date, _) in invoices.items() if date == '12/01/2026'}
for no in day:
    answers = [r for r in results if r[0] == no]
    if any(r[1] == 1 for r in answers):
        assert invoices[no][1] == 1, ('approved, not marked paid', no)
    elif answers:
        assert invoices[no][1] == 2, ('failed, not marked', no)
assert any(r[1] == 2 for r in results), 'no decline in the demo'
assert approved, 'no approval in the demo'
# The customer whose vault lookup fails is asked but never charged.
assert any(l.get('customer_vault_id') == 'AR_70105' for l in lookups), 'the vault error customer was not asked'
assert not any(s.get('customer_vault_id') == 'AR_70105' for s in sales), 'the vault error customer was charged'
# Skipped invoices: of the day, not paid before, no sale.
charged = {s['orderid'] for s in sales}
assert any(no not in charged and invoices[no][1] == 0 for no in day), 'no skipped invoice'
# The window's export of the declines is the results table's declines,
# newest first, and the copied detail is the newest one's invoice number.
import csv
with open(sys.argv[4], newline='', encoding='utf-8') as f:
    exported = list(csv.DictReader(f, strict=True))
declined = sorted((r[0], r[2], r[3]) for r in results if r[1] == 2)
assert sorted((e['InvoiceNo'], int(e['ResponseCode']), e['TransactionID']) for e in exported) == declined, \
    (exported, declined)
assert all(e['Response'] == '2' for e in exported), exported
copied = open(sys.argv[5], encoding='utf-8').read().strip()
assert copied == exported[0]['InvoiceNo'], (copied, exported[0])
print('%d sales, %d approved, %d declined, %d invoices of the day'
      % (len(sales), len(approved), len(exported), len(day)))
PY
grep -q 'Run Summary: Approved ' "$XDG_DATA_HOME"/pellucan4/Logs/Pellucan_*.log || fail "no run summary in the traffic log"
grep -q 'Problem Invoices:' "$XDG_DATA_HOME"/pellucan4/Logs/Pellucan_*.log || fail "no problem list in the traffic log"
echo "processing demo passed"
