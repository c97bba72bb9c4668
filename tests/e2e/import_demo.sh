#!/usr/bin/env bash
# The import path of the demo set-up through the real program under Xvfb:
# Import Invoices, the date the profile offers, Next; the error report
# comes up, is printed into a PDF through the print dialog and closed; then
# Exit. Checks the printed report (the dataset's invalid invoices), the
# conversation the simulator saw, and the rows the invoice table holds
# after the program has ended, read back through pellucan_core.
#   import_demo.sh PELLUCAN PELLUCAN_INI SW21_SIM INVOICE_ROWS DEMO_PROFILE_SCRIPT OUTPUT_FOLDER
set -euo pipefail

pellucan=$1
ini_tool=$2
sim_bin=$3
rows_tool=$4
demo_profile=$5
out=$6

# shellcheck source=e2e_lib.sh
source "$(dirname "$0")/e2e_lib.sh"
e2e_in_xvfb "$0" "$@"
e2e_prepare
# The demo dataset's dates are written the United States way.
unset LC_ALL LC_TIME LC_NUMERIC LC_MONETARY
export LANG=en_US.UTF-8
# No printer queue: the print dialog offers a PDF file in the home folder.
export CUPS_SERVER=/nonexistent
export HOME="$out/home"
mkdir -p "$HOME"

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
profile="$XDG_DATA_HOME/pellucan4/Profiles/Profile_1/profile.ini"

"$pellucan" >"$out/pellucan.log" 2>&1 &
pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Pellucan - ' | head -n 1) || fail "no main window"
# Splash (1.5 s) gone and the start-up timer done.
sleep 3
eval "$(xdotool getwindowgeometry --shell "$wid")"
click() { xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1; sleep 1; }

click 90 105     # Import Invoices in the left column
import -window root "$out/1-invoice-date.png"
xdotool key --clearmodifiers Return   # Enter in the date field: Next, the import starts

report=$(timeout 60 xdotool search --sync --onlyvisible --name '^Export Data Error Report$' | head -n 1) \
  || fail "no error report"
sleep 0.5
import -window root "$out/2-error-report.png"
xdotool windowfocus --sync "$report" 2>/dev/null || true
xdotool key --clearmodifiers alt+p    # Print Report
dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^Print' | grep -v "^$report\$" | head -n 1) \
  || fail "no print dialog"
sleep 0.5
import -window root "$out/3-print-dialog.png"
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key --clearmodifiers Return   # print into the file the dialog offers
sleep 2
xdotool windowfocus --sync "$report" 2>/dev/null || true
xdotool key --clearmodifiers alt+c    # Close
sleep 1
xdotool search --onlyvisible --name '^Export Data Error Report$' >/dev/null 2>&1 && fail "the report did not close"
import -window root "$out/4-imported.png"

e2e_press_exit "$wid" || fail "the program did not end on Exit"
[ "$e2e_status" -eq 0 ] || fail "the program ended with $e2e_status"

# The printed report: its header and every invalid invoice of the demo day.
pdf=$(find "$HOME" -name '*.pdf' | head -n 1)
[ -n "$pdf" ] || fail "nothing was printed"
pdftotext -layout "$pdf" "$out/report.txt"
grep -q 'Pellucan - Export Data Error Report' "$out/report.txt" || fail "printed report without its header"
for line in 'Invoice #: | Problem(s) with invoice:' '500105     | Card has expired' \
    '500108     | Payment amount is: $0.00' '500115     | Customer name is blank' \
    '500403     | Customer name is blank' '500407     | Payment amount is: $0.00'; do
  grep -q -F -- "$line" "$out/report.txt" || fail "printed report lacks: $line"
done
[ "$(grep -c -E '^ *[0-9]{6} +\|' "$out/report.txt")" -eq 5 ] || fail "the printed report lists other invoices"

# The conversation: one invoice query, an account query for each invoice
# with both identifiers, the session closed at the end.
[ "$(grep -c '<swAgrCSVQuery ' "$out/requests.log")" -eq 1 ] || fail "not one invoice query"
grep -q '<InvoiceDate>2026-12-01</InvoiceDate>' "$out/requests.log" || fail "the query did not carry the date"
[ "$(grep -c '<AccountInfoQuery>' "$out/requests.log")" -eq 71 ] || fail "not 71 account queries"
grep -q '<EndSession>' "$out/requests.log" || fail "the session was not closed"

# The table the program wrote when it ended.
"$rows_tool" "$profile" >"$out/rows.tsv" || fail "the invoice table cannot be read"
[ "$(wc -l <"$out/rows.tsv")" -eq 68 ] || fail "the table holds $(wc -l <"$out/rows.tsv") rows, not 68"
for no in 500105 500108 500115 500403 500407; do
  grep -q "^$no	" "$out/rows.tsv" && fail "invalid invoice $no was stored"
done
expect_row() {
  grep -q -x -F -- "$1" "$out/rows.tsv" || fail "no row: $1 (see rows.tsv)"
}
#         InvoiceNo LocationID Month Year Customer Date PaymentAmount CardName CardNumber CustomerName
#         Address1 Address2 City State Zip PaymentType PaymentMethod ServiceType VaultType Finalized
expect_row "500401	29001	12	2026	79001	2026-12-01	42.00	Ann O'Neil	4111111111111111	Ann|||O'Neil	10 Calle Señora		Santa Fe	NM	87532	Credit Card	VISA	2	0	0"
expect_row "500402	29002	-1	-1	79002	2026-12-01	42.00	4455667788	011000015	Café Zoë Ltd|C	11 Calle Señora		Santa Fe	NM	87532	EFT	Checking	1	0	0"
expect_row "500415	29015	-1	-1	79015	2026-12-01	42.00	1234567890	011000015	Rae|||Versed	24 Calle Señora		Santa Fe	NM	87532	EFT	Checking	1	0	0"
expect_row "500423	29023	6	2028	79023	2026-12-01	42.00	Pam Posted	4111111111111111	Pam|||Posted	32 Calle Señora		Santa Fe	NM	87532	Credit Card	VISA	2	0	1"
expect_row "500425	29025	6	2028	79025	2026-12-01	42.00	José Nuñez	4111111111111111	José|||Nuñez	34 Calle Señora		Española	NM	87532	Credit Card	VISA	2	0	0"
grep -q -F '500404000000000000000000000000	' "$out/rows.tsv" || fail "the long invoice number was not stored cut"
echo "import demo passed"
