// Faults the session survives: silent unit, wrong maker, a unit that closes
// mid-poll, garbage, split replies, a stalled unit, a unit that stops
// reading, an exception inside the loop, bad ports, a stale session. The
// program stays up in every case.
#include "fakeunit.h"
#include "sessionharness.h"
#include "testsupport.h"

#include <QtTest>
#include <memory>
#include <stdexcept>

namespace {
// The line a session sends last when it ends in order on a unit of the "plain" preset;
// exceptionInLoop expects a longer form that also sets the cp status, for the "cp" preset.
const QString EndLine = QStringLiteral("output 0;syst:rem:cv:status loc;syst:rem:cc:status loc;syst:err?");
}   // namespace

// Each slot starts sessions against a FakeUnit on a local port, provokes one fault, then checks
// the log and codes gathered by comm, the events seen by front, and the shared Unit, Session and
// graph state.
class TestSessionThreadFaults : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void silentUnit();
    void stopWhileWaitingForIdentity();
    void wrongMaker();
    void closedDuringSetup();
    void closedMidPoll();
    void garbageThenValid();
    void splitReply();
    void stalledUnit();
    void stallThenResume();
    void unitStopsReading();
    void exceptionInLoop();
    void badConnect_data();
    void badConnect();
    void staleSession();

private:
    // The tests treat the "Running ..." log line as the end of session setup; polls and fault
    // injection are only checked after it.
    bool waitRunning(int ms = 10000) { return WaitForLogLine(*comm, QStringLiteral("Running ..."), ms); }
    CommStandIn *comm = nullptr;
    FrontStandIn *front = nullptr;
};

// Shared globals are reset before each test, so Unit.SessionOnline, graph history and published
// values from an earlier test cannot leak into the next one.
void TestSessionThreadFaults::init()
{
    ResetSharedState();
    comm = new CommStandIn;
    front = new FrontStandIn;
}

// Any session still held in comm is stopped before the wait, because a live poll loop would make
// waitForAllSessions time out; comm is deleted only after all threads are gone, since sessions log
// into it.
void TestSessionThreadFaults::cleanup()
{
    if (comm->session)
        comm->session->requestTerminate();
    QVERIFY(TClntTcpTh::waitForAllSessions(10000));
    // The hook is cleared after every thread has exited, so no session calls a lambda that
    // captures a finished test's locals, such as the counter in exceptionInLoop.
    TClntTcpTh::setPassHookForTests({});   // no session reads it any more
    delete comm;
    delete front;
}

void TestSessionThreadFaults::silentUnit()
{
    FakeUnit unit(FakeUnit::preset(QStringLiteral("silent")));
    QVERIFY(unit.start());
    QElapsedTimer t;
    t.start();
    const quint64 id = StartSession(*comm, unit.port(), 300)->sessionId();
    // The session gives up on its own; no terminate is requested here.
    QTRY_VERIFY_WITH_TIMEOUT(TClntTcpTh::runningSessions() == 0, 10000);
    // About 3.5 s after the identification query.
    QVERIFY(t.elapsed() >= 3400);
    QVERIFY(comm->log.contains(QStringLiteral("No data received .... Connection closed!")));
    QVERIFY(comm->hasCode(CC_DISCONNECT, qintptr(id)));
    // Only the identification query was sent, so nothing after the identity check ran.
    QCOMPARE(unit.lines(), QStringList{QStringLiteral("*IDN?")});
    QVERIFY(!Unit.SessionOnline);
    // The session never came online, so front gets neither the ready nor the ended event.
    QVERIFY(!front->has(FE_SESSION_READY, 0));
    QVERIFY(!front->has(FE_SESSION_ENDED, 0));
}

// A terminate request must cut the identity wait short: it must finish well under 1500 ms, against
// about 3.5 s for a silent unit.
void TestSessionThreadFaults::stopWhileWaitingForIdentity()
{
    FakeUnit unit(FakeUnit::preset(QStringLiteral("silent")));
    QVERIFY(unit.start());
    TClntTcpTh *t = StartSession(*comm, unit.port(), 300);
    QTRY_VERIFY(unit.lines().contains(QStringLiteral("*IDN?")));
    QElapsedTimer el;
    el.start();
    t->requestTerminate();
    // Cleared so cleanup does not call requestTerminate on a thread object that may already be
    // gone once it ends.
    comm->session = nullptr;
    QVERIFY(TClntTcpTh::waitForAllSessions(3000));
    QVERIFY(el.elapsed() < 1500);
    QVERIFY(comm->log.contains(QStringLiteral("Disconnect requested .... Connection closed!")));
    QCOMPARE(unit.lines(), QStringList{QStringLiteral("*IDN?")});
}

