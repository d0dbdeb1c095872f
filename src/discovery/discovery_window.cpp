/*
 * Implements the discovery window: it builds the widgets, wires the buttons, runs a timer-driven
 * search and turns WM_DISCOVERY notifications into grid rows, log lines and status text. Worker
 * notifications reach handleMessage, and WMDiscovery reads what they left in UdpNet() (replies,
 * the log line, the hex dump) and hands it to the DiscoveryGrid. A search is a counter,
 * m_searchTick, advanced on each 100 ms tick; Search::StepFor maps it to starting the listener,
 * two request broadcasts, waits and the finish. Busy state (timer active or m_commandRunning)
 * disables buttons and defers a close through m_closePending. Arrange places every control by hand
 * from a fixed design size.
 */
#include "discovery/discovery_window.h"

#include "core/shared_state.h"
#include "core/toolkit.h"
#include "discovery/discovery_grid.h"
#include "discovery/discovery_rules.h"

#include "ui_DiscoveryF.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QValidator>

namespace {

// Design size the fixed coordinates in Arrange were laid out for; Arrange offsets them by the
// difference between the current size and this one.
constexpr int DesignWidth = 941;
constexpr int DesignHeight = 459;
constexpr int StatusBarHeight = 21;

// Typed text of the interface list: at most 15 characters (an IPv4
// address); the longer texts of its own entries stay shown and may be
// shortened.
class TypedLengthValidator : public QValidator
{
public:
    // The validator is parented to the edit, so it is deleted with the edit.
    TypedLengthValidator(QLineEdit *edit, int max) : QValidator(edit), m_edit(edit), m_max(max) {}
    State validate(QString &input, int &) const override
    {
        // Only growth beyond the limit is refused. With m_max 15: current text 15 characters and
        // input 16 is Invalid; current text 20 characters and input 19 is Acceptable, because the
        // input is shorter than the current text.
        if (input.size() > m_max && input.size() > m_edit->text().size())
            return Invalid;
        return Acceptable;
    }

private:
    QLineEdit *m_edit;
    int m_max;
};

}   // namespace

TDiscoveryF *DiscoveryF = nullptr;

TDiscoveryF::TDiscoveryF(QWidget *parent) : TDiscoveryF(CurrentDiscoveryHooks(), parent) {}

TDiscoveryF::TDiscoveryF(const DiscoveryHooks &hooks, QWidget *parent)
    : QWidget(parent), ui(new Ui::TDiscoveryF), m_hooks(WithDefaults(hooks))
{
    // setupUi must run before any ui-> access below.
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // An accepted close deletes the window, which runs the destructor's teardown.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(DiscoveryText::Caption);

    m_statusLabel = new QLabel(ui->DiscSTB);
    // Plain text, so status texts are never parsed as rich text.
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setObjectName(QStringLiteral("DiscSTBText"));
    ui->DiscSTB->addWidget(m_statusLabel, 1);

    // The grid reports through SetStatusText, so m_statusLabel must exist before the grid is made.
    m_grid = new DiscoveryGrid(
        ui->PSUsSG, m_hooks.allowPudColour, [this](const QString &t) { SetStatusText(t); }, this);

    // Typed text is never added as an entry, which lets AdrListIndex tell a typed address from a
    // chosen entry.
    ui->AdrListCB->setInsertPolicy(QComboBox::NoInsert);
    ui->AdrListCB->lineEdit()->setValidator(
        new TypedLengthValidator(ui->AdrListCB->lineEdit(), InterfaceList::MaxTypedLength));

    m_timer = new QTimer(this);
    // Searching() is defined by this timer being active, so starting and stopping it marks a
    // search's start and end.
    m_timer->setInterval(TimerIntervalMs);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] { Router::guarded([this] { DiscoveryTimerTimer(); }); });

    Toolkit::bindClick(ui->SearchB, [this] { SearchBClick(); });
    Toolkit::bindClick(ui->connectb, [this] { connectbClick(); });
    Toolkit::bindClick(ui->SetDHCPb, [this] { SetDHCPbClick(); });
    Toolkit::bindClick(ui->DisableDHCPb, [this] { DisableDHCPbClick(); });
    Toolkit::bindClick(ui->SetStaticAddrB, [this] { SetStaticAddrBClick(); });

    // FormCreate uses m_grid and Arrange moves every ui widget, so both come after all widgets
    // exist.
    FormCreate();
    Arrange();
    DiscoveryF = this;
}

