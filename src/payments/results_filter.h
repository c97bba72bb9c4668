#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

class MemoryTable;

// The conditions under which the past transactions list shows a gateway
// answer of the results table: part of the invoice number, the calendar
// day of the time stamp and the kind of response. Each condition is off
// while its filter is empty ("All" for the response).
//
// The tests read the stored row bytes directly, so that refiltering a
// large table stays quick.
class ResultsFilter
{
public:
    // The entries of the response list, in its order.
    enum class Response { All = 0, Approved = 1, Declined = 2, Error = 3 };

    // Finds the columns in `table`, which must outlive the filter.
    explicit ResultsFilter(const MemoryTable &table);

    // The invoice filter for what the whole-number edit holds: its value
    // in decimal when greater than 0, else empty ("012" gives "12").
    static QString InvoiceFilterFor(const QString &editText);
    // The date filter for the date edit's text (blanks as blanks): the
    // text when every field of the mask is typed and it reads as a date
    // in the system's date order, else empty. `day` receives the date.
    static QString DateFilterFor(const QString &maskText, QDate *day = nullptr);

    const QString &InvoiceFilter() const { return m_invoiceFilter; }
    const QString &DateFilter() const { return m_dateFilter; }
    Response ResponseFilter() const { return m_response; }
    // Each takes what the edits hold and applies the rules above.
    void SetInvoiceFilter(const QString &editText);
    void SetDateFilter(const QString &maskText);
    void SetResponseFilter(Response response) { m_response = response; }

    // True when the filter is empty; otherwise InvoiceNo, read as a whole
    // number and written in decimal, contains the filter. A number that is
    // not whole matches no filter.
    bool InvoiceMatches(int row) const;
    // True when the filter is empty; otherwise TimeStamp falls on its day.
    bool DateMatches(int row) const;
    bool ResponseMatches(int row) const;
    bool Matches(int row) const { return InvoiceMatches(row) && DateMatches(row) && ResponseMatches(row); }

private:
    const MemoryTable &m_table;
    int m_invoiceCol;
    int m_timeCol;
    int m_responseCol;
    QString m_invoiceFilter;
    QByteArray m_invoiceDigits;
    QString m_dateFilter;
    qint64 m_julianDay = 0;
    Response m_response = Response::All;
};
