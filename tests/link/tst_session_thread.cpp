// End-to-end: a real session thread against the fake unit, comparing the
// exact lines on the wire.
#include "core/colours.h"
#include "fakeunit.h"
#include "sessionharness.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QtTest>

class TestSessionThread : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void setupSequence_data();
    void setupSequence();
    void setupReadsCapabilities();
    void pollPublishesValues();
    void checkedSend();
    void sendReadAndReadAll();
    void outputCheck_data();
    void outputCheck();
    void storedProgram();
    void macros();
    void pulseTrain();
    void unitClock();
    void initStringsAndReset();
    void lateReplyWithinTimeout();
    void colourOptionWins();
    void mailboxTakenOnlyWhenWritten();
    void postEndsTheIdleWait();
    void idlePassesWaitForWhatIsDue();
    void switchesEndTheIdleWait_data();
    void switchesEndTheIdleWait();
    void slaveEnds();
    void sinkAndLimits();
    void endStopsProgram();
    void sessionModes();
    void p150OutputShownOn();

private:
    bool waitRunning(int ms = 10000) { return WaitForLogLine(*comm, QStringLiteral("Running ..."), ms); }
    bool endSession(int ms = 10000);
    void setCommand(int cmd, const QString &text = QString());
    // Starts the unit and a session to it whose loop counts its passes;
    // true once the session runs.
    bool startCountingPasses(FakeUnit &unit, std::atomic<int> &passes)
    {
        TClntTcpTh::setPassHookForTests([&passes] { ++passes; });
        if (!unit.start())
            return false;
        StartSession(*comm, unit.port(), 300);
        return waitRunning();
    }
    bool waitLines(FakeUnit &unit, int n, int ms = 5000)
    {
        return WaitUntil([&] { return unit.lines().size() >= n; }, ms);
    }

    CommStandIn *comm = nullptr;
    FrontStandIn *front = nullptr;
};

void TestSessionThread::init()
{
    ResetSharedState();
    comm = new CommStandIn;
    front = new FrontStandIn;
}

void TestSessionThread::cleanup()
{
    if (comm->session)
        comm->session->requestTerminate();
    QVERIFY(TClntTcpTh::waitForAllSessions(10000));
    TClntTcpTh::setPassHookForTests({});   // no session reads it any more
    delete comm;
    delete front;
}

bool TestSessionThread::endSession(int ms)
{
    if (comm->session)
        comm->session->requestTerminate();
    comm->session = nullptr;
    return TClntTcpTh::waitForAllSessions(ms);
}

void TestSessionThread::setCommand(int cmd, const QString &text)
{
    Mailbox->Post(cmd, text);
}

void TestSessionThread::setupSequence_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("poll");
    QTest::addColumn<QStringList>("ending");

    const QStringList programs = {"prog:cat?",     "prog:sel:nam?", "prog:sel:sta?", "SYST:COM:WAT SET,5000",
                                  "SYST:COM:WAT?", "syst:err?"};
    const QStringList endPlain = {"SYST:COM:WAT STOP",
                                  "output 0;syst:rem:cv:status loc;syst:rem:cc:status loc;syst:err?"};

    QTest::newRow("plain") << "plain"
                           << (QStringList{"*IDN?", "*PUD?", "system:interface:type all?", "sour:volt:max?",
                                           "sour:curr:max?", "syst:pow present?", "syst:lim:vol?", "syst:lim:cur?",
                                           "syst:lim:pow?", "syst:rem:cv:status rem;syst:rem:cc:status rem",
                                           "syst:err?"}
                               + programs)
                           << PollText << endPlain;
    QTest::newRow("cp")
        << "cp"
        << (QStringList{"*IDN?",
                        "*PUD?",
                        "system:warning?",
                        "system:interface:type all?",
                        "sour:volt:max?",
                        "sour:curr:max?",
                        "sour:pow:max?",
                        "sour:pow:neg:max?",
                        "sour:curr:neg:max?",
                        "syst:pow rsd?",
                        "syst:pow interlock?",
                        "syst:pow output?",
                        "syst:lim:vol?",
                        "syst:lim:cur?",
                        "syst:lim:cur:neg?",
                        "syst:lim:pow?",
                        "syst:lim:pow:neg?",
                        "syst:rem:cv:status rem;syst:rem:cc:status rem",
                        "syst:err?",
                        "syst:rem:cp:status rem",
                        "syst:err?"}
            + programs)
        << PollText + ";SYST:INT:DIO:INP 1?"
        << QStringList{"SYST:COM:WAT STOP",
                       "output 0;syst:rem:cv:status loc;syst:rem:cc:status loc;syst:rem:cp:status loc;syst:err?"};
    const QStringList psc = QStringList{"*IDN?",          "*PUD?",
                                        "sour:volt:max?", "sour:curr:max?",
                                        "syst:lim:vol?",  "syst:lim:cur?",
                                        "syst:lim:pow?",  "syst:rem:cv:status rem;syst:rem:cc:status rem",
                                        "syst:err?"}
                            + programs;
    QTest::newRow("psc") << "psc" << psc << PollText + ";UINP:COND?" << endPlain;
    QTest::newRow("p150") << "p150" << psc << PollText << endPlain;
    QTest::newRow("p300") << "p300" << psc << PollText << endPlain;
}

