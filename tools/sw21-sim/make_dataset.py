#!/usr/bin/env python3
"""Writes a dataset for sw21-sim: agreements of one billing run for the eleven
agreement queries, a day of invoices with card and bank payment data, and the
accounts behind them. Deterministic for a given seed.

    tools/sw21-sim/make_dataset.py                      # the committed demo dataset
    tools/sw21-sim/make_dataset.py --agreements 20000 --output /tmp/big.json
"""

import argparse
import datetime
import json
import os
import random
import sys

FIRST_NAMES = [
    "James", "Mary", "Robert", "Patricia", "John", "Jennifer", "Michael", "Linda", "David",
    "Elizabeth", "William", "Barbara", "Richard", "Susan", "Joseph", "Jessica", "Thomas",
    "Sarah", "Charles", "Karen", "Christopher", "Nancy", "Daniel", "Lisa", "Matthew", "Betty",
    "Anthony", "Margaret", "Mark", "Sandra", "Donald", "Ashley", "Steven", "Kimberly", "Paul",
    "Emily", "Andrew", "Donna", "Joshua", "Michelle", "Kenneth", "Carol", "Kevin", "Amanda",
    "Brian", "Dorothy", "George", "Melissa", "Timothy", "Deborah", "José", "Zoë",
]
LAST_NAMES = [
    "Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis", "Rodriguez",
    "Martinez", "Hernandez", "Lopez", "Gonzalez", "Wilson", "Anderson", "Thomas", "Taylor",
    "Moore", "Jackson", "Martin", "Lee", "Perez", "Thompson", "White", "Harris", "Sanchez",
    "Clark", "Ramirez", "Lewis", "Robinson", "Walker", "Young", "Allen", "King", "Wright",
    "Scott", "Torres", "Nguyen", "Hill", "Flores", "Green", "Adams", "Nelson", "Baker", "Hall",
    "Rivera", "Campbell", "Mitchell", "Carter", "Roberts", "O'Neil", "Nuñez",
    "Vanderhoeven-Fitzgerald",
]
COMPANIES = [
    "Lakeside Dental Group", "Hill & Sons Bakery", "Northgate Apartments LLC",
    "Riverside Church", "Blue Ridge Veterinary", "Maple Street Diner",
]
STREETS = [
    "Oak St", "Maple Ave", "Cedar Ln", "Pine St", "Elm Dr", "Washington Blvd", "Lake Rd",
    "Hillcrest Dr", "Sunset Ave", "Park Pl", "River Rd", "Meadow Ln",
]
CITIES = [
    ("Springfield", "IL", "627"), ("Columbus", "OH", "432"), ("Franklin", "TN", "370"),
    ("Madison", "WI", "537"), ("Greenville", "SC", "296"), ("Salem", "OR", "973"),
]
PLANS = ["14.95", "19.95", "24.50", "29.95", "34.00", "39.00", "49.95", "59.95", "89.00", "129.00"]
# Real ABA routing numbers of large banks (public), all with a valid check digit.
ROUTING = ["011000015", "021000021", "026009593", "111000025", "122000247", "071000013"]


def luhn_complete(prefix, length, rng):
    digits = prefix + "".join(rng.choice("0123456789") for _ in range(length - len(prefix) - 1))
    total = 0
    for i, ch in enumerate(reversed(digits)):
        d = int(ch)
        if i % 2 == 0:
            d *= 2
            if d > 9:
                d -= 9
        total += d
    return digits + str((10 - total % 10) % 10)


def card(rng):
    brand = rng.choice(["VISA", "VISA", "MasterCard", "AMEX", "Discover"])
    if brand == "VISA":
        return brand, luhn_complete("4", 16, rng)
    if brand == "MasterCard":
        return brand, luhn_complete(rng.choice(["51", "52", "53", "54", "55"]), 16, rng)
    if brand == "AMEX":
        return brand, luhn_complete(rng.choice(["34", "37"]), 15, rng)
    return brand, luhn_complete("6011", 16, rng)


