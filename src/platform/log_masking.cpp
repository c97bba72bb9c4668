/*
 * Scrubs card numbers and secret form-field values out of text before it is logged. MaskFormFields
 * finds each field name in any letter case and replaces the value up to the next '&' or
 * whitespace. MaskCardRuns scans for digit runs joined by single blanks or hyphens and masks the
 * middle digits of runs with 13 to 19 digits. Both work on a copy and leave every character
 * outside a masked span in place.
 */
#include "platform/log_masking.h"

namespace LogMasking {
namespace {

// These bounds count digits only; the blanks and hyphens inside a run are not counted.
constexpr int kMinCardDigits = 13;
constexpr int kMaxCardDigits = 19;

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isJoiner(QChar c)
{
    return c == u' ' || c == u'-';
}

} // namespace

QString KeepLastFour(const QString &number)
{
    QString out = number;
    // The loop stops four characters short of the end, so "123456" becomes "XX3456" and a text of
    // four or fewer characters comes back unchanged.
    for (qsizetype i = 0; i + 4 < out.size(); ++i)
        out[i] = u'X';
    return out;
}

QString MaskCardRuns(const QString &text)
{
    QString out = text;
    qsizetype i = 0;
    while (i < out.size()) {
        if (!isDigit(out.at(i))) {
            ++i;
            continue;
        }
        // One run: digits, a single joiner between two digits.
        const qsizetype start = i;
        qsizetype end = i;
        int digits = 0;
        while (end < out.size()) {
            if (isDigit(out.at(end))) {
                ++digits;
                ++end;
            } else if (isJoiner(out.at(end)) && end + 1 < out.size() && isDigit(out.at(end + 1))) {
                ++end;
            } else {
                break;
            }
        }
        // Example: "4111 1111 1111 1111" has 16 digits, so digits 3 to 12 become X and the result
        // is "41XX XXXX XXXX 1111".
        if (digits >= kMinCardDigits && digits <= kMaxCardDigits) {
            int seen = 0;
            for (qsizetype k = start; k < end; ++k) {
                if (!isDigit(out.at(k)))
                    continue;
                ++seen;
                if (seen > 2 && seen <= digits - 4)
                    out[k] = u'X';
            }
        }
        // Resuming after the whole run means a run of 20 or more digits is never rescanned from
        // its middle and partly masked.
        i = end;
    }
    return out;
}

QString MaskFormFields(const QString &text)
{
    static const QString kNames[] = {QStringLiteral("password="), QStringLiteral("ccnumber="),
                                     QStringLiteral("checkaccount=")};
    QString out = text;
    for (const QString &name : kNames) {
        qsizetype at = 0;
        while ((at = out.indexOf(name, at, Qt::CaseInsensitive)) >= 0) {
            // A whole field name: at the start or after a separator.
            const bool whole = at == 0 || !out.at(at - 1).isLetterOrNumber();
            const qsizetype value = at + name.size();
            qsizetype end = value;
            while (end < out.size() && out.at(end) != u'&' && !out.at(end).isSpace())
                ++end;
            if (whole && end > value) {
                // The names are all lower case and only "password=" starts with 'p', so it alone
                // gets the fixed mask, which also hides the password's length.
                const QString masked = name.startsWith(u'p') ? QStringLiteral("********")
                                                             : KeepLastFour(out.mid(value, end - value));
                out.replace(value, end - value, masked);
                // The replacement can be longer or shorter than the value, so end is moved to its
                // end and the next search starts after it.
                end = value + masked.size();
            }
            at = end;
        }
    }
    return out;
}

} // namespace LogMasking
