// The main window's frame: showing, closing, the two layouts with the docked
// graph window, key preview and the menu items of the frame.
#include "panel/front_window.h"

#include "core/colours.h"
#include "core/delay.h"
#include "core/toolkit.h"
#include "link/comm_window.h"
#include "panel/front_device_programs.h"
#include "panel/front_discovery.h"
#include "panel/front_graph_controls.h"
#include "panel/front_macros.h"
#include "panel/front_main_timer.h"
#include "panel/front_manual.h"
#include "panel/front_recording.h"
#include "panel/macro_rules.h"
#include "recording/graph_window.h"

#include "ui_PsuFrontpF.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSessionManager>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

void TPsuFrontpF::bindHandlers()
{
    using Toolkit::bindClick;
    // Frame
    bindClick(ui->narrowMN, [this] { narrowMNClick(); });
    bindClick(ui->wideMN, [this] { wideMNClick(); });
    bindClick(ui->staytop_mn, [this] { staytop_mnClick(); });
    bindClick(ui->vatittlemn, [this] { vatittlemnClick(); });
    bindClick(ui->connectmi, [this] { connectmiClick(); });
    bindClick(ui->commmn, [this] { commmnClick(); });
    bindClick(ui->SearchPSuMN, [this] { SearchPSuMNClick(); });
    bindClick(ui->opendatadirmn, [this] { opendatadirmnClick(); });
    bindClick(ui->ulvoMN, [this] { ulvoMNClick(); });
    bindClick(ui->exitmn, [this] { exitmnClick(); });
    bindClick(ui->timerinf, [this] { timerinfClick(); });
    bindClick(ui->aboutmn, [this] { aboutmnClick(); });
    bindClick(ui->Button1, [this] { Button1Click(); });
    connect(ui->tabInfo, &QTabWidget::currentChanged, this,
            [this](int) { Router::guarded([this] { tabInfoChange(); }); });
}

// ---------------------------------------------------------------------------
// Client area
// ---------------------------------------------------------------------------
int TPsuFrontpF::StatusBarHeight() const
{
    return ui->frontstb->isVisible() || !isVisible() ? ui->frontstb->height() : 0;
}

int TPsuFrontpF::ClientWidth() const
{
    return width();
}

namespace {
int menuHeight(const QMainWindow *w)
{
    const QWidget *m = w->menuWidget();
    if (!m)
        return 0;
    return m->isVisible()                      ? m->height()
           : m->heightForWidth(w->width()) > 0 ? m->heightForWidth(w->width())
                                               : m->sizeHint().height();
}
}   // namespace

int TPsuFrontpF::ClientHeight() const
{
    return height() - menuHeight(this);
}

void TPsuFrontpF::SetClientSize(int w, int h)
{
    m_clientHeightWanted = h;
    resize(w, h + menuHeight(this));
}

// ---------------------------------------------------------------------------
// Showing
// ---------------------------------------------------------------------------
void TPsuFrontpF::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (!m_shownOnce) {
        // The menu bar has its real height now.
        m_shownOnce = true;
        const int wanted = m_clientHeightWanted;
        setMinimumHeight(238 + menuHeight(this));
        if (wanted > 0 && ClientHeight() != wanted)
            SetClientSize(width(), wanted);
    }
    if (!e->spontaneous() && !m_reshowing)
        Router::guarded([this] { FormShow(); });
}

void TPsuFrontpF::FormShow()
{
    Manual->FormShowManual();
    Macros->ClearMacroMemo();
    DevicePrograms->FormShowSequencer();
    ui->tabInfo->setCurrentWidget(ui->Tabcurve);
    SaveDialog1.setDirectory(Folders.DataDir);
    OpenDialog1.setDirectory(Folders.DataDir);
    // The grids show the program's records themselves: nothing to copy back.
    if (!Windows->MainShown) {
        Router::postFront(FE_START_TIMER);
        Windows->MainShown = true;
    }
    if (const QScreen *scr = screen()) {
        const int work = scr->availableGeometry().height();
        if (frameGeometry().height() > work)
            resize(width(), qMax(minimumHeight(), height() - (frameGeometry().height() - work)));
    }
    GraphControls->FormShowGraphControls();
    if (Windows->DarkTheme) {
        ui->panelp->setColour(0x808080);
        ui->panelr->setColour(0x808080);
        Colours.ColourVolt = 0xFF6040;
        Colours.ColourAmp = 0x4040FF;
        Colours.ColourTimeText = 0x00FFA0;
    } else {
        ui->panelp->setColour(0xC0C0C0);
        ui->panelr->setColour(0xC0C0C0);
    }
    if (!Windows->WideLayout)
        setMaximizeButton(false);
}

