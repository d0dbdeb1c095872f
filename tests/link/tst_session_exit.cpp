// The program's end while a session cannot finish a send: the unit keeps the
// connection open but reads nothing, and the session is in the middle of a
// line that does not fit into the connection's buffers. The end waits for
// the session (its send times out) before anything it uses goes away.
// The end refuses synchronised calls for good, so this file holds one case.
#include "core/shared_state.h"
#include "fakeunit.h"
#include "link/comm_window.h"
#include "link/session_thread.h"
#include "panel/front_window.h"
#include "recording/graph_window.h"
#include "testsupport.h"

#include "ui_psucomf.h"

#include <QTemporaryDir>
#include <QtTest>

class TestSessionExit : public QObject
{
    Q_OBJECT
    QTemporaryDir home;

private slots:
    void initTestCase()
    {
        // The windows never see the user's own settings or data.
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toLocal8Bit());
        ResetSharedState();
    }

    void endWaitsForSessionWhoseUnitStopsReading()
    {
        FakeUnit unit(FakeUnit::preset(QStringLiteral("plain")));
        QVERIFY(unit.start());
        TPsuFrontpF *front = nullptr;
        Tpsucomf *comm = nullptr;
        TNgrafF *graph = nullptr;
        CreateWindows(front, comm, graph);
        QVERIFY(ConnectAndWait(unit, comm));
        Comm.RecvTimeout = 300;   // also the send time-out
        unit.modify([](FakeUnitConfig &c) { c.stopReading = true; });
        QTest::qWait(50);
        // A long raw line: the session blocks in its send.
        Mailbox->Post(CMD_SEND, QString(8 << 20, u'x'));
        QTRY_VERIFY(!Mailbox->HoldsCommand());
        QTest::qWait(100);
        QCOMPARE(TClntTcpTh::runningSessions(), 1);

        // What closing the main window and the end of the program do.
        QElapsedTimer t;
        t.start();
        Router::sendComm(CC_DISCONNECT);
        QVERIFY(TClntTcpTh::endAllSessions(4000, 1000));
        QVERIFY2(t.elapsed() < 4000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(TClntTcpTh::runningSessions(), 0);
        QVERIFY(comm->ui->LogMemo->toPlainText().contains(QStringLiteral("Send error: 11\t")));
        DeleteWindows(front, comm, graph);
    }
};

QTEST_MAIN(TestSessionExit)
#include "tst_session_exit.moc"
