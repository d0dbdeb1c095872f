// End to end: the discovery window opened by the real main window and wired
// to the real communication window, against a fake unit that answers the
// search on loopback and speaks SCPI on 127.0.0.1:8462 (the port Connect
// hands over). What the window tests prove with stand-ins is not repeated:
// here the main window opens, searches, hides and re-creates the window, the
// found unit's address reaches the communication window and a session, the
// access code comes from the settings, and the set-up waits keep the
// session going. Runs only inside a private network namespace, on UDP ports
// of its own; the SCPI port 8462 is a CTest resource lock.
#include "app/startup.h"
#include "core/command_line.h"
#include "core/router.h"
#include "core/shared_state.h"
#include "discovery/discovery_grid.h"
#include "discovery/discovery_window.h"
#include "fake_discovery.h"
#include "fakeunit.h"
#include "link/comm_window.h"
#include "link/session_thread.h"
#include "panel/front_discovery.h"
#include "panel/front_window.h"
#include "recording/graph_window.h"
#include "testsupport.h"
#include "three_windows.h"

#include "ui_DiscoveryF.h"
#include "ui_PsuFrontpF.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QtTest>

namespace {

constexpr quint16 RequestPort = 37024;
constexpr quint16 ListenPort = 37025;
constexpr int ScpiPort = 8462;

// The unit as the search lists it: its reply names 127.0.0.1, so Connect
// leads to the fake SCPI unit.
FakeDiscoveryUnit LoopbackUnit(const QString &accessCode)
{
    FakeDiscoveryUnit u;
    u.ip = QStringLiteral("127.0.0.1");
    u.accessCode = accessCode;
    return u;
}

const QStringList RowOne{"00-1A-2B-3C-4D-5E", "127.0.0.1", "255.255.255.0", "192.168.0.1", " YES",
                         "1234567",           "Bench 1"};

QStringList Row(const TDiscoveryF &w, int row)
{
    QStringList cells;
    for (int c = 0; c < DiscoveryGrid::ColumnCount; ++c)
        cells << w.grid()->Cell(c, row);
    return cells;
}

bool SearchDone(const TDiscoveryF *w)
{
    return w && !w->Searching() && w->StatusText() == QLatin1String("Search Done.");
}

}   // namespace

class TestDiscoveryE2e : public QObject, public ThreeWindows
{
    Q_OBJECT