void TestSessionThreadFaults::wrongMaker()
{
    FakeUnit unit(FakeUnit::preset(QStringLiteral("wrong")));
    QVERIFY(unit.start());
    const quint64 id = StartSession(*comm, unit.port(), 300)->sessionId();
    QTRY_VERIFY_WITH_TIMEOUT(TClntTcpTh::runningSessions() == 0, 10000);
    QVERIFY(comm->log.contains(QStringLiteral("IDN: ACME INSTRUMENTS,PS-1,99,1.0")));
    // The identity reply is logged first, then the maker is refused and nothing further is sent.
    QVERIFY(comm->log.contains(QStringLiteral("No Duvav PSU, exiting .... Connection closed!")));
    QVERIFY(comm->hasCode(CC_DISCONNECT, qintptr(id)));
    QCOMPARE(unit.lines(), QStringList{QStringLiteral("*IDN?")});
    QVERIFY(!Unit.SessionOnline);
}

void TestSessionThreadFaults::closedDuringSetup()
{
    FakeUnitConfig cfg = FakeUnit::preset(QStringLiteral("plain"));
    cfg.closeAfterLines = 1;   // answers the identification, then hangs up
    FakeUnit unit(cfg);
    QVERIFY(unit.start());
    const quint64 id = StartSession(*comm, unit.port(), 300)->sessionId();
    QTRY_VERIFY_WITH_TIMEOUT(TClntTcpTh::runningSessions() == 0, 5000);
    QVERIFY(comm->log.contains(QStringLiteral("Communication not established .... Connection closed!")));
    QVERIFY(comm->hasCode(CC_DISCONNECT, qintptr(id)));
    QVERIFY(!front->has(FE_SESSION_READY, 0));
    QVERIFY(!Unit.SessionOnline);
    // A reset may be logged, but repeats of it are bounded at two.
    QVERIFY(LogLinesWith(*comm, QStringLiteral("Recv error: 104")) <= 2);
}

void TestSessionThreadFaults::closedMidPoll()
{
    FakeUnitConfig cfg = FakeUnit::preset(QStringLiteral("plain"));
    // The unit drops the connection after answering three polls.
    cfg.closeAfterPolls = 3;
    FakeUnit unit(cfg);
    QVERIFY(unit.start());
    const quint64 id = StartSession(*comm, unit.port(), 300)->sessionId();
    QVERIFY(waitRunning());
    QTRY_VERIFY_WITH_TIMEOUT(front->has(FE_SESSION_ENDED, 0), 5000);
    QVERIFY(TClntTcpTh::waitForAllSessions(3000));
    QVERIFY(comm->log.contains(QStringLiteral("Recv error: 104\tConnection reset by peer")));
    QVERIFY(comm->hasCode(CC_DISCONNECT, qintptr(id)));
    // The reset yields exactly one disconnect code, and no send is tried on the dead connection.
    QCOMPARE(comm->codeCount(CC_DISCONNECT), 1);
    QVERIFY(comm->log.contains(QStringLiteral("Ending...")));
    QCOMPARE(LogLinesWith(*comm, QStringLiteral("Send error")), 0);
    QVERIFY(!Unit.SessionOnline);
    // The last line received is a poll, so the connection dropped while a poll was outstanding;
    // one connection means no reconnect.
    QCOMPARE(unit.lines().last(), PollText);
    QCOMPARE(unit.connections(), 1);
}

