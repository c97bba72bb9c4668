/*
 * Builds the processing window on top of the base export form: a status line, a run summary, and
 * Process, Cancel and Clear Unknown Charges buttons. OpenInvoices filters the grid to one date and
 * creates the gateway client and the processing run that the other methods use. The first show
 * settles charges left open by an earlier run. Process hands the shown invoice numbers and a set
 * of callbacks to the run. m_running and m_settling block re-entry and rejecting while work is
 * under way. m_closeAfterRun defers a close until that work ends.
 */
#include "payments/data_export_payscape.h"

#include "invoices/error_list.h"
#include "invoices/memory_table.h"
#include "invoices/profile_invoices.h"
#include "invoices/table_model.h"
#include "payments/customer_name.h"
#include "payments/gateway_client.h"
#include "payments/payscape.h"
#include "payments/processing_run.h"
#include "platform/crash_reporter.h"
#include "platform/dialog_service.h"
#include "platform/errors.h"
#include "platform/event_wait.h"
#include "platform/platform.h"
#include "platform/regional_settings.h"
#include "platform/wait_cursor.h"
#include "server/sw21_traffic_log.h"
#include "settings/app_settings.h"
#include "settings/profile.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace {

// These are the gradient ends of the main and bottom panels, and the Test colours mark test mode.
const QColor kWhite(255, 255, 255);
const QColor kMainEnd(242, 240, 227);
const QColor kBottomEnd(241, 237, 214);
const QColor kTestMainEnd(241, 205, 192);
const QColor kTestBottomEnd(238, 191, 174);

// With autoDefault off, these buttons do not become the dialog's default button when they take the
// focus.
QPushButton *barButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace

TfDataExportPayscape::TfDataExportPayscape(QWidget *parent)
    : TfBaseDataExport(parent),
      m_lStatus(new QLabel(QStringLiteral("Status:"), pMain())),
      m_lCurrentStatus(new QLabel(pMain())),
      m_deStatus(new QFrame(pMain())),
      m_lRunSummary(new QLabel(pMain())),
      m_sbProcess(barButton(QStringLiteral("sbProcess"), QStringLiteral("&Process Invoices"), pBottom())),
      m_sbCancel(barButton(QStringLiteral("sbCancel"), QStringLiteral("&Cancel"), pBottom())),
      m_bClearUnknownCharges(
          barButton(QStringLiteral("bClearUnknownCharges"), QStringLiteral("Clear &Unknown Charges"), pBottom()))
{
    setObjectName(QStringLiteral("TfDataExportPayscape"));
    resize(592, 446);

    m_lStatus->setObjectName(QStringLiteral("lStatus"));
    QFont bold = m_lStatus->font();
    bold.setBold(true);
    bold.setPointSize(16);
    m_lStatus->setFont(bold);
    m_lCurrentStatus->setObjectName(QStringLiteral("lCurrentStatus"));
    m_lCurrentStatus->setAccessibleName(QStringLiteral("Status:"));
    // Selectable so that the user can copy the status text.
    m_lCurrentStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_deStatus->setObjectName(QStringLiteral("deStatus"));
    m_deStatus->setFrameShape(QFrame::HLine);
    m_deStatus->setFrameShadow(QFrame::Sunken);
    auto *statusLine = new QHBoxLayout;
    statusLine->addWidget(m_lStatus);
    statusLine->addWidget(m_lCurrentStatus, 1);
    // The status line and its separator go above the grid, at positions 0 and 1, and stay hidden
    // until ShowStatus gets text.
    BodyLayout()->insertLayout(0, statusLine);
    BodyLayout()->insertWidget(1, m_deStatus);
    m_lStatus->hide();
    m_lCurrentStatus->hide();
    m_deStatus->hide();

    // Kept from the end of one run to the start of the next.
    m_lRunSummary->setObjectName(QStringLiteral("lRunSummary"));
    m_lRunSummary->setAccessibleName(QStringLiteral("Run summary"));
    m_lRunSummary->setWordWrap(true);
    m_lRunSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lRunSummary->hide();
    BodyLayout()->addWidget(m_lRunSummary);

    // Process and Cancel share the middle of the bar.
    BottomLayout()->insertWidget(0, m_bClearUnknownCharges);
    // The bar begins with Clear Unknown Charges, then the stretch, then Process and Cancel, ahead
    // of whatever the base bar already holds.
    BottomLayout()->insertStretch(1, 1);
    BottomLayout()->insertWidget(2, m_sbProcess);
    BottomLayout()->insertWidget(3, m_sbCancel);
    m_bClearUnknownCharges->hide();
    m_sbCancel->hide();
    // Cancel starts disabled, and only SetRunning(true) enables it.
    m_sbCancel->setEnabled(false);

    connect(m_sbProcess, &QPushButton::clicked, this, &TfDataExportPayscape::sbProcessClick);
    connect(m_sbCancel, &QPushButton::clicked, this, &TfDataExportPayscape::sbCancelClick);
    connect(bViewErrorReport(), &QPushButton::clicked, this, &TfDataExportPayscape::bViewErrorReportClick);
    connect(m_bClearUnknownCharges, &QPushButton::clicked, this,
            &TfDataExportPayscape::bClearUnknownChargesClick);
}

