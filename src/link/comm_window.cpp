// The communication window: its controls, the log, connect and disconnect,
// the command line, the menus and the Adjustment page.
#include "link/comm_window.h"

#include "core/application.h"
#include "core/local_addresses.h"
#include "core/shared_state.h"
#include "core/text_formats.h"
#include "link/composers.h"
#include "link/session_thread.h"

#include "ui_psucomf.h"

#include <QCloseEvent>
#include <QCompleter>
#include <QDateTime>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>

// A guarded pointer: it becomes null by itself when the session object deletes itself after its
// thread finishes.
QPointer<TClntTcpTh> CommThread;
Tpsucomf *psucomf = nullptr;

namespace {

const char *const DefaultApplicationTitle = "Ulvo Vexaline power supply controller";

bool isEnterKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The number of lines AddLog keeps in the log.
constexpr int MaxLogLines = 201;

}   // namespace

Tpsucomf::Tpsucomf(QWidget *parent) : QMainWindow(parent), ui(new Ui::Tpsucomf)
{
    ui->setupUi(this);
    // Set here and cleared by the destructor only while it still points to this window.
    psucomf = this;
    // A custom frame with just the title, the system menu and the close button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_AlwaysShowToolTips);

    // The status bar shows the hint of whatever is under the mouse.
    ui->netstb->showMessage(QStringLiteral("No one"));

    QFont logFont = ui->LogMemo->font();
    logFont.setPixelSize(11);
    if (!Settings.MonospaceFont.isEmpty())
        logFont.setFamily(Settings.MonospaceFont);
    else
        logFont.setStyleHint(QFont::Monospace);
    ui->LogMemo->setFont(logFont);
    // Lets eventFilter clear the log on a double-click.
    ui->LogMemo->viewport()->installEventFilter(this);

    // The command line completes typed text from the presets; Enter sends.
    ui->ScpiCmdCB->setCurrentIndex(0);
    if (ui->ScpiCmdCB->completer()) {
        ui->ScpiCmdCB->completer()->setCompletionMode(QCompleter::InlineCompletion);
        ui->ScpiCmdCB->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    }
    // Lets eventFilter catch Enter in the command line.
    ui->ScpiCmdCB->lineEdit()->installEventFilter(this);

    connect(ui->connectb, &QPushButton::clicked, this, [this] { Router::guarded([this] { connectbClick(); }); });
    connect(ui->disconnectb, &QPushButton::clicked, this, [this] { Router::guarded([this] { disconnectbClick(); }); });
    connect(ui->sendb, &QPushButton::clicked, this, [this] { Router::guarded([this] { sendbClick(); }); });

    wireMenu();
    wireAdjustment();

    // FormCreate
    Wanted.MeasureAutoOff = false;
    // Messages for this window arrive through handleMessage; the destructor releases the
    // registration before the window goes.
    m_registration.registerReceiver(this, hComm);
    clearLog();
}

Tpsucomf::~Tpsucomf()
{
    // FormDestroy
    m_registration.release();
    if (psucomf == this)
        psucomf = nullptr;
    delete ui;
}

void Tpsucomf::handleMessage(int msg, qintptr wParam, qintptr lParam)
{
    // Only communication commands are handled; every other message is ignored.
    if (msg == WM_COMM_COMMAND)
        WMCommCommand(static_cast<int>(wParam), lParam);
}

// ---------------------------------------------------------------------------
// What other windows ask of this one
// ---------------------------------------------------------------------------