void TestSessionThread::setupSequence()
{
    QFETCH(QString, model);
    QFETCH(QStringList, setup);
    QFETCH(QString, poll);
    QFETCH(QStringList, ending);

    FakeUnit unit(FakeUnit::preset(model));
    QVERIFY(unit.start());
    StartSession(*comm, unit.port());
    QVERIFY(waitRunning());
    QTRY_VERIFY_WITH_TIMEOUT(unit.pollCount() >= 2, 5000);
    QCOMPARE(UntilFirstPoll(unit.lines()), setup);
    QCOMPARE(FirstPoll(unit.lines()), poll);
    QVERIFY(Unit.SessionOnline);
    QVERIFY(front->has(FE_SESSION_READY, 0));

    QVERIFY(endSession());
    QCOMPARE(AfterLastPoll(unit.lines()), ending);
    QVERIFY(!Unit.SessionOnline);
    QVERIFY(front->has(FE_SESSION_ENDED, 0));
    QVERIFY(comm->log.contains(QStringLiteral("Ending...")));
    QVERIFY(comm->log.contains(QStringLiteral("0\t0,No error")));
    // Nothing reaches the unit after the end.
    const int n = int(unit.lines().size());
    QTest::qWait(150);
    QCOMPARE(int(unit.lines().size()), n);
}

void TestSessionThread::setupReadsCapabilities()
{
    struct Row {
        const char *model;
        double maxPow;
        bool cp, psc, p150;
        int serial;
        double negPow;
    };
    const Row rows[] = {
        {"plain", 3300, false, false, false, 1234, 0},
        {"cp", 2400, true, false, false, 4321, -2400},
        {"psc", 840, false, true, false, 555, 0},
        {"p150", 2400, false, true, true, 556, 0},
    };
    for (const Row &r : rows) {
        FakeUnit unit(FakeUnit::preset(QString::fromLatin1(r.model)));
        QVERIFY(unit.start());
        comm->log.clear();
        comm->codes.clear();
        StartSession(*comm, unit.port());
        QVERIFY2(waitRunning(), r.model);
        QCOMPARE(Unit.MaxPow.load(), r.maxPow);
        QCOMPARE(Wanted.SetpointPow.load(), r.maxPow);
        QCOMPARE(Unit.NegPowMax.load(), r.negPow);
        QCOMPARE(bool(Unit.IsCpModel), r.cp);
        QCOMPARE(bool(Unit.IsPscEth), r.psc);
        QCOMPARE(bool(Unit.IsP150P300), r.p150);
        QCOMPARE(Unit.SerialNo.load(), r.serial);
        const SessionGuardedRecord locked = SessionLockedCopy();
        QCOMPARE(locked.PudText, QStringLiteral("Bench 1 "));
        QCOMPARE(locked.SeqCatalog, QStringLiteral("Charge\nDischarge\n"));
        QCOMPARE(locked.SeqName, QStringLiteral("Charge"));
        // "B:yellow" in the user data gives the yellow bar.
        QCOMPARE(Colours.BarColour.load(), ColorByName(QStringLiteral("YELLOW")));
        QVERIFY(Colours.BarColourActive);
        QCOMPARE(Unit.DeviceSeqState.load(), 1);
        QCOMPARE(Mailbox->PendingCmd == CMD_POLL || Mailbox->PendingCmd == CMD_NONE, true);
        QVERIFY(comm->log.contains(QStringLiteral("PSU address: 127.0.0.1:") + QString::number(unit.port()))
                || LogLinesWith(*comm, QStringLiteral("PSU address: 127.0.0.1:")) == 0);
        QVERIFY(endSession());
        QCOMPARE(comm->hasCode(CC_ENABLE_CLOCK_ITEMS, 1), r.cp);
    }
    QVERIFY(
        comm->log.contains(QStringLiteral("Max volt:60.00 Max_Amp:40.00 Neg_Amp:0.00 Max_Pow:2400.00 Neg_Pow:0.00")));
}

void TestSessionThread::pollPublishesValues()
{
    FakeUnitConfig cfg = FakeUnit::preset(QStringLiteral("plain"));
    cfg.interfaces = QStringLiteral("SERIAL;DIGIO;ISOCONTACTS;NONE");
    cfg.regA = QStringLiteral("8192");
    cfg.regB = QStringLiteral("8");
    FakeUnit unit(cfg);
    QVERIFY(unit.start());
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.SessionWork.WhPos = locked.SessionWork.AhPos = 0; });
    Mailbox->Post(CMD_SEND, QStringLiteral("dropped"));   // queued before the set-up: dropped
    StartSession(*comm, unit.port());
    QVERIFY(waitRunning());
    QTRY_VERIFY_WITH_TIMEOUT(unit.pollCount() >= 3, 5000);
    QVERIFY(!unit.lines().contains(QStringLiteral("dropped")));
    QCOMPARE(FirstPoll(unit.lines()), PollText + ";SYST:INT:DIO:INP 2?;SYST:INT:ICO:INT 3?");
    QTRY_VERIFY(comm->log.contains(QStringLiteral("PSU address: 127.0.0.1:") + QString::number(unit.port())));
    const SessionValuesRec values = SessionValuesCopy();
    QCOMPARE(values.MeasVolt, 12.345);
    QCOMPARE(values.MeasAmp, 1.5);
    QCOMPARE(values.StatRegA, 8192);
    QCOMPARE(values.StatRegB, 8);
    QCOMPARE(values.DioIn, 5);
    QCOMPARE(values.IcoIn, 3);
    QCOMPARE(values.WatchdogLeft, 5000);
    QVERIFY(values.WhPos > 0);
    QVERIFY(values.AhPos > 0);
    QVERIFY(front->count(FE_POLL_DONE) >= 2);
    QVERIFY(front->count(FE_MEASUREMENT) >= 1);
    QVERIFY(front->count(FE_GRAPH_SAMPLE) >= 1);
    // A poll's messages in their order: the graph sample, then the poll's
    // end, then (at most every 190 ms) the measurement with the same
    // interval.
    for (qsizetype i = 0; i < front->events.size(); ++i) {
        const auto [code, ms] = front->events.at(i);
        if (code == FE_GRAPH_SAMPLE)
            QVERIFY(i + 1 < front->events.size() && front->events.at(i + 1).first == FE_POLL_DONE);
        if (code == FE_MEASUREMENT)
            QVERIFY(i > 0 && front->events.at(i - 1) == qMakePair(int(FE_POLL_DONE), ms));
    }
    // Poll spacing: more than the interval, as the session measured it (the
    // unit's receive times also hold its own thread's scheduling delays).
    QStringList intervals;
    bool spaced = true;
    for (const auto &[code, ms] : front->events) {
        if (code != FE_POLL_DONE)
            continue;
        intervals << QString::number(ms);
        spaced = spaced && ms > Session.PollInterval;
    }
    QVERIFY2(spaced, qPrintable(QStringLiteral("poll intervals (ms) with PollInterval %1: %2")
                                    .arg(Session.PollInterval.load())
                                    .arg(intervals.join(QLatin1Char(' ')))));
    QVERIFY(endSession());
}