TfDataExportPayscape::~TfDataExportPayscape() = default;

TfErrorList *TfDataExportPayscape::ErrorList() const
{
    return m_errorList.data();
}

// Keeps the card number, expiry, CVV, address and internal id columns out of the grid.
void TfDataExportPayscape::DefineHiddenColumns(QStringList &hidden)
{
    hidden << QStringLiteral("LocationID") << QStringLiteral("CreditCardExpireMonth")
           << QStringLiteral("CreditCardExpireYear") << QStringLiteral("AR_BillingCustomerID")
           << QStringLiteral("CreditCardName") << QStringLiteral("CreditCardNumber") << QStringLiteral("Address1")
           << QStringLiteral("Address2") << QStringLiteral("Zip") << QStringLiteral("PaymentType")
           << QStringLiteral("ServiceType") << QStringLiteral("CVV") << QStringLiteral("City")
           << QStringLiteral("State") << QStringLiteral("VaultType") << QStringLiteral("Date");
}

// Each entry is a "field=caption" pair.
void TfDataExportPayscape::DefineColumnCaptions(QStringList &captions)
{
    captions << QStringLiteral("Finalized=Paid") << QStringLiteral("InvoiceNo=Invoice #")
             << QStringLiteral("CustomerName=Customer Name") << QStringLiteral("PaymentAmount=Payment Amount")
             << QStringLiteral("PaymentMethod=Payment Method");
}

void TfDataExportPayscape::DefineColumnWidths(QStringList &widths)
{
    widths << QStringLiteral("CustomerName=240") << QStringLiteral("InvoiceNo=90");
}

// Returns the owner's data folder when the profile has an owner, and an empty string without a
// profile. Otherwise a folder "C:/Data/Profiles/Main/" cleans to "C:/Data" and gives "C:/Data/";
// this relies on Folder() ending with a slash.
QString TfDataExportPayscape::logFolder() const
{
    TPelProfile *profile = Profile();
    if (profile && profile->Owner())
        return profile->Owner()->DataFolder();
    // A profile folder sits in the data folder's Profiles folder.
    return profile ? QDir::cleanPath(profile->Folder() + QStringLiteral("../..")) + u'/' : QString();
}

void TfDataExportPayscape::OpenInvoices(TPelProfile *profile, const QString &date)
{
    TfBaseDataExport::OpenInvoices(profile, date);
    TableModel *view = MemTable();
    MemoryTable &table = *view->table();
    const int finalized = table.field(QStringLiteral("Finalized"));
    // Finalized shows as "X" for 1 and "Err" for 2, and any other value shows blank.
    view->setDisplayFunction(finalized, [](const QVariant &value) {
        switch (value.toInt()) {
        case 1: return QStringLiteral("X");
        case 2: return QStringLiteral("Err");
        default: return QString();
        }
    });
    // Only the display strips the name markers, and the stored value stays as it is.
    view->setDisplayFunction(table.field(QStringLiteral("CustomerName")),
                             [](const QVariant &value) { return CustomerName::DisplayName(value.toString()); });
    view->setColumnAlignment(finalized, Qt::AlignCenter);
    InvoiceGrid()->setColumnWidth(finalized, 30);

    // Only the invoices of the date; the day as the import stored it.
    QDate day;
    // A date that does not parse leaves day invalid, and the filter then hides every row.
    try {
        day = Platform::regional().parseDate(date);
    } catch (const PelConvertError &) {
        day = QDate();
    }
    const int dateColumn = table.field(QStringLiteral("Date"));
    view->setFilter([day, dateColumn](const MemoryTable &t, int row) {
        return day.isValid() && t.date(row, dateColumn) == day;
    });

    // Both are replaced at each opening. The run keeps the profile and this gateway client, and
    // m_run is declared after m_gateway, so it is destroyed first.
    m_gateway = std::make_unique<TPelGatewayClient>(profile->Payscape());
    m_run = std::make_unique<TPelProcessingRun>(*profile, *m_gateway, logFolder());
}