void TPsuFrontpF::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Router::guarded([this] { FormActivate(); });
    if (e->type() == QEvent::WindowTitleChange && !m_writingTaskbarTitle) {
        // A new caption (a session's title, the unit's user data, the end of
        // a session): kept; while the values are shown they stay in the title.
        m_caption = windowTitle();
        if (!m_taskbarValues.isEmpty())
            ShowTaskbarValues(m_taskbarValues);
    }
}

void TPsuFrontpF::ShowTaskbarValues(const QString &text)
{
    m_taskbarValues = text;
    m_writingTaskbarTitle = true;
    setWindowTitle(text.isEmpty() ? m_caption : text);
    setWindowIconText(text);   // empty: as at start, the window manager takes the title
    m_writingTaskbarTitle = false;
}

void TPsuFrontpF::FormActivate()
{
    MainTimer->UpdateColorBar();
}

void TPsuFrontpF::setMaximizeButton(bool on)
{
    if (windowFlags().testFlag(Qt::WindowMaximizeButtonHint) == on)
        return;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowMaximizeButtonHint, on);
    if (shown)
        reshow();
}

void TPsuFrontpF::reshow()
{
    // Changing the window's flags hides it; showing it again is no new
    // showing of the window.
    m_reshowing = true;
    show();
    m_reshowing = false;
}

// ---------------------------------------------------------------------------
// Closing
// ---------------------------------------------------------------------------
void TPsuFrontpF::closeEvent(QCloseEvent *e)
{
    if (m_closed) {
        e->accept();
        return;
    }
    if (m_closing) {   // a second request while the first is still ending
        e->ignore();
        return;
    }
    bool close = false;
    Router::guarded([&] { close = FormCloseQuery(); });
    if (!close) {
        e->ignore();
        return;
    }
    m_closed = true;
    e->accept();
    // Closing the main window ends the program, whatever other windows show.
    // The quit asks every shown window to close and gives up when one refuses:
    // the discovery window, which refuses while it is busy, is hidden first
    // (the program's end frees it).
    Discovery->HideDiscoveryWindow();
    QCoreApplication::quit();
}

bool TPsuFrontpF::FormCloseQuery()
{
    if (IsConnected()) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Warning!"), QStringLiteral("Do you want to close?"),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setObjectName(QStringLiteral("closequery"));
        if (box.exec() != QMessageBox::Yes)
            return false;
    }
    m_closing = true;
    Router::sendComm(CC_DISCONNECT);
    Delay(200);
    waitForProgramEnd();
    m_closing = false;
    return true;
}

void TPsuFrontpF::waitForProgramEnd()
{
    // A measurement file still being written is finished before the program
    // goes (the sessions are waited for after the event loop has ended).
    Recording->WaitForWriters(10000);
}

void TPsuFrontpF::exitmnClick()
{
    close();
}

void TPsuFrontpF::vlastnostiaplikacieQueryEndSession(QSessionManager &manager)
{
    QueryEndSession();
    manager.release();   // the session may end; never cancelled
}

void TPsuFrontpF::QueryEndSession()
{
    SetStatusText(QStringLiteral("System Shut Down..."));
    if (IsConnected())
        Router::sendComm(CC_DISCONNECT);
    Delay(100);
}

void TPsuFrontpF::EndSessionBySignal()
{
    // Nobody may be there to answer: no box from here on.
    Recording->SetQuiet(true);
    if (m_closed)
        return;   // the close has finished; the program is ending
    if (m_closing) {
        // The close runs (its question was answered): it ends the program.
        Recording->WriteClosingLogLine();
        return;
    }
    // The desktop's query and its end-of-session event, as the desktop
    // would run them; a close requested meanwhile is refused (m_closing).
    m_closing = true;
    QueryEndSession();
    AppEndSession();
    // The samples went to their writer with the disconnection; the log
    // file gets the interval since its last line.
    Recording->WriteClosingLogLine();
    waitForProgramEnd();
    m_closing = false;
    m_closed = true;
    Discovery->HideDiscoveryWindow();
    // Every event loop ends, a box's too (a close question that is open
    // counts as No); nothing can refuse it.
    QCoreApplication::exit(0);
}