void TestSessionThread::checkedSend()
{
    FakeUnit unit(FakeUnit::preset(QStringLiteral("plain")));
    QVERIFY(unit.start());
    StartSession(*comm, unit.port());
    QVERIFY(waitRunning());
    unit.pushError(QStringLiteral("-222,Data out of range"));
    unit.clearLines();
    setCommand(CMD_SEND_CHECKED, QStringLiteral("SYST:COM:WAT SET,5000;sour:volt 1.000;;;output 0"));
    QTRY_VERIFY_WITH_TIMEOUT(front->has(FE_DEVICE_ERROR, -222), 5000);
    const QStringList lines = unit.lines();
    const qsizetype i = lines.indexOf(QStringLiteral("SYST:COM:WAT SET,5000;sour:volt 1.000;;output 0"));
    QVERIFY(i >= 0);
    QCOMPARE(lines.at(i + 1), QStringLiteral("syst:err?"));
    QTRY_VERIFY(comm->log.contains(QStringLiteral("PSU ERROR: -222,Data out of range")));
    QCOMPARE(Mailbox->PendingCmdText,
             QStringLiteral("SYST:COM:WAT SET,5000;sour:volt 1.000;;;output 0"));   // kept for a resend
    QVERIFY(endSession());
}

void TestSessionThread::sendReadAndReadAll()
{
    FakeUnit unit(FakeUnit::preset(QStringLiteral("plain")));
    QVERIFY(unit.start());
    StartSession(*comm, unit.port(), 300);
    QVERIFY(waitRunning());
    Wanted.MeasureAutoOff = true;   // no polls in between
    setCommand(CMD_IDLE);
    QTest::qWait(100);
    comm->log.clear();
    unit.clearLines();
    setCommand(CMD_SEND_READ, QStringLiteral("*idn?"));
    QTRY_VERIFY_WITH_TIMEOUT(comm->log.contains(QStringLiteral("0\tDUVAV DIDIVUZARIZ,MDL15-100,1234,P0201")), 5000);
    QTest::qWait(200);
    QVERIFY(!comm->log.contains(QStringLiteral("read end")));
    setCommand(CMD_READ_ALL);
    QTRY_VERIFY_WITH_TIMEOUT(comm->log.contains(QStringLiteral("read end")), 5000);
    QVERIFY(comm->log.contains(QStringLiteral("110\t")));
    QCOMPARE(unit.lines(), QStringList{QStringLiteral("*idn?")});
    // A plain send reads nothing.
    setCommand(CMD_SEND, QStringLiteral("outp 1"));
    QTRY_VERIFY(unit.lines().size() == 2);
    QCOMPARE(unit.lines().at(1), QStringLiteral("outp 1"));
    // One poll on request while measuring is off.
    setCommand(CMD_POLL);
    QTRY_VERIFY(unit.pollCount() >= 1);
    QVERIFY(endSession());
    Wanted.MeasureAutoOff = false;
}

void TestSessionThread::outputCheck_data()
{
    QTest::addColumn<QString>("volt");
    QTest::addColumn<QString>("amp");
    QTest::addColumn<bool>("resOn");
    QTest::addColumn<QString>("regB");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("followUp");

    QTest::newRow("passes") << "12.000"
                            << "1.500" << true << "0" << true
                            << "Output_check>  Volt: 12.00    Curr: 1.50    Pow: 18.00    Res: 8.00    "
                            << int(CC_SEND_SETPOINTS);
    QTest::newRow("program runs") << "12.000"
                                  << "1.500" << false << "8" << true
                                  << "Output_check>  Volt: 12.00    Curr: 1.50    Pow: 18.00    Res: 8.00    "
                                  << int(CC_OUTPUT_STATE);
    QTest::newRow("res too low")
        << "12.000"
        << "12.000" << true << "0" << false
        << "Output_check>  Volt: 12.00    Curr: 12.00    Pow: 144.00    Res: 1.00     RES-limit! " << 0;
    QTest::newRow("res equal to min")
        << "12.000"
        << "6.000" << true << "0" << false
        << "Output_check>  Volt: 12.00    Curr: 6.00    Pow: 72.00    Res: 2.00     RES-limit! " << 0;
    // With every test off a failed measurement still fails the check.
    QTest::newRow("no valid measurement")
        << "ERR"
        << "" << false << "0" << false
        << "Output_check>  Volt: -268000000.00    Curr: -268000000.00    Pow: 71824000000000000.00    Res: 1.00     No valid measurement! "
        << 0;
}

