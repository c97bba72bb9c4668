#pragma once

#include "payments/customer_vault.h"
#include "payments/transact_request.h"

class TPelPayscape;
struct GatewayInvoice;

// A composed sale: the request, whether it must not be sent, and for most
// skips the entry text for the error report. A skipped request keeps the
// entries composed before the skip (the run logs its amount).
struct ComposedRequest
{
    TransactRequest request;
    bool skip = false;
    QString skipText;
};

// The sale for an invoice after its vault lookup, with the gateway
// settings of its profile. Never throws for bad data: an amount that is
// not a number is sent as 0.00, and a sale of nothing is skipped.
ComposedRequest ComposeTransactRequest(const GatewayInvoice &invoice, TVaultStatus status,
                                       const TPelPayscape &settings);
