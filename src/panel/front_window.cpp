// The main window: creation, the front-event dispatch and the handlers of the
// connection state.
#include "panel/front_window.h"

#include "core/application.h"
#include "core/colours.h"
#include "core/command_line.h"
#include "core/delay.h"
#include "core/theme.h"
#include "core/toolkit.h"
#include "link/comm_window.h"
#include "panel/front_capabilities.h"
#include "panel/front_device_programs.h"
#include "panel/front_discovery.h"
#include "panel/front_displays.h"
#include "panel/front_graph_controls.h"
#include "panel/front_io.h"
#include "panel/front_macros.h"
#include "panel/front_main_timer.h"
#include "panel/front_manual.h"
#include "panel/front_program.h"
#include "panel/front_program_files.h"
#include "panel/front_recording.h"
#include "panel/front_settings.h"
#include "panel/front_window_areas.h"
#include "panel/panel_logic.h"
#include "program/program_file.h"
#include "recording/graph_window.h"

#include "ui_PsuFrontpF.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSessionManager>
#include <QTabWidget>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QToolTip>

const char *const MakerWebAddress = "https://www.ulvo-norvane.com/";

// Set in the constructor before FormCreate runs, and cleared in the destructor before ui is
// deleted.
TPsuFrontpF *PsuFrontpF = nullptr;

namespace {

const char *const MainCaption = "Vexal Controller";
const char *const CommCaption = "PSU Communication";

// The captions the windows get at start: with the title option, the title
// follows the base caption.
QString startCaption(const char *base)
{
    // The title option is read by its short form 't' or its long form "title"; for example, a
    // title of "Bench" gives the base caption followed by " - Bench", and an empty title leaves
    // the base caption alone.
    const QString title = ProgramCommandLine().optionValue(QLatin1Char('t'), QStringLiteral("title"));
    if (title.isEmpty())
        return QString::fromLatin1(base);
    return QString::fromLatin1(base) + QStringLiteral(" - ") + title;
}

}   // namespace

ProgramFileDialog::ProgramFileDialog(QWidget *parent, const char *name, QFileDialog::AcceptMode mode,
                                     const QString &filter)
    : m_parent(parent), m_name(QString::fromLatin1(name)), m_mode(mode), m_filter(filter)
{}

QFileDialog *ProgramFileDialog::dialog()
{
    // The dialog is built on the first call only, taking the parent, name, mode and filter, every
    // option set so far and the directory if one was given; later calls return the same dialog.
    if (!m_dialog) {
        auto *d = new QFileDialog(m_parent);
        d->setObjectName(m_name);
        d->setAcceptMode(m_mode);
        d->setNameFilter(m_filter);
        d->setOptions(d->options() | m_options);
        if (!m_directory.isEmpty())
            d->setDirectory(m_directory);
        m_dialog = d;
    }
    return m_dialog;
}

void ProgramFileDialog::setDirectory(const QString &directory)
{
    // The directory is kept in the member as well, so a dialog built later by dialog() starts in
    // it.
    m_directory = directory;
    if (m_dialog)
        m_dialog->setDirectory(directory);
}

void ProgramFileDialog::setOption(QFileDialog::Option option, bool on)
{
    // The member flags stay in step with the live dialog, so options set before the dialog exists
    // are not lost.
    m_options.setFlag(option, on);
    if (m_dialog)
        m_dialog->setOption(option, on);
}

// The frame's file dialogs only store their settings here; the QFileDialog itself is made when
// dialog() is first called.
TPsuFrontpF::TPsuFrontpF(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::TPsuFrontpF),
      SaveDialog1(this, "SaveDialog1", QFileDialog::AcceptSave, ProgramFiles::dialogFilter()),
      OpenDialog1(this, "OpenDialog1", QFileDialog::AcceptOpen, ProgramFiles::dialogFilter())
{
    // setupUi must come first: FormCreate and every area read widgets through ui.
    ui->setupUi(this);
    PsuFrontpF = this;
    HlavnyCasovac = new QTimer(this);
    HlavnyCasovac->setObjectName(QStringLiteral("HlavnyCasovac"));
    // The main timer ticks every 100 ms once started; it is not started here but only when
    // FE_START_TIMER arrives.
    HlavnyCasovac->setInterval(100);

    FormCreate();
    bindHandlers();
}

