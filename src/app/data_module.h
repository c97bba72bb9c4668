#pragma once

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