QString Tpsucomf::HostText() const
{
    return ui->hoste->text();
}
void Tpsucomf::SetHostText(const QString &text)
{
    ui->hoste->setText(text);
}
QString Tpsucomf::PortText() const
{
    return ui->porte->text();
}
void Tpsucomf::SetPortText(const QString &text)
{
    ui->porte->setText(text);
}
bool Tpsucomf::AutoConnectChecked() const
{
    return ui->autoconnectmn->isChecked();
}
void Tpsucomf::SetAutoConnectChecked(bool on)
{
    ui->autoconnectmn->setChecked(on);
}
bool Tpsucomf::RestartAtEndChecked() const
{
    return ui->prgrestartmn->isChecked();
}
void Tpsucomf::SetRestartAtEndChecked(bool on)
{
    ui->prgrestartmn->setChecked(on);
}
bool Tpsucomf::FastModeChecked() const
{
    return ui->fastmodecb->isChecked();
}
void Tpsucomf::SetFastModeChecked(bool on)
{
    ui->fastmodecb->setChecked(on);
}
bool Tpsucomf::WebStatusChecked() const
{
    return ui->psuwebstmn->isChecked();
}
void Tpsucomf::SetWebStatusChecked(bool on)
{
    ui->psuwebstmn->setChecked(on);
}

void Tpsucomf::SetLogFontFamily(const QString &family)
{
    QFont f = ui->LogMemo->font();
    f.setFamily(family);
    ui->LogMemo->setFont(f);
}

void Tpsucomf::EnableFullModelItems(bool on)
{
    for (QAction *a : {ui->pulsingmi, ui->GeneratePulsesMN, ui->highlightum, ui->GetInterfaceCardsMN})
        a->setEnabled(on);
}

// ---------------------------------------------------------------------------
// Log
// ---------------------------------------------------------------------------

int Tpsucomf::LogLineCount() const
{
    const QTextDocument *doc = ui->LogMemo->document();
    // An empty document still holds one block of length 1; counting that as no lines keeps the
    // first entry from starting with an empty line.
    if (doc->blockCount() == 1 && doc->firstBlock().length() <= 1)
        return 0;
    return doc->blockCount();
}

void Tpsucomf::clearLog()
{
    ui->LogMemo->clear();
}