void TestSessionThreadFaults::garbageThenValid()
{
    FakeUnitConfig cfg = FakeUnit::preset(QStringLiteral("plain"));
    FakeUnit unit(cfg);
    QVERIFY(unit.start());
    // The graph starts empty and unpaused; GraphAddEvery is shared Session state, so it is set
    // back to 10 at the end of the test.
    GraphHistoryClear();
    Graph.GraphPaused = false;
    Session.GraphAddEvery = 0;
    StartSession(*comm, unit.port(), 300);
    QVERIFY(waitRunning());
    QTRY_VERIFY(unit.pollCount() >= 2);
    // Energy before the garbage replies; WhPos must not fall while readings are invalid.
    const double whBefore = WithSessionLock([](const auto &locked) { return locked.SessionWork.WhPos; });
    unit.modify([](FakeUnitConfig &c) { c.garbagePolls = 4; });
    // Four garbage polls give four voltage errors and four current errors, each quoting the raw
    // reply.
    QTRY_VERIFY_WITH_TIMEOUT(LogLinesWith(*comm, QStringLiteral("0\tVoltage Error: [#garbage;x1;--;?;!!]")) == 4, 5000);
    QTRY_COMPARE(LogLinesWith(*comm, QStringLiteral("0\tCurrent Error: [#garbage;x1;--;?;!!]")), 4);
    // The test expects this event from front at least as often as there were garbage polls.
    QTRY_VERIFY(front->count(FE_DECIMAL_SEPARATOR) >= 4);
    // Parsing resumes.
    const int polls = unit.pollCount();
    QTRY_VERIFY_WITH_TIMEOUT(unit.pollCount() >= polls + 3, 5000);
    // 12.345 V with StatRegA 0 is what the test expects from valid plain-preset replies, which
    // shows that parsing recovered.
    QTRY_VERIFY([] {
        const SessionValuesRec values = SessionValuesCopy();
        return values.MeasVolt == 12.345 && values.StatRegA == 0;
    }());
    // Invalid readings fed neither energies nor the graph.
    const SessionValuesRec work = SessionLockedCopy().SessionWork;
    QVERIFY(work.WhPos >= whBefore);
    // The filtered current stays finite and positive, so no invalid value reached the filter.
    QVERIFY(std::isfinite(work.AmpFilt) && work.AmpFilt > 0);
    const auto history = std::make_unique<GraphHistoryRecord>();
    // The history is copied under the graph lock, so the checks run on a stable snapshot.
    WithGraphLock([&history](const GraphHistoryRecord &locked) { *history = locked; });
    QVERIFY(history->GraphCount > 0);
    // GraphCount may exceed GraphHistorySize, so only min(count, size) slots are checked for the
    // error sentinel.
    for (std::int64_t i = 0; i < std::min<std::int64_t>(history->GraphCount, GraphHistorySize); ++i) {
        QVERIFY(history->GraphHistory[int(i)].Volt != ErrSentinel);
        QVERIFY(history->GraphHistory[int(i)].Amp != ErrSentinel);
    }
    QVERIFY(Published.PeakPow.load() < 100);
    Session.GraphAddEvery = 10;
}

void TestSessionThreadFaults::splitReply()
{
    FakeUnit unit(FakeUnit::preset(QStringLiteral("plain")));
    QVERIFY(unit.start());
    StartSession(*comm, unit.port(), 300);
    QVERIFY(waitRunning());
    QTRY_VERIFY(unit.pollCount() >= 2);
    // Each reply now arrives in 3 pieces 30 ms apart, and the session must join them into whole
    // lines.
    unit.modify([](FakeUnitConfig &c) {
        c.splitReplies = 3;
        c.splitGapMs = 30;
    });
    const int polls = unit.pollCount();
    // Eight polls with split replies go by while the session stays online.
    QTRY_VERIFY_WITH_TIMEOUT(unit.pollCount() >= polls + 8, 5000);
    QVERIFY(comm->session);
    QVERIFY(Unit.SessionOnline);
    // The values of the latest poll are whole again.
    QTRY_VERIFY([] {
        const SessionValuesRec values = SessionValuesCopy();
        return values.MeasVolt == 12.345 && values.MeasAmp == 1.5 && values.StatRegB == 0;
    }());
    comm->session->requestTerminate();
    comm->session = nullptr;
    QVERIFY(TClntTcpTh::waitForAllSessions(5000));
    // The orderly end still delivers the final line to the unit.
    QVERIFY(unit.lines().contains(EndLine));
}

