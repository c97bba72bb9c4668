#!/usr/bin/env bash
# No secret in any file the program writes. The demo set-up through the real
# program under Xvfb, with API traffic logging switched on: the report built
# and viewed, the invoices imported (one account lookup fails on purpose, so
# the crash reporter writes a report with its attachments) and the error
# report printed, the invoices charged (the gateway answers one sale with a
# text that repeats its card number), the logs and settings sent to support
# (the mail server is out of reach, so the mail program gets them). Then every file of the data
# folder (decrypted where we store it encrypted) and everything the program
# printed, viewed or handed to the mail program is scanned for the demo's
# passwords and every full card and bank account number of the demo data.
#   secrets_scan.sh PELLUCAN PELLUCAN_INI SW21_SIM GATEWAY_SIM SCANNER SOURCE_FOLDER OUTPUT_FOLDER
set -euo pipefail

pellucan=$1
ini_tool=$2
sim_bin=$3
gateway_bin=$4
scanner=$5
source_dir=$6
out=$7

# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
e2e_in_xvfb "$0" "$@"
e2e_prepare
unset LC_ALL LC_TIME LC_NUMERIC LC_MONETARY
export LANG=en_US.UTF-8
export CUPS_SERVER=/nonexistent
export HOME="$out/home"
mkdir -p "$HOME" "$out/bin" "$out/viewed"

# The text editor and the mail program: record what they are given.
cat >"$out/bin/xdg-open" <<EOF
#!/bin/sh
cp "\$1" "$out/viewed/"
EOF
cat >"$out/bin/mail-program" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >"$out/mail.txt"
EOF
chmod +x "$out/bin/xdg-open" "$out/bin/mail-program"
export PATH="$out/bin:$PATH"

pid=""
sims=()
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  for s in "${sims[@]}"; do kill "$s" 2>/dev/null || true; wait "$s" 2>/dev/null || true; done
}
trap cleanup EXIT

start_sim() { # name binary args...
  local name=$1 bin=$2
  shift 2
  "$bin" --port 0 --state-file "$out/$name.json" "$@" >"$out/$name.out" 2>&1 &
  sims+=($!)
  for _ in $(seq 300); do
    [ -s "$out/$name.json" ] && return 0
    sleep 0.1
  done
  fail "the $name simulator did not start"
}
field() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$out/$1.json" "$2"; }
# The account lookup of customer 70000 (invoice 500101) fails with HTTP 500.
start_sim sw21 "$sim_bin" --account-error-for 70000
# The gateway answers one sale with a text that repeats the card number.
start_sim gateway "$gateway_bin" --outcome "AR_70056=300:Card 4984162294866280 refused"
data="$XDG_DATA_HOME/pellucan4"
bash "$source_dir/scripts/demo-profile" "$ini_tool" "$data" "$(field sw21 port)" "$(field sw21 fingerprint)" \
  "127.0.0.1:$(field gateway port)" "$(field gateway fingerprint)"
# Support mail to a port where nothing listens: the mail program takes over.
closed=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$ini_tool" set "$data/pellucan.ini" SupportMail Server 127.0.0.1
"$ini_tool" set "$data/pellucan.ini" SupportMail Port "$closed"
"$ini_tool" set "$data/pellucan.ini" SupportMail MailProgram "$out/bin/mail-program"

"$pellucan" >"$out/pellucan.log" 2>&1 &
pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Pellucan - ' | head -n 1) || fail "no main window"
sleep 3
eval "$(xdotool getwindowgeometry --shell "$wid")"
mx=$X
my=$Y
click() { xdotool mousemove --sync $(($1 + $3)) $(($2 + $4)) click 1; sleep 1; }
main() { click "$mx" "$my" "$1" "$2"; }
focus() { xdotool windowfocus --sync "$1" 2>/dev/null || true; }

