// The main window's timer on the real windows: the start picture on the
// first tick (and from then on the window's resize showing and hiding the
// graph window), the duties of each tick, the activity marker, the
// identification bars with the icon's band, and the About box with this
// machine's facts.
//
// With VARDIX_SCREENSHOT=<file.png> the start picture with its notice and the
// activity marker is saved (under Xvfb with QT_QPA_PLATFORM=xcb it is what a
// user sees).
#include "core/command_line.h"
#include "core/router.h"
#include "core/shared_state.h"
#include "core/system_info.h"
#include "core/text_formats.h"
#include "core/toolkit.h"
#include "link/comm_window.h"
#include "panel/front_main_timer.h"
#include "panel/front_recording.h"
#include "panel/front_window.h"
#include "panel/start_picture.h"
#include "recording/graph_window.h"
#include "testsupport.h"

#include "ui_PsuFrontpF.h"

#include <QAction>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <gnu/libc-version.h>
#include <sys/utsname.h>

namespace {

struct BoxSeen {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::TextFormat format = Qt::AutoText;
    bool seen = false;
};

// Answers the next message box with OK and remembers what it showed.
void answerNextBox(BoxSeen *seen)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen->text = box->text();
        seen->title = box->windowTitle();
        seen->icon = box->icon();
        seen->buttons = box->standardButtons();
        seen->format = box->textFormat();
        seen->seen = true;
        box->button(QMessageBox::Ok)->click();
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

// PRETTY_NAME of /etc/os-release as a shell would read it (quotes removed).
QString prettyName()
{
    QFile f(QStringLiteral("/etc/os-release"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QString name;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("PRETTY_NAME=")) {
            name = QString::fromUtf8(line.mid(12)).trimmed();
            if (name.startsWith(u'"') && name.endsWith(u'"'))
                name = name.mid(1, name.size() - 2);
        }
    }
    return name;
}

void setRunSeconds(std::int32_t s)
{
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.SessionValues.RunSeconds = s; });
}

}   // namespace

class TestFrontMainTimer : public QObject
{
    Q_OBJECT

    TPsuFrontpF *front = nullptr;
    Tpsucomf *comm = nullptr;
    TNgrafF *graph = nullptr;
    MessageRecorder spy;

    Ui::TPsuFrontpF *ui() const { return &front->form(); }
    void tick() { front->MainTimer->HlavnyCasovacTimer(); }

    // Fresh windows, shown; the timer has been started by the first showing
    // but has not ticked: the test ticks by hand.
    void create()
    {
        DeleteWindows(front, comm, graph);
        ResetSharedState();
        CreateWindows(front, comm, graph);
        front->show();
        QCoreApplication::sendPostedEvents();   // FE_START_TIMER
        QVERIFY(front->HlavnyCasovac->isActive());
        front->HlavnyCasovac->stop();
        QVERIFY(Windows->MainShown);
    }

private slots:
    void initTestCase()
    {
        Router::setExceptionReporter([](const QString &) {});
        qputenv("XDG_CURRENT_DESKTOP", "TestDesk");
        qputenv("XDG_SESSION_TYPE", "x11");
    }

    void cleanupTestCase()
    {
        spy.registration.release();
        DeleteWindows(front, comm, graph);
    }

    void init() { create(); }

    // The first tick draws the start picture; only from then on the
    // window's resize shows and hides the graph window.
    void firstTickLetsTheResizeShowTheGraph()
    {
        QVERIFY(Windows->StartPicturePending);
        QVERIFY(!graph->isVisible());
        front->SetClientSize(520, 700);
        QCoreApplication::processEvents();
        QVERIFY(!graph->isVisible());   // the picture is still to be drawn

        StartPictureView *picture = front->MainTimer->Picture();
        QVERIFY(!picture->isVisible());
        tick();
        QVERIFY(!Windows->StartPicturePending);
        QVERIFY(picture->isVisible());
        QVERIFY(picture->pictureDrawn());
        QVERIFY(picture->geometry().contains(QRect(17, 208, 477, 208)));
        QCOMPARE(graph->parentWidget(), ui()->centralwidget);   // docked by the picture's drawing
        QVERIFY(!graph->isVisible());                           // the tick itself shows nothing

        front->SetClientSize(520, 600);
        QCoreApplication::processEvents();
        QVERIFY(graph->isVisible());
        // The graph window covers the picture; it is not drawn again when
        // the graph goes.
        QVERIFY(!picture->isVisible());
        front->SetClientSize(520, 319);
        QCoreApplication::processEvents();
        QVERIFY(!graph->isVisible());
        front->SetClientSize(520, 320);
        QCoreApplication::processEvents();
        QVERIFY(graph->isVisible());
        // The graph window lies above the picture.
        QVERIFY(ui()->centralwidget->children().indexOf(graph) > ui()->centralwidget->children().indexOf(picture));
    }