TPsuFrontpF::~TPsuFrontpF()
{
    // The application-wide key filter goes first, so no later event is routed into a window that
    // is being torn down.
    qApp->removeEventFilter(this);
    // Hidden while the window is still whole, so that the focus and close
    // events of hiding reach handlers that can still use it.
    m_closed = true;
    hide();
    // The graph window is docked here but owned by whoever created it.
    if (NgrafF && isAncestorOf(NgrafF))
        NgrafF->setParent(nullptr);
    // The areas go before the components they bind (last made, first gone):
    // none of their filters or handlers sees a component being destroyed.
    delete MainTimer;
    // Every area is deleted before ui, whose widgets they bind; MainTimer and Configuration go
    // before the areas they were given as references.
    delete Configuration;
    delete Files;
    delete Program;
    delete GraphControls;
    delete Recording;
    delete Macros;
    delete DevicePrograms;
    delete Discovery;
    delete Capabilities;
    delete IO;
    delete Manual;
    delete Displays;
    // The pointers are left null once all the areas are gone.
    MainTimer = nullptr;
    Configuration = nullptr;
    Files = nullptr;
    Program = nullptr;
    GraphControls = nullptr;
    Recording = nullptr;
    Macros = nullptr;
    DevicePrograms = nullptr;
    Discovery = nullptr;
    Capabilities = nullptr;
    IO = nullptr;
    Manual = nullptr;
    Displays = nullptr;
    // FormDestroy
    m_registration.release();
    PsuFrontpF = nullptr;
    // Deleted last, after every area that used its widgets.
    delete ui;
}

void TPsuFrontpF::FormCreate()
{
    // The desktop's end of session, and the vendor name of the folders.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // At the desktop's end of session, both steps run inside Router::guarded, one after the
        // other.
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &m) {
            Router::guarded([&] {
                vlastnostiaplikacieQueryEndSession(m);
                AppEndSession();
            });
        });
    }
    QCoreApplication::setOrganizationName(GetVendorNameHook());
    // An exception that leaves a handler is shown in a message box.
    Toolkit::InstallExceptionMessageBox();

    m_registration.registerReceiver(this, hMain);
    Windows->DarkTheme = IsDarkTheme();

    // The size used by the wide layout; the window starts in the narrow one.
    WideWidth = 900;
    WideHeight = 580;
    Windows->WideLayout = false;
    Session.DisplayBusy = false;

    setWindowTitle(startCaption(MainCaption));
    // The start caption is kept in a member and also published through Windows.
    m_caption = windowTitle();
    Windows->WindowTitle = windowTitle();
    ForceDecimalPoint();

    // The areas bind their widgets, given from the form with the areas they
    // call. The displays call areas made after them: these are handed over
    // before the displays are first filled.
    Displays = new FrontDisplays(this, *this, FrontAreaWidgets::Displays(*ui));
    Manual = new FrontManual(this, *this, FrontAreaWidgets::Manual(*ui), *Displays);
    IO = new FrontIO(this, FrontAreaWidgets::IO(*ui));
    Discovery = new FrontDiscovery(this, *this);
    DevicePrograms = new FrontDevicePrograms(this, FrontAreaWidgets::DevicePrograms(*ui), *Manual);
    Macros = new FrontMacros(this, *this, FrontAreaWidgets::Macros(*ui));
    Recording = new FrontRecording(this, *this, FrontAreaWidgets::Recording(*ui));
    GraphControls = new FrontGraphControls(this, FrontAreaWidgets::GraphControls(*ui));
    Displays->SetAreas(*Manual, *DevicePrograms, *Recording);

    // Statistics start in the cleared state (the displays are filled once
    // first); the energy counters are not touched.
    Stats->StatCount = -1;
    // The first fill runs with a cycle time of 0, right after StatCount is set to -1, and the
    // statistics are cleared only after it.
    Displays->UpdateDisplays(true, 0);
    Panel::StatisticsClearValues(TickMs());
    // The log interval starts here too: the first fill above fed it.
    Recording->logFile().interval.reset();

    // The starting setpoints: 1.0 for the voltage and 0.1 for the current.
    Wanted.SetpointVolt = 1.0;
    Wanted.SetpointAmp = 0.1;

    ProgramState->LogFileTime = NowDateTime();
    ui->runtimem->setText(QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss dd.MMM.yyyy")));
    // The default program file lies in the data folder and is set before the program areas are
    // made.
    ProgramState->ProgramFile = ProgramFiles::defaultProgramFile(Folders.DataDir);
    Program = new FrontProgram(this, *this, FrontAreaWidgets::Program(*ui), *Manual);
    Files = new FrontProgramFiles(this, *this, FrontAreaWidgets::ProgramFiles(*ui), *Program, OpenDialog1, SaveDialog1);
    Configuration = new FrontSettings(this, *this, FrontAreaWidgets::Settings(*ui), *Program, *Files);
    // Each area is made after the areas it takes by reference: MainTimer after Recording, Program
    // and Discovery, and Capabilities after MainTimer.
    MainTimer = new FrontMainTimer(*this, FrontAreaWidgets::MainTimer(*ui), *Recording, *Program, *Discovery);
    // Capabilities binds nothing when made; it calls the main timer's area.
    Capabilities = new FrontCapabilities(*this, FrontAreaWidgets::Capabilities(*ui), *Manual, *DevicePrograms,
                                         *Recording, *MainTimer);

    // The inputs are set up only once every area exists.
    IO->FormCreateInputs();

    Toolkit::InstallHintTiming();
    QPalette tip = QToolTip::palette();
    tip.setColor(QPalette::ToolTipBase, ToQColor(0x808080));
    QToolTip::setPalette(tip);
    ui->allowinfirewallMN->setVisible(false);

    // Window properties of the frame.
    setMinimumSize(520, 238 + menuBar()->sizeHint().height());
    setMaximumWidth(520);
    SetClientSize(520, 792);
    ui->tabInfo->setTabVisible(ui->tabInfo->indexOf(ui->tabSequence), false);
    ui->tabInfo->setTabVisible(ui->tabInfo->indexOf(ui->tabDIO), false);
    ui->ulvoMN->setText(QString::fromLatin1(MakerWebAddress));
    ui->MenuItem1->menuAction()->setToolTip(QStringLiteral(" Show or Hide traces on Graph "));
    // The output item shows its caption beside its picture, and its hint.
    Toolkit::ShowMenuBarCaptionsAndHints(ui->frontmenu);
    // The window's own icon: a display face (the identification band is
    // painted into its top part when a colour is known).
    QPixmap icon(64, 64);
    icon.fill(QColor(0x20, 0x20, 0x20));
    {
        QPainter p(&icon);
        // The band covers rows 42 to 57 of the 64-pixel icon, with a 6-pixel margin on each side.
        p.fillRect(QRect(6, 42, 52, 16), QColor(0x80, 0x00, 0xFF));
    }
    setWindowIcon(QIcon(icon));
    // The window starts in the not-connected state (tag 2), with the control menu disabled until
    // ShowConnected runs.
    setConnectTag(2);
    ui->contrlm->menuAction()->setEnabled(false);

    // Key preview: the window sees keys before the focused control.
    qApp->installEventFilter(this);
    // Installing the filter on the central widget as well lets eventFilter see its events
    // directly.
    ui->centralwidget->installEventFilter(this);
}

