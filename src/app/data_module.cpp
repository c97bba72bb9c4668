#include "app/data_module.h"

#include "settings/app_settings.h"

namespace {
TdmPellucan *g_instance = nullptr;
}

TdmPellucan::TdmPellucan()
    : m_settings(std::make_unique<TPelAppSettings>())
{
    g_instance = this;
}

TdmPellucan::~TdmPellucan()
{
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