void Tpsucomf::AddLog(const QString &text)
{
    QString entry = Composers::LogTimeStamp(QDateTime::currentDateTime()) + text;
    // Lines handed over by the session are joined with CR LF.
    entry.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // CR LF and lone CR both become line breaks, so "a\r\nb" is stored as two log lines.
    entry.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    QPlainTextEdit *memo = ui->LogMemo;
    // Updates stay off during the edit, so the memo is not redrawn at each step.
    memo->setUpdatesEnabled(false);
    const bool empty = LogLineCount() == 0;
    QTextCursor cursor(memo->document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    if (!empty)
        cursor.insertBlock();
    cursor.insertText(entry);
    // The log keeps its newest 201 lines, also when an entry holds several.
    const int excess = LogLineCount() - MaxLogLines;
    if (excess > 0) {
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, excess);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
    memo->setUpdatesEnabled(true);

    // The newest line is scrolled into view, with the caret at its start.
    memo->moveCursor(QTextCursor::End);
    memo->moveCursor(QTextCursor::StartOfLine);
    memo->ensureCursorVisible();
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
}

// ---------------------------------------------------------------------------
// Connect and disconnect
// ---------------------------------------------------------------------------

void Tpsucomf::connectbClick()
{
    Comm.RecvTimeout = 1000;
    // The first web status request of every session goes out on the main
    // timer's 92nd tick, whatever the session before left behind.
    Web.WebPollLimit = 90;
    Web.WebPollTicks = 0;

    ui->connectb->setEnabled(false);
    ui->disconnectb->setEnabled(true);
    ui->sendb->setEnabled(true);
    ui->readdatemn->setEnabled(false);
    ui->setdatemn->setEnabled(false);

    const QString host = Composers::HostFromText(ui->hoste->text());
    // Written back, so the edit shows the host that this session uses.
    ui->hoste->setText(host);

    ForceDecimalPoint();

    // A session that is still running would otherwise be left without anyone
    // to end it.
    if (CommThread)
        CommThread->requestTerminate();

    auto *thread = new TClntTcpTh(host);
    CommThread = thread;
    Comm.PsuPort = Composers::PortFromText(ui->porte->text());
    thread->start();
    // A priority is only taken by a running thread, so it is set after start().
    thread->setPriority(QThread::NormalPriority);

    // Without a title text neither this title nor the main caption changes on connect.
    if (!Windows->TitleText.isEmpty()) {
        Windows->ApplicationTitle = Windows->TitleText;
        if (hooks.SetMainTitle)
            hooks.SetMainTitle(Windows->TitleText);
    }

    ui->openpsuwebpMN->setEnabled(true);
    Router::postFront(FE_CONNECTED, 2);
}

void Tpsucomf::disconnectbClick()
{
    // Asks the session to end and forgets it; the thread object deletes itself when it finishes.
    if (CommThread) {
        CommThread->requestTerminate();
        CommThread = nullptr;
    }

    if (!Windows->TitleText.isEmpty()) {
        Windows->ApplicationTitle = Windows->TitleText + QStringLiteral(" Disconnected");
        if (hooks.SetMainTitle)
            hooks.SetMainTitle(Windows->ApplicationTitle);
    } else {
        // With no title text the default title is kept, and the main caption is not touched.
        Windows->ApplicationTitle = QString::fromLatin1(DefaultApplicationTitle);
    }

    ReleaseWebStatusSocket();

    Router::postFront(FE_DISCONNECTED, 2);

    ui->connectb->setEnabled(true);
    ui->sendb->setEnabled(false);
    ui->openpsuwebpMN->setEnabled(false);
}

bool Tpsucomf::sessionRuns() const
{
    // A session that has been asked to end counts as not running, even while its thread is still
    // winding down.
    return !CommThread.isNull() && CommThread->isRunning() && !CommThread->terminateRequested();
}

// ---------------------------------------------------------------------------
// Command line and menus
// ---------------------------------------------------------------------------

void Tpsucomf::sendbClick()
{
    // The source -1 is the code this request is remembered under.
    queueText(CMD_SEND_READ, ui->ScpiCmdCB->currentText(), -1);
}

void Tpsucomf::fastmodecbClick()
{
    ui->fastmodecb->setChecked(!ui->fastmodecb->isChecked());
    // Flips the tick, then sets the session's pacing from its new state: poll interval 7 and idle
    // sleep 4 when on, 92 and 10 when off.
    if (ui->fastmodecb->isChecked()) {
        Session.PollInterval = 7;
        Session.IdleSleep = 4;
    } else {
        Session.PollInterval = 92;
        Session.IdleSleep = 10;
    }
}

void Tpsucomf::wireMenu()
{
    // Wraps each action's triggered signal: the handler is copied into the connection and gets the
    // checked state.
    auto on = [this](QAction *a, auto fn) {
        connect(a, &QAction::triggered, this, [fn](bool checked) { Router::guarded([&] { fn(checked); }); });
    };
    on(ui->clearlogmn, [this](bool) { clearLog(); });
    on(ui->openpsuwebpMN, [this](bool) { openpsuwebpMNClick(); });
    on(ui->saveccfgmn, [this](bool) { saveccfgmnClick(); });
    on(ui->MenuItem2, [this](bool) { hide(); });
    // Ticked, the session polls measurements; unticked, it idles, and MeasureAutoOff records that
    // automatic measuring is off.
    on(ui->measautomn, [this](bool checked) {
        queueRequest(checked ? CMD_POLL : CMD_IDLE, -1);
        Wanted.MeasureAutoOff = !checked;
    });
    on(ui->logingmi, [this](bool checked) { queueRequest(checked ? CMD_DETAIL_LOG_ON : CMD_DETAIL_LOG_OFF, -1); });
    on(ui->pulsingmi, [this](bool checked) { queueRequest(checked ? CMD_PULSATE_ON : CMD_PULSATE_OFF, -1); });
    on(ui->GeneratePulsesMN, [this](bool) { queueRequest(CMD_PULSE_TRAIN, -1); });
    on(ui->getdata, [this](bool) { queueRequest(CMD_READ_ALL, -1); });
    on(ui->highlightum, [this](bool) { queueText(CMD_SEND_READ, QStringLiteral("SYSTem:FROntpanel:HIGhlight"), -1); });
    on(ui->GetInterfaceCardsMN,
       [this](bool) { queueText(CMD_SEND_READ, QStringLiteral("system:interface:type all?"), -1); });
    on(ui->MenuItem8, [this](bool) { MenuItem8Click(); });
    on(ui->readdatemn, [](bool) { Router::sendComm(CC_READ_CLOCK, 1); });
    on(ui->setdatemn, [](bool) { Router::sendComm(CC_SET_CLOCK, 1); });
    on(ui->AllowB_PUDmn, [](bool checked) { Settings.AllowPudColour = checked; });
    // The fast-mode item is toggled by its handler, not by the click itself.
    on(ui->fastmodecb, [this](bool) {
        ui->fastmodecb->setChecked(!ui->fastmodecb->isChecked());
        fastmodecbClick();
    });
    // Sent without the "SEND> " log line the other queued texts get.
    on(ui->lasterr_mn, [this](bool) { queueText(CMD_SEND_READ, QStringLiteral("Syst:Err?"), -1, false); });
}

void Tpsucomf::MenuItem8Click()
{
    // A plain line: no time stamp, no trimming, no scrolling.
    QTextCursor cursor(ui->LogMemo->document());
    // Adds no time stamp and does no trimming, so the log can go past 201 lines until the next
    // AddLog cuts it back.
    const bool empty = LogLineCount() == 0;
    cursor.movePosition(QTextCursor::End);
    if (!empty)
        cursor.insertBlock();
    // The interfaces' addresses: no name is looked up, so the window never
    // waits for a resolver.
    cursor.insertText(QStringLiteral("Local machine IP addresses: ") + LocalIPList());
}

void Tpsucomf::saveccfgmnClick()
{
    if (hooks.SaveSettings)
        hooks.SaveSettings();
}

void Tpsucomf::openpsuwebpMNClick()
{
    // The address edit may have been filled from a network reply: only an
    // IPv4 address or a host name makes a URL, built from its parts.
    const QUrl url = Composers::WebPageUrl(ui->hoste->text());
    // A host text that makes no usable URL is logged and nothing is opened.
    if (!url.isValid() || url.isEmpty()) {
        AddLog(QStringLiteral("Web page not opened, not an IP address or host name: ") + ui->hoste->text());
        return;
    }
    QDesktopServices::openUrl(url);
}

// ---------------------------------------------------------------------------
// Showing, closing, keys
// ---------------------------------------------------------------------------

void Tpsucomf::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only a show by the program runs FormShow, not one made by the window system.
    if (!event->spontaneous())
        Router::guarded([this] { FormShow(); });
}

