#pragma once

#include <memory>

class TPelAppSettings;

// Owns the program-wide objects: the settings (and through them the
// profiles) and, later, the SW21 client and its conversation.
class TdmPellucan
{
public:
    // DataModuleCreate: creates the settings object.
    TdmPellucan();
    // DataModuleDestroy: frees the settings object, which writes pellucan.ini.
    ~TdmPellucan();
    TdmPellucan(const TdmPellucan &) = delete;
    TdmPellucan &operator=(const TdmPellucan &) = delete;

    TPelAppSettings &Settings() { return *m_settings; }

    // Ends the run: writes pellucan.ini and reports a failure.
    void shutdown();

    // The one instance while it exists, else null.
    static TdmPellucan *instance();

private:
    std::unique_ptr<TPelAppSettings> m_settings;
};

inline TdmPellucan *dmPellucan() { return TdmPellucan::instance(); }
