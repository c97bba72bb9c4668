/*
 * Writes one entry per call to a daily traffic log under the data folder, masking sensitive values
 * first. WriteTrafficLog gets the path from TrafficLogFileName, which also creates the Logs
 * folder. It then runs the message through MaskCardNumbers, MaskAccountNumbers, MaskPasswords and
 * finally LogMasking::MaskPaymentData. The three element maskers share maskElements, which finds
 * each open and close tag pair and rewrites only the content between them. A file that did not
 * exist gets restricted permissions and a header before its first entry.
 */
#include "server/sw21_traffic_log.h"

#include "platform/clock.h"
#include "platform/data_permissions.h"
#include "platform/errors.h"
#include "platform/log_masking.h"
#include "platform/platform.h"
#include "platform/regional_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kPasswordMask = QStringLiteral("********");

// Calls edit(content) for each element `tag` that has a closing tag and
// puts its result in place of the content.
template <typename Edit>
QString maskElements(const QString &text, const QString &tag, Edit edit)
{
    // Only the bare form <tag> matches; a tag carrying attributes or a prefix is not found, and
    // its content is left unchanged.
    const QString open = u'<' + tag + u'>';
    const QString close = QStringLiteral("</") + tag + u'>';
    QString out = text;
    qsizetype from = 0;
    while (true) {
        const qsizetype start = out.indexOf(open, from);
        if (start < 0)
            break;
        const qsizetype content = start + open.size();
        // The close is searched from the content start, so a nested element of the same name pairs
        // with the first close found.
        const qsizetype end = out.indexOf(close, content);
        if (end < 0)
            break;
        const QString masked = edit(out.mid(content, end - content));
        out.replace(content, end - content, masked);
        // The scan resumes using the masked length, because an edit can change the size (the
        // password mask always has eight characters). Masked text is therefore never scanned
        // again.
        from = content + masked.size() + close.size();
    }
    return out;
}

// Digits, blanks and hyphens with at least one digit, after an optional
// savings mark "S" (a card holder's name is never that).
bool isAccountNumber(const QString &content)
{
    // Surrounding whitespace is ignored. "S 1234-5678" passes, "Sam" fails at the a, and "S" or "-
    // -" fails because it has no digit.
    const QString text = content.trimmed();
    const qsizetype from = text.startsWith(u'S', Qt::CaseInsensitive) ? 1 : 0;
    bool digit = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (c != u' ' && c != u'-')
            return false;
    }
    return digit;
}

} // namespace

QString MaskCardNumbers(const QString &text)
{
    return maskElements(text, QStringLiteral("CreditCardNumber"), [](QString content) {
        // For example, 4111111111111111 (sixteen characters) keeps 41 and 1111 and gets ten X's:
        // 41XXXXXXXXXX1111. Content of six characters or fewer is left whole.
        if (content.size() > 6) {
            for (qsizetype i = 2; i < content.size() - 4; ++i)
                content[i] = u'X';
        }
        return content;
    });
}

QString MaskAccountNumbers(const QString &text)
{
    const auto mask = [](const QString &content) {
        // Only content that looks like a number is handed to KeepLastFour; a real holder or
        // customer name passes through unchanged.
        return isAccountNumber(content) ? LogMasking::KeepLastFour(content) : content;
    };
    QString out = text;
    for (const QString &element : {QStringLiteral("CreditCardName"), QStringLiteral("CustomerName"),
                                   QStringLiteral("check_account")})
        out = maskElements(out, element, mask);
    return out;
}

QString MaskPasswords(const QString &text)
{
    // An empty password element stays empty, so the log still shows that no password was sent.
    const auto mask = [](const QString &content) { return content.isEmpty() ? content : kPasswordMask; };
    return maskElements(maskElements(text, QStringLiteral("AgentPassword"), mask), QStringLiteral("UserPassword"),
                        mask);
}

QString TrafficLogFileName(const QString &dataFolder)
{
    // The folder is appended without a separator, so dataFolder must already end in one.
    const QString folder = dataFolder + QStringLiteral("Logs");
    if (!makeDataFolder(folder))
        throw PelIoError(QStringLiteral("Cannot create the folder \"%1\".").arg(folder));
    // The yyyyMMdd date from the platform clock starts a new file each day and keeps the names
    // sortable.
    return folder + QStringLiteral("/Pellucan_") + Platform::clock().today().toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".log");
}

void WriteTrafficLog(const QString &dataFolder, const QString &message)
{
    const QString path = TrafficLogFileName(dataFolder);
    const RegionalSettings &regional = Platform::regional();
    // The time is read once, so the header date and the entry stamp come from the same instant.
    const QDateTime now = Platform::clock().now();

    QFile file(path);
    QByteArray text;
    // A missing file is created, restricted and given the header; an existing file is only
    // appended to.
    if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw PelIoError(QStringLiteral("Cannot create \"%1\": %2").arg(path, file.errorString()));
        // The log holds the conversation with the server: owner only.
        file.setPermissions(dataFilePermissions(QFileInfo(path).absolutePath()));
        text = "--- Pellucan Log for: " + regional.formatDate(now.date()).toUtf8() +
               " ---------------------\r\n\r\n";
    } else if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        throw PelIoError(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
    }
    const QString stamp = regional.formatDateTime(now);
    // The element maskers run before LogMasking's general pass, which then sees text that is
    // already partly masked.
    text += (stamp + QStringLiteral(" - ") + LogMasking::MaskPaymentData(MaskPasswords(MaskAccountNumbers(MaskCardNumbers(message))))).toUtf8() + "\r\n";
    // A short write or a failed flush throws, so a partly written entry is reported rather than
    // lost silently.
    if (file.write(text) != text.size() || !file.flush())
        throw PelIoError(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
    file.close();
}