void TestSessionThread::outputCheck()
{
    QFETCH(QString, volt);
    QFETCH(QString, amp);
    QFETCH(bool, resOn);
    QFETCH(QString, regB);
    QFETCH(bool, ok);
    QFETCH(QString, line);
    QFETCH(int, followUp);

    FakeUnitConfig cfg = FakeUnit::preset(QStringLiteral("plain"));
    cfg.regB = regB;
    FakeUnit unit(cfg);
    QVERIFY(unit.start());
    // A poll reply later than a short receive time-out (a loaded machine)
    // would be read by the check as its measurement.
    StartSession(*comm, unit.port(), 2000);
    QVERIFY(waitRunning());
    QTRY_VERIFY(unit.pollCount() >= 1);
    QTest::qWait(150);
    unit.modify([&](FakeUnitConfig &c) {
        c.volt = volt;
        c.amp = amp;
    });
    Settings.CheckSetVolt = 5;
    Settings.CheckSetAmp = 0.25;
    Settings.CheckDelay = 20;
    Settings.CheckResOn = resOn;
    Settings.ResMin = 2;
    Settings.ResMax = 10;
    unit.clearLines();
    setCommand(CMD_OUTPUT_CHECK);
    QTRY_VERIFY_WITH_TIMEOUT(front->has(FE_OUTPUT_OK, 0) || front->has(FE_OUTPUT_LIMIT, 0), 5000);
    QVERIFY(front->has(FE_OUTPUT_CHECKING, 0));
    QCOMPARE(front->has(FE_OUTPUT_OK, 0), ok);
    const QStringList lines = unit.lines();
    const qsizetype i = lines.indexOf(QStringLiteral("sour:volt 5.000;sour:curr 0.250;output 1"));
    QVERIFY(i >= 0);
    QCOMPARE(lines.at(i + 1), QStringLiteral("meas:volt?;meas:curr?;output 0"));
    QTRY_VERIFY2(comm->log.contains(line), qPrintable(comm->log.join(QLatin1Char('|'))));
    if (followUp)
        QTRY_VERIFY(comm->hasCode(followUp, 0));
    else
        QVERIFY(!comm->hasCode(CC_SEND_SETPOINTS, 0) && !comm->hasCode(CC_OUTPUT_STATE, 0));
    QVERIFY(endSession());
}

void TestSessionThread::storedProgram()
{
    FakeUnitConfig cfg = FakeUnit::preset(QStringLiteral("plain"));
    cfg.seqStep = 12;
    FakeUnit unit(cfg);
    QVERIFY(unit.start());
    StartSession(*comm, unit.port(), 300);
    QVERIFY(waitRunning());
    QVERIFY(front->has(FE_SEQ_STEP, 12));
    QVERIFY(front->has(FE_SEQ_STATE, 1));
    unit.clearLines();
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.SeqState = 3; });
    setCommand(CMD_SEQUENCER);
    QTRY_VERIFY_WITH_TIMEOUT(comm->log.contains(QStringLiteral("SEQ State> RUN 12")), 5000);
    QCOMPARE(Unit.DeviceSeqState.load(), 3);
    QTRY_VERIFY(front->has(FE_SEQ_STATE, 3));
    QStringList lines = unit.lines();
    lines.removeAll(PollText);
    QCOMPARE(lines, (QStringList{"syst:rem:cv:status seq;syst:rem:cc:status seq", "prog:sel:sta run", "syst:err?",
                                 "prog:sel:sta?"}));
    // Stop, then the unit answers something else: the requested action stays
    // in SeqState, but the panel is told the state is unknown (0), not shown
    // the action as if the unit had confirmed it.
    unit.clearLines();
    unit.modify([](FakeUnitConfig &c) { c.seqStep = -1; });
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.SeqState = 1; });
    setCommand(CMD_SEQUENCER);
    QTRY_VERIFY_WITH_TIMEOUT(comm->log.contains(QStringLiteral("SEQ State> STOP 12")), 5000);
    lines = unit.lines();
    lines.removeAll(PollText);
    QCOMPARE(lines, (QStringList{"prog:sel:sta stop", "syst:rem:cv:status rem;syst:rem:cc:status rem", "syst:err?",
                                 "prog:sel:sta?"}));
    unit.modify([](FakeUnitConfig &c) { c.seqState = QStringLiteral("WAITING"); });
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.SeqState = 4; });
    setCommand(CMD_SEQUENCER);
    QTRY_VERIFY_WITH_TIMEOUT(comm->log.contains(QStringLiteral("SEQ State> WAITING 12")), 5000);
    QCOMPARE(Unit.DeviceSeqState.load(), 0);
    QTRY_VERIFY(front->has(FE_SEQ_STATE, 0));
    QCOMPARE(SessionLockedCopy().SeqState, 4);
    QVERIFY(endSession());
}

void TestSessionThread::macros()
{
    FakeUnit unit(FakeUnit::preset(QStringLiteral("plain")));
    QVERIFY(unit.start());
    StartSession(*comm, unit.port(), 300);
    QVERIFY(waitRunning());
    unit.clearLines();
    WithSessionLock([&](SessionGuardedRecord &locked) {
        locked.MacroCommand = QStringLiteral("sour:volt\\s2.5;;sour:curr\\s1;;;outp 1");
    });
    setCommand(CMD_MACRO);
    QTRY_VERIFY_WITH_TIMEOUT(front->has(FE_MACRO_DONE, 1), 5000);
    QTRY_VERIFY(unit.lines().contains(QStringLiteral("sour:volt 2.5;sour:curr 1;;outp 1")));
    QCOMPARE(SessionLockedCopy().MacroCommand, QStringLiteral("sour:volt\\s2.5;;sour:curr\\s1;;;outp 1"));
    WithSessionLock([](SessionGuardedRecord &locked) { locked.MacroCommand = QStringLiteral("*IDN?"); });
    setCommand(CMD_MACRO);
    QTRY_VERIFY_WITH_TIMEOUT(front->has(FE_MACRO_REPLY, 1), 5000);
    QCOMPARE(SessionLockedCopy().MacroReply, QStringLiteral("DUVAV DIDIVUZARIZ,MDL15-100,1234,P0201"));
    QVERIFY(endSession());
}