# Opens the settings window on its Logging page; $settings is the window.
open_logging_page() {
  main 64 436   # Settings in the left column
  settings=$(timeout 10 xdotool search --sync --onlyvisible --name '^Pellucan Profile Settings' | head -n 1) \
    || fail "no settings window"
  eval "$(xdotool getwindowgeometry --shell "$settings")"
  sx=$X
  sy=$Y
  click "$sx" "$sy" 70 64   # Logging
}
close_settings() {
  click "$sx" "$sy" 70 465  # Ok
  xdotool search --onlyvisible --name '^Pellucan Profile Settings' >/dev/null 2>&1 && fail "the settings window stayed"
  return 0
}

open_logging_page
focus "$settings"
xdotool key --clearmodifiers alt+l   # Log all API traffic
# Qt must have taken the key before the click on Ok, or the box is still off.
sleep 1
import -window root "$out/1-logging-on.png"
close_settings

# The report, built and viewed.
main 700 479   # Welcome: Next
main 571 479   # First step: Build Report
main 721 479   # Report date: Next, the build starts
box=$(timeout 60 xdotool search --sync --onlyvisible --name '^Pellucan v4$' | head -n 1) || fail "no summary box"
focus "$box"
xdotool key --clearmodifiers Return
sleep 1
focus "$wid"
xdotool key --clearmodifiers alt+v   # View Report
sleep 2
[ -s "$out/viewed/Report.txt" ] || fail "the report was not viewed"
import -window root "$out/2-report.png"

# The import, its error report printed.
main 90 105    # Import Invoices
xdotool key --clearmodifiers Return
report=$(timeout 60 xdotool search --sync --onlyvisible --name '^Export Data Error Report$' | head -n 1) \
  || fail "no error report"
sleep 0.5
focus "$report"
xdotool key --clearmodifiers alt+p
dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^Print' | grep -v "^$report\$" | head -n 1) \
  || fail "no print dialog"
sleep 0.5
focus "$dialog"
xdotool key --clearmodifiers Return
sleep 2
focus "$report"
xdotool key --clearmodifiers alt+c
sleep 1
import -window root "$out/3-imported.png"

# The processing run: Next to the Finished screen, its button opens the
# processing window; Process Invoices, Yes, Done, the problem list closed.
focus "$wid"
xdotool key --clearmodifiers alt+n
sleep 1
import -window root "$out/4-finished.png"
main 273 86    # Click to Process Invoices
processing=$(timeout 30 xdotool search --sync --onlyvisible --name '^Process invoices with Payscape' | head -n 1) \
  || fail "no processing window"
focus "$processing"
xdotool key --clearmodifiers alt+p
question=$(timeout 10 xdotool search --sync --onlyvisible --name '^Pellucan v4$' | head -n 1) || fail "no question"
import -window root "$out/5-question.png"
focus "$question"
xdotool key --clearmodifiers alt+y
sleep 1
done_box=$(timeout 120 xdotool search --sync --onlyvisible --name '^Pellucan v4$' | head -n 1) || fail "the run did not end"
sleep 0.5
import -window root "$out/6-done.png"
focus "$done_box"
xdotool key --clearmodifiers Return
problems=$(timeout 10 xdotool search --sync --onlyvisible --name '^Export Data Error Report$' | head -n 1) \
  || fail "no problem list after the run"
sleep 0.5
import -window root "$out/7-problems.png"
focus "$problems"
xdotool key --clearmodifiers alt+c
sleep 1
eval "$(xdotool getwindowgeometry --shell "$processing")"
click "$X" "$Y" 543 426   # Close
xdotool search --onlyvisible --name '^Process invoices with Payscape' >/dev/null 2>&1 \
  && fail "the processing window stayed"

# Logs and settings to support, from the welcome screen: closing the
# settings window shows the current screen afresh, and the import screen
# would import again.
main 67 26     # Welcome
open_logging_page
focus "$settings"
xdotool key --clearmodifiers alt+s   # Send Logs & Settings to Vostrel
for _ in $(seq 100); do
  [ -s "$out/mail.txt" ] && break
  sleep 0.1
