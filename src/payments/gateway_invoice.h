#pragma once

#include "platform/currency.h"

#include <QString>

class MemoryTable;

// What the gateway client reads of one invoice of the profile's invoice
// table.
struct GatewayInvoice
{
    QString invoiceNo;
    // -1 when the server gave none.
    int billingCustomerId = -1;
    // "First|||Last", "Company|C" or a plain name.
    QString customerName;
    Currency paymentAmount;
    QString address1;
    QString address2;
    QString city;
    QString state;
    QString zip;
    QString paymentMethod;
    // 1 bank account, 2 card, anything else no usable payment data.
    int serviceType = 0;
    // The card number, or for a bank account the routing number.
    QString creditCardNumber;
    // The card holder's name, or for a bank account the account number.
    QString creditCardName;
    int creditCardExpireMonth = 0;
    int creditCardExpireYear = 0;
    // 0 open, 1 paid, 2 the last charge failed.
    int finalized = 0;

    // The invoice in `row` of a table with the invoice table's columns.
    static GatewayInvoice fromRow(const MemoryTable &table, int row);

    // Card or bank data that may be used to add or update a vault record:
    // number and name both given, and the number not masked.
    bool HasUsableAccountData() const;
};

// A number shown with its middle left out ("4111..1111").
bool IsMaskedNumber(const QString &number);

// The customer's key in the vault: the prefix and the id in decimal.
QString VaultIdOf(const QString &prefix, int billingCustomerId);
