#include "app/data_module.h"
#include "platform/dialog_service.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/widget_dialog_service.h"
#include "settings/app_settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMainWindow>

namespace {

class MainWindow : public QMainWindow
{
public:
    explicit MainWindow(TdmPellucan &dm) : m_dm(dm)
    {
        setWindowTitle(QStringLiteral("Pellucan"));
        setMinimumSize(730, 456);
        auto *label = new QLabel(QStringLiteral("Pellucan"), this);
        label->setAlignment(Qt::AlignCenter);
        setCentralWidget(label);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        try {
            m_dm.Settings().SaveSettings();
        } catch (const PelError &e) {
            Platform::dialogs().error(e.message());
        }
        event->accept();
    }

private:
    TdmPellucan &m_dm;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellucan"));
    QApplication::setApplicationDisplayName(QStringLiteral("Pellucan v4"));
    Platform::setDialogs(std::make_unique<WidgetDialogService>());

    std::unique_ptr<TdmPellucan> dm;
    try {
        dm = std::make_unique<TdmPellucan>();
    } catch (const PelError &e) {
        Platform::dialogs().error(e.message());
        return 1;
    }
    MainWindow window(*dm);
    window.show();
    const int rc = QApplication::exec();
    try {
        dm->shutdown();
    } catch (const PelError &e) {
        Platform::dialogs().error(e.message());
    }
    return rc;
}