void TPsuFrontpF::AppEndSession()
{
    Router::sendComm(CC_DISCONNECT);
    Delay(50);
}

QString TPsuFrontpF::GetVendorNameHook()
{
    return QStringLiteral("Ulvo Norvane Service");
}

// ---------------------------------------------------------------------------
// Layouts and the docked graph window
// ---------------------------------------------------------------------------
void TPsuFrontpF::narrowMNClick()
{
    if (Windows->WideLayout) {
        WideWidth = ClientWidth();
        WideHeight = ClientHeight();
    }
    Windows->WideLayout = false;
    applyLayoutColumn();
    ui->narrowMN->setChecked(true);
    ui->wideMN->setChecked(false);
}

void TPsuFrontpF::wideMNClick()
{
    Windows->WideLayout = true;
    Graph.GraphShown = true;
    setMaximumWidth(QWIDGETSIZE_MAX);
    QCoreApplication::processEvents();
    applyLayoutColumn();
    setMaximumWidth(QWIDGETSIZE_MAX);
    ui->narrowMN->setChecked(false);
    ui->wideMN->setChecked(true);
}

void TPsuFrontpF::applyLayoutColumn()
{
    if (MainTimer)
        MainTimer->EraseStartPicture();
    const int tabTop = Windows->WideLayout ? 248 : 464;
    const int rowTop = Windows->WideLayout ? 211 : 424;
    QRect g = ui->tabInfo->geometry();
    g.moveTop(tabTop);
    ui->tabInfo->setGeometry(g);
    for (QWidget *w : {static_cast<QWidget *>(ui->runpan), static_cast<QWidget *>(ui->outindpan),
                       static_cast<QWidget *>(ui->freezel), static_cast<QWidget *>(ui->seqstl)})
        w->move(w->x(), rowTop);
    if (Windows->WideLayout) {
        setMaximizeButton(true);
        SetClientSize(WideWidth, WideHeight);
    } else {
        setMaximizeButton(false);
        setMaximumWidth(520);
        SetClientSize(520, 792);
    }
    // The page control follows the bottom edge.
    g = ui->tabInfo->geometry();
    g.setHeight(qMax(ui->tabInfo->minimumHeight(), ClientHeight() - StatusBarHeight() - g.top() - 8));
    ui->tabInfo->setGeometry(g);
    FormChangeBounds();
    m_lastClientHeight = -1;
    FormResize();
}

void TPsuFrontpF::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    Router::guarded([this] {
        // Anchors: the colour bars span the width, the page control follows
        // the bottom edge.
        const int cw = ui->centralwidget->width();
        const int ch = ui->centralwidget->height();
        ui->colorpan_top->setGeometry(0, 0, cw, 10);
        ui->colorpan_bottom->setGeometry(0, ch - 8, cw, 8);
        QRect g = ui->tabInfo->geometry();
        g.setHeight(qMax(ui->tabInfo->minimumHeight(), ClientHeight() - StatusBarHeight() - g.top() - 8));
        ui->tabInfo->setGeometry(g);
        FormResize();
        FormChangeBounds();
    });
}

void TPsuFrontpF::moveEvent(QMoveEvent *e)
{
    QMainWindow::moveEvent(e);
    Router::guarded([this] { FormChangeBounds(); });
}

void TPsuFrontpF::FormChangeBounds()
{
    if (!NgrafF)
        return;
    int top, left, w, bottom;
    const QRect v = ui->panelv->geometry();
    if (Windows->WideLayout) {
        top = v.top();
        left = v.left() + ui->tabInfo->x() + ui->tabInfo->width();
        w = ClientWidth() - left - v.left();
        bottom = ClientHeight() - StatusBarHeight();
    } else {
        const QRect p = ui->panelp->geometry();
        top = p.top() + v.height() + 5;
        left = p.left();
        w = width() - 2 * p.left();
        bottom = ui->runpan->y();
    }
    const int h = bottom - top - 8;
    if (NgrafF->parentWidget() != ui->centralwidget) {
        const bool shown = NgrafF->isVisible();
        NgrafF->setParent(ui->centralwidget);
        NgrafF->setVisible(shown);
    }
    NgrafF->setGeometry(left, top, qMax(0, w), qMax(0, h));
}

