// The start-up applies the command line to the windows and the shared state.
#include "app/startup.h"
#include "core/command_line.h"
#include "core/router.h"
#include "core/shared_state.h"
#include "link/comm_window.h"
#include "panel/front_window.h"
#include "recording/graph_window.h"
#include "testsupport.h"

#include "ui_PsuFrontpF.h"
#include "ui_psucomf.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

// Applies command lines to real windows created afresh for each case, and catches the messages
// that the start-up sends through the spy's handle.
class TestStartupWindows : public QObject
{
    Q_OBJECT

    TPsuFrontpF *front = nullptr;
    // These windows are recreated by start() and the table tests, and deleted in cleanupTestCase.
    Tpsucomf *comm = nullptr;
    TNgrafF *graph = nullptr;
    MessageRecorder spy;   // stands in for the main and the communication window

    // Each case starts from the same shared state as a fresh start-up.
    void resetShared()
    {
        ResetSharedState();
        // As the start-up sets it before any window exists.
        Windows->ApplicationTitle = QStringLiteral("Ulvo Vexaline power supply controller");
    }

    // Runs the start-up steps on fresh windows; messages to the main and the
    // communication window are caught by the spy.
    void start(const QStringList &args, bool autoconnect = false, const QString &settingsHost = QString())
    {
        // The old windows go before the reset and the new ones are created after it, so they read
        // the reset state.
        DeleteWindows(front, comm, graph);
        resetShared();
        CreateWindows(front, comm, graph);
        comm->ui->hoste->setText(settingsHost);
        comm->ui->autoconnectmn->setChecked(autoconnect);
        spy.got.clear();
        // Both handles point at the spy, so every message sent to the main or communication window
        // is recorded instead of handled.
        hMain = hComm = spy.handle();
        const StartOptions o = StartOptions::parse(CommandLine(args));
        // Same order as the start-up: options, then the information text, then the late options.
        ApplyStartOptions(o);
        ApplyInformationText();
        ApplyLateStartOptions(o);
        // Lets pending events run before the checks read the spy and the widgets.
        QCoreApplication::processEvents();
    }

private slots:
    // The spy is registered once for the whole class and released in cleanupTestCase.
    void initTestCase() { spy.registerAlone(); }

    void cleanupTestCase()
    {
        DeleteWindows(front, comm, graph);
        spy.registration.release();
    }

    void title()
    {
        // With -t the title becomes the short name plus " - Bench", and the communication window's
        // title ends the same way.
        start({"-t", "Bench"});
        QCOMPARE(Windows->TitleText, QStringLiteral("Bench"));
        QVERIFY(Windows->TitleGiven);
        QCOMPARE(Windows->ApplicationTitle, QStringLiteral("Vexal - Bench"));
        QVERIFY(comm->windowTitle().endsWith(QStringLiteral(" - Bench")));

        // Without -t the title set in resetShared stays as it is.
        start({});
        QVERIFY(!Windows->TitleGiven);
        QCOMPARE(Windows->ApplicationTitle, QStringLiteral("Ulvo Vexaline power supply controller"));
    }

