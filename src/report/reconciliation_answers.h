#pragma once

#include "report/reconciliation_source.h"

#include <QDomDocument>
#include <QString>

// The report's reading of one SW21 answer, apart from sending the query.
// `query` is the query element's name ("swAgrNewQuery"). A document without
// an answer gives nothing; a refused answer throws the server's message; a
// wrong root, a number that is not one, or fewer records than the answer
// announces throw.
std::optional<SummaryAnswer> ReadSummaryAnswer(const QDomDocument &document, const QString &query);
std::optional<QList<DetailRecord>> ReadDetailAnswer(const QDomDocument &document, const QString &query);
