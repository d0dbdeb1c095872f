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

constexpr int DesignWidth = 941;
constexpr int DesignHeight = 459;
constexpr int StatusBarHeight = 21;

// Typed text of the interface list: at most 15 characters (an IPv4
// address); the longer texts of its own entries stay shown and may be
// shortened.
class TypedLengthValidator : public QValidator
{
public:
    TypedLengthValidator(QLineEdit *edit, int max) : QValidator(edit), edit_(edit), max_(max) {}
    State validate(QString &input, int &) const override
    {
        if (input.size() > max_ && input.size() > edit_->text().size())
            return Invalid;
        return Acceptable;
    }

private:
    QLineEdit *edit_;
    int max_;
};

} // namespace

TDiscoveryF *DiscoveryF = nullptr;

TDiscoveryF::TDiscoveryF(QWidget *parent) : TDiscoveryF(CurrentDiscoveryHooks(), parent) {}

TDiscoveryF::TDiscoveryF(const DiscoveryHooks &hooks, QWidget *parent)
    : QWidget(parent), ui(new Ui::TDiscoveryF), hooks_(WithDefaults(hooks))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(DiscoveryText::Caption);

    statusLabel_ = new QLabel(ui->DiscSTB);
    statusLabel_->setTextFormat(Qt::PlainText);
    statusLabel_->setObjectName(QStringLiteral("DiscSTBText"));
    ui->DiscSTB->addWidget(statusLabel_, 1);

    grid_ = new DiscoveryGrid(ui->PSUsSG, hooks_.allowPudColour, [this](const QString &t) { SetStatusText(t); }, this);

    ui->AdrListCB->setInsertPolicy(QComboBox::NoInsert);
    ui->AdrListCB->lineEdit()->setValidator(
        new TypedLengthValidator(ui->AdrListCB->lineEdit(), InterfaceList::MaxTypedLength));

    timer_ = new QTimer(this);
    timer_->setInterval(TimerIntervalMs);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, [this] { Router::guarded([this] { DiscoveryTimerTimer(); }); });

    Toolkit::bindClick(ui->SearchB, [this] { SearchBClick(); });
    Toolkit::bindClick(ui->connectb, [this] { connectbClick(); });
    Toolkit::bindClick(ui->SetDHCPb, [this] { SetDHCPbClick(); });
    Toolkit::bindClick(ui->DisableDHCPb, [this] { DisableDHCPbClick(); });
    Toolkit::bindClick(ui->SetStaticAddrB, [this] { SetStaticAddrBClick(); });

    FormCreate();
    Arrange();
    DiscoveryF = this;
}

TDiscoveryF::~TDiscoveryF()
{
    // FormDestroy. Notifications of workers still ending find no window.
    registration_.release();
    timer_->stop();
    if (broadcaster_)
        broadcaster_->Stop();
    broadcaster_.reset();
    if (listener_)
        listener_->Stop();
    listener_.reset();
    if (DiscoveryF == this)
        DiscoveryF = nullptr;
    // The grid watches its table's mouse: it goes before the table does.
    delete grid_;
    grid_ = nullptr;
    delete ui;
}

void TDiscoveryF::FormCreate()
{
    registration_.registerReceiver(this, hDiscovery);
    // One block per line; a bounded document keeps no undo history either.
    ui->nlogm->setMaximumBlockCount(MaxLogLines);
    ui->nlogm->setUndoRedoEnabled(false);
    ui->nlogm->clear();
    grid_->ClearRow(1);
    closePending_ = false;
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
        AddLogLine(UdpLogLine);
        break;
    case DN_REPLY_FROM:
        ShowResponseFrom(lParam);
        break;
    case DN_BROADCAST_DONE:
        if (broadcaster_)
            broadcaster_->Stop();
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
        close();
        break;
    default:
        break;
    }
}

void TDiscoveryF::SetConnectCaption(qintptr state)
{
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
    const int row = replies.ReplyCount();
    const ParsedReply reply = ParseReply(replies.LastDatagram());
    if (reply.tooShort) {
        AddLogLine(DiscoveryText::TooShort);
        grid_->ClearRow(row);
        return;
    }
    grid_->ShowReply(row, reply);
}

void TDiscoveryF::ShowResponseFrom(qintptr ip)
{
    SetStatusText(DiscoveryText::ResponseFrom(UdpNet().Replies.ReplyCount(), quint32(ip)));
    searchTick_ = Search::TickAfterReply(searchTick_);
}

void TDiscoveryF::LogHexDump()
{
    const UdpNetState &st = UdpNet();
    AddLogLine(HexDumpLine(st.HexDumpBytes, st.HexDumpSecretOffset, st.HexDumpSecretLength));
}

// ---------------------------------------------------------------------------
// Search
// ---------------------------------------------------------------------------

bool TDiscoveryF::Searching() const
{
    return timer_->isActive();
}

void TDiscoveryF::SearchBClick()
{
    searchTick_ = 0;
    timer_->start();
}