void TestSessionThread::pulseTrain()
{
    FakeUnit unit(FakeUnit::preset(QStringLiteral("plain")));
    QVERIFY(unit.start());
    StartSession(*comm, unit.port(), 300);
    QVERIFY(waitRunning());
    unit.clearLines();
    setCommand(CMD_PULSE_TRAIN);
    QTRY_VERIFY_WITH_TIMEOUT(unit.lines().filter(QStringLiteral("outp")).size() >= 52, 5000);
    QTest::qWait(100);
    QStringList lines = unit.lines().filter(QRegularExpression(QStringLiteral("^outp [01]$")));
    QCOMPARE(lines.size(), 52);
    for (int i = 0; i < 52; ++i)
        QCOMPARE(lines.at(i), i % 2 == 0 ? QStringLiteral("outp 1") : QStringLiteral("outp 0"));
    QVERIFY(endSession());
}

void TestSessionThread::unitClock()
{
    FakeUnit unit(FakeUnit::preset(QStringLiteral("cp")));
    QVERIFY(unit.start());
    StartSession(*comm, unit.port(), 300);
    QVERIFY(waitRunning());
    setCommand(CMD_READ_CLOCK);
    QTRY_VERIFY_WITH_TIMEOUT(comm->log.contains(QStringLiteral("PSU Date: 2026,1,2 Time: 3,4,5")), 5000);
    unit.clearLines();
    setCommand(CMD_SET_CLOCK);
    QTRY_VERIFY_WITH_TIMEOUT(comm->hasCode(CC_READ_CLOCK, 1), 5000);
    QTRY_VERIFY(!unit.lines().filter(QStringLiteral("syst:date")).isEmpty());
    const QStringList set = unit.lines().filter(QStringLiteral("syst:date"));
    QCOMPARE(set.size(), 1);
    const QRegularExpression re(
        QStringLiteral("^syst:date (\\d{4}),([1-9]\\d?),([1-9]\\d?);syst:time (\\d{1,2}),(\\d{1,2}),(\\d{1,2})$"));
    const auto m = re.match(set.first());
    QVERIFY2(m.hasMatch(), qPrintable(set.first()));
    const QDateTime sent(QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()),
                         QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()));
    QVERIFY(qAbs(sent.secsTo(QDateTime::currentDateTime())) < 5);
    QVERIFY(endSession());
}

void TestSessionThread::initStringsAndReset()
{
    FakeUnit unit(FakeUnit::preset(QStringLiteral("plain")));
    QVERIFY(unit.start());
    Settings.ResetOnConnect = true;
    // A reset in lower case, answered at once (its reply waits when the
    // session reads it), and a plain query.
    Settings.InitString[0] = QStringLiteral("*rst;syst:err?");
    Settings.InitString[2] = QStringLiteral("syst:err?");
    StartSession(*comm, unit.port(), 1000);
    QVERIFY(waitRunning());
    const QStringList all = unit.lines();
    const std::vector<std::int64_t> times = unit.lineTimesUs();
    const QStringList lines = UntilFirstPoll(all);
    auto gapMs = [&](qsizetype i) { return double(times[size_t(i + 1)] - times[size_t(i)]) / 1000.0; };
    QCOMPARE(lines.first(), QStringLiteral("*rst"));
    QCOMPARE(lines.at(1), QStringLiteral("*IDN?"));
    // 600 ms after the reset of the connect. The unit's stamps are the
    // kernel's arrival times, taken during the session's writes: 1 ms allows
    // for turning them into the steady clock.
    QVERIFY2(gapMs(0) >= 599 && gapMs(0) < 1000, qPrintable(QString::number(gapMs(0))));
    const qsizetype i = lines.indexOf(QStringLiteral("*rst;syst:err?"));
    QVERIFY(i > 0);
    QCOMPARE(lines.at(i - 1), QStringLiteral("syst:err?"));
    QCOMPARE(lines.at(i + 1), QStringLiteral("syst:err?"));
    QCOMPARE(lines.at(i + 2), QStringLiteral("prog:cat?"));
    // 10 ms and 500 more after an initialisation line holding a reset; 10 ms
    // after one without.
    QVERIFY2(gapMs(i) >= 500 && gapMs(i) < 900, qPrintable(QString::number(gapMs(i))));
    QVERIFY2(gapMs(i + 1) >= 5 && gapMs(i + 1) < 400, qPrintable(QString::number(gapMs(i + 1))));
    QVERIFY(comm->log.contains(QStringLiteral("0,No error")));
    QVERIFY(endSession());
}

