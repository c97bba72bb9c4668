#pragma once

#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// A quick reading of a customer vault report in the plain form gateways
// send: ASCII, elements with attributes, the five named entities, no
// comments, CDATA, processing instructions or DOCTYPE, an XML declaration
// of version 1.0 in UTF-8 at most. It gives what the full XML reading
// gives for such a document; anything else (also anything malformed) is
// left to the full reading, which also words the errors.
struct VaultReportScan
{
    struct Record
    {
        std::array<QString, 19> values;
        std::array<bool, 19> seen{};
    };

    bool vaultError = false;
    QString errorText;
    // Read before an "error_response", if any; dropped with it.
    std::vector<Record> records;
};

// Values are in the vault table's column order.
std::optional<VaultReportScan> ScanPlainVaultReport(QByteArrayView report);