void TDiscoveryF::DiscoveryTimerTimer()
{
    switch (Search::StepFor(searchTick_)) {
    case Search::Step::Start:
        StartSearch();
        break;
    case Search::Step::FirstRequest:
        UdpNet().RequestByte = Udp::FirstPhaseRequest;
        NewBroadcaster();
        break;
    case Search::Step::Wait:
        break;
    case Search::Step::StopBroadcaster:
        if (broadcaster_)
            broadcaster_->Stop();
        break;
    case Search::Step::SecondRequest:
        UdpNet().RequestByte = Udp::SecondPhaseRequest;
        NewBroadcaster();
        break;
    case Search::Step::Finish:
        FinishSearch();
        break;
    }
    ui->SearchPB->setValue(searchTick_);
    ++searchTick_;
}

void TDiscoveryF::StartSearch()
{
    UpdateBusyButtons();
    ui->nlogm->clear();
    grid_->ClearRows();
    grid_->SetRowCount(DiscoveryGrid::SearchRows);
    UdpNet().Replies.StartSearch();
    ApplyInterfaceMode();
    const InterfaceChoice choice = UdpNet().Interface;
    if (choice.mode == InterfaceMode::One)
        Router::sendMessage(handle(), WM_DISCOVERY, DN_SEARCHING_ON, qintptr(choice.chosenIp));
    // The listener still running (a search started over) ends first and
    // gives the port free.
    if (listener_)
        listener_->Stop();
    listener_ = std::make_unique<TUDPls>();
    listener_->Start();
}

void TDiscoveryF::NewBroadcaster()
{
    if (broadcaster_)
        broadcaster_->Stop();
    broadcaster_ = std::make_unique<TUDPcl>();
    broadcaster_->Start();
}

void TDiscoveryF::FinishSearch()
{
    grid_->SetRowCount(UdpNet().Replies.ReplyCount() + 1);
    if (listener_ && listener_->IsRunning())
        listener_->Stop();
    timer_->stop();
    UpdateBusyButtons();
    if (closePending_ && handle() != 0)
        Router::postMessage(handle(), WM_DISCOVERY, DN_CLOSE, 0);
    SetStatusText(DiscoveryText::SearchDone);
    searchTick_ = 0;
}

void TDiscoveryF::UpdateBusyButtons()
{
    const bool idle = !Searching() && !commandRunning_;
    ui->SearchB->setEnabled(idle);
    ui->SetDHCPb->setEnabled(idle);
    ui->SetStaticAddrB->setEnabled(idle);
}

int TDiscoveryF::AdrListIndex() const
{
    const int i = ui->AdrListCB->currentIndex();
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
    const QByteArray &stored = UdpNet().Replies.Slot(grid_->SelectedRow());
    const QString host = DottedBytes(stored, 6);
    if (hooks_.setUnitAddress)
        hooks_.setUnitAddress(host, DiscoveryText::DefaultPort);
    Router::postFront(FE_TOGGLE_CONNECTION);
    Router::postFront(FE_ACTIVATE);
}

// ---------------------------------------------------------------------------
// Window events
// ---------------------------------------------------------------------------

QString TDiscoveryF::StatusText() const
{
    return statusLabel_->text();
}

void TDiscoveryF::SetStatusText(const QString &text)
{
    statusLabel_->setText(text);
}

bool TDiscoveryF::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        // Hints cover the status line while shown.
        const QString tip = static_cast<QStatusTipEvent *>(event)->tip();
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
    if (!event->spontaneous())
        Router::guarded([this] { FormShow(); });
}

void TDiscoveryF::FormShow()
{
    if (hooks_.shiftHeld())
        FormDblClick();

    const QString previous = ui->AdrListCB->currentText();
    const QStringList entries = InterfaceList::Entries(LocalIPList());
    {
        const QSignalBlocker block(ui->AdrListCB);
        ui->AdrListCB->clear();
        ui->AdrListCB->addItems(entries);
        const InterfaceList::Selection sel = InterfaceList::SelectionAfterRebuild(entries, previous);
        if (sel.index >= 0) {
            ui->AdrListCB->setCurrentIndex(sel.index);
        } else {
            ui->AdrListCB->setCurrentIndex(0);
            ui->AdrListCB->setEditText(sel.typedText);
        }
    }

    if (hooks_.connectionState)
        SetConnectCaption(hooks_.connectionState());
    if (hooks_.searchOnShow())
        Router::postFront(FE_DISCOVERY_SEARCH);
}

void TDiscoveryF::FormDblClick()
{
    ui->nlogm->setVisible(true);
    gridDesignHeight_ = 240;
    Arrange();
    UdpNet().UdpVerbose = true;
}

void TDiscoveryF::mouseDoubleClickEvent(QMouseEvent *event)
{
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
    const int dw = width() - DesignWidth;
    const int dh = height() - DesignHeight;
    ui->PSUsSG->setGeometry(16, 16, qMax(0, 909 + dw), qMax(0, gridDesignHeight_ + dh));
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
    grid_->FillLastColumn(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ui->PSUsSG));
}

void TDiscoveryF::closeEvent(QCloseEvent *event)
{
    bool allowed = true;
    Router::guarded([&] { allowed = FormCloseQuery(); });
    if (allowed)
        event->accept();
    else
        event->ignore();
}

bool TDiscoveryF::FormCloseQuery()
{
    if (!Searching() && !commandRunning_)
        return true;
    closePending_ = true;
    setWindowTitle(DiscoveryText::ClosingCaption);
    Router::postFront(FE_ACTIVATE);
    Router::postFront(FE_HIDE_DISCOVERY);
    return false;
}
