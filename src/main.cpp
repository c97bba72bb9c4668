/*
 * Starts the application: parses the command line and may exit early with its text, prepares the
 * data folder, and sets up the Qt application and platform services. It then takes a
 * single-instance lock before any data is touched. A splash shows while the main window and the
 * data module are built, and the event loop runs with the window. On exit the window is destroyed
 * before the data module shuts down, and the exit code is the event loop's, forced to 1 when the
 * window reports a failed start.
 */
#include "app/command_line.h"
#include "app/data_module.h"
#include "app/main_window.h"
#include "app/splash.h"
#include "platform/data_permissions.h"
#include "platform/dialog_service.h"
#include "platform/errors.h"
#include "platform/instance_lock.h"
#include "platform/pel_application.h"
#include "platform/platform.h"
#include "platform/special_folders.h"
#include "platform/version_info.h"
#include "platform/widget_dialog_service.h"
#include "server/support_files.h"
#include "settings/app_settings.h"

#include <QFile>
#include <QIcon>

#include <cstdio>
#include <memory>

namespace {

QIcon applicationIcon()
{
    QIcon icon;
    // One PNG per listed size, so the platform can pick the nearest one for each use.
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/pellucan-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    // Arguments are decoded with the file-name encoding so paths given on the command line come
    // out intact.
    for (int i = 0; i < argc; ++i)
        args << QFile::decodeName(argv[i]);
    const CommandLine cmd = parseCommandLine(args, BuiltInVersion().fileVersion());
    // When the command line calls for no run, its stdout and stderr texts are printed and its exit
    // code returned before any Qt object exists.
    if (!cmd.run) {
        std::fputs(cmd.out.toLocal8Bit().constData(), stdout);
        std::fputs(cmd.error.toLocal8Bit().constData(), stderr);
        return cmd.exitCode;
    }
    // A data folder given on the command line must exist or be creatable; an empty one is passed
    // on unchanged.
    if (!cmd.dataFolder.isEmpty() && !makeDataFolder(cmd.dataFolder)) {
        std::fprintf(stderr, "pellucan: The data folder %s cannot be created.\n",
                     QFile::encodeName(cmd.dataFolder).constData());
        return 1;
    }
    // Folders are set before the application object, so everything built afterwards can resolve
    // paths.
    Platform::setFolders(std::make_unique<SystemSpecialFolders>(cmd.dataFolder));

    PelApplication app(argc, argv);
    // The application title; message boxes carry it.
    QApplication::setApplicationName(QStringLiteral("Pellucan v4"));
    QApplication::setApplicationVersion(BuiltInVersion().fileVersion());
    // The launcher's com.pellucan.Pellucan.desktop: the desktop matches our windows to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.pellucan.Pellucan"));
    QApplication::setWindowIcon(applicationIcon());
    Platform::setDialogs(std::make_unique<WidgetDialogService>());
    // The crash hook looks the settings up only when called, and yields null while dmPellucan()
    // has no data module.
    InstallSupportCrashHook([]() -> TPelAppSettings * {
        TdmPellucan *dm = dmPellucan();
        return dm ? &dm->Settings() : nullptr;
    });

    // Before anything reads or writes the data folder.
    InstanceLock instance(TPelAppSettings::ChooseDataFolder());
    // A second instance shows a notice and exits with 0, not with an error.
    if (!instance.TryLock()) {
        Platform::dialogs().information(InstanceLock::AlreadyRunningText());
        return 0;
    }

    auto splash = std::make_unique<TSplash>();
    splash->show();
    // repaint and processEvents get the splash on screen before the slow construction below blocks
    // the event loop.
    splash->repaint();
    QApplication::processEvents();

    auto window = std::make_unique<TfMain>();

    std::unique_ptr<TdmPellucan> dm;
    try {
        dm = std::make_unique<TdmPellucan>();
    } catch (const PelError &e) {
        // The splash is closed first so the error box is not hidden behind it.
        splash.reset();
        Platform::dialogs().error(e.message());
        return 1;
    }

    // The window takes the splash over from here.
    window->SetSplash(std::move(splash));
    window->show();
    int rc = QApplication::exec();
    if (window->StartFailed())
        rc = 1;
    // The window goes before the data module shuts down; a shutdown error is shown but leaves rc
    // unchanged.
    window.reset();
    try {
        dm->shutdown();
    } catch (const PelError &e) {
        Platform::dialogs().error(e.message());
    }
    return rc;
}