    // In the wide layout the graph does not cover the picture's place: the
    // picture is not left between the components there.
    void noPictureInTheWideLayout_data()
    {
        QTest::addColumn<bool>("wideFirst");
        QTest::newRow("wide before the first tick") << true;
        QTest::newRow("wide after the picture") << false;
    }

    void noPictureInTheWideLayout()
    {
        QFETCH(bool, wideFirst);
        StartPictureView *picture = front->MainTimer->Picture();
        const QImage pic = StartPicture::Load().convertToFormat(QImage::Format_ARGB32);
        // Pixels of the picture's top strip that show in the client area
        // (the strip lies between the components in the wide layout).
        auto pictureShown = [&] {
            const QImage shot = ui()->centralwidget->grab().toImage();
            int n = 0;
            for (int y = 212; y < 246; ++y)
                for (int x = 130; x < 360; ++x) {
                    const QColor p = pic.pixelColor(x - 17, y - 208);
                    n += p.alpha() == 255 && p.rgb() != QColor(0xef, 0xef, 0xef).rgb()
                         && shot.pixelColor(x, y).rgb() == p.rgb();
                }
            return n;
        };
        if (wideFirst)
            front->form().wideMN->trigger();
        tick();
        QVERIFY(picture->pictureDrawn());
        if (!wideFirst) {
            QVERIFY(picture->isVisible());
            QVERIFY(pictureShown() > 100);
            front->form().wideMN->trigger();
        }
        QCoreApplication::processEvents();
        QVERIFY(!picture->isVisible());
        QCOMPARE(pictureShown(), 0);
    }

    // The timer ticks by itself once the window has been shown.
    void realTimerDrawsThePicture()
    {
        front->HlavnyCasovac->start();
        QTRY_VERIFY(!Windows->StartPicturePending);
        QTRY_VERIFY(front->MainTimer->Picture()->marker().ticks() >= 2);
    }

    void startPictureWithNoticeAndMarker()
    {
        tick();
        for (int i = 0; i < 29; ++i)
            tick();
        QCOMPARE(front->MainTimer->Picture()->marker().ticks(), 30);
        QTest::qWait(50);
        const QImage shot = ui()->centralwidget->grab().toImage();
        const QImage pic = StartPicture::Load().convertToFormat(QImage::Format_ARGB32);
        const QPoint inPic(100, 100);
        QCOMPARE(shot.pixelColor(QPoint(17, 208) + inPic).rgb(), pic.pixelColor(inPic).rgb());
        // The marker below the right end of the power display, after 30 steps.
        QCOMPARE(shot.pixelColor(252, 262).rgb(), ToQColor(0x712A3E + 30 * 0x030303).rgb());
        // The notice (the warning sign): dark pixels at the picture's top right.
        bool dark = false;
        for (int y = 215; y < 240 && !dark; ++y)
            for (int x = 430; x < 494 && !dark; ++x)
                dark = qGray(shot.pixel(x, y)) < 80 && qGray(pic.pixel(x - 17, std::max(0, y - 208))) > 120;
        QVERIFY(dark);
        const QByteArray out = qgetenv("VARDIX_SCREENSHOT");
        if (!out.isEmpty())
            QVERIFY(front->grab().save(QString::fromLocal8Bit(out)));

        // Once the graph window is shown the marker stands still.
        Graph.GraphShown = true;
        tick();
        QCOMPARE(front->MainTimer->Picture()->marker().ticks(), 30);
    }