def money(cents):
    return "%d.%02d" % (cents // 100, cents % 100)


def cents(text):
    whole, frac = text.split(".")
    return int(whole) * 100 + int(frac)


def month_before(date):
    year, month = (date.year, date.month - 1) if date.month > 1 else (date.year - 1, 12)
    for day in range(date.day, 0, -1):
        try:
            return datetime.date(year, month, day)
        except ValueError:
            continue
    raise ValueError(date)


def agreements(rng, count, next_billing, last_billing):
    runs = {k: [] for k in ("swAgrProcessDetQuery", "swAgrTermDetQuery", "swAgrNewDetQuery",
                           "swAgrChgToDetQuery", "swAgrChgFromDetQuery")}
    agreement_id = 100001
    for _ in range(count):
        first = rng.choice(FIRST_NAMES)
        last = rng.choice(LAST_NAMES)
        location = rng.randint(10000, 99999)
        amount = rng.choice(PLANS)
        record = {"FirstName": first, "LastName": last, "AgreementID": agreement_id,
                  "LocationID": location, "BillAmount": amount, "NextBilling": next_billing}
        agreement_id += rng.randint(1, 7)
        roll = rng.random()
        if roll < 0.70:
            runs["swAgrProcessDetQuery"].append(record)
        elif roll < 0.78:
            runs["swAgrNewDetQuery"].append(record)
        elif roll < 0.85:
            record["NextBilling"] = last_billing
            runs["swAgrTermDetQuery"].append(record)
        else:
            new_amount = amount
            while new_amount == amount:
                new_amount = rng.choice(PLANS)
            runs["swAgrChgFromDetQuery"].append(record)
            runs["swAgrChgToDetQuery"].append(dict(record, BillAmount=new_amount))
    return runs


def edge_case_invoices(today):
    """Invoices for the import's special cases, appended after the others.
    Written out in full (no random numbers) so that the rest of the data
    stays as it was."""
    this_month = {"CreditCardExpireMonth": today.month, "CreditCardExpireYear": today.year}
    later = {"CreditCardExpireMonth": 6, "CreditCardExpireYear": today.year + 2}

    def card(name, number, expiry=None, **extra):
        return dict({"CreditCardName": name, "CreditCardNumber": number, "PaymentType": "Credit Card",
                     "PaymentMethod": "VISA"}, **(later if expiry is None else expiry), **extra)

    def bank(account, routing, **extra):
        return dict({"CreditCardName": account, "CreditCardNumber": routing, "PaymentType": "EFT",
                     "PaymentMethod": "Checking"}, **extra)

    # (invoice number, payment data and invoice fields, account fields or None for no account)
    cases = [
        (500401, card("Ann O'Neil", "4111111111111111", this_month),  # expires this month: still valid
         {"FirstName": "  Ann ", "LastName": " O'Neil  "}),
        (500402, bank("4455667788", "011000015"),
         {"FirstName": "", "LastName": "", "CompanyName": " Café Zoë Ltd "}),
        (500403, card("Sam Hill", "4111111111111111"), {"FirstName": "", "LastName": ""}),  # "|||"
        ("50040400000000000000000000000000004", card("Long Number", "4111111111111111"),
         {"FirstName": "Lena", "LastName": "Long"}),
        (500405, card("Tex Ritter", "4111111111111111"),
         {"FirstName": "Tex", "LastName": "Ritter", "State": "Texas"}),
        (500406, card("Mo Month", "4111111111111111", {"CreditCardExpireYear": today.year + 1}),
         {"FirstName": "Mo", "LastName": "Month"}),
        (500407, card("Nan Amount", "4111111111111111", PaymentAmount="N/A"),
         {"FirstName": "Nan", "LastName": "Amount"}),
        (500408, card("Sue Fix", "5500-0000-0000-0004-001", PaymentMethod="MasterCard"),
         {"FirstName": "Sue", "LastName": "Fix"}),
        (500409, card("Lu Hn", "4111111111111112"), {"FirstName": "Lu", "LastName": "Hn"}),
        (500410, card("Max Long", "55000000000000041", PaymentMethod="MasterCard"),
         {"FirstName": "Max", "LastName": "Long"}),
        (500411, card("Amy Ex", "3782822463100051", PaymentMethod="AMEX"), {"FirstName": "Amy", "LastName": "Ex"}),
        (500412, card("Di Short", "601111111111111", PaymentMethod="Discover"),
         {"FirstName": "Di", "LastName": "Short"}),
        (500413, card("Una Known", "9111111111111111", PaymentMethod="Other"),
         {"FirstName": "Una", "LastName": "Known"}),
        (500414, bank("S987654321", "021000021"), {"FirstName": "Sid", "LastName": "Saver"}),
        (500415, bank("011000015", "1234567890"), {"FirstName": "Rae", "LastName": "Versed"}),
        (500416, bank("11223344", "627021000021"), {"FirstName": "Pia", "LastName": "Prefix"}),
        (500417, bank("22334455", "636026009593"), {"FirstName": "Pete", "LastName": "Prefix"}),
        (500418, bank("33445566", "637111000025"), {"FirstName": "Pam", "LastName": "Prefix"}),
        (500419, bank("44556677", "699122000247"), {"FirstName": "Paul", "LastName": "Prefix"}),
        (500420, bank("55667788", "011000016"), {"FirstName": "Chad", "LastName": "Check"}),
        (500421, card("Pat Posted", "4111111111111111", IsPosted="true"), {"FirstName": "Pat", "LastName": "Posted"}),
        (500422, card("Pia Posted", "4111111111111111", IsPosted="TRUE"), {"FirstName": "Pia", "LastName": "Posted"}),
        (500423, card("Pam Posted", "4111111111111111", IsPosted="1"), {"FirstName": "Pam", "LastName": "Posted"}),
        (500424, card("Pat Walker", "4111111111111111"), None),  # no AR_BillingCustomerID: no lookup
        (500425, card("José Nuñez", "4111111111111111"),
         {"FirstName": "José", "LastName": "Nuñez", "City": "Española", "State": "NM"}),
    ]
    records, accounts = [], []
    for i, (number, payment, account) in enumerate(cases):
        location, customer = 29001 + i, 79001 + i
        record = {"LocationID": location, "InvoiceNo": number, "PaymentAmount": "42.00",
                  "Address1": "%d Calle Señora" % (10 + i), "Zip": "87532", "AR_BillingCustomerID": customer,
                  "CustomerName": payment["CreditCardName"]}
        record.update(payment)
        if account is None:
            del record["AR_BillingCustomerID"]
        else:
            accounts.append(dict({"LocationID": location, "AR_BillingCustomerID": customer,
                                  "Address1": record["Address1"], "Address2": "", "City": "Santa Fe",
                                  "State": "NM", "Zip": record["Zip"]}, **account))
        records.append(record)
    return records, accounts


def invoices(rng, count, invoice_date, today, edge_cases=True):
    records, accounts = [], []
    invoice_no = 500100
    for i in range(count):
        invoice_no += rng.randint(1, 4)
        location = 20000 + i * 13
        customer = 70000 + i * 7
        city, state, zip_prefix = rng.choice(CITIES)
        first, last = rng.choice(FIRST_NAMES), rng.choice(LAST_NAMES)
        amount = rng.choice(PLANS + ["149.00", "89.50", "215.75"])
        record = {
            "LocationID": location, "InvoiceNo": invoice_no, "PaymentAmount": amount,
            "Address1": "%d %s" % (rng.randint(10, 9999), rng.choice(STREETS)),
            "Zip": "%s%02d" % (zip_prefix, rng.randint(1, 99)),
            "AR_BillingCustomerID": customer,
            "CustomerName": "%s, %s" % (last, first),
        }
        if i % 4 == 3:
            # Bank draft: account number in CreditCardName, routing number in CreditCardNumber.
            account = "%d" % rng.randint(10 ** 7, 10 ** 11)
            if i % 8 == 7:
                account = "S" + account  # savings
            routing = rng.choice(ROUTING)
            if i % 12 == 11:
                routing = "637" + routing  # the 12-character form with a prefix
            if i % 20 == 15 and len(routing) == 9:
                account, routing = routing, account  # entered the wrong way round
            record.update({"CreditCardName": account, "CreditCardNumber": routing,
                           "PaymentType": "EFT", "PaymentMethod": "Checking"})
        else:
            brand, number = card(rng)
            if i % 9 == 4:
                number = "-".join(number[k:k + 4] for k in range(0, len(number), 4))
            year = today.year + rng.randint(0, 4)
            month = rng.randint(today.month if year == today.year else 1, 12)
            record.update({"CreditCardName": "%s %s" % (first, last), "CreditCardNumber": number,
                           "CreditCardExpireMonth": month, "CreditCardExpireYear": year,
                           "PaymentType": "Credit Card", "PaymentMethod": brand})
        records.append(record)

        account = {"LocationID": location, "AR_BillingCustomerID": customer,
                   "FirstName": first, "LastName": last, "Address1": record["Address1"],
                   "Address2": "Apt %d" % rng.randint(1, 40) if i % 5 == 0 else "",
                   "City": city, "State": state, "Zip": record["Zip"]}
        if i % 10 == 6:
            account.update({"FirstName": "", "LastName": "", "CompanyName": rng.choice(COMPANIES)})
        accounts.append(account)

    # A few invoices that the import has to reject or treat specially.
    if count >= 12 and edge_cases:
        records[1].update({"CreditCardExpireMonth": 11, "CreditCardExpireYear": today.year - 1})
        records[2]["PaymentAmount"] = "0.00"
        accounts[5].update({"FirstName": " ", "LastName": "", "CompanyName": ""})
        records[6]["IsPosted"] = "True"
        records[9]["LocationID"] = 0  # no account lookup: the invoice keeps its own name
        accounts = [a for a in accounts if a["AR_BillingCustomerID"] != records[10]["AR_BillingCustomerID"]]
    if edge_cases:
        more_records, more_accounts = edge_case_invoices(today)
        records += more_records
        accounts += more_accounts
    return {invoice_date: records}, accounts


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--agreements", type=int, default=320, help="number of agreements (default 320)")
    parser.add_argument("--invoices", type=int, default=48, help="number of invoices (default 48)")
    parser.add_argument("--billing-date", default="2026-12-01", help="NextBilling, yyyy-mm-dd")
    parser.add_argument("--invoice-date", default="2026-12-01", help="InvoiceDate, yyyy-mm-dd")
    parser.add_argument("--today", default="2026-12-13",
                        help="date the card expiry dates are chosen around, yyyy-mm-dd")
    parser.add_argument("--seed", type=int, default=2026)
    parser.add_argument("--no-edge-cases", action="store_true",
                        help="only ordinary, valid invoices, each with an account (for benchmarks)")
    parser.add_argument("--output", default=os.path.join(here, "demo-dataset.json"))
    args = parser.parse_args()

    rng = random.Random(args.seed)
    next_billing = datetime.date.fromisoformat(args.billing_date)
    last_billing = month_before(next_billing)
    today = datetime.date.fromisoformat(args.today)
    invoice_map, accounts = invoices(rng, args.invoices, args.invoice_date, today, not args.no_edge_cases)

    dataset = {
        "credentials": {
            "agentName": "Pellucan", "agentPassword": "sim-agent", "masterId": "21001",
            "companyNo": "1", "userName": "demo", "userPassword": "demo-pass",
        },
        "serverVersion": "21.3.0",
        "billingRuns": [{
            "nextBilling": next_billing.isoformat(),
            "lastBilling": last_billing.isoformat(),
            "agreements": agreements(rng, args.agreements, next_billing.isoformat(),
                                     last_billing.isoformat()),
        }],
        "invoices": invoice_map,
        "accounts": accounts,
    }
    with open(args.output + ".tmp", "w", encoding="utf-8") as out:
        json.dump(dataset, out, ensure_ascii=False, indent=1)
        out.write("\n")
    os.replace(args.output + ".tmp", args.output)
    run = dataset["billingRuns"][0]["agreements"]
    print("%s: %s, %d invoices" % (args.output,
          ", ".join("%s %d" % (k, len(v)) for k, v in run.items()), len(invoice_map[args.invoice_date])),
          file=sys.stderr)


if __name__ == "__main__":
    main()