QStringList TfDataExportPayscape::ShownInvoices() const
{
    QStringList numbers;
    const TableModel *view = MemTable();
    if (!view)
        return numbers;
    const int column = view->table()->field(QStringLiteral("InvoiceNo"));
    // tableRow maps a view row to its table row, so the order of the numbers follows the view's
    // filter and order.
    for (int row = 0; row < view->rowCount(); ++row)
        numbers << view->table()->text(view->tableRow(row), column);
    return numbers;
}

void TfDataExportPayscape::layoutButtons()
{
    // Either Process or Cancel shows, in the middle of the bar.
    m_sbProcess->setVisible(!m_running);
    m_sbCancel->setVisible(m_running);
}

void TfDataExportPayscape::showEvent(QShowEvent *event)
{
    TfBaseDataExport::showEvent(event);
    FormShow();
}

void TfDataExportPayscape::FormShow()
{
    // Every show starts with the status line hidden.
    ShowStatus(QString(), 0);
    const TPelProfile *profile = Profile();
    const bool test = profile && profile->Payscape().TestMode();
    // The title shows the profile's invoice date, or the form's date text when there is no
    // profile.
    const QString date = profile ? profile->InvoiceDate() : DateText();
    if (test) {
        setWindowTitle(QStringLiteral("Process invoices with Payscape (%1) - TEST MODE").arg(date));
        SetPanelGradient(pMain(), kWhite, kTestMainEnd);
        SetPanelGradient(pBottom(), kTestMainEnd, kTestBottomEnd);
    } else {
        setWindowTitle(QStringLiteral("Process invoices with Payscape (%1)").arg(date));
        SetPanelGradient(pMain(), kWhite, kMainEnd);
        SetPanelGradient(pBottom(), kMainEnd, kBottomEnd);
    }
    if (!m_running) {
        m_sbCancel->setEnabled(false);
        layoutButtons();
    }
    // m_settled limits settling to the first show. The zero-delay timer runs it after the show
    // event returns, so the window is already on screen when the gateway is asked.
    if (!m_settled) {
        m_settled = true;
        // Once the window shows: the gateway may have to be asked.
        QTimer::singleShot(0, this, &TfDataExportPayscape::SettleOpenCharges);
    }
}

TfErrorList *TfDataExportPayscape::newErrorList()
{
    // The previous report is only scheduled for deletion. m_errorList and any guard pointing at it
    // become null once it is deleted.
    if (m_errorList)
        m_errorList->deleteLater();
    m_errorList = new TfErrorList(this);
    m_errorList->setWindowTitle(QStringLiteral("Export Data Error Report"));
    return m_errorList;
}

void TfDataExportPayscape::SettleOpenCharges()
{
    // Returns at once when there is no run, or while a run or another settling is under way.
    if (!m_run || m_running || m_settling)
        return;
    QList<TPelProcessingRun::Entry> entries;
    QString failure;
    {
        // The gateway may be asked: the window stays until that is over.
        const WaitCursor cursor;
        // m_settling, together with the disabled buttons, blocks Process, Close, reject and
        // re-entry while the call runs.
        m_settling = true;
        m_sbProcess->setEnabled(false);
        sbClose()->setEnabled(false);
        m_bClearUnknownCharges->setEnabled(false);
        try {
            // Any exception becomes the failure text, so the flags and buttons below are reset on
            // both outcomes.
            entries = m_run->SettleOpenCharges();
        } catch (const std::exception &e) {
            failure = CrashReporter::MessageOf(e);
        }
        m_settling = false;
        m_sbProcess->setEnabled(true);
        sbClose()->setEnabled(true);
        m_bClearUnknownCharges->setEnabled(true);
    }
    // A close asked for during settling happens here, before any message is shown.
    if (m_closeAfterRun) {
        close();
        return;
    }
    if (!failure.isEmpty()) {
        Platform::dialogs().error(failure);
        return;
    }
    // The button's visibility is brought up to date even when there is nothing to report.
    refreshUnknownCharges();
    if (entries.isEmpty())
        return;
    TfErrorList *report = newErrorList();
    for (const TPelProcessingRun::Entry &entry : std::as_const(entries))
        report->AddError(entry.invoiceNo, entry.text);
    bViewErrorReport()->show();
    Platform::dialogs().warning(QStringLiteral(
        "Charges of an earlier run were cut off before they were recorded. What the gateway says about them is in "
        "the error report. An invoice whose charge outcome is unknown is not charged again until you clear it."));
}