    // Waits for the discovery window's search to end; the window exists.
    bool waitForSearch(int ms = 20000)
    {
        return WaitUntil([] { return SearchDone(DiscoveryF); }, ms, 20);
    }

private slots:
    void initTestCase()
    {
        if (!OnlyLoopbackNetwork())
            QSKIP("needs a private network namespace (see README: the test command)");
        // The windows' folders live in the temporary home every test process
        // gets (tests/fakeunit/temporary_home.cpp), never in the user's.
        const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
        QVERIFY2(home.startsWith(QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/vardix-home-")),
                 qPrintable(home));
        QVERIFY(QFileInfo(home).isDir());
        UdpNet().ListenPort = ListenPort;
        UdpNet().RequestPort = RequestPort;
    }

    void init()
    {
        QVERIFY(openWindows());
        UdpNet().UdpVerbose = false;
    }

    void cleanup()
    {
        if (DiscoveryF)
            WaitUntil([] { return !DiscoveryF->Searching() && !DiscoveryF->CommandRunning(); }, 20000, 20);
        QVERIFY(closeWindows());
        QCOMPARE(hDiscovery.load(), Handle(0));
        QVERIFY(!DiscoveryF);
    }

    // No address yet: the connect item opens the discovery window and it
    // searches; Connect puts the found unit into the communication window
    // and connects to it; pressing it again disconnects. The main window's
    // connection state reaches the Connect button.
    void searchThenConnectAndDisconnect()
    {
        FakeDiscovery units(RequestPort, ListenPort);
        units.addUnit(LoopbackUnit(DefaultConfigAccessCode));
        QVERIFY(units.start());
        FakeUnit scpi(FakeUnit::preset(QStringLiteral("plain")));
        QVERIFY(scpi.start(ScpiPort));

        QVERIFY(comm->HostText().isEmpty());
        front->form().connectmi->trigger();
        QVERIFY(DiscoveryF);
        QVERIFY(DiscoveryF->isVisible());
        QCOMPARE(hDiscovery.load(), DiscoveryF->handle());
        QVERIFY(WaitUntil([] { return DiscoveryF->Searching(); }));
        QVERIFY(waitForSearch());
        TDiscoveryF *w = DiscoveryF;
        QCOMPARE(w->grid()->RowCount(), 2);
        QCOMPARE(Row(*w, 1), RowOne);
        QCOMPARE(units.requests().size(), 2);   // one search: both phases once
        QCOMPARE(scpi.connections(), 0);

        w->ui->PSUsSG->setCurrentCell(0, 0);
        QTest::mouseClick(w->ui->connectb, Qt::LeftButton);
        QCOMPARE(comm->HostText(), QStringLiteral("127.0.0.1"));
        QCOMPARE(comm->PortText(), QStringLiteral("8462"));
        QVERIFY(WaitUntil([&] { return Unit.SessionOnline && scpi.pollCount() >= 3; }, 10000));
        QTRY_COMPARE_WITH_TIMEOUT(front->ConnectTag(), 1, 5000);
        QCOMPARE(scpi.connections(), 1);
        front->Discovery->PostConnectState();
        QTRY_COMPARE(w->ui->connectb->text(), QStringLiteral("&Disconnect"));

        QTest::mouseClick(w->ui->connectb, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(front->ConnectTag(), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(scpi.lines().contains(QStringLiteral("SYST:COM:WAT STOP")), 10000);
        front->Discovery->PostConnectState();
        QTRY_COMPARE(w->ui->connectb->text(), QStringLiteral("&Connect"));
        QCOMPARE(scpi.connections(), 1);
        QCOMPARE(units.configs().size(), 0);
    }

    // The set-up commands carry the access code of the settings: the
    // placeholder until the setting gives the unit's own. The waits of Set
    // static address keep the session polling; closing the window meanwhile
    // hides it through the main window, and it goes when the command ends;
    // the menu item then creates a new one.
    void setupWithTheSettingsAccessCode()
    {
        FakeDiscovery units(RequestPort, ListenPort);
        units.addUnit(LoopbackUnit(QStringLiteral("7654321")));
        QVERIFY(units.start());
        FakeUnit scpi(FakeUnit::preset(QStringLiteral("plain")));
        QVERIFY(scpi.start(ScpiPort));
        QVERIFY(ConnectAndWait(scpi, comm, ConnectBy::Command, front));

        front->form().SearchPSuMN->trigger();
        QVERIFY(DiscoveryF && DiscoveryF->isVisible());
        QPointer<TDiscoveryF> w = DiscoveryF;
        w->FormDblClick();   // verbose: hex dumps of the datagrams in the log
        w->ui->SearchB->click();
        QVERIFY(waitForSearch());
        QCOMPARE(Row(*w, 1), RowOne);
        w->ui->PSUsSG->setCurrentCell(0, 0);

        // The placeholder: the unit refuses it and keeps its DHCP on.
        QCOMPARE(Settings.ConfigAccessCode, QStringLiteral("0000000"));
        w->ui->DisableDHCPb->click();
        QVERIFY(WaitUntil([&] { return units.configs().size() == 1; }));
        QCOMPARE(units.configs()[0].bytes.toHex(' '), QByteArray("04 00 1a 2b 3c 4d 5e 00 30 30 30 30 30 30 30"));
        QCOMPARE(units.unit(0).dhcp, quint8(1));

        // The unit's code from the settings.
        Settings.ConfigAccessCode = QStringLiteral("7654321");
        w->ui->DisableDHCPb->click();
        QVERIFY(WaitUntil([&] { return units.configs().size() == 2; }));
        QCOMPARE(units.configs()[1].bytes.toHex(' '), QByteArray("04 00 1a 2b 3c 4d 5e 00 37 36 35 34 33 32 31"));
        QCOMPARE(units.unit(0).dhcp, quint8(0));
        w->ui->SetDHCPb->click();
        QVERIFY(WaitUntil([&] { return units.configs().size() == 3; }));
        QCOMPARE(units.configs()[2].bytes.toHex(' '), QByteArray("04 00 1a 2b 3c 4d 5e 01 37 36 35 34 33 32 31"));
        QCOMPARE(units.unit(0).dhcp, quint8(1));

        // Set static address, closed by the user in the middle.
        units.clear();
        w->grid()->SetCell(DiscoveryGrid::ColIp, 1, QStringLiteral("127.0.0.9"));
        bool hiddenWhileBusy = false;
        QTimer::singleShot(300, w, [w] { w->close(); });
        QTimer::singleShot(1000, w, [w, &hiddenWhileBusy] {
            hiddenWhileBusy = !w->isVisible() && w->windowTitle() == QLatin1String("Closing, please wait...");
        });
        const int pollsBefore = scpi.pollCount();
        w->ui->SetStaticAddrB->click();   // returns when the command has ended
        const int pollsDuring = scpi.pollCount() - pollsBefore;
        QVERIFY(hiddenWhileBusy);
        QVERIFY2(pollsDuring >= 10, qPrintable(QString::number(pollsDuring)));
        // The fake unit's thread records the last datagram a moment after it
        // went out: wait for it without running events (the pending close
        // would free the window).
        QElapsedTimer recorded;
        recorded.start();
        while (units.configs().size() < 3 && recorded.elapsed() < 10000)
            QThread::msleep(5);
        const auto c = units.configs();
        QCOMPARE(c.size(), 3);
        QCOMPARE(c[0].bytes.toHex(' '), QByteArray("04 00 1a 2b 3c 4d 5e 00 37 36 35 34 33 32 31"));
        QCOMPARE(c[1].bytes.toHex(' '), QByteArray("01 00 1a 2b 3c 4d 5e 7f 00 00 09 ff ff ff 00 c0 a8 00 01"));
        QCOMPARE(c[2].bytes.toHex(' '), QByteArray("02 00 1a 2b 3c 4d 5e"));
        QVERIFY2(c[1].atMs - c[0].atMs >= 2500 - 2, qPrintable(QString::number(c[1].atMs - c[0].atMs)));
        QVERIFY2(c[2].atMs - c[1].atMs >= 500 - 2, qPrintable(QString::number(c[2].atMs - c[1].atMs)));
        QCOMPARE(units.unit(0).ip, QStringLiteral("127.0.0.9"));

        // The code is never in the log, not even in the hex dumps.
        const QString log = w->ui->nlogm->toPlainText();
        QVERIFY(log.contains(QStringLiteral("[ 04 00 1A 2B 3C 4D 5E 01 ** ** ** ** ** ** ** ]")));
        QVERIFY(!log.contains(QStringLiteral("7654321")));
        QVERIFY(!log.contains(QStringLiteral("37 36 35 34 33 32 31")));

        // The pending close takes effect now; the menu item makes a new window.
        QVERIFY(WaitUntil([&] { return !w && !DiscoveryF && hDiscovery.load() == 0; }));
        QVERIFY(Unit.SessionOnline);
        front->form().SearchPSuMN->trigger();
        QVERIFY(DiscoveryF && DiscoveryF->isVisible());
        QCOMPARE(hDiscovery.load(), DiscoveryF->handle());
        QCOMPARE(DiscoveryF->grid()->RowCount(), 255);
        QCOMPARE(DiscoveryF->grid()->Cell(DiscoveryGrid::ColMac, 1), QString());
        QCOMPARE(DiscoveryF->windowTitle(), QStringLiteral("Search for Devices on Local Network"));
    }

    // -d opens the window without a search; -s opens it and it searches by
    // itself, once.
    void commandLineOptions()
    {
        FakeDiscovery units(RequestPort, ListenPort);
        units.addUnit(LoopbackUnit(DefaultConfigAccessCode));
        QVERIFY(units.start());

        ApplyLateStartOptions(StartOptions::parse(CommandLine({QStringLiteral("-d")})));
        QVERIFY(WaitUntil([] { return DiscoveryF && DiscoveryF->isVisible(); }));
        QTest::qWait(400);
        QVERIFY(!DiscoveryF->Searching());
        QCOMPARE(units.requests().size(), 0);
        delete DiscoveryF;

        ApplyLateStartOptions(StartOptions::parse(CommandLine({QStringLiteral("-s")})));
        QVERIFY(Settings.SearchOnShow);
        QVERIFY(WaitUntil([] { return DiscoveryF && DiscoveryF->Searching(); }));
        QVERIFY(waitForSearch());
        QCOMPARE(Row(*DiscoveryF, 1), RowOne);
        QCOMPARE(units.requests().size(), 2);
    }
};

QTEST_MAIN(TestDiscoveryE2e)
#include "tst_discovery_e2e.moc"