void Tpsucomf::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window.
    event->ignore();
    // The window object, and any session it started, stay alive while the window is hidden.
    hide();
}

bool Tpsucomf::eventFilter(QObject *watched, QEvent *event)
{
    // The double-click clears the log and is consumed.
    if (watched == ui->LogMemo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        clearLog();
        return true;
    }
    if (watched == ui->ScpiCmdCB->lineEdit() && isEnterKey(event)) {
        // Enter sends, also while the Send button is disabled.
        Router::guarded([this] { sendbClick(); });
        return true;
    }
    if (watched == ui->saveveryed && isEnterKey(event)) {
        Router::guarded([this] { saveveryedEnter(); });
        return true;
    }
    if (watched == ui->AddGraphDelay && isEnterKey(event)) {
        Router::guarded([this] { AddGraphDelayEnter(); });
        return true;
    }
    if (event->type() == QEvent::FocusOut) {
        // Leaving the edit within the window, not switching windows or
        // opening a menu.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        auto *edit = qobject_cast<QLineEdit *>(watched);
        // Only edits carrying the limitEdit property take the limit check when focus leaves them.
        if (edit && edit->property("limitEdit").toBool() && reason != Qt::ActiveWindowFocusReason
            && reason != Qt::PopupFocusReason)
            Router::guarded([this, edit] { limitEditExit(edit); });
    }
    // Every other event takes its normal path.
    return QMainWindow::eventFilter(watched, event);
}