// A journal error hides the button instead of propagating.
void TfDataExportPayscape::refreshUnknownCharges()
{
    bool any = false;
    try {
        any = m_run && !m_run->UnknownCharges().isEmpty();
    } catch (const PelError &) {
        any = false;
    }
    m_bClearUnknownCharges->setVisible(any);
}

// The flags are set before processEvents. It repaints the buttons at once, and it may also deliver
// pending clicks and closes, which then see the new state.
void TfDataExportPayscape::SetRunning(bool running)
{
    m_running = running;
    m_sbProcess->setEnabled(!running);
    sbClose()->setEnabled(!running);
    m_sbCancel->setEnabled(running);
    // Nothing that opens another window or changes the journal meanwhile.
    bViewErrorReport()->setEnabled(!running);
    m_bClearUnknownCharges->setEnabled(!running);
    layoutButtons();
    QCoreApplication::processEvents();
}

// The widgets are shown only when they are hidden, which avoids a relayout on every update.
// repaint draws the new text at once, without waiting for the event loop.
void TfDataExportPayscape::ShowStatus(const QString &text, int pauseMs)
{
    if (text.isEmpty()) {
        m_lStatus->hide();
        m_lCurrentStatus->hide();
        m_deStatus->hide();
        m_statusShown = false;
    } else {
        if (!m_statusShown) {
            m_lStatus->show();
            m_lCurrentStatus->show();
            m_deStatus->show();
            m_statusShown = true;
        }
        m_lCurrentStatus->setText(text);
        m_lCurrentStatus->repaint();
    }
    // The pause keeps handling events, so the window stays responsive and Cancel can be clicked.
    if (pauseMs > 0)
        waitWithEvents(pauseMs);
}

void TfDataExportPayscape::sbProcessClick()
{
    // Guarded like settling; both gateway objects exist only after OpenInvoices.
    if (m_running || m_settling || !m_run || !Profile())
        return;
    TPelPayscape &payscape = Profile()->Payscape();
    QString question = QStringLiteral("Process Invoices?\r\n\r\nInvoices marked PAID ( X ) will be skipped.");
    if (payscape.TestMode())
        question += QStringLiteral("\r\n\r\nTest Mode is on.\r\n\r\nNo transactions will be finalized.");
    if (!Platform::dialogs().askYesNo(question))
        return;
    // Old results are purged before the run starts, and on failure the run does not start at all.
    try {
        payscape.PurgeOldResults();
    } catch (const std::exception &e) {
        Platform::dialogs().error(CrashReporter::MessageOf(e));
        return;
    }
    ProcessInvoices();
}

// Only clears m_running, which the run reads through the running hook.
void TfDataExportPayscape::sbCancelClick()
{
    SetRunning(false);
}