void TestSessionThreadFaults::stalledUnit()
{
    FakeUnitConfig cfg = FakeUnit::preset(QStringLiteral("plain"));
    // The unit stops answering after two polls; with no stallMs it never resumes.
    cfg.stallAfterPolls = 2;
    FakeUnit unit(cfg);
    QVERIFY(unit.start());
    StartSession(*comm, unit.port(), 300);
    QVERIFY(waitRunning());
    QTRY_VERIFY_WITH_TIMEOUT(front->count(FE_RECV_TIMEOUT) >= 3, 5000);
    // An argument of 1 marks the time-out state as raised; stallThenResume waits for 0 when it
    // clears.
    QVERIFY(front->has(FE_RECV_TIMEOUT, 1));
    // Time-outs alone never ask for the end.
    QCOMPARE(comm->codeCount(CC_DISCONNECT), 0);
    QVERIFY(comm->session);
    QElapsedTimer t;
    t.start();
    comm->session->requestTerminate();
    comm->session = nullptr;
    QVERIFY(TClntTcpTh::waitForAllSessions(5000));
    // A terminate request stays prompt while the unit is stalled.
    QVERIFY(t.elapsed() < 1500);
    QVERIFY(front->has(FE_SESSION_ENDED, 0));
    // The ending sends SYST:COM:WAT STOP and, last, EndLine.
    QVERIFY(unit.lines().contains(QStringLiteral("SYST:COM:WAT STOP")));
    QCOMPARE(unit.lines().last(), EndLine);
}

void TestSessionThreadFaults::stallThenResume()
{
    FakeUnitConfig cfg = FakeUnit::preset(QStringLiteral("plain"));
    cfg.stallAfterPolls = 2;
    // After 700 ms the unit answers again, so front sees the time-out raised, then cleared, then
    // polls complete again.
    cfg.stallMs = 700;
    FakeUnit unit(cfg);
    QVERIFY(unit.start());
    StartSession(*comm, unit.port(), 300);
    QVERIFY(waitRunning());
    QTRY_VERIFY_WITH_TIMEOUT(front->has(FE_RECV_TIMEOUT, 1), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(front->has(FE_RECV_TIMEOUT, 0), 5000);
    const int done = front->count(FE_POLL_DONE);
    QTRY_VERIFY_WITH_TIMEOUT(front->count(FE_POLL_DONE) > done + 2, 5000);
}

void TestSessionThreadFaults::unitStopsReading()
{
    // The unit keeps the connection but reads nothing more: a line that no
    // longer fits into the connection's buffers times out like a receive
    // would, counts as a send error, and the session ends.
    FakeUnit unit(FakeUnit::preset(QStringLiteral("plain")));
    QVERIFY(unit.start());
    const quint64 id = StartSession(*comm, unit.port(), 300)->sessionId();
    QVERIFY(waitRunning());
    QTRY_VERIFY(unit.pollCount() >= 2);
    unit.modify([](FakeUnitConfig &c) { c.stopReading = true; });
    // Gives the stopReading change time to take effect before the large send.
    QTest::qWait(50);
    // 8 << 20 is 8,388,608 characters, posted as one line through the mailbox.
    Mailbox->Post(CMD_SEND, QString(8 << 20, u'x'));
    QElapsedTimer t;
    t.start();
    QTRY_VERIFY_WITH_TIMEOUT(LogLinesWith(*comm, QStringLiteral("Send error: 11\t")) >= 1, 10000);
    // The disconnect is posted after the line is logged.
    QTRY_VERIFY_WITH_TIMEOUT(comm->hasCode(CC_DISCONNECT, qintptr(id)), 5000);
    QVERIFY(TClntTcpTh::waitForAllSessions(5000));
    // The whole failure, from post to thread exit, takes under 5 s.
    QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
    // The orderly end says nothing more on a connection that takes no data.
    QVERIFY(comm->log.contains(QStringLiteral("Ending...")));
    QVERIFY(front->has(FE_SESSION_ENDED, 0));
    // Exactly one send error is logged, for the large line alone.
    QCOMPARE(LogLinesWith(*comm, QStringLiteral("Send error")), 1);
    QVERIFY(!Unit.SessionOnline);
    // Either the client is still attached or there was only ever one connection, so the session
    // never reconnected.
    QVERIFY(unit.clientConnected() || unit.connections() == 1);
}

void TestSessionThreadFaults::exceptionInLoop()
{
    FakeUnit unit(FakeUnit::preset(QStringLiteral("cp")));
    QVERIFY(unit.start());
    // The hook runs on the session thread, so the counter is atomic; the 20th pass throws.
    std::atomic<int> passes{0};
    TClntTcpTh::setPassHookForTests([&passes] {
        if (++passes == 20)
            throw std::runtime_error("injected fault");
    });
    const quint64 id = StartSession(*comm, unit.port(), 300)->sessionId();
    QVERIFY(waitRunning());
    QTRY_VERIFY_WITH_TIMEOUT(front->has(FE_SESSION_ENDED, 0), 5000);
    QVERIFY(TClntTcpTh::waitForAllSessions(3000));
    // The exception is caught and logged, and the session still goes through its orderly end.
    QVERIFY(comm->log.contains(QStringLiteral("Session error: injected fault")));
    QVERIFY(comm->hasCode(CC_DISCONNECT, qintptr(id)));
    QVERIFY(comm->log.contains(QStringLiteral("Ending...")));
    // With the "cp" preset, the final line also resets the cp status.
    QCOMPARE(unit.lines().last(),
             QStringLiteral("output 0;syst:rem:cv:status loc;syst:rem:cc:status loc;syst:rem:cp:status loc;syst:err?"));
    QVERIFY(!Unit.SessionOnline);
}

// Each row gives a host, a port and the log line the failed connect must produce.
void TestSessionThreadFaults::badConnect_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("line");
    // Ports outside 1..65535 (0, 70000, -5) are rejected with the range in the message.
    QTest::newRow("port 0") << "127.0.0.1" << 0
                            << "Connection error:22 Invalid port number \"0\" (1..65535). Connection closed!";
    QTest::newRow("port 70000") << "127.0.0.1" << 70000
                                << "Connection error:22 Invalid port number \"70000\" (1..65535). Connection closed!";
    QTest::newRow("port -5") << "127.0.0.1" << -5
                             << "Connection error:22 Invalid port number \"-5\" (1..65535). Connection closed!";
    // Port 1 on the local host is expected to refuse the connection.
    QTest::newRow("refused") << "127.0.0.1" << 1 << "Connection error:111 Connection refused. Connection closed!";
    QTest::newRow("empty host") << "" << 8462 << "Connection error:11001 Host not found. Connection closed!";
    QTest::newRow("bad address") << "300.1.2.3" << 8462 << "Connection error:11001 Host not found. Connection closed!";
}