TDiscoveryF::~TDiscoveryF()
{
    // FormDestroy. Notifications of workers still ending find no window.
    m_registration.release();
    // The timer is stopped first, so no further tick can start a new broadcaster while the workers
    // are being stopped.
    m_timer->stop();
    if (m_broadcaster)
        m_broadcaster->Stop();
    m_broadcaster.reset();
    if (m_listener)
        m_listener->Stop();
    m_listener.reset();
    // The global is cleared only if it still points here, so a newer window's pointer is kept.
    if (DiscoveryF == this)
        DiscoveryF = nullptr;
    // The grid watches its table's mouse: it goes before the table does.
    delete m_grid;
    m_grid = nullptr;
    // ui is deleted last, after the grid; the widgets themselves are children of this window.
    delete ui;
}

void TDiscoveryF::FormCreate()
{
    m_registration.registerReceiver(this, hDiscovery);
    // One block per line; a bounded document keeps no undo history either.
    ui->nlogm->setMaximumBlockCount(MaxLogLines);
    ui->nlogm->setUndoRedoEnabled(false);
    ui->nlogm->clear();
    m_grid->ClearRow(1);
    m_closePending = false;
}

// ---------------------------------------------------------------------------
// Message method
// ---------------------------------------------------------------------------

void TDiscoveryF::handleMessage(int msg, qintptr wParam, qintptr lParam)
{
    if (msg == WM_DISCOVERY)
        WMDiscovery(static_cast<int>(wParam), lParam);
}

void TDiscoveryF::WMDiscovery(int code, qintptr lParam)
{
    switch (code) {
    case DN_CONNECT_STATE:
        SetConnectCaption(lParam);
        break;
    case DN_LOG_LINE:
        // The line's text is carried in UdpLogLine, which the sender sets just before its
        // synchronous send; lParam is not read here.
        AddLogLine(UdpLogLine);
        break;
    case DN_REPLY_FROM:
        ShowResponseFrom(lParam);
        break;
    case DN_BROADCAST_DONE:
        // The broadcaster thread posts DN_BROADCAST_DONE as its last act, and Stop then joins it
        // and frees it.
        if (m_broadcaster)
            m_broadcaster->Stop();
        break;
    case DN_NEW_REPLY:
        ShowReply();
        break;
    case DN_HEX_DUMP:
        LogHexDump();
        break;
    case DN_SEARCHING_ON:
        SetStatusText(DiscoveryText::SearchingOn(quint32(lParam)));
        break;
    case DN_CLOSE:
        // DN_CLOSE is posted once busy work ends with a close pending; closeEvent runs again and
        // now accepts.
        close();
        break;
    default:
        break;
    }
}

void TDiscoveryF::SetConnectCaption(qintptr state)
{
    // Any other state leaves the caption unchanged.
    if (state == ConnectState_Connected)
        ui->connectb->setText(DiscoveryText::DisconnectCaption);
    else if (state == ConnectState_NotConnected)
        ui->connectb->setText(DiscoveryText::ConnectCaption);
}

void TDiscoveryF::AddLogLine(const QString &text)
{
    ui->nlogm->appendPlainText(text);
}

void TDiscoveryF::ShowReply()
{
    const ReplyTable &replies = UdpNet().Replies;
    // The newest reply's row equals the reply count. The first reply fills row 1, and FinishSearch
    // keeps rows 0 through count.
    const int row = replies.ReplyCount();
    const ParsedReply reply = ParseReply(replies.LastDatagram());
    // A short reply is logged and its row cleared rather than partly filled.
    if (reply.tooShort) {
        AddLogLine(DiscoveryText::TooShort);
        m_grid->ClearRow(row);
        return;
    }
    m_grid->ShowReply(row, reply);
}

void TDiscoveryF::ShowResponseFrom(qintptr ip)
{
    SetStatusText(DiscoveryText::ResponseFrom(UdpNet().Replies.ReplyCount(), quint32(ip)));
    // A reply shifts the tick through Search::TickAfterReply, which changes when the later search
    // steps run.
    m_searchTick = Search::TickAfterReply(m_searchTick);
}

void TDiscoveryF::LogHexDump()
{
    const UdpNetState &st = UdpNet();
    // The secret range was already zeroed by the sender. Its offset and length are passed on for
    // the dump line.
    AddLogLine(HexDumpLine(st.HexDumpBytes, st.HexDumpSecretOffset, st.HexDumpSecretLength));
}

// ---------------------------------------------------------------------------
// Search
// ---------------------------------------------------------------------------

bool TDiscoveryF::Searching() const
{
    return m_timer->isActive();
}

void TDiscoveryF::SearchBClick()
{
    // Tick 0 is the Start step. Calling this again, for example from FE_DISCOVERY_SEARCH, restarts
    // the timer and the search from the beginning.
    m_searchTick = 0;
    m_timer->start();
}