done
[ -s "$out/mail.txt" ] || fail "the mail program was not given the logs"
sleep 1
import -window root "$out/4-mail.png"
close_settings

e2e_press_exit "$wid" || fail "the program did not end on Exit"
[ "$e2e_status" -eq 0 ] || fail "the program ended with $e2e_status"

# What the run must have written for the scan to mean something.
log=$(find "$data/Logs" -name 'Pellucan_*.log' | head -n 1)
[ -n "$log" ] || fail "no traffic log"
[ "$("$ini_tool" get "$data/pellucan.ini" LogSettings LogAPITraffic)" = 1 ] || fail "API traffic logging was not switched on"
grep -q -F '<CreditCardNumber>60XXXXXXXXXX0911</CreditCardNumber>' "$log" || fail "the log lacks the invoice answer"
grep -q -F '<CreditCardName>XXXXXX7788</CreditCardName>' "$log" || fail "the log lacks the bank account answer"
grep -q -F '<AgentPassword>********</AgentPassword>' "$log" || fail "the log lacks the connect request"
grep -q -F 'Reason: Card 49XXXXXXXXXX6280 refused' "$log" || fail "the log lacks the problem invoices of the run"
grep -q -F 'Invoice: 500126, Reponse: 3' "$log" || fail "the log lacks the run's gateway lines"
grep -q 'Handled exception' "$data/pellucan.elf" || fail "no crash report"
grep -q -F "Attached: $log" "$data/pellucan.elf" || fail "the crash report did not attach the traffic log"
for f in "$data/pellucan.ini" "$log" "$data/pellucan.elf"; do
  grep -q -F -- "$f" "$out/mail.txt" || fail "the mail lacks $f"
done
pdf=$(find "$HOME" -name '*.pdf' | head -n 1)
[ -n "$pdf" ] || fail "the error report was not printed"
pdftotext -layout "$pdf" "$out/printed.txt"

# The secrets of the demo: passwords, and every card and account number of
# the SW21 dataset and the gateway's vault (routing numbers are public).
python3 - "$source_dir/tools/sw21-sim/demo-dataset.json" "$source_dir/tools/gateway-sim/demo-vault.json" \
  >"$out/secrets.txt" <<'PY'
import json, re, sys
dataset = json.load(open(sys.argv[1]))
vault = json.load(open(sys.argv[2]))
secrets = {dataset['credentials']['agentPassword'], dataset['credentials']['userPassword'],
           vault['merchant']['password'], vault['testAccount']['password']}

def routing(digits):
    if len(digits) == 12 and digits[:3] in ('627', '636', '637', '699'):
        digits = digits[3:]
    d = [int(c) for c in digits]
    return len(d) == 9 and (3 * (d[0] + d[3] + d[6]) + 7 * (d[1] + d[4] + d[7]) + d[2] + d[5] + d[8]) % 10 == 0

def number(text):
    digits = re.sub(r'\D', '', str(text))
    if len(digits) >= 8 and not routing(digits):
        secrets.add(digits)
        if str(text) != digits:
            secrets.add(str(text))

for day in dataset['invoices'].values():
    for invoice in day:
        number(invoice.get('CreditCardNumber', ''))
        name = str(invoice.get('CreditCardName', ''))
        if re.fullmatch(r'\s*[Ss]?[\d\s-]+', name):
            number(name)
for customer in vault['customers']:
    for key in ('cc_number', 'check_account'):
        if key in customer and 'x' not in customer[key].lower():
            number(customer[key])
print('\n'.join(sorted(secrets)))
PY
[ "$(wc -l <"$out/secrets.txt")" -gt 40 ] || fail "too few secrets to look for"

"$scanner" "$out/secrets.txt" "$data" "$out/pellucan.log" "$out/mail.txt" "$out/printed.txt" "$pdf" \
  "$out/viewed/Report.txt" | tee "$out/scan.txt" || fail "secrets found (see scan.txt)"
echo "secrets scan passed"