void TfDataExportPayscape::ProcessInvoices()
{
    TfErrorList *report = newErrorList();
    // guard becomes null if the report is deleted, for example by a later newErrorList. The hook
    // and the steps after the run then skip it.
    const QPointer<TfErrorList> guard(report);
    ProcessingHooks hooks;
    hooks.showStatus = [this](const QString &text, int pause) { ShowStatus(text, pause); };
    hooks.addError = [guard](const QString &invoiceNo, const QString &problems) {
        if (guard)
            guard->AddError(invoiceNo, problems);
    };
    hooks.processMessages = [] { QCoreApplication::processEvents(); };
    hooks.running = [this] { return m_running; };
    // Maps the three-button answer to the run's own enum. Any other result, such as closing the
    // box, becomes Other.
    hooks.askCancel = [] {
        const MsgResult answer = Platform::dialogs().messageBox(
            {QStringLiteral("Cancel Processing Invoices?\r\n\r\n10 errors have occured would you like to cancel "
                            "processing the invoices?"),
             MsgIcon::Question, MsgButtons::YesNoNoToAll, {}});
        switch (answer) {
        case MsgResult::Yes: return ErrorQuestionAnswer::Yes;
        case MsgResult::No: return ErrorQuestionAnswer::No;
        case MsgResult::NoToAll: return ErrorQuestionAnswer::NoToAll;
        default: return ErrorQuestionAnswer::Other;
        }
    };
    // The previous run's summary stays hidden until showSummary sets this run's text.
    m_lRunSummary->hide();
    {
        // The wait cursor covers the run only and ends before the buttons are switched back.
        const WaitCursor cursor;
        SetRunning(true);
        // ShownInvoices is read once, before the call, so the grid order at that moment is the
        // order of the run.
        m_run->ProcessInvoices(ShownInvoices(), hooks);
    }
    SetRunning(false);
    showSummary();

    // A stop message from the run is shown before "Done".
    if (!m_run->StopMessage().isEmpty())
        Platform::dialogs().error(m_run->StopMessage());
    Platform::dialogs().information(QStringLiteral("Done"));
    ShowStatus(QString(), 0);
    // Problem invoices go to the traffic log before the report opens. A failure to write that log
    // is only noted in the run's own log.
    if (guard && guard->EntryCount() > 0) {
        ShowStatus(QStringLiteral("Logging problem invoices"), 0);
        try {
            WriteTrafficLog(logFolder(), QStringLiteral("Problem Invoices:\r\n%1").arg(guard->ErrorText()));
        } catch (const std::exception &e) {
            m_run->Log(QStringLiteral("Could not log problem invoices: ") + CrashReporter::MessageOf(e));
        }
        ShowStatus(QString(), 0);
        bViewErrorReport()->show();
        // The report opens modally once the run is over.
        guard->exec();
    }
    m_run->Log(m_run->Summary().LogLine());
    refreshUnknownCharges();
    // A close asked for during the run happens only now, after the report and the messages.
    if (m_closeAfterRun)
        close();
}

void TfDataExportPayscape::showSummary()
{
    m_lRunSummary->setText(m_run->Summary().Text());
    m_lRunSummary->show();
}

// Does nothing during a run, when SetRunning has also disabled the button.
void TfDataExportPayscape::bViewErrorReportClick()
{
    if (m_errorList && !m_running)
        m_errorList->exec();
}

void TfDataExportPayscape::bClearUnknownChargesClick()
{
    if (!m_run || m_running || m_settling)
        return;
    // The gateway may know by now.
    SettleOpenCharges();
    // Settling may have closed the window if a close was asked for meanwhile, and then no
    // questions follow.
    if (!isVisible())
        return;
    QList<JournalCharge> unknown;
    try {
        unknown = m_run->UnknownCharges();
    } catch (const std::exception &e) {
        Platform::dialogs().error(CrashReporter::MessageOf(e));
        return;
    }
    // Asks once per charge. No leaves that charge and moves to the next, while an error while
    // clearing stops the loop and leaves the later charges as they were.
    for (const JournalCharge &charge : std::as_const(unknown)) {
        const QString question =
            QStringLiteral("The outcome of the charge of order %1 (%2, %3) is unknown.\r\n\r\nCheck the gateway's "
                           "transactions for order %1 first. If the customer was charged, do not clear it: the "
                           "next run would charge the invoice again.\r\n\r\nClear it, so that the next run may "
                           "charge invoice %4?")
                .arg(charge.intent.orderId, charge.intent.customerName, charge.intent.amount, charge.intent.invoiceNo);
        if (!Platform::dialogs().askYesNo(question, MsgIcon::Warning))
            continue;
        try {
            m_run->ClearUnknownCharge(charge.id);
        } catch (const std::exception &e) {
            Platform::dialogs().error(CrashReporter::MessageOf(e));
            break;
        }
    }
    refreshUnknownCharges();
}

void TfDataExportPayscape::closeEvent(QCloseEvent *event)
{
    // The run goes on to its end; the window closes after it.
    if (m_running || m_settling) {
        // The close is remembered and refused for now. SettleOpenCharges or ProcessInvoices calls
        // close again when it ends.
        m_closeAfterRun = true;
        event->ignore();
        return;
    }
    // The report window is deleted along with this window's close.
    if (m_errorList)
        m_errorList->deleteLater();
    TfBaseDataExport::closeEvent(event);
}

// Unlike a close, a reject during a run or settling is dropped, not deferred.
void TfDataExportPayscape::reject()
{
    if (m_running || m_settling)
        return;
    TfBaseDataExport::reject();
}