void TPsuFrontpF::FormResize()
{
    // spointsl sits level with sruntime on the statistics page.
    ui->spointsl->move(ui->spointsl->x(), ui->sruntime->y());

    const int ch = ClientHeight();
    if (ch == m_lastClientHeight)
        return;
    m_lastClientHeight = ch;
    const int fallback = ch - StatusBarHeight() - ui->outindpan->height() - 8;
    int top;
    if (Windows->WideLayout) {
        top = ch >= 270 ? ui->tabInfo->y() - 40 : fallback;
        if (!Windows->StartPicturePending && NgrafF)
            NgrafF->setVisible(true);
    } else {
        if (!Windows->StartPicturePending && NgrafF)
            NgrafF->setVisible(ch >= 320);
        top = ch >= 496 ? 424 : fallback;
    }
    if (NgrafF && NgrafF->isVisible() && MainTimer)
        MainTimer->EraseStartPicture();
    ui->outindpan->move(ui->outindpan->x(), top);
    ui->freezel->move(ui->freezel->x(), top);
    ui->runpan->move(ui->runpan->x(), top);
    ui->seqstl->move(ui->seqstl->x(), top + 6);
}

void TPsuFrontpF::FormDblClick()
{
    resize(width(), 792 + (height() - ClientHeight()));
}

// ---------------------------------------------------------------------------
// Keys and the free area
// ---------------------------------------------------------------------------
bool TPsuFrontpF::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || w->window() != this)
            break;
        auto *k = static_cast<QKeyEvent *>(event);
        const bool press = event->type() == QEvent::KeyPress;
        bool shift = k->modifiers().testFlag(Qt::ShiftModifier);
        if (k->key() == Qt::Key_Shift)
            shift = press;
        if (press)
            Session.ShiftHeld = shift;   // FormKeyDown
        else if (!shift)
            Session.ShiftHeld = false;   // FormKeyUp
        break;
    }
    case QEvent::ShortcutOverride: {
        // Alt+letter of a keyboard action would collide with a menu or page
        // mnemonic (Alt+W, Alt+E, Alt+M); the action wins.
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || w->window() != this)
            break;
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->modifiers() != Qt::AltModifier)
            break;
        const QKeySequence seq(k->modifiers() | k->key());
        for (QAction *a : {ui->nastprud, ui->nastvolt, ui->nastwatt, ui->manualmodea, ui->nastavnegi, ui->nastavnegw}) {
            if (a->shortcut() == seq && a->isEnabled()) {
                event->accept();
                a->trigger();
                return true;
            }
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (watched == ui->centralwidget) {
            Router::guarded([this] { FormDblClick(); });
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Menu items of the frame
// ---------------------------------------------------------------------------
void TPsuFrontpF::staytop_mnClick()
{
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, ui->staytop_mn->isChecked());
    if (shown)
        reshow();
}

void TPsuFrontpF::vatittlemnClick()
{
    // The item has toggled its own check mark. Ticked, the next shown poll
    // puts the values into the title.
    if (!ui->vatittlemn->isChecked()) {
        Windows->ApplicationTitle = Windows->TitleText.isEmpty()
                                        ? QStringLiteral("Ulvo Vexaline power supply controller")
                                        : QStringLiteral("Vexal - ") + Windows->TitleText;
        ShowTaskbarValues(QString());
    }
}

void TPsuFrontpF::tabInfoChange()
{
    if (ui->tabInfo->currentWidget() == ui->TabMacro)
        SetStatusText(QString::fromLatin1(MacroRules::EditHint));
}

void TPsuFrontpF::commmnClick()
{
    if (psucomf) {
        psucomf->show();
        psucomf->raise();
    }
}

void TPsuFrontpF::SearchPSuMNClick()
{
    Discovery->OpenDiscoveryWindow();
}

void TPsuFrontpF::opendatadirmnClick()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(Folders.DataDir));
}

void TPsuFrontpF::ulvoMNClick()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(MakerWebAddress)));
}

void TPsuFrontpF::timerinfClick()
{
    Router::postComm(CC_FAST_MODE_TOGGLE);
}

void TPsuFrontpF::aboutmnClick()
{
    Router::postFront(FE_SHOW_ABOUT);
}

void TPsuFrontpF::Button1Click()
{
    Unit.SerialNo = Unit.SerialNo + 1;
    Colours.BarColour = ColorBySerial(Unit.SerialNo);
    MainTimer->UpdateColorBar();
}
