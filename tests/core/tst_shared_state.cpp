// The shared state: the reset to the start values, records copied with their
// atomics, the mailbox's post and take, and the graph history.
#include "core/shared_state.h"

#include <QtTest>

class TestSharedState : public QObject
{
    Q_OBJECT

private slots:
    void resetGivesTheStartValues()
    {
        const Handle ownMain = hMain;
        hMain = 0x4242;
        Unit.MaxVolt = 60;
        Unit.IdnText = QStringLiteral("Duvav,PSC-ETH");
        Unit.SessionOnline = true;
        Wanted.SetpointVolt = 12.5;
        Wanted.DioOutWanted = 5;
        Mailbox.Post(CMD_SEND_CHECKED, QStringLiteral("outp 1"));
        Comm.RecvTimeout = 300;
        Session.PollInterval = 7;
        Session.FilterA = 0.5;
        Settings.AllowPudColour = false;
        Settings.InitString[2] = QStringLiteral("*rst");
        Colours.ColourVolt = 0xFF6040;
        Colours.BarColour = 0x123456;
        Web.WebStatusText = QStringLiteral("old");
        GraphHistoryPush(GraphPoint{1, 2, 3, 4, 5});
        Graph.GraphPaused = true;
        Stats.StatCount = 99;
        ProgramState.ProgramFile = QStringLiteral("x.time");
        Windows.MainShown = true;
        Windows.StartPicturePending = false;
        Folders.DataDir = QStringLiteral("/nowhere/");
        Folders.AppStartTick = -5;
        UdpLogLine = QStringLiteral("line");

        ResetSharedState();

        QCOMPARE(Unit.MaxVolt.load(), 0.0);
        QVERIFY(Unit.IdnText.isEmpty());
        QVERIFY(!Unit.SessionOnline);
        QCOMPARE(Wanted.SetpointVolt.load(), 0.0);
        QCOMPARE(Wanted.DioOutWanted.load(), 0);
        QCOMPARE(Mailbox.PendingCmd, int(CMD_POLL));
        QVERIFY(Mailbox.PendingCmdText.isEmpty());
        QCOMPARE(Comm.RecvTimeout.load(), 1000);
        QCOMPARE(Comm.PsuPort.load(), 8462);
        QCOMPARE(Session.PollInterval.load(), 86);
        QCOMPARE(Session.IdleSleep.load(), 10);
        QCOMPARE(Session.GraphAddEvery.load(), 10);
        QCOMPARE(Session.FilterA.load(), 0.03);
        QCOMPARE(Session.FilterB.load(), 1.0 - 0.03);
        QVERIFY(Settings.AllowPudColour);
        QVERIFY(Settings.InitString[2].isEmpty());
        QCOMPARE(Colours.ColourVolt, 0x804000);
        QCOMPARE(Colours.BarColour.load(), clDefault);
        QVERIFY(Web.WebStatusText.isEmpty());
        QCOMPARE(Graph.GraphCount, 0);
        QCOMPARE(Graph.GraphHistory[0].Volt, 0.0);
        QVERIFY(!Graph.GraphPaused);
        QCOMPARE(Stats.StatCount, 0);
        QVERIFY(ProgramState.ProgramFile.isEmpty());
        QVERIFY(!Windows.MainShown);
        QVERIFY(Windows.StartPicturePending);
        QVERIFY(Folders.DataDir.endsWith(QStringLiteral("Ulvo Norvane Service/PSU Vexal/")));
        QVERIFY(Folders.AppStartTime > 0);
        QVERIFY(Folders.AppStartTick > 0);   // taken with the start time
        QVERIFY(UdpLogLine.isEmpty());
        // The windows' handles belong to the windows that exist.
        QCOMPARE(hMain.load(), Handle(0x4242));
        hMain = ownMain;
    }

    void recordsCopyTheirAtomics()
    {
        UnitRecord a;
        a.MaxVolt = 30;
        a.IsCpModel = true;
        a.PudText = QStringLiteral("Bench 3");
        UnitRecord b;
        b = a;
        QCOMPARE(b.MaxVolt.load(), 30.0);
        QVERIFY(b.IsCpModel);
        QCOMPARE(b.PudText, QStringLiteral("Bench 3"));
        a.MaxVolt = 10;   // a copy, not a reference
        QCOMPARE(b.MaxVolt.load(), 30.0);
    }

    void mailboxPostAndTake_data()
    {
        QTest::addColumn<bool>("autoOff");
        QTest::addColumn<int>("left");
        QTest::newRow("measuring") << false << int(CMD_POLL);
        QTest::newRow("automatic measuring off") << true << int(CMD_IDLE);
    }
    void mailboxPostAndTake()
    {
        QFETCH(bool, autoOff);
        QFETCH(int, left);
        SessionMailbox box;
        QVERIFY(!box.HoldsCommand());
        box.Post(CMD_SEND, QStringLiteral("outp 0"));
        box.Post(CMD_SEND_CHECKED, QStringLiteral("outp 1"));   // the last one wins
        QVERIFY(box.HoldsCommand());
        const SessionMailbox::Request r = box.Take(autoOff);
        QCOMPARE(r.command, int(CMD_SEND_CHECKED));
        QCOMPARE(r.text, QStringLiteral("outp 1"));
        QCOMPARE(box.PendingCmd, left);
        QVERIFY(!box.HoldsCommand());
        box.Post(CMD_MACRO);   // a request without a text keeps the text
        QCOMPARE(box.PendingCmdText, QStringLiteral("outp 1"));
        box.Clear();
        QCOMPARE(box.PendingCmd, int(CMD_NONE));
        QVERIFY(!box.HoldsCommand());
    }

    void graphHistoryNewestFirst()
    {
        ResetSharedState();
        for (int i = 1; i <= 3; ++i)
            GraphHistoryPush(GraphPoint{double(i), double(i), 0, 0, 0});
        QCOMPARE(Graph.GraphCount, 3);
        QCOMPARE(Graph.GraphHistory[0].Volt, 3.0);
        QCOMPARE(Graph.GraphHistory[2].Volt, 1.0);
        GraphHistoryClear();
        QCOMPARE(Graph.GraphCount, 0);
        QCOMPARE(Graph.GraphHistory[0].Volt, 0.0);
    }
};

QTEST_MAIN(TestSharedState)
#include "tst_shared_state.moc"
