// The main timer, the start picture, the identification bars and About.
#include "panel/front_main_timer.h"

#include "core/command_line.h"
#include "core/router.h"
#include "core/shared_state.h"
#include "core/text_formats.h"
#include "core/toolkit.h"
#include "link/comm_window.h"
#include "panel/about_text.h"
#include "panel/front_discovery.h"
#include "panel/front_program.h"
#include "panel/front_recording.h"
#include "panel/front_window.h"
#include "panel/main_timer_rules.h"
#include "panel/start_picture.h"
#include "recording/graph_window.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <QWidget>

using namespace MainTimerRules;

namespace {

// The icon with the identification band painted into each of its sizes.
QIcon withBand(const QIcon &icon, Colour colour)
{
    QIcon out;
    for (const QSize &size : icon.availableSizes()) {
        QPixmap pm = icon.pixmap(size);
        {
            QPainter p(&pm);
            p.fillRect(IconBand(pm.size()), ToQColor(colour));
        }
        out.addPixmap(pm);
    }
    return out;
}

}   // namespace

FrontMainTimer::FrontMainTimer(TPsuFrontpF &window, const Widgets &widgets, FrontRecording &recording,
                               FrontProgram &program, FrontDiscovery &discovery)
    : QObject(&window), m_window(window), m_ui(widgets), m_recording(recording), m_program(program),
      m_discovery(discovery), m_picturePath(QString::fromLatin1(StartPicture::ResourcePath))
{
    Windows->NoticeText = QString::fromUtf8(NoticeStartText);
    // The picture is drawn on the client area's own surface: every component
    // (and the graph window, once docked) lies above it.
    m_picture = new StartPictureView(m_ui.centralwidget);
    m_picture->hide();
    m_picture->lower();
    connect(m_window.HlavnyCasovac, &QTimer::timeout, this,
            [this] { Router::guarded([this] { HlavnyCasovacTimer(); }); });
}

void FrontMainTimer::HlavnyCasovacTimer()
{
    const Widgets *ui = &m_ui;
    TickInputs in;
    in.mainShown = Windows->MainShown;
    in.runSeconds = WithSessionLock([](const SessionGuardedRecord &locked) { return locked.SessionValues.RunSeconds; });
    in.connectTag = m_window.ConnectTag();
    in.programRunning = Wanted.ProgramRunning;
    in.programDone = Wanted.ProgramDone;
    in.webItemChecked = psucomf && psucomf->WebStatusChecked();
    in.sessionOnline = Unit.SessionOnline;
    in.webPollTicks = Web.WebPollTicks;
    in.webPollLimit = Web.WebPollLimit;
    in.discoveryExists = hDiscovery.load() != 0;
    in.measureAutoOff = Wanted.MeasureAutoOff;
    in.startPicturePending = Windows->StartPicturePending;
    in.graphShown = Graph.GraphShown;
    const TickPlan t = PlanTick(in);
    if (!t.act)
        return;

    // 1. The program clock.
    if (m_runTimeSeconds != t.runTimeSeconds) {
        m_runTimeText = FormatDurationFixed(t.runTimeSeconds);
        m_runTimeSeconds = t.runTimeSeconds;
    }
    if (ui->runtimem->text() != m_runTimeText)
        ui->runtimem->setText(m_runTimeText);
    // 2. The periodic log line (the log file writes one line per second of
    //    the program clock at most).
    if (t.writeLogLine)
        m_recording.WriteLogLine();
    // 3. The program state panel.
    if (t.runPanel.change) {
        ui->runpan->setCaption(t.runPanel.caption);
        if (ui->runpan->colour() != t.runPanel.colour)
            ui->runpan->setColour(t.runPanel.colour);
    }
    // 4. The web status page: a request when the spacing has passed; the
    //    reader sets the count back to 0 when its request starts, and the
    //    request's result sets the next spacing (WebStatusArrived).
    if (t.web.post)
        Router::postComm(CC_WEB_STATUS);
    if (t.web.active)
        Web.WebPollTicks.fetch_add(1);
    // 5. START/STOP caption.
    m_program.ShowRunState();
    // 6. The discovery window's Connect button.
    if (t.postDiscoveryState)
        m_discovery.PostConnectState();
    // 7.
    ui->singlemeasuremn->setEnabled(t.singleMeasureEnabled);
    // 8. The start picture; from now on the window's resize may show the
    //    graph window.
    if (t.drawStartPicture) {
        DrawStartPicture();
        Windows->StartPicturePending = false;
    }
    // 9.
    if (t.drawMarker)
        DrawActivityMarker();
}

void FrontMainTimer::WebStatusArrived()
{
    Web.WebPollLimit = WebPollLimitAfter(Web.WebError);
}

void FrontMainTimer::DrawStartPicture()
{
    m_window.FormChangeBounds();
    QCoreApplication::processEvents();
    const Widgets *ui = &m_ui;
    m_picture->place(ui->panelp->geometry(), ui->panelv->geometry(), m_window.ClientWidth());
    m_picture->setVisible(!Windows->WideLayout && !(NgrafF && NgrafF->isVisible()));
    if (!m_picture->drawPicture(Windows->NoticeText, StartPicture::Load(m_picturePath)))
        ui->runpan->setCaption(QStringLiteral("NoPic!"));
}

void FrontMainTimer::EraseStartPicture()
{
    m_picture->hide();
}

void FrontMainTimer::DrawActivityMarker()
{
    m_picture->stepMarker();
}

void FrontMainTimer::UpdateColorBar()
{
    const Widgets *ui = &m_ui;
    const ColorBarPlan p = ColorBar(Colours.BarColourActive, Colours.BarColour);
    ui->colorpan_top->setVisible(p.visible);
    ui->colorpan_bottom->setVisible(p.visible);
    if (!p.paint)
        return;   // the icons keep a band painted earlier
    ui->colorpan_top->setColour(p.colour);
    ui->colorpan_bottom->setColour(p.colour);
    // The task bar shows the identification colour with the icon.
    m_window.setWindowIcon(withBand(m_window.windowIcon(), p.colour));
    const QIcon appIcon = QApplication::windowIcon();
    if (!appIcon.isNull())
        QApplication::setWindowIcon(withBand(appIcon, p.colour));
}

QString FrontMainTimer::AboutTextNow() const
{
    return AboutText(GatherAboutFacts(Windows->NoticeText, QString::fromUtf8(UsageText)));
}

void FrontMainTimer::ShowAbout()
{
    QMessageBox box(QMessageBox::Information, Windows->ApplicationTitle, AboutTextNow(), QMessageBox::Ok, &m_window);
    box.setObjectName(QStringLiteral("aboutbox"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