void TDiscoveryF::DiscoveryTimerTimer()
{
    switch (Search::StepFor(m_searchTick)) {
    case Search::Step::Start:
        StartSearch();
        break;
    case Search::Step::FirstRequest:
        // RequestByte must be set before NewBroadcaster, because TUDPcl::Start copies the request
        // byte, interface choice and ports into the new thread.
        UdpNet().RequestByte = Udp::FirstPhaseRequest;
        NewBroadcaster();
        break;
    case Search::Step::Wait:
        break;
    case Search::Step::StopBroadcaster:
        if (m_broadcaster)
            m_broadcaster->Stop();
        break;
    case Search::Step::SecondRequest:
        UdpNet().RequestByte = Udp::SecondPhaseRequest;
        NewBroadcaster();
        break;
    case Search::Step::Finish:
        FinishSearch();
        break;
    }
    // The progress bar shows the tick just handled; the first tick shows 0.
    ui->SearchPB->setValue(m_searchTick);
    ++m_searchTick;
}

void TDiscoveryF::StartSearch()
{
    // The timer is already running here, so this disables the busy buttons.
    UpdateBusyButtons();
    ui->nlogm->clear();
    m_grid->ClearRows();
    m_grid->SetRowCount(DiscoveryGrid::SearchRows);
    UdpNet().Replies.StartSearch();
    // The interface choice is stored before being read, and the broadcasters later copy it from
    // UdpNet().
    ApplyInterfaceMode();
    const InterfaceChoice choice = UdpNet().Interface;
    if (choice.mode == InterfaceMode::One)
        Router::sendMessage(handle(), WM_DISCOVERY, DN_SEARCHING_ON, qintptr(choice.chosenIp));
    // The listener still running (a search started over) ends first and
    // gives the port free.
    if (m_listener)
        m_listener->Stop();
    m_listener = std::make_unique<TUDPls>();
    m_listener->Start();
}

void TDiscoveryF::NewBroadcaster()
{
    if (m_broadcaster)
        m_broadcaster->Stop();
    m_broadcaster = std::make_unique<TUDPcl>();
    m_broadcaster->Start();
}

void TDiscoveryF::FinishSearch()
{
    // Shrinks the grid to the header row plus one row per reply.
    m_grid->SetRowCount(UdpNet().Replies.ReplyCount() + 1);
    if (m_listener && m_listener->IsRunning())
        m_listener->Stop();
    m_timer->stop();
    UpdateBusyButtons();
    // A close deferred by FormCloseQuery is posted now that the search has ended, and only while
    // the window still has a router handle.
    if (m_closePending && handle() != 0)
        Router::postMessage(handle(), WM_DISCOVERY, DN_CLOSE, 0);
    SetStatusText(DiscoveryText::SearchDone);
    m_searchTick = 0;
}

void TDiscoveryF::UpdateBusyButtons()
{
    const bool idle = !Searching() && !m_commandRunning;
    ui->SearchB->setEnabled(idle);
    ui->SetDHCPb->setEnabled(idle);
    ui->SetStaticAddrB->setEnabled(idle);
}

int TDiscoveryF::AdrListIndex() const
{
    const int i = ui->AdrListCB->currentIndex();
    // An index counts only while the edit text equals that entry's text. If entry 2 is chosen and
    // then edited, the result is -1.
    if (i >= 0 && ui->AdrListCB->itemText(i) == ui->AdrListCB->currentText())
        return i;
    return -1;
}

void TDiscoveryF::ApplyInterfaceMode()
{
    UdpNet().Interface = InterfaceList::ChoiceFor(AdrListIndex(), ui->AdrListCB->currentText());
}

// ---------------------------------------------------------------------------
// Connect
// ---------------------------------------------------------------------------

void TDiscoveryF::connectbClick()
{
    const QByteArray &stored = UdpNet().Replies.Slot(m_grid->SelectedRow());
    // The address is read from the stored reply of the selected row, not from the grid cells.
    const QString host = DottedBytes(stored, 6);
    // The setUnitAddress hook is optional.
    if (m_hooks.setUnitAddress)
        m_hooks.setUnitAddress(host, DiscoveryText::DefaultPort);
    Router::postFront(FE_TOGGLE_CONNECTION);
    Router::postFront(FE_ACTIVATE);
}

// ---------------------------------------------------------------------------
// Window events
// ---------------------------------------------------------------------------

QString TDiscoveryF::StatusText() const
{
    return m_statusLabel->text();
}