    void barColour_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("colour");
        QTest::addColumn<bool>("active");
        // The name red is expected as 0x0000FF, while "$FF0000" is kept as written.
        QTest::newRow("name") << QStringList{"-b", "red"} << 0x0000FF << true;
        QTest::newRow("hex") << QStringList{"--bar=$FF0000"} << 0xFF0000 << true;
        // An unknown name or a missing value leaves clDefault with the bar neither given nor
        // active.
        QTest::newRow("unknown name") << QStringList{"-b", "pink"} << int(clDefault) << false;
        QTest::newRow("no value") << QStringList{"-b"} << int(clDefault) << false;
    }

    void barColour()
    {
        QFETCH(QStringList, args);
        QFETCH(int, colour);
        QFETCH(bool, active);
        start(args);
        QCOMPARE(int(Colours.BarColourOption), colour);
        QCOMPARE(int(Colours.BarColour), colour);
        QCOMPARE(bool(Colours.BarColourGiven), active);
        QCOMPARE(bool(Colours.BarColourActive), active);
    }

    // The rule the rows fix: -c connects even with Shift held; -n overrides both -c and the
    // setting; the setting connects unless Shift is held.
    void connectRule_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("autoconnect");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("connects");
        QTest::newRow("nothing") << QStringList{} << false << false << false;
        QTest::newRow("-c") << QStringList{"-c"} << false << false << true;
        QTest::newRow("--connect") << QStringList{"--connect"} << false << false << true;
        QTest::newRow("-c -n") << QStringList{"-c", "-n"} << false << false << false;
        QTest::newRow("setting") << QStringList{} << true << false << true;
        QTest::newRow("setting, Shift held") << QStringList{} << true << true << false;
        QTest::newRow("setting, -n") << QStringList{"-n"} << true << false << false;
        QTest::newRow("-c, Shift held") << QStringList{"-c"} << false << true << true;
    }

    void connectRule()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, autoconnect);
        QFETCH(bool, shift);
        QFETCH(bool, connects);
        // start() is not used here because ShiftHeld must be set before the options are applied,
        // and only ApplyStartOptions is under test.
        DeleteWindows(front, comm, graph);
        resetShared();
        CreateWindows(front, comm, graph);
        comm->ui->autoconnectmn->setChecked(autoconnect);
        Session.ShiftHeld = shift;
        spy.got.clear();
        hMain = hComm = spy.handle();
        ApplyStartOptions(StartOptions::parse(CommandLine(args)));
        QCoreApplication::processEvents();
        // A connect is sent as two commands, the detail log off first, then the connect.
        const QList<int> expected = connects ? QList<int>{CC_DETAIL_LOG_OFF, CC_CONNECT} : QList<int>{};
        QCOMPARE(spy.codes(WM_COMM_COMMAND), expected);
    }

    void fastAndDiscovery()
    {
        start({"-f", "-d", "-s"});
        // -d and -s each ask for the discovery window, so it is asked for twice; -s also sets
        // SearchOnShow.
        QCOMPARE(spy.codes(WM_COMM_COMMAND), QList<int>{CC_FAST_MODE_ON});
        QCOMPARE(spy.codes(WM_FRONT_EVENT), (QList<int>{FE_OPEN_DISCOVERY, FE_OPEN_DISCOVERY}));
        QVERIFY(Settings.SearchOnShow);

        start({"--search"});
        QCOMPARE(spy.codes(WM_FRONT_EVENT), QList<int>{FE_OPEN_DISCOVERY});
        QVERIFY(Settings.SearchOnShow);
    }

    void addressAndInformationText()
    {
        start({"-a", "127.0.0.1", "-p", "9001"});
        QCOMPARE(comm->ui->hoste->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(comm->ui->porte->text(), QStringLiteral("9001"));
        QCOMPARE(front->form().psuinfost->text(), QStringLiteral("Connnect to: 127.0.0.1"));

        // The address from the settings stays unless -a replaces it.
        start({}, false, QStringLiteral("127.0.0.9"));
        QCOMPARE(front->form().psuinfost->text(), QStringLiteral("Connnect to: 127.0.0.9"));

        start({});
        QCOMPARE(front->form().psuinfost->text(), QString::fromLatin1(ConnectionHelpText));
        // With no address the help text is shown; its length is pinned so that any change to it is
        // noticed.
        QCOMPARE(int(qstrlen(ConnectionHelpText)), 507);
        QCOMPARE(front->form().tabInfo->currentWidget(), front->form().infisheet);
        QCOMPARE(front->form().psuinfost->textFormat(), Qt::PlainText);
        // Dark red, or plain red on a dark desktop.
        QCOMPARE(front->form().psuinfost->palette().color(QPalette::WindowText),
                 Windows->DarkTheme ? QColor(0xFF, 0, 0) : QColor(0x50, 0, 0));
    }

    // The file's address, port, fast mode and connect-at-start, unless the
    // options say otherwise.
    void settingsFileUnderTheOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("connects");
        QTest::newRow("file alone") << QStringList{} << "127.0.0.9"
                                    << "9100" << true;
        QTest::newRow("-a -p") << QStringList{"-a", "127.0.0.1", "-p", "9001"} << "127.0.0.1"
                               << "9001" << true;
        QTest::newRow("-n") << QStringList{"-n"} << "127.0.0.9"
                            << "9100" << false;
        QTest::newRow("-f") << QStringList{"-f"} << "127.0.0.9"
                            << "9100" << true;
    }

    // The settings file is written before CreateWindows because creating the windows loads it, and
    // it is removed right after so later cases don't read it.
    void settingsFileUnderTheOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(bool, connects);
        DeleteWindows(front, comm, graph);
        resetShared();
        const QString file = Folders.ConfigDir + IniFileName;
        QVERIFY(QDir().mkpath(Folders.ConfigDir));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("[Device]\nAddress=127.0.0.9\nPort=9100\nFastMode=1\nConnectAutomatically=1\n");
        }
        CreateWindows(front, comm, graph);   // loads the settings as the start-up does
        QFile::remove(file);
        // Waits until the file's FastMode=1 has set the poll interval to 7.
        QTRY_COMPARE(Session.PollInterval.load(), 7);   // the file's fast mode
        spy.got.clear();
        hMain = hComm = spy.handle();
        const StartOptions o = StartOptions::parse(CommandLine(args));
        ApplyStartOptions(o);
        ApplyInformationText();
        QCoreApplication::processEvents();
        QCOMPARE(comm->HostText(), host);
        QCOMPARE(comm->PortText(), port);
        QVERIFY(comm->FastModeChecked());
        QCOMPARE(front->form().psuinfost->text(), QStringLiteral("Connnect to: ") + host);
        QList<int> expected;
        // CC_FAST_MODE_ON is sent only for -f on the command line, not for the file's fast mode,
        // and it comes before the connect pair.
        if (args.contains(QStringLiteral("-f")))
            expected << CC_FAST_MODE_ON;
        if (connects)
            expected << CC_DETAIL_LOG_OFF << CC_CONNECT;
        QCOMPARE(spy.codes(WM_COMM_COMMAND), expected);
    }

    // A left or top of -1 means "not given, keep the position"; "abc" for -u is still applied and
    // gives the fallback 10.
    void position_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::newRow("both") << QStringList{"-l", "100", "-u", "50"} << true << 100 << 50;
        QTest::newRow("long negative") << QStringList{"--left=-100"} << true << -100 << -1;
        QTest::newRow("not a number") << QStringList{"-u", "abc"} << true << -1 << 10;
        QTest::newRow("value starts with a dash") << QStringList{"-l", "-100"} << false << -1 << -1;
        QTest::newRow("lone -l") << QStringList{"-l"} << false << -1 << -1;
    }

    void position()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, fixed);
        QFETCH(int, left);
        QFETCH(int, top);
        // A start without options first, so the position without options is known for comparison.
        start({});
        const QPoint before = front->pos();
        start(args);
        QCOMPARE(bool(Windows->PositionFixed), fixed);
        // Any left other than -1, -100 included, must be applied; -1 means the earlier x stays.
        QCOMPARE(front->x(), left < -1 || left >= 0 ? left : before.x());
        QCOMPARE(front->y(), top >= 0 ? top : before.y());
    }

    // A window going away takes its own handle with it and leaves a handle
    // that was put in its slot later (here the spy's) as it is.
    void windowsReleaseOnlyTheirOwnHandles()
    {
        start({});   // hMain holds the spy's handle now
        const Handle graphOwn = hGraph;
        QVERIFY(Router::isRegistered(graphOwn));
        delete graph;
        graph = nullptr;
        // Deleting the window cleared its slot and unregistered its handle.
        QCOMPARE(hGraph.load(), Handle(0));
        QVERIFY(!Router::isRegistered(graphOwn));

        graph = new TNgrafF;
        // The spy's handle is put into the slot after the window was created, so deleting it must
        // leave the slot alone.
        hGraph = spy.handle();
        delete graph;
        graph = nullptr;
        delete front;
        front = nullptr;
        QCOMPARE(hGraph.load(), spy.handle());
        QCOMPARE(hMain.load(), spy.handle());
        QVERIFY(Router::isRegistered(spy.handle()));
        // Clears the slot so no later step finds the spy's handle in the graph's place.
        hGraph = 0;
    }
};

// Uses a full application, as the windows need one.
QTEST_MAIN(TestStartupWindows)
#include "tst_startup_windows.moc"