void TestSessionThreadFaults::badConnect()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, line);
    const quint64 id = StartSession(*comm, port, 300, host)->sessionId();
    QTRY_VERIFY_WITH_TIMEOUT(TClntTcpTh::runningSessions() == 0, 10000);
    QVERIFY2(comm->log.contains(line), qPrintable(comm->log.join(u'|')));
    QVERIFY(comm->hasCode(CC_DISCONNECT, qintptr(id)));
    // The failure happens before any connection, so "Connected ..." is never logged.
    QVERIFY(!comm->log.contains(QStringLiteral("Connected ...")));
}

void TestSessionThreadFaults::staleSession()
{
    FakeUnit unitA(FakeUnit::preset(QStringLiteral("plain")));
    FakeUnit unitB(FakeUnit::preset(QStringLiteral("cp")));
    QVERIFY(unitA.start());
    QVERIFY(unitB.start());
    QPointer<TClntTcpTh> a = StartSession(*comm, unitA.port(), 300);
    QVERIFY(waitRunning());
    // The log is cleared so the next waitRunning waits for session b's "Running ...", not a's
    // earlier line.
    comm->log.clear();
    QPointer<TClntTcpTh> b = StartSession(*comm, unitB.port(), 300);   // the current session now
    QVERIFY(waitRunning());
    QVERIFY(Unit.SessionOnline);
    // Session ids grow, so b, started later, is the current session.
    QVERIFY(b->sessionId() > a->sessionId());
    // The old session loses its unit: its disconnect request names it, so
    // the current session goes on.
    unitA.dropClient();
    // The disconnect code carries a's id, which lets the current session b ignore it.
    QTRY_VERIFY_WITH_TIMEOUT(comm->hasCode(CC_DISCONNECT, qintptr(a->sessionId())), 5000);
    QVERIFY(b);
    a->requestTerminate();
    // The QPointer becomes null once a's thread object is destroyed.
    QTRY_VERIFY_WITH_TIMEOUT(!a, 5000);
    // Its end did not take the new session's state.
    QVERIFY(Unit.SessionOnline);
    // b's cp model flag survives a's end, so the stale session did not reset the current state.
    QVERIFY(Unit.IsCpModel);
    const int polls = unitB.pollCount();
    QTRY_VERIFY(unitB.pollCount() > polls + 2);
    b->requestTerminate();
    // b is already terminating, so cleanup must not touch it again.
    comm->session = nullptr;
    QVERIFY(TClntTcpTh::waitForAllSessions(5000));
    QVERIFY(!Unit.SessionOnline);
}

QTEST_MAIN(TestSessionThreadFaults)
#include "tst_session_thread_faults.moc"