void TPsuFrontpF::ShowInformationText(const QString &host, const QString &helpText)
{
    QLabel *info = ui->psuinfost;
    // With a host name, only the text changes; the colour and the current tab are left as they
    // are. For example, host "psu1" shows "Connnect to: psu1".
    if (!host.isEmpty()) {
        Toolkit::SetPlainText(info, QStringLiteral("Connnect to: ") + host);
        return;
    }
    Toolkit::SetPlainText(info, helpText);
    Toolkit::SetFontColour(info, Windows->DarkTheme ? 0x0000FF : 0x000050);
    ui->tabInfo->setCurrentWidget(ui->infisheet);
}

// ---------------------------------------------------------------------------
// Connection state
// ---------------------------------------------------------------------------
int TPsuFrontpF::ConnectTag() const
{
    // Asked for on every poll: the member, not the item's property by name.
    return m_connectTag;
}

void TPsuFrontpF::setConnectTag(int tag)
{
    // The member serves the frequent ConnectTag reads, and the "Tag" property on connectmi is kept
    // equal to it.
    m_connectTag = tag;
    ui->connectmi->setProperty("Tag", tag);
}

void TPsuFrontpF::ShowConnected()
{
    // Tag 1 marks the connected state, so the next connectmiClick disconnects.
    ui->connectmi->setText(QStringLiteral("&Disconnect!"));
    setConnectTag(1);
    ui->contrlm->setEnabled(true);
    ui->contrlm->menuAction()->setEnabled(true);
    ui->timerinf->setText(QStringLiteral("Connected"));
}

void TPsuFrontpF::ShowDisconnected()
{
    // Tag 2 marks the disconnected state; the samples are flushed before the colour panels and the
    // output indicator are reset.
    ui->connectmi->setText(QStringLiteral("&Connect!"));
    setConnectTag(2);
    ui->contrlm->setEnabled(false);
    ui->contrlm->menuAction()->setEnabled(false);
    ui->timerinf->setText(QStringLiteral("Not Connected"));
    // What is stored goes to the measurement file; the status bar shows the
    // code.
    Recording->FlushAtDisconnect();
    ui->colorpan_top->setVisible(false);
    ui->colorpan_bottom->setVisible(false);
    // No session: the output indicator shows off.
    Displays->ResetOutputIndicator();
}

