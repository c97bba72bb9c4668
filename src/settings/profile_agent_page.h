#pragma once

#include "settings/base_profile_settings_page.h"
#include "settings/edited_fields.h"

#include <memory>

class QLineEdit;
namespace Ui { class TfProfile_AgentInfo; }

// The SW21 connection settings, the connection test and the agent
// registration.
class TfProfile_AgentInfo : public TfBaseProfileSettings
{
    Q_OBJECT

public:
    TfProfile_AgentInfo(QWidget *owner, const SettingsPageContext &context, TPelProfile *profile);
    ~TfProfile_AgentInfo() override;

    void CommitPage() override;
    bool CanLeavePage() override;

    void bTestConnectionClick();
    void bRegAgentClick();

    bool Valid() const { return m_valid; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void AgentSettingsChanged(QObject *sender);
    void ShowValid();
    // Runs the connection test; offers to trust an unknown server
    // certificate and then tests again. Errors propagate.
    bool RunTest();
    // The connection values as typed, to tell whether they changed.
    QStringList EnteredValues() const;
    // Whether the edit for `field` is empty, for the missing-field lists.
    QStringList MissingFields(const QString &serverName) const;

    std::unique_ptr<Ui::TfProfile_AgentInfo> ui;
    EditedFields m_edited;
    bool m_valid = false;
};