void TestSessionThread::lateReplyWithinTimeout()
{
    // Replies that come after 100 ms but within the receive time-out are
    // still the replies: no time-out, the values published, the read loop
    // logs them.
    FakeUnit unit(FakeUnit::preset(QStringLiteral("plain")));
    QVERIFY(unit.start());
    StartSession(*comm, unit.port(), 1000);
    QVERIFY(waitRunning());
    QTRY_VERIFY(unit.pollCount() >= 2);
    unit.modify([](FakeUnitConfig &c) {
        c.replyDelayMs = 350;
        c.volt = QStringLiteral("7.250");
    });
    front->events.clear();
    const int polls = unit.pollCount();
    QTRY_VERIFY_WITH_TIMEOUT(front->count(FE_POLL_DONE) >= 3, 5000);
    QVERIFY(unit.pollCount() <= polls + 5);
    QCOMPARE(SessionValuesCopy().MeasVolt, 7.25);
    setCommand(CMD_SEND_READ, QStringLiteral("meas:curr?"));
    QTRY_VERIFY_WITH_TIMEOUT(comm->log.contains(QStringLiteral("0\t1.500")), 5000);
    QVERIFY(!front->has(FE_RECV_TIMEOUT, 1));
    QCOMPARE(LogLinesWith(*comm, QStringLiteral("Voltage Error")), 0);
    unit.modify([](FakeUnitConfig &c) { c.replyDelayMs = 0; });
    QVERIFY(endSession());
}

void TestSessionThread::colourOptionWins()
{
    // A colour given on the command line wins over the user data's colour.
    FakeUnit unit(FakeUnit::preset(QStringLiteral("plain")));
    QVERIFY(unit.start());
    Colours.BarColourGiven = true;
    Colours.BarColourOption = 0x123456;
    StartSession(*comm, unit.port(), 300);
    QVERIFY(waitRunning());
    QCOMPARE(Colours.BarColour.load(), 0x123456);
    QVERIFY(Colours.BarColourActive);
    QVERIFY(endSession());

    // Without it, and with neither the user data nor the serial number
    // allowed, the unit gets no colour.
    Colours.BarColourGiven = false;
    Colours.BarColour = clDefault;
    Settings.AllowPudColour = false;
    Settings.DisableColorBySN = true;
    comm->log.clear();
    StartSession(*comm, unit.port(), 300);
    QVERIFY(waitRunning());
    QCOMPARE(Colours.BarColour.load(), clDefault);
    QVERIFY(!Colours.BarColourActive);
    QVERIFY(endSession());
}

void TestSessionThread::mailboxTakenOnlyWhenWritten()
{
    // While nothing is written, polling goes on without taking the mailbox
    // on the GUI thread; a write is taken at the next pass.
    FakeUnit unit(FakeUnit::preset(QStringLiteral("plain")));
    QVERIFY(unit.start());
    StartSession(*comm, unit.port(), 300);
    QVERIFY(waitRunning());
    QTRY_VERIFY_WITH_TIMEOUT(unit.pollCount() >= 2, 10000);
    QTest::qWait(50);
    std::uint64_t takes = TClntTcpTh::synchronisedTakeCount();
    int polls = unit.pollCount();
    // Three polls take a quarter second on an idle machine and much more on
    // a busy one: wait for them, not for a time.
    QTRY_VERIFY_WITH_TIMEOUT(unit.pollCount() >= polls + 3, 10000);
    QCOMPARE(TClntTcpTh::synchronisedTakeCount(), takes);

    setCommand(CMD_SEND, QStringLiteral("*cls"));
    QTRY_VERIFY(unit.lines().contains(QStringLiteral("*cls")));
    QCOMPARE(TClntTcpTh::synchronisedTakeCount(), takes + 1);
    QCOMPARE(Mailbox->PendingCmd, int(CMD_POLL));

    // Measuring switched off without a request written: the session still
    // finds out (a take then leaves idle in the box) and stops polling ...
    Wanted.MeasureAutoOff = true;
    QTRY_COMPARE(Mailbox->PendingCmd, int(CMD_IDLE));
    // A poll sent just before that take can still be on its way to the
    // unit: a line sent after it marks the moment the unit has read all of
    // them.
    setCommand(CMD_SEND, QStringLiteral("*cls;*cls"));
    QTRY_VERIFY_WITH_TIMEOUT(unit.lines().contains(QStringLiteral("*cls;*cls")), 10000);
    QCOMPARE(Mailbox->PendingCmd, int(CMD_IDLE));
    polls = unit.pollCount();
    takes = TClntTcpTh::synchronisedTakeCount();
    QTest::qWait(300);
    QCOMPARE(unit.pollCount(), polls);
    QCOMPARE(TClntTcpTh::synchronisedTakeCount(), takes);
    // ... and a single measurement asked for is one poll.
    Mailbox->Post(CMD_POLL);
    QTRY_COMPARE_WITH_TIMEOUT(unit.pollCount(), polls + 1, 10000);
    QTest::qWait(300);
    QCOMPARE(unit.pollCount(), polls + 1);
    Wanted.MeasureAutoOff = false;
    QTRY_VERIFY_WITH_TIMEOUT(unit.pollCount() >= polls + 3, 10000);
    QVERIFY(endSession());
}

void TestSessionThread::postEndsTheIdleWait()
{
    // No poll falls due: a request posted just after a pass has begun (the
    // session is then about to wait until the program clock's next second)
    // still reaches the unit at once, because the post ends the wait.
    Session.PollInterval = 600000;
    Session.IdleSleep = 1000;
    std::atomic<int> passes{0};
    FakeUnit unit(FakeUnit::preset(QStringLiteral("plain")));
    QVERIFY(startCountingPasses(unit, passes));
    for (int i = 1; i <= 3; ++i) {
        const int seen = passes.load();
        QTRY_VERIFY_WITH_TIMEOUT(passes.load() > seen, 5000);
        QElapsedTimer t;
        t.start();
        setCommand(CMD_SEND, QStringLiteral("*cls"));
        QTRY_COMPARE_WITH_TIMEOUT(unit.lines().count(QStringLiteral("*cls")), i, 5000);
        QVERIFY2(t.elapsed() < 500, qPrintable(QStringLiteral("post to line: %1 ms").arg(t.elapsed())));
    }
    QCOMPARE(unit.pollCount(), 0);
    QVERIFY(endSession());
}