void TDiscoveryF::SetStatusText(const QString &text)
{
    m_statusLabel->setText(text);
}

bool TDiscoveryF::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        // Hints cover the status line while shown.
        const QString tip = static_cast<QStatusTipEvent *>(event)->tip();
        // An empty tip restores the status label.
        if (tip.isEmpty())
            ui->DiscSTB->clearMessage();
        else
            ui->DiscSTB->showMessage(tip);
        return true;
    }
    return QWidget::event(event);
}

void TDiscoveryF::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only programmatic shows run FormShow, not a restore by the window system, so each show()
    // rebuilds the interface list.
    if (!event->spontaneous())
        Router::guarded([this] { FormShow(); });
}

void TDiscoveryF::FormShow()
{
    if (m_hooks.shiftHeld())
        FormDblClick();

    const QString previous = ui->AdrListCB->currentText();
    const QStringList entries = InterfaceList::Entries(LocalIPList());
    {
        // Signals are blocked, so the clear and refill emit no selection changes.
        const QSignalBlocker block(ui->AdrListCB);
        ui->AdrListCB->clear();
        ui->AdrListCB->addItems(entries);
        const InterfaceList::Selection sel = InterfaceList::SelectionAfterRebuild(entries, previous);
        if (sel.index >= 0) {
            ui->AdrListCB->setCurrentIndex(sel.index);
        } else {
            // No matching entry: index 0 is selected and the previous typed text is put back over
            // it.
            ui->AdrListCB->setCurrentIndex(0);
            ui->AdrListCB->setEditText(sel.typedText);
        }
    }

    if (m_hooks.connectionState)
        SetConnectCaption(m_hooks.connectionState());
    if (m_hooks.searchOnShow())
        Router::postFront(FE_DISCOVERY_SEARCH);
}

void TDiscoveryF::FormDblClick()
{
    ui->nlogm->setVisible(true);
    m_gridDesignHeight = 240;
    Arrange();
    // The workers then also send their verbose log lines and hex dumps.
    UdpNet().UdpVerbose = true;
}

void TDiscoveryF::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Only a double click on the bare window background, not on a child control, is handled.
    if (!childAt(event->position().toPoint())) {
        Router::guarded([this] { FormDblClick(); });
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void TDiscoveryF::keyPressEvent(QKeyEvent *event)
{
    // Find devices is the default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && ui->SearchB->isEnabled()) {
        Router::guarded([this] { SearchBClick(); });
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TDiscoveryF::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Arrange();
}

// The controls keep their anchors: the grid to all four sides, the log and
// the bottom row to the left (and right) and bottom edges.
void TDiscoveryF::Arrange()
{
    // Example: at 1041×559, dw and dh are both 100, so the grid is 1009 by 452 and the bottom row
    // moves to y 482.
    const int dw = width() - DesignWidth;
    const int dh = height() - DesignHeight;
    ui->PSUsSG->setGeometry(16, 16, qMax(0, 909 + dw), qMax(0, m_gridDesignHeight + dh));
    ui->nlogm->setGeometry(16, 184 + dh, qMax(0, 908 + dw), 184);
    const int row = 382 + dh;
    ui->SearchB->move(16, row);
    ui->SearchPB->move(128, 392 + dh);
    ui->AdrListCB->move(240, row);
    ui->SetDHCPb->move(444, row);
    ui->DisableDHCPb->move(553, row);
    ui->SetStaticAddrB->move(674, row);
    ui->connectb->move(836, row);
    ui->DiscSTB->setGeometry(0, height() - StatusBarHeight, width(), StatusBarHeight);
    FormResize();
}

void TDiscoveryF::FormResize()
{
    // Fills the last column, leaving room for a scroll bar of the style's width.
    m_grid->FillLastColumn(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ui->PSUsSG));
}

void TDiscoveryF::closeEvent(QCloseEvent *event)
{
    // Starts true, so the close is accepted unless FormCloseQuery runs and refuses it.
    bool allowed = true;
    Router::guarded([&] { allowed = FormCloseQuery(); });
    if (allowed)
        event->accept();
    else
        event->ignore();
}

bool TDiscoveryF::FormCloseQuery()
{
    if (!Searching() && !m_commandRunning)
        return true;
    // The close is deferred: FinishSearch or the end of RunSetup posts DN_CLOSE later, and the
    // main window is asked to hide this window meanwhile.
    m_closePending = true;
    setWindowTitle(DiscoveryText::ClosingCaption);
    Router::postFront(FE_ACTIVATE);
    Router::postFront(FE_HIDE_DISCOVERY);
    return false;
}
