/*
 * Owns the application's settings, SW21 client and SW21 conversation, each built on the ones
 * before it, and registers itself as the instance that instance() returns. It builds the
 * reconciliation report for the current profile and passes progress on to OnProgress when one is
 * set.
 */
#include "app/data_module.h"

#include "platform/errors.h"
#include "report/reconciliation_report.h"
#include "report/sw21_reconciliation_source.h"
#include "server/sw21_client.h"
#include "server/sw21_conversation.h"
#include "settings/app_settings.h"
#include "settings/profile.h"

#include <QStringList>

namespace {
// Set by the latest constructed module and cleared only by that same module's destructor.
TdmPellucan *g_instance = nullptr;
}

TdmPellucan::TdmPellucan()
    : m_settings(std::make_unique<TPelAppSettings>()),
      m_sw21Client(std::make_unique<TPelSW21Client>(*m_settings)),
      m_sw21(std::make_unique<TPelSW21Conversation>(*m_sw21Client, *m_settings))
{
    g_instance = this;
}

TdmPellucan::~TdmPellucan()
{
    // Runs before the members are destroyed, while the client and settings the conversation uses
    // still exist.
    m_sw21->CloseSession();
    if (g_instance == this)
        g_instance = nullptr;
}

void TdmPellucan::shutdown()
{
    m_settings->close();
}

TdmPellucan *TdmPellucan::instance()
{
    return g_instance;
}

void TdmPellucan::BuildReconciliationReport(QStringList *reportLines, QStringList *summaryLines)
{
    // Null outputs make this a silent no-op, checked before the profile, so no error is thrown.
    if (!reportLines || !summaryLines)
        return;
    TPelProfile *profile = Settings().CurrentProfile();
    if (!profile)
        throw PelError(QStringLiteral("There is no profile to build the report for."));
    SW21ReconciliationSource source(SW21());
    // LastBilling is read through a lambda, so the builder gets it when it asks rather than now.
    ReconciliationReportBuilder builder(source, profile->ReportDate(), [profile] { return profile->LastBilling(); },
                                        [this](int advance, int extendMaximum) {
                                            if (OnProgress)
                                                OnProgress(advance, extendMaximum);
                                        });
    builder.build(*reportLines, *summaryLines);
}