void TestSessionThread::idlePassesWaitForWhatIsDue()
{
    // With nothing posted and no poll due the loop neither spins nor wakes
    // at every idle sleep: a pass at each second of the program clock and
    // none between (a request, a switch or the end would wake it).
    Session.PollInterval = 600000;
    Session.IdleSleep = 50;
    std::atomic<int> passes{0};
    FakeUnit unit(FakeUnit::preset(QStringLiteral("plain")));
    QVERIFY(startCountingPasses(unit, passes));
    QTRY_VERIFY_WITH_TIMEOUT(passes.load() >= 2, 5000);
    const int first = passes.load();
    QElapsedTimer t;
    t.start();
    // A rate over a window, not a wait for an event: the bounds are wide.
    QTest::qWait(2500);
    const int n = passes.load() - first;
    const qint64 ms = t.elapsed();
    const QString what = QStringLiteral("%1 passes in %2 ms").arg(n).arg(ms);
    QVERIFY2(n <= ms / 1000 + 3, qPrintable(what));
    QVERIFY2(n >= 1, qPrintable(what));
    QCOMPARE(unit.pollCount(), 0);
    QVERIFY(endSession());
}

void TestSessionThread::switchesEndTheIdleWait_data()
{
    QTest::addColumn<int>("what");
    QTest::newRow("poll interval shortened") << 0;
    QTest::newRow("idle sleep and interval, as the fast mode switch") << 1;
    QTest::newRow("measuring switched back on") << 2;
}

void TestSessionThread::switchesEndTheIdleWait()
{
    // The session waits for the next poll or the program clock's next
    // second; a switch that makes a poll due now is seen at once, not at
    // the end of that wait. The switch is made just after a pass has begun,
    // when the wait still has most of a second to run.
    QFETCH(int, what);
    Session.PollInterval = 600000;
    Session.IdleSleep = 200;
    if (what == 2) {
        Session.PollInterval = 20;
        Wanted.MeasureAutoOff = true;
    }
    std::atomic<int> passes{0};
    FakeUnit unit(FakeUnit::preset(QStringLiteral("plain")));
    QVERIFY(startCountingPasses(unit, passes));
    QTRY_VERIFY_WITH_TIMEOUT(passes.load() >= 2, 5000);
    if (what == 2)
        QTRY_COMPARE(Mailbox->PendingCmd, int(CMD_IDLE));
    const int polls = unit.pollCount();
    const int seen = passes.load();
    QTRY_VERIFY_WITH_TIMEOUT(passes.load() > seen, 5000);
    QElapsedTimer t;
    t.start();
    switch (what) {
    case 0:
        Session.PollInterval = 20;
        break;
    case 1:
        Session.PollInterval = 7;
        Session.IdleSleep = 4;
        break;
    default:
        Wanted.MeasureAutoOff = false;
        break;
    }
    QTRY_VERIFY_WITH_TIMEOUT(unit.pollCount() > polls, 5000);
    QVERIFY2(t.elapsed() < 500, qPrintable(QStringLiteral("switch to poll: %1 ms").arg(t.elapsed())));
    Wanted.MeasureAutoOff = false;
    QVERIFY(endSession());
}

void TestSessionThread::slaveEnds()
{
    FakeUnit unit(FakeUnit::preset(QStringLiteral("slave")));
    QVERIFY(unit.start());
    StartSession(*comm, unit.port(), 300);
    QTRY_VERIFY_WITH_TIMEOUT(TClntTcpTh::runningSessions() == 0, 10000);
    QVERIFY(comm->log.contains(QStringLiteral("Ending due Slave .... Connection closed!")));
    QVERIFY(front->has(FE_SESSION_READY, 0));
    QVERIFY(!front->has(FE_SESSION_ENDED, 0));
    QVERIFY(!Unit.SessionOnline);
    QVERIFY(Unit.IsSlave);
    const QStringList lines = unit.lines();
    QVERIFY(!lines.contains(QStringLiteral("syst:rem:cv:status rem;syst:rem:cc:status rem")));
    QVERIFY(lines.contains(QStringLiteral("SYST:INT:MAS:SET STATE?")));
    QCOMPARE(lines.last(), QStringLiteral("syst:err?"));
}

