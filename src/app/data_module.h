#pragma once

#include <QStringList>

#include <functional>
#include <memory>

class TPelAppSettings;
class TPelSW21Client;
class TPelSW21Conversation;

// Owns the program-wide objects: the settings (and through them the
// profiles) and, later, the SW21 client and its conversation.
class TdmPellucan
{
public:
    // DataModuleCreate: creates the settings object.
    TdmPellucan();
    // DataModuleDestroy: closes any open server session, then frees the
    // settings object, which writes pellucan.ini.
    ~TdmPellucan();
    TdmPellucan(const TdmPellucan &) = delete;
    TdmPellucan &operator=(const TdmPellucan &) = delete;

    TPelAppSettings &Settings() { return *m_settings; }
    // The conversation with the SW21 server (and its HTTP client).
    TPelSW21Conversation &SW21() { return *m_sw21; }

    // Raised by the report builder 13 times for a whole report, each time
    // with (1, 0); the report screen moves its progress bar with it.
    std::function<void(int advance, int extendMaximum)> OnProgress;
    // Builds the reconciliation report of the current profile's report
    // date into both lists; does nothing when either is missing. Throws
    // the first error met; the lines built up to it stay in the lists.
    void BuildReconciliationReport(QStringList *reportLines, QStringList *summaryLines);

    // Ends the run: writes pellucan.ini and reports a failure.
    void shutdown();

    // The one instance while it exists, else null.
    static TdmPellucan *instance();

private:
    std::unique_ptr<TPelAppSettings> m_settings;
    std::unique_ptr<TPelSW21Client> m_sw21Client;
    std::unique_ptr<TPelSW21Conversation> m_sw21;
};

inline TdmPellucan *dmPellucan() { return TdmPellucan::instance(); }