void TPsuFrontpF::connectmiClick()
{
    Router::postFront(FE_DECIMAL_SEPARATOR);
    // With no host entered, the click opens discovery instead of connecting. A search is posted
    // only when the window does not already search on show.
    if (psucomf && psucomf->HostText().isEmpty()) {
        Discovery->OpenDiscoveryWindow();
        if (!Settings.SearchOnShow)
            Router::postFront(FE_DISCOVERY_SEARCH);
        return;
    }
    // Tag 1 disconnects. Tag 2 connects, waits with Delay(1), then turns the detail log off. Any
    // other tag does nothing.
    if (ConnectTag() == 1) {
        Router::sendComm(CC_DISCONNECT);
    } else if (ConnectTag() == 2) {
        Router::sendComm(CC_CONNECT);
        Delay(1);
        Router::sendComm(CC_DETAIL_LOG_OFF);
    }
}

// ---------------------------------------------------------------------------
// Status bar
// ---------------------------------------------------------------------------
void TPsuFrontpF::SetStatusText(const QString &text)
{
    ui->frontstb->setText(text);
}

QString TPsuFrontpF::StatusText() const
{
    return ui->frontstb->text();
}

// ---------------------------------------------------------------------------
// Front events
// ---------------------------------------------------------------------------
void TPsuFrontpF::handleMessage(int msg, qintptr wParam, qintptr lParam)
{
    // Every other message number is ignored.
    if (msg == WM_FRONT_EVENT)
        WMFrontEvent(static_cast<int>(wParam), lParam);
}

void TPsuFrontpF::labelNotice(const QString &text, Colour c)
{
    Toolkit::SetPlainText(ui->freezel, text);
    Toolkit::SetFontColour(ui->freezel, c);
}

