#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

namespace gatewaysim {

struct Account {
    QString username;
    QString password;
};

// A scripted outcome: the response code and, when given, the answer's text.
struct Outcome {
    int code = 100;
    QString text;
};

// One vault record: the report's element names and their values (full
// card and account numbers; the report masks them).
using Customer = QMap<QString, QString>;

// The gateway's starting state, read from a JSON file (README.md).
struct VaultData {
    Account merchant;
    Account testAccount{QStringLiteral("demo"), QStringLiteral("vorpalix")};
    QList<Customer> customers;
    // Keys: vault ids in upper case; amounts as "12.34".
    QHash<QString, Outcome> customerOutcomes;
    QHash<QString, Outcome> amountOutcomes;
    QHash<QString, QString> vaultErrors;

    // Throws std::runtime_error with a message naming the file.
    static VaultData load(const QString &path);
};

// The element names of a vault record, in the report's order.
const QList<QString> &customerElements();

} // namespace gatewaysim
