/*
 * A single-pass scanner over the report's bytes that either yields the records or returns nullopt
 * so the caller uses the full XML reading instead. run skips an optional declaration and reads
 * exactly one root element. element recurses through the children, passing down the parent's role
 * (root, inside customer_vault, inside a record) and a sink pointer that tells text where to
 * append. A record is added as each customer_vault child opens and is filled through column.
 */
#include "payments/vault_report_scan.h"

#include "payments/customer_vault.h"

#include <cstring>

namespace {

// Deeper documents go to the full reading, which needs no stack for them.
constexpr int kMaxDepth = 32;

bool isNameStart(char c)
{
    // Only ASCII letters and underscore start a name, and a colon is no name character, so
    // prefixed names fall back to the full reading.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool isBlank(char c)
{
    // A carriage return is not a blank here and fails as text too, so a document with CR LF line
    // ends goes to the full reading.
    return c == ' ' || c == '\t' || c == '\n';
}

// What an element's children are to the report.
enum class Role { Document, Root, Vault, Record, Other };

class Scanner
{
public:
    explicit Scanner(QByteArrayView text) : m_p(text.data()), m_end(text.data() + text.size()) {}

    std::optional<VaultReportScan> run()
    {
        // Only these two exact spellings are skipped; any other declaration leaves "<?", whose "?"
        // fails as a name start, so run returns nullopt.
        static constexpr const char *kDeclarations[] = {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                                        "<?xml version=\"1.0\"?>"};
        for (const char *declaration : kDeclarations) {
            if (startsWith(declaration)) {
                m_p += std::strlen(declaration);
                break;
            }
        }
        skipBlanks();
        if (m_p == m_end || *m_p != '<' || !element(1, Role::Document, nullptr))
            return std::nullopt;
        // Nothing but blanks may follow the root element.
        skipBlanks();
        if (m_p != m_end)
            return std::nullopt;
        return std::move(m_scan);
    }

private:
    bool startsWith(const char *text) const
    {
        const size_t n = std::strlen(text);
        return size_t(m_end - m_p) >= n && std::memcmp(m_p, text, n) == 0;
    }

    void skipBlanks()
    {
        while (m_p < m_end && isBlank(*m_p))
            ++m_p;
    }

    bool name(QByteArrayView *out)
    {
        const char *start = m_p;
        if (m_p == m_end || !isNameStart(*m_p))
            return false;
        while (m_p < m_end && isNameChar(*m_p))
            ++m_p;
        *out = QByteArrayView(start, m_p - start);
        return true;
    }

    // Attributes are checked, not kept: the report reads none.
    bool startTagRest(bool *empty)
    {
        // A repeated attribute name makes the tag malformed; it is caught by a linear search over
        // the names already seen in this tag.
        std::vector<QByteArrayView> seen;
        for (;;) {
            const char *before = m_p;
            skipBlanks();
            if (m_p == m_end)
                return false;
            if (*m_p == '>') {
                ++m_p;
                *empty = false;
                return true;
            }
            if (startsWith("/>")) {
                m_p += 2;
                *empty = true;
                return true;
            }
            QByteArrayView attribute;
            // An attribute must be preceded by a blank: if skipBlanks moved nothing, as in
            // a="1"b="2", the tag is rejected.
            if (m_p == before || !name(&attribute))
                return false;
            for (const QByteArrayView other : seen)
                if (other == attribute)
                    return false;
            seen.push_back(attribute);
            skipBlanks();
            if (m_p == m_end || *m_p++ != '=')
                return false;
            skipBlanks();
            if (m_p == m_end || (*m_p != '"' && *m_p != '\''))
                return false;
            const char quote = *m_p++;
            while (m_p < m_end && *m_p != quote) {
                const char c = *m_p++;
                // Inside a value, "<", "&", control bytes other than tab and newline, DEL and
                // every non-ASCII byte give nullopt, so entities in attributes are never decoded
                // here.
                if (c == '<' || c == '&' || (quint8(c) < 0x20 && c != '\t' && c != '\n') || quint8(c) >= 0x7f)
                    return false;
            }
            if (m_p == m_end)
                return false;
            ++m_p;
        }
    }

    // Text up to the next "<", with the named entities replaced, appended
    // to the sink if one is given. A sink without text stays as it was
    // (null when nothing was added), as the full reading leaves it.
    bool text(QString *sink)
    {
        const char *begin = m_p;
        const char *start = m_p;
        QString decoded;
        // Plain runs between entities are copied in one piece from start, so decoded only grows
        // when an entity or the end of the run is reached.
        while (m_p < m_end && *m_p != '<') {
            const char c = *m_p;
            if (c == '&') {
                static constexpr struct
                {
                    const char *entity;
                    char16_t value;
                } kEntities[] = {{"&amp;", u'&'}, {"&lt;", u'<'}, {"&gt;", u'>'}, {"&quot;", u'"'}, {"&apos;", u'\''}};
                if (m_p > start)
                    decoded += QLatin1StringView(start, m_p - start);
                bool known = false;
                for (const auto &e : kEntities) {
                    if (startsWith(e.entity)) {
                        decoded += QChar(e.value);
                        m_p += std::strlen(e.entity);
                        known = true;
                        break;
                    }
                }
                // Numeric character references and any other entity name are not handled here and
                // send the document to the full reading.
                if (!known)
                    return false;
                start = m_p;
                continue;
            }
            if ((quint8(c) < 0x20 && c != '\t' && c != '\n') || quint8(c) >= 0x7f)
                return false;
            if (c == '>' && m_p - begin >= 2 && m_p[-1] == ']' && m_p[-2] == ']')
                return false; // "]]>" may not stand in text
            ++m_p;
        }
        if (!sink || m_p == begin)
            return true;
        if (m_p > start)
            decoded += QLatin1StringView(start, m_p - start);
        *sink += decoded;
        return true;
    }

    // One element, m_p at its "<", a child of an element whose children
    // are `parent` to the report. Text goes to `sink` unless the element
    // is one the report reads on its own.
    bool element(int depth, Role parent, QString *sink)
    {
        // Depth is 1 at the root; nesting deeper than kMaxDepth gives nullopt rather than deeper
        // recursion.
        if (depth > kMaxDepth)
            return false;
        ++m_p;
        QByteArrayView tag;
        bool empty = false;
        if (!name(&tag) || !startTagRest(&empty))
            return false;
        Role role = Role::Other;
        switch (parent) {
        case Role::Document:
            role = Role::Root;
            break;
        case Role::Root:
            // Only the first error_response under the root is read; after it, a later
            // error_response or customer_vault child stays Other and its text is dropped.
            if (tag == "error_response" && !m_scan.vaultError) {
                m_scan.vaultError = true;
                // The sink is passed down, so text inside the error element's children also lands
                // in errorText.
                sink = &m_scan.errorText;
            } else if (tag == "customer_vault" && !m_scan.vaultError) {
                role = Role::Vault;
            }
            break;
        case Role::Vault:
            // Every child of customer_vault opens a new record, whatever its tag, even a
            // self-closing one with all values null.
            m_scan.records.emplace_back();
            role = Role::Record;
            break;
        case Role::Record:
            // The child's text goes to its column, or nowhere for an unknown or repeated tag; the
            // child's own children keep the role Other and inherit this sink.
            sink = column(tag);
            break;
        case Role::Other:
            break;
        }
        if (empty)
            return true;
        for (;;) {
            // Text before each child and before the closing tag goes to the same sink, so mixed
            // content is concatenated.
            if (!text(sink) || m_p == m_end)
                return false;
            // At "<".
            if (startsWith("</")) {
                m_p += 2;
                QByteArrayView closing;
                if (!name(&closing) || closing != tag)
                    return false;
                skipBlanks();
                return m_p != m_end && *m_p++ == '>';
            }
            if (m_p + 1 >= m_end || !isNameStart(m_p[1]))
                return false; // comments, CDATA, instructions: the full reading
            if (!element(depth + 1, role, sink))
                return false;
        }
    }

    // Where the text of a record's child goes: its column, the first time
    // the record names it; else nowhere.
    QString *column(QByteArrayView tag)
    {
        VaultReportScan::Record &record = m_scan.records.back();
        // The first unfilled column whose name equals the tag takes the text, so a second
        // occurrence of a tag gets nullptr.
        for (int c = 0; c < TPelCustomerVault::ColumnCount; ++c) {
            if (!record.seen[size_t(c)]
                && TPelCustomerVault::ColumnName(c) == QLatin1StringView(tag.data(), tag.size())) {
                record.seen[size_t(c)] = true;
                return &record.values[size_t(c)];
            }
        }
        return nullptr;
    }

    const char *m_p;
    const char *m_end;
    VaultReportScan m_scan;
};

} // namespace

std::optional<VaultReportScan> ScanPlainVaultReport(QByteArrayView report)
{
    return Scanner(report).run();
}
