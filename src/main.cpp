#include "app/data_module.h"
#include "app/main_window.h"
#include "app/splash.h"
#include "platform/dialog_service.h"
#include "platform/errors.h"
#include "platform/pel_application.h"
#include "platform/platform.h"
#include "platform/widget_dialog_service.h"
#include "server/support_files.h"

#include <memory>

int main(int argc, char *argv[])
{
    PelApplication app(argc, argv);
    // The application title; message boxes carry it.
    QApplication::setApplicationName(QStringLiteral("Pellucan v4"));
    Platform::setDialogs(std::make_unique<WidgetDialogService>());
    InstallSupportCrashHook([]() -> TPelAppSettings * {
        TdmPellucan *dm = dmPellucan();
        return dm ? &dm->Settings() : nullptr;
    });

    auto splash = std::make_unique<TSplash>();
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    auto window = std::make_unique<TfMain>();

    std::unique_ptr<TdmPellucan> dm;
    try {
        dm = std::make_unique<TdmPellucan>();
    } catch (const PelError &e) {
        splash.reset();
        Platform::dialogs().error(e.message());
        return 1;
    }

    window->SetSplash(std::move(splash));
    window->show();
    int rc = QApplication::exec();
    if (window->StartFailed())
        rc = 1;
    window.reset();
    try {
        dm->shutdown();
    } catch (const PelError &e) {
        Platform::dialogs().error(e.message());
    }
    return rc;
}
