#include "app/data_module.h"

#include "server/sw21_client.h"
#include "server/sw21_conversation.h"
#include "settings/app_settings.h"

namespace {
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