void TestSessionThread::sinkAndLimits()
{
    FakeUnitConfig cfg = FakeUnit::preset(QStringLiteral("plain"));
    cfg.sink = 1 | 2 | 16;
    cfg.limVol = QStringLiteral("30.000,ON");
    cfg.limCur = QStringLiteral("12.5");
    FakeUnit unit(cfg);
    QVERIFY(unit.start());
    StartSession(*comm, unit.port(), 300);
    QVERIFY(waitRunning());
    QCOMPARE(Unit.SinkState.load(), 1 + 2 + 16);
    QVERIFY(comm->log.contains(QStringLiteral("PowerSink: 00010011")));
    QCOMPARE(Unit.LimVolt.load(), 30.0);
    QVERIFY(Unit.LimVoltOn);
    QCOMPARE(Unit.LimAmp.load(), 0.0);
    QVERIFY(!Unit.LimAmpOn);
    const QStringList lines = UntilFirstPoll(unit.lines());
    const qsizetype i = lines.indexOf(QStringLiteral("syst:pow present?"));
    QVERIFY(i > 0);
    QCOMPARE(lines.mid(i, 5), (QStringList{"syst:pow present?", "syst:pow enable?", "syst:pow rsd?",
                                           "syst:pow interlock?", "syst:pow output?"}));
    QVERIFY(endSession());

    // A -CP- unit reads the negative sink and the negative limits.
    FakeUnitConfig cp = FakeUnit::preset(QStringLiteral("cp"));
    cp.sink = 4 | 8;
    cp.limPowNeg = QStringLiteral("-100,on");
    FakeUnit unit2(cp);
    QVERIFY(unit2.start());
    comm->log.clear();
    StartSession(*comm, unit2.port(), 300);
    QVERIFY(waitRunning());
    QCOMPARE(Unit.SinkState.load(), 4 + 8);
    QVERIFY(comm->log.contains(QStringLiteral("NegativeSink: 00001100")));
    QCOMPARE(Unit.LimNegPow.load(), -100.0);
    QVERIFY(Unit.LimNegPowOn);
    QCOMPARE(Unit.NegAmpMax.load(), -40.0);
    QVERIFY(endSession());
}

void TestSessionThread::endStopsProgram()
{
    FakeUnit unit(FakeUnit::preset(QStringLiteral("plain")));
    QVERIFY(unit.start());
    Settings.StopSequenceAtDisconnect = true;
    StartSession(*comm, unit.port(), 300);
    QVERIFY(waitRunning());
    QTRY_VERIFY(unit.pollCount() >= 1);
    QVERIFY(endSession());
    QCOMPARE(AfterLastPoll(unit.lines()),
             (QStringList{"prog:sel:sta stop", "SYST:COM:WAT STOP",
                          "output 0;syst:rem:cv:status loc;syst:rem:cc:status loc;syst:err?"}));
    Settings.StopSequenceAtDisconnect = false;
}

void TestSessionThread::sessionModes()
{
    FakeUnit unit(FakeUnit::preset(QStringLiteral("plain")));
    QVERIFY(unit.start());
    StartSession(*comm, unit.port(), 300);
    QVERIFY(waitRunning());

    // Pulsating output rides on the poll.
    setCommand(CMD_PULSATE_ON);
    QTRY_VERIFY_WITH_TIMEOUT(!unit.lines().filter(PollText + ";outp ").isEmpty(), 5000);
    setCommand(CMD_PULSATE_OFF);
    QTest::qWait(300);
    unit.clearLines();
    QTRY_VERIFY(unit.pollCount() >= 1 && !unit.lines().isEmpty());
    QTest::qWait(200);
    QVERIFY(unit.lines().filter(PollText + ";outp ").isEmpty());

    // Detailed log of every poll.
    setCommand(CMD_DETAIL_LOG_ON);
    QTRY_VERIFY_WITH_TIMEOUT(LogLinesWith(*comm, QStringLiteral("0\t5000;12.345;1.500;")) >= 2, 5000);
    setCommand(CMD_DETAIL_LOG_OFF);

    // Energies reset; the program clock runs while the program runs. At
    // 18.5 W the energy is back above 0.001 Wh after a poll or two, so the
    // reset is made at a small current, with the energy counted well above
    // that before it: below 0.001 Wh it then stays for half a minute.
    QTRY_VERIFY_WITH_TIMEOUT(SessionValuesCopy().WhPos >= 0.002, 10000);
    unit.modify([](FakeUnitConfig &c) { c.amp = QStringLiteral("0.010"); });
    QTRY_VERIFY_WITH_TIMEOUT(SessionValuesCopy().MeasAmp < 0.02, 10000);
    setCommand(CMD_RESET_ENERGY);
    QTRY_VERIFY_WITH_TIMEOUT(SessionValuesCopy().WhPos < 0.001, 10000);
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.SessionWork.RunSeconds = 0; });
    Wanted.ProgramRunning = true;
    QTRY_VERIFY_WITH_TIMEOUT(SessionValuesCopy().RunSeconds >= 2, 5000);
    Wanted.ProgramRunning = false;

    // A busy display skips the poll events; a paused graph gets no points.
    Session.DisplayBusy = true;
    Graph.GraphPaused = true;
    QTest::qWait(150);
    front->events.clear();
    const qint64 count = WithGraphLock([](const auto &locked) { return locked.GraphCount; });
    const int polls = unit.pollCount();
    QTRY_VERIFY(unit.pollCount() >= polls + 3);
    QTest::qWait(50);
    QCOMPARE(front->count(FE_POLL_DONE), 0);
    QCOMPARE(front->count(FE_GRAPH_SAMPLE), 0);
    QCOMPARE(WithGraphLock([](const auto &locked) { return locked.GraphCount; }), count);
    Session.DisplayBusy = false;
    Graph.GraphPaused = false;
    QTRY_VERIFY(front->count(FE_POLL_DONE) > 0);
    QVERIFY(endSession());
}

void TestSessionThread::p150OutputShownOn()
{
    FakeUnit unit(FakeUnit::preset(QStringLiteral("p150")));
    QVERIFY(unit.start());
    StartSession(*comm, unit.port(), 300);
    QVERIFY(waitRunning());
    Wanted.OutputWanted = true;
    QTest::qWait(300);
    const SessionGuardedRecord locked = SessionLockedCopy();
    QVERIFY(locked.SessionValues.StatRegA & 0x2000);
    QCOMPARE(locked.SessionWork.StatRegA & 0x2000, 0);   // the unit's own bits stay in the working copy
    Wanted.OutputWanted = false;
    QVERIFY(endSession());
}

QTEST_MAIN(TestSessionThread)
#include "tst_session_thread.moc"