    // A start picture that cannot be loaded: the program state panel shows
    // "NoPic!", nothing of the picture is drawn, the picture is not tried
    // again and the timer goes on.
    void noPictureShowsNoPic_data()
    {
        QTest::addColumn<QByteArray>("bytes");   // the file's content; empty: no file at all
        QTest::newRow("no such file") << QByteArray();
        QTest::newRow("not a PNG") << QByteArray("GIF89a\x01\x00\x01\x00 not a picture");
        QFile png(QString::fromLatin1(StartPicture::ResourcePath));
        QVERIFY(png.open(QIODevice::ReadOnly));
        QTest::newRow("PNG without its data") << png.read(33);
    }
    void noPictureShowsNoPic()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("zobrazok.png"));
        if (!bytes.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(bytes), bytes.size());
        }
        QVERIFY(StartPicture::Load(path).isNull());
        front->MainTimer->SetPicturePath(path);
        ui()->runpan->setCaption(QStringLiteral("before"));
        StartPictureView *picture = front->MainTimer->Picture();

        tick();
        QCOMPARE(ui()->runpan->caption(), QStringLiteral("NoPic!"));
        QVERIFY(!Windows->StartPicturePending);
        QVERIFY(!picture->pictureDrawn());
        // Nothing of the picture on the window: its place keeps the
        // window's colour.
        QTest::qWait(0);
        const QImage shot = ui()->centralwidget->grab().toImage();
        QCOMPARE(shot.pixelColor(QPoint(17, 208) + QPoint(100, 100)).rgb(),
                 ui()->centralwidget->palette().color(QPalette::Window).rgb());

        // The timer goes on; the picture is not tried again (a picture that
        // could be loaded now is not drawn), and while not connected the
        // panel keeps what it shows.
        front->MainTimer->SetPicturePath(QString::fromLatin1(StartPicture::ResourcePath));
        for (int i = 0; i < 5; ++i)
            tick();
        QCOMPARE(picture->marker().ticks(), 6);
        QVERIFY(!picture->pictureDrawn());
        QCOMPARE(ui()->runpan->caption(), QStringLiteral("NoPic!"));
    }

    void nothingBeforeTheWindowWasShown()
    {
        Windows->MainShown = false;
        setRunSeconds(3725);
        const QString before = ui()->runtimem->text();
        tick();
        QCOMPARE(ui()->runtimem->text(), before);
        QVERIFY(Windows->StartPicturePending);
    }

    void programClockAndLogLine_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("logLine");
        // At 0 the timer asks on every tick while nothing runs, but the
        // clock has not moved since the start: no line.
        QTest::newRow("0: asked, the clock has not moved") << 0 << false;
        QTest::newRow("1 h 2 min 5 s") << 3725 << false;
        QTest::newRow("3600") << 3600 << true;
        QTest::newRow("359") << 359 << false;
    }

    void programClockAndLogLine()
    {
        QFETCH(int, seconds);
        QFETCH(bool, logLine);
        setRunSeconds(seconds);
        ProgramState->LogFileTime = 45356.5;   // 2024-03-05 12:00:00
        front->SetStatusText(QString());
        tick();
        QCOMPARE(ui()->runtimem->text(), FormatDurationFixed(seconds));
        const QString logFile = Folders.DataDir + QStringLiteral("data/2024-03-05_12-00-00.txt");
        QCOMPARE(QFile::exists(logFile), logLine);
        QCOMPARE(front->Recording->logFile().lastLogSecond, logLine ? seconds : 0);
        QCOMPARE(front->StatusText() == QStringLiteral(" Writing data to log file"), logLine);
        // The next tick of the same second writes nothing more.
        const QByteArray written = ReadFileBytes(logFile);
        tick();
        QCOMPARE(ReadFileBytes(logFile), written);
        QFile::remove(logFile);
    }

    // The clock follows the seconds forth and back, and shows them again
    // after another text took the item (the creation time) under the same
    // seconds.
    void programClockFollowsTheSeconds()
    {
        for (int seconds : {3725, 359, 3725, 0, 86399}) {
            setRunSeconds(seconds);
            tick();
            QCOMPARE(ui()->runtimem->text(), FormatDurationFixed(seconds));
            tick();
            QCOMPARE(ui()->runtimem->text(), FormatDurationFixed(seconds));
        }
        ui()->runtimem->setText(QStringLiteral("12:00:00 05.Mar.2024"));
        tick();
        QCOMPARE(ui()->runtimem->text(), FormatDurationFixed(86399));
    }

    void programStatePanel_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("colour");
        QTest::newRow("disconnected, running") << false << true << false << "FAILED" << 0x0000FF;
        QTest::newRow("disconnected, idle: kept") << false << false << false << "Status" << int(clDefault);
        QTest::newRow("connected, running") << true << true << false << "Running..." << 0x00FFFF;
        QTest::newRow("connected, done") << true << false << true << "Done." << 0xFFFF80;
        QTest::newRow("connected, idle") << true << false << false << "Stopped!" << int(clDefault);
    }

    void programStatePanel()
    {
        QFETCH(bool, connected);
        QFETCH(bool, running);
        QFETCH(bool, done);
        QFETCH(QString, caption);
        QFETCH(int, colour);
        if (connected)
            front->WMFrontEvent(FE_CONNECTED, 2);
        Wanted.ProgramRunning = running;
        Wanted.ProgramDone = done;
        setRunSeconds(7);
        tick();
        QCOMPARE(ui()->runpan->caption(), caption);
        QCOMPARE(ui()->runpan->colour(), colour);
        // The START/STOP item follows the computer-side program.
        QCOMPARE(ui()->statstopmenu->text(), running ? QStringLiteral("S&TOP") : QStringLiteral("S&TART"));
        Wanted.ProgramRunning = false;
    }

    void discoveryAndSingleMeasurement()
    {
        spy.registerIn(hDiscovery);
        Wanted.MeasureAutoOff = true;
        tick();
        QTRY_COMPARE(spy.count(WM_DISCOVERY, DN_CONNECT_STATE), 1);
        QCOMPARE(spy.params(WM_DISCOVERY), QList<qintptr>({2}));
        QVERIFY(ui()->singlemeasuremn->isEnabled());
        front->WMFrontEvent(FE_CONNECTED, 2);
        Wanted.MeasureAutoOff = false;
        tick();
        QTRY_COMPARE(spy.count(WM_DISCOVERY, DN_CONNECT_STATE), 2);
        QCOMPARE(spy.params(WM_DISCOVERY).last(), 1);
        QVERIFY(!ui()->singlemeasuremn->isEnabled());
        // Without a discovery window nothing is posted.
        spy.registration.release();
        spy.clear();
        spy.registerAlone();
        tick();
        QCoreApplication::processEvents();
        QCOMPARE(spy.got.size(), 0);
    }

    // The web status request goes to the communication window when the
    // count passes the limit, only while the item is ticked and a session
    // is online; the result of each request (FE_WEB_STATUS) sets the
    // spacing of the next.
    void webPolling()
    {
        spy.registration.release();
        spy.clear();
        const Handle own = hComm;
        spy.registerIn(hComm);
        Unit.SessionOnline = true;
        comm->SetWebStatusChecked(false);
        Web.WebPollTicks = 91;
        Web.WebPollLimit = 90;
        tick();
        QCOMPARE(Web.WebPollTicks.load(), 91u);
        comm->SetWebStatusChecked(true);
        tick();
        QCOMPARE(Web.WebPollLimit.load(), 90);
        QCOMPARE(Web.WebPollTicks.load(), 92u);   // the request sets it to 0 when it starts
        QTRY_COMPARE(spy.count(WM_COMM_COMMAND, CC_WEB_STATUS), 1);
        // The posting tick leaves the spacing to the request's result.
        Web.WebError = 111;
        Web.WebPollTicks = 0;
        for (int i = 0; i < 91; ++i)
            tick();
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(WM_COMM_COMMAND, CC_WEB_STATUS), 1);
        tick();   // the 92nd
        QTRY_COMPARE(spy.count(WM_COMM_COMMAND, CC_WEB_STATUS), 2);
        QCOMPARE(Web.WebPollLimit.load(), 90);
        // A failed request: 7000 ticks until the next.
        Router::sendFront(FE_WEB_STATUS);
        QCOMPARE(Web.WebPollLimit.load(), 7000);
        // A good one: 90 again.
        Web.WebError = 0;
        Router::sendFront(FE_WEB_STATUS);
        QCOMPARE(Web.WebPollLimit.load(), 90);
        Unit.SessionOnline = false;
        Web.WebPollTicks = 92;
        tick();
        QCOMPARE(Web.WebPollTicks.load(), 92u);   // counted only while online
        spy.registration.release();
        hComm = own;
        spy.registerAlone();
    }

    void colourBarAndIcon()
    {
        const QImage before = front->windowIcon().pixmap(64, 64).toImage();
        Colours.BarColour = 0x00FFFF;   // yellow
        Colours.BarColourActive = true;
        front->FormActivate();
        QVERIFY(ui()->colorpan_top->isVisible());
        QVERIFY(ui()->colorpan_bottom->isVisible());
        QCOMPARE(ui()->colorpan_top->colour(), 0x00FFFF);
        QCOMPARE(ui()->colorpan_bottom->colour(), 0x00FFFF);
        QImage icon = front->windowIcon().pixmap(64, 64).toImage();
        QCOMPARE(icon.pixelColor(10, 10), QColor(255, 255, 0));
        QCOMPARE(icon.pixelColor(62, 37), QColor(255, 255, 0));
        QCOMPARE(icon.pixelColor(63, 10), before.pixelColor(63, 10));   // the right edge is left
        QCOMPARE(icon.pixelColor(10, 50), before.pixelColor(10, 50));   // below the band
        // Inactive: the bars hide; the icon keeps its band.
        Colours.BarColourActive = false;
        front->FormActivate();
        QVERIFY(!ui()->colorpan_top->isVisible());
        QVERIFY(!ui()->colorpan_bottom->isVisible());
        icon = front->windowIcon().pixmap(64, 64).toImage();
        QCOMPARE(icon.pixelColor(10, 10), QColor(255, 255, 0));
    }

    // File > About: the fifteen lines with this machine's facts, the notice
    // and the usage text, in an information box with OK.
    void about()
    {
        Windows->ApplicationTitle = QStringLiteral("Ulvo Vexaline power supply controller");
        BoxSeen seen;
        answerNextBox(&seen);
        ui()->aboutmn->trigger();
        QVERIFY(WaitUntil([&] { return seen.seen; }));
        QCOMPARE(seen.title, Windows->ApplicationTitle);
        QCOMPARE(seen.icon, QMessageBox::Information);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(seen.format, Qt::PlainText);
        QCOMPARE(seen.text, front->MainTimer->AboutTextNow());

        utsname u{};
        QCOMPARE(::uname(&u), 0);
        const QStringList l = seen.text.split(u'\n');
        QCOMPARE(l[0], QStringLiteral("Ulvo Vexaline power supply controller"));
        QCOMPARE(l[1], QString());
        QCOMPARE(l[2], QStringLiteral("Version:"));
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^" VARDIX_VERSION " Build \\d{4}-\\d\\d-\\d\\d at \\d\\d:\\d\\d:\\d\\d$"))
                     .match(l[3])
                     .hasMatch(),
                 qPrintable(l[3]));
        QCOMPARE(l[4], QStringLiteral("Ulvo Norvane Service"));
        QVERIFY(!l[5].isEmpty() && !l[6].isEmpty());
        QCOMPARE(l[7], QString());
        QCOMPARE(l[8], QStringLiteral("Compiled:"));
        QCOMPARE(l[9], QStringLiteral("Qt " QT_VERSION_STR ", GCC %1.%2.%3, ")
                               .arg(__GNUC__)
                               .arg(__GNUC_MINOR__)
                               .arg(__GNUC_PATCHLEVEL__)
                           + SystemInfo::GetTargetInfo());
        QCOMPARE(l[10], QStringLiteral("Widget: %1, libc: %2.%3")
                            .arg(QGuiApplication::platformName())
                            .arg(__GLIBC__)
                            .arg(__GLIBC_MINOR__));
        QVERIFY(l[11].startsWith(sizeof(void *) == 8 ? QStringLiteral(" 64b") : QStringLiteral(" 32b")));
        QCOMPARE(l[12], QString());
        QCOMPARE(l[13],
                 QStringLiteral("Machine: ") + QString::fromLatin1(u.sysname) + u' ' + QString::fromLatin1(u.machine));
        QVERIFY(l[14].startsWith(SystemInfo::CpuLabelOf(QString::fromLatin1(u.machine)) + u' '));
        QVERIFY(!l[14].contains(QChar(0)));
        QCOMPARE(l[15], QStringLiteral("Kernel: ") + QString::fromLatin1(u.release) + QStringLiteral(", ")
                            + prettyName() + QStringLiteral(", libc: ") + QString::fromLatin1(gnu_get_libc_version()));
        QCOMPARE(l[16], QStringLiteral("TestDesk @ x11"));
        QCOMPARE(l[17], QString());
        QCOMPARE(l[18], QString::fromUtf8("\u26A0"));
        QVERIFY(seen.text.endsWith(QString::fromUtf8("\u26A0\n") + QString::fromUtf8(UsageText)));
        for (int i = 0; i <= 17; ++i)
            qInfo("%2d %s", i, qPrintable(l[i]));
    }
};

QTEST_MAIN(TestFrontMainTimer)
#include "tst_front_main_timer.moc"