void TPsuFrontpF::WMFrontEvent(int code, qintptr lParam)
{
    switch (code) {
    case FE_MEASUREMENT:
        // The event's parameter is the cycle time in ms; the computer-side program advances only
        // while it is running.
        Displays->UpdateDisplays(true, static_cast<int>(lParam));
        if (Wanted.ProgramRunning)
            Program->ProgramTick();
        break;
    case FE_CONNECTED:
        ShowConnected();
        break;
    case FE_DISCONNECTED:
        ShowDisconnected();
        break;
    case FE_RECV_TIMEOUT:
        // A non-zero parameter marks a receive timeout; zero restores "Connected".
        ui->timerinf->setText(lParam != 0 ? QStringLiteral("TCP Error") : QStringLiteral("Connected"));
        break;
    case FE_NEG_COUNTDOWN:
        // A countdown through the event queue: each pass re-posts the event with one less. For
        // example, 2 posts 1, 1 posts 0, and 0 sends the negative setpoints, so the send happens
        // on the third pass.
        if (lParam <= 0)
            Router::sendComm(CC_SEND_NEG_SETPOINTS);
        else
            Router::postFront(FE_NEG_COUNTDOWN, lParam - 1);
        break;
    case FE_ACTIVATE:
        raise();
        activateWindow();
        setFocus();
        break;
    case FE_HIDE_DISCOVERY:
        Discovery->HideDiscoveryWindow();
        break;
    case FE_START_TIMER:
        HlavnyCasovac->start();
        break;
    case FE_TOGGLE_CONNECTION:
        connectmiClick();
        break;
    case FE_SHOW_GRAPH:
        if (NgrafF)
            NgrafF->show();
        MainTimer->EraseStartPicture();
        Graph.GraphShown = true;
        break;
    case FE_WIDE_LAYOUT:
        wideMNClick();
        break;
    case FE_CLEAR_STATISTICS:
        Displays->clearstatmnClick();
        break;
    case FE_SESSION_READY:
        Capabilities->ApplyDeviceCapabilities();
        break;
    case FE_POLL_DONE:
        // A poll without a new measurement reuses the last cycle time; during a slow change the
        // setpoints are sent again on each such poll.
        Displays->UpdateDisplays(false, Displays->LastCycleMs);
        if (Windows->SlowChangeActive)
            Manual->SendSetpoints(true);
        break;
    case FE_DEVICE_ERROR:
        Unit.DeviceError = static_cast<std::int32_t>(lParam);
        break;
    case FE_SESSION_ENDED:
        // The captions the windows had at start, title option included.
        setWindowTitle(startCaption(MainCaption));
        if (psucomf)
            psucomf->setWindowTitle(startCaption(CommCaption));
        Displays->ResetOutputIndicator();
        break;
    case FE_SEQ_STATE:
        DevicePrograms->UpdateSequencerButtons();
        break;
    case FE_SEQ_STEP:
        Unit.DeviceSeqStep = static_cast<std::int32_t>(lParam);
        DevicePrograms->ShowSequencerStep(static_cast<int>(lParam));
        break;
    case FE_SEQ_CATALOG:
        DevicePrograms->ShowSequencerCatalog();
        break;
    case FE_GRAPH_PAUSED:
        labelNotice(QStringLiteral("Graph Paused!"), clDefault);
        ui->freezel->setVisible(true);
        break;
    case FE_OUTPUT_CHECKING:
        labelNotice(QStringLiteral("Checking Output..."), 0x0080FF);
        ui->freezel->setVisible(true);
        Manual->SetOutputPanelColour(0x0080FF);
        break;
    case FE_OUTPUT_OK:
        labelNotice(QStringLiteral("Output OK"), 0x008000);
        // The label is repainted and given 10 ms before the acknowledgement is posted to the
        // communication side.
        repaint();
        QThread::msleep(10);
        Router::postComm(CC_OUTPUT_OK_ACK);
        break;
    case FE_OUTPUT_LIMIT:
        labelNotice(QStringLiteral("Output LIMIT!"), 0x0000FF);
        ui->freezel->setVisible(true);
        Manual->OutputToggleOff();
        Manual->SetOutputPanelColour(0x0000FF);
        Wanted.ProgramRunning = false;
        break;
    case FE_FREEZE_LABEL_OFF:
        ui->freezel->setVisible(false);
        break;
    case FE_LABEL_CHAIN:
    case FE_LABEL_CHAIN + 1:
    case FE_LABEL_CHAIN + 2:
    case FE_LABEL_CHAIN + 3:
    // Each step of the chain repaints, waits 70 ms and posts the code one below it, so
    // FE_LABEL_CHAIN_LAST walks down through FE_LABEL_CHAIN. The last post is FE_LABEL_CHAIN - 1,
    // which is handled by whichever case it matches, or ignored.
    case FE_LABEL_CHAIN_LAST:
        repaint();
        QThread::msleep(70);
        Router::postFront(code - 1);
        break;
    case FE_WEB_STATUS:
        MainTimer->WebStatusArrived();
        Displays->ShowWebStatus();
        break;
    case FE_DISCOVERY_SEARCH:
        Discovery->DiscoverySearch();
        break;
    case FE_OPEN_DISCOVERY:
        SearchPSuMNClick();
        break;
    case FE_CURSOR_TEXT:
        SetStatusText(QStringLiteral(" ") + Graph.CursorText);
        break;
    case FE_MACRO_REPLY:
        Macros->ShowMacroReply();
        break;
    case FE_MACRO_DONE:
        Macros->ShowMacroDone();
        break;
    case FE_GRAPH_SAMPLE:
        // A graph sample is drawn when auto-stop is off, or when the peak power is above 5.0.
        if (!ui->autostop->isChecked() || Published.PeakPow > 5.0)
            GraphControls->GraphUpdate();
        break;
    case FE_PEER_POSITION: {
        // PeerLeft only grows, and it is recorded even when the position is fixed.
        if (lParam > Windows->PeerLeft)
            Windows->PeerLeft = static_cast<std::int32_t>(lParam);
        if (Windows->PositionFixed)
            break;
        // Next to the other instance, but never off the screen.
        move(ClampToScreen(this, QPoint(Windows->PeerLeft + 30 + width(), 1)));
        break;
    }
    case FE_DECIMAL_SEPARATOR:
        ForceDecimalPoint();
        SetStatusText(QStringLiteral(" DecimalSeparator updated on ")
                      + QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
        break;
    case FE_SHOW_ABOUT:
        MainTimer->ShowAbout();
        break;
    case FE_MEASURE_AFTER_OUTPUT:
        // The same countdown as FE_NEG_COUNTDOWN, except that each pass also processes pending
        // events and sleeps 1 ms before the measurement is finally requested.
        QCoreApplication::processEvents();
        QThread::msleep(1);
        if (lParam <= 0)
            Router::postComm(CC_MEASURE);
        else
            Router::postFront(FE_MEASURE_AFTER_OUTPUT, lParam - 1);
        break;
    default:
        break;   // unknown codes (1026 among them) are ignored
    }
}
