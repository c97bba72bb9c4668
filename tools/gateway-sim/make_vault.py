#!/usr/bin/env python3
"""Writes the demo vault of gateway-sim from the SW21 simulator's demo
dataset, so that a demo run of its invoices meets every vault status:

    tools/gateway-sim/make_vault.py        # rewrites tools/gateway-sim/demo-vault.json

Customers of the day's invoices are stored with the invoice's card or bank
account unless the tables below give them another part to play.
"""

import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DATASET = os.path.join(HERE, "..", "sw21-sim", "demo-dataset.json")

PREFIX = "AR_"
ABSENT = {70007, 70119, 70231, 79001, 79002, 79025}  # added by their first sale
NO_ACCOUNT = {70042, 70077}                          # stored without card or bank account
BLANK_NAMES = {70056, 79005}                         # stored without any name
LOWER_CASE_ID = {70021, 79014}                       # stored as "ar_..."
VAULT_ERRORS = {70105: "Customer vault temporarily unavailable"}
OUTCOMES = {
    70112: {"code": 202, "text": "Insufficient funds"},
    70168: {"code": 223, "text": "Expired card"},
    70245: {"code": 300, "text": "Invalid ABA number"},
}
AMOUNT_OUTCOMES = {"13.13": {"code": 201, "text": "Do not honor"}}


def digits(text):
    return "".join(ch for ch in text if ch.isdigit())


def payment(invoice):
    name, number = invoice.get("CreditCardName", ""), invoice.get("CreditCardNumber", "")
    if not name or not number:
        return {}
    if invoice.get("PaymentType") == "EFT":
        account, routing = digits(name), number
        if len(routing) == 12 and routing[:3] in ("627", "636", "637", "699"):
            routing = routing[3:]
        if len(account) == 9 and len(routing) != 9:  # entered the wrong way round
            account, routing = digits(routing), account
        return {"check_account": account, "check_aba": routing,
                "account_holder_type": "personal", "account_type": "checking"}
    return {"cc_number": number.replace("-", ""),
            "cc_exp": "%02d%02d" % (invoice.get("CreditCardExpireMonth", 0),
                                    invoice.get("CreditCardExpireYear", 0) % 100)}


def customer(invoice, account):
    cid = invoice["AR_BillingCustomerID"]
    record = {"customer_vault_id": ("ar_%d" if cid in LOWER_CASE_ID else PREFIX + "%d") % cid}
    first, last = account.get("FirstName", "").strip(), account.get("LastName", "").strip()
    company = account.get("CompanyName", "").strip()
    if cid in BLANK_NAMES:
        first, last, company = "", " ", ""
    record.update({"first_name": first, "last_name": last})
    if company:
        record["company"] = company
    for key, source in (("address_1", "Address1"), ("address_2", "Address2"), ("city", "City"),
                        ("state", "State"), ("postal_code", "Zip")):
        if account.get(source):
            record[key] = account[source]
    record["country"] = "US"
    if cid not in NO_ACCOUNT:
        record.update(payment(invoice))
        if "check_account" in record:
            record["check_name"] = (first + " " + last).strip() or company
    return record


def main():
    with open(DATASET, encoding="utf-8") as f:
        dataset = json.load(f)
    accounts = {a["AR_BillingCustomerID"]: a for a in dataset["accounts"]}
    customers, seen = [], set()
    for day in sorted(dataset["invoices"]):
        for invoice in dataset["invoices"][day]:
            cid = invoice.get("AR_BillingCustomerID")
            if cid is None or cid in ABSENT or cid in seen:
                continue
            seen.add(cid)
            customers.append(customer(invoice, accounts.get(cid, {})))
    # Customers without invoices today, one of another profile's prefix.
    customers.append({"customer_vault_id": "XY_70000", "first_name": "Other", "last_name": "Profile",
                      "cc_number": "4111111111111111", "cc_exp": "1029"})
    customers.append({"customer_vault_id": PREFIX + "69993", "company": "Hill & Sons Bakery",
                      "address_1": "4 Mill Rd", "city": "Salem", "state": "OR", "postal_code": "97301",
                      "country": "US", "cc_number": "5555555555554444", "cc_exp": "0628"})
    vault = {
        "merchant": {"username": "pellucan-demo", "password": "gw-demo-pass"},
        "testAccount": {"username": "demo", "password": "vorpalix"},
        "customers": customers,
        "outcomes": {"customers": {PREFIX + str(c): o for c, o in OUTCOMES.items()},
                     "amounts": AMOUNT_OUTCOMES},
        "vaultErrors": {PREFIX + str(c): t for c, t in VAULT_ERRORS.items()},
    }
    with open(os.path.join(HERE, "demo-vault.json"), "w", encoding="utf-8") as f:
        json.dump(vault, f, indent=1, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
