// End-to-end: the real communication window drives a real session against
// the fake unit; the lines on the wire are compared exactly.
#include "core/router.h"
#include "core/shared_state.h"
#include "fakeunit.h"
#include "link/comm_window.h"
#include "link/session_thread.h"
#include "sessionharness.h"
#include "testsupport.h"

#include "ui_psucomf.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

namespace {

// Collects the log memo paragraph by paragraph, one string per block, so each check sees the log
// exactly as the window holds it at the moment of the call.
QStringList logLines(Tpsucomf *w)
{
    QStringList lines;
    for (QTextBlock b = w->ui->LogMemo->document()->firstBlock(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}

// A log line whose text after the time stamp is exactly text.
bool logHas(Tpsucomf *w, const QString &text)
{
    // The time stamp is taken as the first 14 characters, with a hyphen at index 6. A line matches
    // only if its length is 14 plus the text's length and the rest equals the text, so "Running
    // ..." (11 characters) needs a line of exactly 25 characters.
    for (const QString &l : logLines(w))
        if (l.size() == 14 + text.size() && l.mid(14) == text && l.at(6) == QLatin1Char('-'))
            return true;
    return false;
}

// A plain substring match anywhere in a line, time stamp included, for messages whose wanted part
// is surrounded by other text.
bool logContains(Tpsucomf *w, const QString &text)
{
    for (const QString &l : logLines(w))
        if (l.contains(text))
            return true;
    return false;
}

}   // namespace

// All test functions share one window and one FrontStandIn. init resets shared state and the log
// before each function, and cleanup disconnects and waits for every session, so no session carries
// over into the next function.
class TestCommWindowSession : public QObject
{
    Q_OBJECT

    Tpsucomf *comm = nullptr;
    // Records what the window reports to the main window. It is cleared in init and queried with
    // has(event, parameter).
    FrontStandIn *front = nullptr;

    // Connects with the window's button and waits until the session runs.
    bool connectTo(FakeUnit &unit, const QString &hostText = QStringLiteral("127.0.0.1"))
    {
        // Goes through the connect-button route with the host text as typed. The extra log check
        // makes success mean the session logged that it is running, not only that ConnectAndWait
        // returned.
        return ConnectAndWait(unit, comm, ConnectBy::ConnectButton, nullptr, 1, hostText)
               && logHas(comm, QStringLiteral("Running ..."));
    }

    // Checks the fake unit's received lines every 5 ms until the exact line appears or ms
    // milliseconds pass. qWait keeps the event loop turning, so the session and the window keep
    // working during the wait.
    bool waitForLine(FakeUnit &unit, const QString &line, int ms = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (unit.lines().contains(line))
                return true;
            QTest::qWait(5);
        }
        return false;
    }

private slots:
    // The window is sized, shown and waited on until it is exposed, so that later key and mouse
    // clicks reach real, visible widgets.
    void initTestCase()
    {
        front = new FrontStandIn;
        comm = new Tpsucomf;
        comm->resize(655, 549);
        comm->show();
        QVERIFY(QTest::qWaitForWindowExposed(comm));
    }

    void cleanupTestCase()
    {
        comm->disconnectbClick();
        QVERIFY(TClntTcpTh::waitForAllSessions(10000));
        delete comm;
        delete front;
    }

    // Shared state, the log and the recorded front events are cleared, so logHas and front->has
    // only see what the current test produced.
    void init()
    {
        ResetSharedState();
        comm->ui->clearlogmn->trigger();
        front->events.clear();
    }

    // Disconnects only while a session thread still exists, but waits for all sessions either way,
    // since a session can still be ending after CommThread is already null.
    void cleanup()
    {
        if (CommThread)
            comm->disconnectbClick();
        QVERIFY(TClntTcpTh::waitForAllSessions(10000));
    }

    // Connect from the window, a raw command with its reply, Disconnect.
    void consoleSession()
    {
        // The host is typed with commas; the check below expects the host field to show it with
        // dots once the session is running.
        FakeUnit unit(FakeUnit::preset(QStringLiteral("plain")));
        QVERIFY(unit.start());
        QVERIFY(connectTo(unit, QStringLiteral("127,0,0,1")));

        // The address as the session got it, the captions, the main window told.
        QCOMPARE(comm->ui->hoste->text(), QStringLiteral("127.0.0.1"));
        // While connected, Connect is disabled and Disconnect, Send and the web-page menu entry
        // are enabled.
        QVERIFY(!comm->ui->connectb->isEnabled());
        QVERIFY(comm->ui->disconnectb->isEnabled());
        QVERIFY(comm->ui->sendb->isEnabled());
        QVERIFY(comm->ui->openpsuwebpMN->isEnabled());
        QVERIFY(front->has(FE_CONNECTED, 2));
        // After the connect, the shared Comm state holds a receive timeout of 1000 and the fake
        // unit's port.
        QCOMPARE(Comm.RecvTimeout.load(), 1000);
        QCOMPARE(Comm.PsuPort.load(), unit.port());

        // The set-up on the wire and in the log.
        QCOMPARE(UntilFirstPoll(unit.lines()),
                 (QStringList{"*IDN?", "*PUD?", "system:interface:type all?", "sour:volt:max?", "sour:curr:max?",
                              "syst:pow present?", "syst:lim:vol?", "syst:lim:cur?", "syst:lim:pow?",
                              "syst:rem:cv:status rem;syst:rem:cc:status rem", "syst:err?", "prog:cat?",
                              "prog:sel:nam?", "prog:sel:sta?", "SYST:COM:WAT SET,5000", "SYST:COM:WAT?",
                              "syst:err?"}));
        // Each stage of the start-up is logged as its own line with a time stamp.
        QVERIFY(logHas(comm, QStringLiteral("Starting ...")));
        QVERIFY(logHas(comm, QStringLiteral("Connected ...")));
        QVERIFY(logHas(comm, QStringLiteral("IDN: DUVAV DIDIVUZARIZ,MDL15-100,1234,P0201")));
        // QTRY, because the address line is allowed to appear after the running line.
        QTRY_VERIFY(logHas(comm, QStringLiteral("PSU address: 127.0.0.1:") + QString::number(unit.port())));

        // Typed command, Enter: exactly that line goes out, the reply is logged.
        unit.clearLines();
        // The combo box's own line edit gets real key clicks, so the command goes out through the
        // Enter handling and not through a direct call.
        QLineEdit *line = comm->ui->ScpiCmdCB->lineEdit();
        line->clear();
        line->setFocus();
        QTest::keyClicks(line, QStringLiteral("meas:volt?"));
        // Makes sure the typed text reached the combo box before Enter is pressed.
        QCOMPARE(comm->ui->ScpiCmdCB->currentText(), QStringLiteral("meas:volt?"));
        QTest::keyClick(line, Qt::Key_Return);
        QVERIFY(logHas(comm, QStringLiteral("SEND> meas:volt?")));
        QVERIFY(waitForLine(unit, QStringLiteral("meas:volt?")));
        // WithoutPolls removes the session's regular polling, so the unit must have received
        // nothing but the typed command.
        QCOMPARE(WithoutPolls(unit.lines()), QStringList{QStringLiteral("meas:volt?")});
        // The reply is logged as "0", a tab, then the unit's answer. It arrives through the
        // session thread, which is why this check waits up to 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(logHas(comm, QStringLiteral("0\t12.345")), 5000);

        // The Send button does the same with the text as typed.
        unit.clearLines();
        // setText sends no key events, so the Send button has to take whatever text the line edit
        // currently holds.
        line->setText(QStringLiteral("*idn?"));
        QTest::mouseClick(comm->ui->sendb, Qt::LeftButton);
        QVERIFY(waitForLine(unit, QStringLiteral("*idn?")));
        QTRY_VERIFY_WITH_TIMEOUT(logHas(comm, QStringLiteral("0\tDUVAV DIDIVUZARIZ,MDL15-100,1234,P0201")), 5000);

        // Disconnect: the end sequence reaches the unit, the captions return.
        QTRY_VERIFY(unit.pollCount() >= 3);
        // Clearing only after at least three polls means the list then holds nothing but what the
        // disconnect sends.
        unit.clearLines();
        QTest::mouseClick(comm->ui->disconnectb, Qt::LeftButton);
        // CommThread is already null when the click returns, while the thread itself may still be
        // ending; waitForAllSessions below covers that before the wire is checked.
        QVERIFY(CommThread.isNull());
        QVERIFY(comm->ui->connectb->isEnabled());
        QVERIFY(!comm->ui->sendb->isEnabled());
        QVERIFY(comm->ui->disconnectb->isEnabled());
        // The web-page entry is disabled again, while Disconnect stays enabled after the click.
        QVERIFY(!comm->ui->openpsuwebpMN->isEnabled());
        QVERIFY(TClntTcpTh::waitForAllSessions(5000));
        // The end sequence is exactly two lines: the watchdog stop, then output off with local
        // mode and an error query.
        QCOMPARE(WithoutPolls(unit.lines()),
                 (QStringList{"SYST:COM:WAT STOP",
                              "output 0;syst:rem:cv:status loc;syst:rem:cc:status loc;syst:err?"}));
        QVERIFY(logHas(comm, QStringLiteral("Ending...")));
        // These events may arrive after the session has ended, hence QTRY.
        QTRY_VERIFY(front->has(FE_DISCONNECTED, 2));
        QTRY_VERIFY(front->has(FE_SESSION_ENDED, 0));
        QVERIFY(!Unit.SessionOnline);
    }

    // A port text that is not a number leaves Comm.PsuPort at 8462. The FakeUnit is never started,
    // so the connect fails and the window has to recover without help.
    void portTextNotANumberUses8462()
    {
        comm->ui->hoste->setText(QStringLiteral("127.0.0.1"));
        comm->ui->porte->setText(QStringLiteral("84x2"));
        FakeUnit unit;   // not listening on 8462: the connect fails
        comm->connectbClick();
        // Checked as soon as connectbClick returns, before the failed connect has been logged.
        QCOMPARE(Comm.PsuPort.load(), 8462);
        QTRY_VERIFY_WITH_TIMEOUT(logContains(comm, QStringLiteral("Connection closed!")), 5000);
        // Connect becomes enabled again only after the session has closed.
        QTRY_VERIFY(comm->ui->connectb->isEnabled());
        QVERIFY(CommThread.isNull());
    }

    // A session that gives up asks the window to disconnect: the captions
    // return without anyone pressing a button.
    void sessionGivesUp()
    {
        // The "wrong" preset makes the session end by itself. connectbClick is used instead of
        // connectTo because this session never logs that it is running.
        FakeUnit unit(FakeUnit::preset(QStringLiteral("wrong")));
        QVERIFY(unit.start());
        comm->ui->hoste->setText(QStringLiteral("127.0.0.1"));
        comm->ui->porte->setText(QString::number(unit.port()));
        comm->connectbClick();
        QTRY_VERIFY_WITH_TIMEOUT(logHas(comm, QStringLiteral("No Duvav PSU, exiting .... Connection closed!")), 5000);
        // Connect is enabled again although Disconnect was never clicked, because the ending
        // session asked the window to disconnect.
        QTRY_VERIFY(comm->ui->connectb->isEnabled());
        QVERIFY(!comm->ui->sendb->isEnabled());
        QVERIFY(CommThread.isNull());
        QTRY_VERIFY(front->has(FE_DISCONNECTED, 2));
        QVERIFY(TClntTcpTh::waitForAllSessions(5000));
    }

    // While connected, ApplicationTitle is TitleText as set; after disconnectbClick it gets "
    // Disconnected" appended.
    void titlesFollowTheConnection()
    {
        FakeUnit unit;
        QVERIFY(unit.start());
        Windows->TitleText = QStringLiteral("Bench");
        QVERIFY(connectTo(unit));
        QCOMPARE(Windows->ApplicationTitle, QStringLiteral("Bench"));
        comm->disconnectbClick();
        QCOMPARE(Windows->ApplicationTitle, QStringLiteral("Bench Disconnected"));
    }

    // Each composer's exact line per model, on the wire.
    void composerLines_data()
    {
        // One row per command: the fake unit's preset, an optional interfaces override, the
        // command code, its lParam, and the single line expected on the wire.
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("interfaces");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("lParam");
        QTest::addColumn<QString>("line");
        // With the Wanted values set in composerLines, 12.3456 V is written as 12.346 and the
        // current as 1.000.
        QTest::newRow("set-points plain")
            << "plain"
            << "" << int(CC_SEND_SETPOINTS) << 0 << "SYST:COM:WAT SET,5000;sour:volt 12.346;sour:curr 1.000;output 1";
        // Only the cp preset adds a power term: 1499.6 is written as 1500.
        QTest::newRow("set-points cp")
            << "cp"
            << "" << int(CC_SEND_SETPOINTS) << 0
            << "SYST:COM:WAT SET,5000;sour:volt 12.346;sour:curr 1.000;sour:pow 1500;output 1";
        QTest::newRow("set-points psc") << "psc"
                                        << "" << int(CC_SEND_SETPOINTS) << 0
                                        << "SYST:COM:WAT SET,5000;sour:volt 12.346;sour:curr 1.000;output 1";
        // The p150 and p300 presets end after the current term, without an output term.
        QTest::newRow("set-points p150") << "p150"
                                         << "" << int(CC_SEND_SETPOINTS) << 0
                                         << "SYST:COM:WAT SET,5000;sour:volt 12.346;sour:curr 1.000";
        QTest::newRow("set-points p300") << "p300"
                                         << "" << int(CC_SEND_SETPOINTS) << 0
                                         << "SYST:COM:WAT SET,5000;sour:volt 12.346;sour:curr 1.000";
        // Negative current -2.5 is written as -2.500 and power -100.4 as -100.
        QTest::newRow("sink set-points cp") << "cp"
                                            << "" << int(CC_SEND_NEG_SETPOINTS) << 0
                                            << "SYST:COM:WAT SET,5000;sour:curr:neg -2.500;sour:pow:neg -100;output 1";
        // cp writes the bits after a slot number; psc uses UOUT with the bits alone.
        QTest::newRow("digital outputs cp") << "cp"
                                            << "" << int(CC_SEND_DIGITAL_OUTPUTS) << 0 << "SYST:INT:DIO:OUT 1,5";
        QTest::newRow("digital outputs psc") << "psc"
                                             << "" << int(CC_SEND_DIGITAL_OUTPUTS) << 0 << "UOUT 5";
        // The interfaces override puts the ISOCONTACTS card third, and the line addresses slot 3.
        // IsoRelays 5 turns on relays 1 and 3, and the line covers all four relays.
        QTest::newRow("relays slot 3")
            << "plain"
            << "NONE;DIGIO;ISOCONTACTS;NONE" << int(CC_SEND_RELAYS) << 0
            << "SYST:INT:ICO:REL 3,1,1;SYST:INT:ICO:REL 3,2,0;SYST:INT:ICO:REL 3,3,1;SYST:INT:ICO:REL 3,4,0;";
        // SinkSettings 9: plain starts with an enable term, cp leaves it out; the other three
        // terms are the same.
        QTest::newRow("sink plain") << "plain"
                                    << "" << int(CC_SEND_SINK) << 0
                                    << "syst:pow enable,1;syst:pow rsd,0;syst:pow interlock,0;syst:pow output,1;";
        QTest::newRow("sink cp") << "cp"
                                 << "" << int(CC_SEND_SINK) << 0
                                 << "syst:pow rsd,0;syst:pow interlock,0;syst:pow output,1;";
        // lParam 1 gives the program name Charge.
        QTest::newRow("select program") << "plain"
                                        << "" << int(CC_SELECT_SEQUENCE) << 1 << "prog:sel:nam Charge";
        QTest::newRow("output state") << "plain"
                                      << "" << int(CC_OUTPUT_STATE) << 0 << "output 1";
        // The trigger line is logged under its own prefix instead of "SEND> " (see the log check
        // below).
        QTest::newRow("trigger") << "plain"
                                 << "" << int(CC_TRIGGER) << 1 << "trig:imm";
    }

    void composerLines()
    {
        QFETCH(QString, model);
        QFETCH(QString, interfaces);
        QFETCH(int, code);
        QFETCH(int, lParam);
        QFETCH(QString, line);
        FakeUnitConfig cfg = FakeUnit::preset(model);
        // An empty interfaces column keeps the preset's own card list.
        if (!interfaces.isEmpty())
            cfg.interfaces = interfaces;
        FakeUnit unit(cfg);
        QVERIFY(unit.start());
        QVERIFY(connectTo(unit));
        QVERIFY(Unit.SessionOnline);
        // The Wanted values are set after the connect and before clearLines, so the composer reads
        // them and the set-up lines are gone from the list.
        Wanted.OutputWanted = true;
        Wanted.SetpointVolt = 12.3456;
        Wanted.SetpointAmp = 1.0;
        Wanted.SetpointPow = 1499.6;
        Wanted.SetpointNegAmp = -2.5;
        Wanted.SetpointNegPow = -100.4;
        Wanted.DioOutWanted = 5;
        Wanted.IsoRelays = 5;
        Wanted.SinkSettings = 9;
        unit.clearLines();
        Router::sendComm(code, lParam);
        // If the line never arrives, the failure message shows every non-poll line received,
        // joined with '|'.
        QVERIFY2(waitForLine(unit, line), qPrintable(WithoutPolls(unit.lines()).join(QLatin1Char('|'))));
        // The composed line must be the first non-poll line, not just one of them.
        QCOMPARE(WithoutPolls(unit.lines()).first(), line);
        QVERIFY(logHas(comm, (code == CC_TRIGGER ? QStringLiteral("SEQ Trigger:Immediate") : QStringLiteral("SEND> "))
                                 + line));
    }

    // Two commands composed in one handler both reach the unit where the
    // first must not be lost; elsewhere the last one wins.
    void twoCommandsInOneEvent_data()
    {
        // Codes and params are parallel lists, sent one after the other in the same call chain.
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QList<int>>("params");
        QTest::addColumn<QStringList>("expected");
        // Both set-point commands arrive, each followed by its own syst:err?, in the order they
        // were sent.
        QTest::newRow("sink step, then set-points")
            << QList<int>{CC_SEND_NEG_SETPOINTS, CC_SEND_SETPOINTS} << QList<int>{0, 0}
            << QStringList{"SYST:COM:WAT SET,5000;sour:curr:neg -2.500;sour:pow:neg -100;output 0", "syst:err?",
                           "SYST:COM:WAT SET,5000;sour:volt 5.000;sour:curr 1.000;sour:pow 1500;output 0", "syst:err?"};
        QTest::newRow("set-points, then sink step")
            << QList<int>{CC_SEND_SETPOINTS, CC_SEND_NEG_SETPOINTS} << QList<int>{0, 0}
            << QStringList{"SYST:COM:WAT SET,5000;sour:volt 5.000;sour:curr 1.000;sour:pow 1500;output 0", "syst:err?",
                           "SYST:COM:WAT SET,5000;sour:curr:neg -2.500;sour:pow:neg -100;output 0", "syst:err?"};
        // With parameter 3 the sequencer command sends the seq remote status, the run line, an
        // error query and a status query, after the output line.
        QTest::newRow("output off, then program run")
            << QList<int>{CC_OUTPUT_STATE, CC_SEQUENCER} << QList<int>{0, 3}
            << QStringList{"output 0", "syst:rem:cv:status seq;syst:rem:cc:status seq", "prog:sel:sta run", "syst:err?",
                           "prog:sel:sta?"};
        QTest::newRow("set-points off, then program run")
            << QList<int>{CC_SEND_SETPOINTS, CC_SEQUENCER} << QList<int>{0, 3}
            << QStringList{"SYST:COM:WAT SET,5000;sour:volt 5.000;sour:curr 1.000;sour:pow 1500;output 0",
                           "syst:err?",
                           "syst:rem:cv:status seq;syst:rem:cc:status seq",
                           "prog:sel:sta run",
                           "syst:err?",
                           "prog:sel:sta?"};
        // The relay line never reaches the unit: the sink line sent right after it takes its
        // place.
        QTest::newRow("relays, then sink: last wins")
            << QList<int>{CC_SEND_RELAYS, CC_SEND_SINK} << QList<int>{0, 0}
            << QStringList{"syst:pow rsd,0;syst:pow interlock,0;syst:pow output,1;", "syst:err?"};
    }

    void twoCommandsInOneEvent()
    {
        QFETCH(QList<int>, codes);
        QFETCH(QList<int>, params);
        QFETCH(QStringList, expected);
        // The cp preset, so set-point lines carry a power term and the sink line has no enable
        // term.
        FakeUnit unit(FakeUnit::preset(QStringLiteral("cp")));
        QVERIFY(unit.start());
        QVERIFY(connectTo(unit));
        // OutputWanted false makes every set-point line end in "output 0".
        Wanted.OutputWanted = false;
        Wanted.SetpointVolt = 5.0;
        Wanted.SetpointAmp = 1.0;
        Wanted.SetpointPow = 1500;
        Wanted.SetpointNegAmp = -2.5;
        Wanted.SetpointNegPow = -100;
        Wanted.IsoRelays = 1;
        Wanted.SinkSettings = 8;
        unit.clearLines();
        // One handler run: both codes sent back to back.
        for (int i = 0; i < codes.size(); ++i)
            Router::sendComm(codes[i], params[i]);
        // Waits for the last expected line, then 300 ms more, so a stray extra line would also
        // fail the comparison.
        QVERIFY(waitForLine(unit, expected.last()));
        QTest::qWait(300);
        QCOMPARE(WithoutPolls(unit.lines()), expected);
    }

    // The wait is bounded: a session busy with a long command does not take
    // the first line in time; it is replaced and the log says so.
    void waitForTheSessionIsBounded()
    {
        FakeUnit unit(FakeUnit::preset(QStringLiteral("cp")));
        QVERIFY(unit.start());
        QVERIFY(connectTo(unit));
        // CheckDelay 2500 keeps the session busy in the output check; 1 V and 0.1 A give the check
        // line waited for below.
        Settings.CheckDelay = 2500;
        Settings.CheckSetVolt = 1;
        Settings.CheckSetAmp = 0.1;
        Settings.CheckResOn = Settings.CheckPowOn = Settings.CheckVoltOn = Settings.CheckAmpOn = false;
        Wanted.SetpointNegAmp = -2.5;
        Wanted.SetpointNegPow = -100;
        Router::sendComm(CC_OUTPUT_CHECK);
        // Once this line has arrived, the session is inside the check.
        QVERIFY(waitForLine(unit, QStringLiteral("sour:volt 1.000;sour:curr 0.100;output 1")));
        QElapsedTimer t;
        t.start();
        // The two calls together must take at least 1400 ms and less than 2400 ms, so the wait for
        // the busy session ends before the 2500 ms check delay does.
        Router::sendComm(CC_SEND_NEG_SETPOINTS);
        Router::sendComm(CC_SEND_SETPOINTS);
        QVERIFY(t.elapsed() >= 1400);
        QVERIFY(t.elapsed() < 2400);
        const QString negLine = QStringLiteral("SYST:COM:WAT SET,5000;sour:curr:neg -2.500;sour:pow:neg -100;output 0");
        // The log names the line that was not taken in time and was replaced.
        QVERIFY(logHas(comm, QStringLiteral("Not taken in time, replaced> ") + negLine));
        // The check's closing line: measurements, then output off.
        QVERIFY(waitForLine(unit, QStringLiteral("meas:volt?;meas:curr?;output 0")));
        QTest::qWait(300);
        // The replaced line never reaches the unit, not even after the check ends.
        QVERIFY(!unit.lines().contains(negLine));
        // Put back to 0 at the end of the test.
        Settings.CheckDelay = 0;
    }

    // A connect to a slave unit, kept with Shift held, while the previous
    // session is still ending (busy with an output check). The slave session
    // is never online: no set-point line reaches either unit, not even the
    // one the old session's passed check asks for. The outputs still go to
    // the running slave session, and its end sequence is sent.
    void reconnectToSlaveWhileEnding()
    {
        FakeUnit first(FakeUnit::preset(QStringLiteral("plain")));
        QVERIFY(first.start());
        QVERIFY(connectTo(first));
        QVERIFY(Unit.SessionOnline);
        // CheckDelay 1200 keeps the first session in its output check while the second connect
        // starts.
        Settings.CheckDelay = 1200;
        Settings.CheckSetVolt = 1;
        Settings.CheckSetAmp = 0.1;
        Settings.CheckResOn = Settings.CheckPowOn = Settings.CheckVoltOn = Settings.CheckAmpOn = false;
        Router::sendComm(CC_OUTPUT_CHECK);
        QVERIFY(waitForLine(first, QStringLiteral("sour:volt 1.000;sour:curr 0.100;output 1")));
        // The QPointer turns null once the old session object is destroyed, which is how its end
        // is detected below.
        const QPointer<TClntTcpTh> old = CommThread;

        FakeUnitConfig cfg = FakeUnit::preset(QStringLiteral("slave"));
        // MS first and DIGIO second; the digital-output line below addresses slot 2, where DIGIO
        // sits.
        cfg.interfaces = QStringLiteral("MS;DIGIO;NONE;NONE");
        FakeUnit slave(cfg);
        QVERIFY(slave.start());
        // Shift, a first init string and set-point wishes are all set, so their absence from the
        // slave's set-up proves they were held back.
        Session.ShiftHeld = true;
        Settings.InitString[0] = QStringLiteral("*CLS");
        Wanted.OutputWanted = true;
        Wanted.SetpointVolt = 5;
        Wanted.SetpointAmp = 1;
        comm->ui->porte->setText(QString::number(slave.port()));
        comm->connectbClick();
        // The old session still exists right after the click: the new connect started while it was
        // ending.
        QVERIFY(old);   // still in its output check
        QVERIFY(!Unit.SessionOnline);
        // Two polls show the slave session is running, though not online.
        QTRY_VERIFY_WITH_TIMEOUT(slave.pollCount() >= 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(old.isNull(), 10000);   // the old session has ended
        // The old session's check still finished and was reported.
        QVERIFY(front->has(FE_OUTPUT_OK, 0));
        QVERIFY(Unit.IsSlave);
        QVERIFY(!Unit.SessionOnline);
        Router::sendComm(CC_SEND_SETPOINTS);
        // Right after sendComm, nothing is left in the mailbox for a session that is not online.
        QVERIFY(!Mailbox->HoldsCommand());
        QTest::qWait(300);
        const QString setpoints = QStringLiteral("SYST:COM:WAT SET,5000;sour:volt");
        QVERIFY(first.lines().filter(setpoints).isEmpty());
        QVERIFY(slave.lines().filter(setpoints).isEmpty());
        // The slave kept with Shift: no remote mode, no initialisation
        // lines, no program information, no watchdog.
        const QStringList setup = UntilFirstPoll(slave.lines());
        // None of these lines may appear in the set-up up to the first poll.
        for (const QString &line :
             {QStringLiteral("syst:rem:cv:status rem;syst:rem:cc:status rem"), QStringLiteral("*CLS"),
              QStringLiteral("prog:cat?"), QStringLiteral("SYST:COM:WAT SET,5000")})
            QVERIFY2(!setup.contains(line), qPrintable(line));
        // The set-up still ends with an error query.
        QCOMPARE(setup.last(), QStringLiteral("syst:err?"));
        QTRY_VERIFY(front->has(FE_SESSION_READY, 0));

        // Outputs go to a running session, online or not.
        Wanted.DioOutWanted = 5;
        Router::sendComm(CC_SEND_DIGITAL_OUTPUTS);
        // The slot number comes from DIGIO's position in the interfaces string.
        QVERIFY(logHas(comm, QStringLiteral("SEND> SYST:INT:DIO:OUT 2,5")));
        QVERIFY(waitForLine(slave, QStringLiteral("SYST:INT:DIO:OUT 2,5")));

        // Its end sequence is sent like any other session's.
        slave.clearLines();
        comm->disconnectbClick();
        QVERIFY(TClntTcpTh::waitForAllSessions(5000));
        // Only the last two non-poll lines are compared, because other lines come before the end
        // sequence.
        QCOMPARE(WithoutPolls(slave.lines()).mid(WithoutPolls(slave.lines()).size() - 2),
                 (QStringList{"SYST:COM:WAT STOP",
                              "output 0;syst:rem:cv:status loc;syst:rem:cc:status loc;syst:err?"}));
        QVERIFY(!Unit.SessionOnline);
        Settings.CheckDelay = 0;
    }

    // SessionOnline is set by hand with no session thread running. The second sendComm must then
    // return within 200 ms, and the set-point line stays in the mailbox in place of the negative
    // set-points.
    void commandWaitsOnlyWhileASessionRuns()
    {
        Unit.SessionOnline = true;
        Unit.IsCpModel = true;
        Router::sendComm(CC_SEND_NEG_SETPOINTS);
        QElapsedTimer t;
        t.start();
        Router::sendComm(CC_SEND_SETPOINTS);
        QVERIFY(t.elapsed() < 200);
        QVERIFY(Mailbox->PendingCmdText.startsWith(QStringLiteral("SYST:COM:WAT SET,5000;sour:volt")));
        // Put back so later tests start with no session online.
        Unit.SessionOnline = false;
    }

    // The program itself, started as a user would, against the fake unit.
    void programConnectsFromCommandLine()
    {
        FakeUnit unit;
        QVERIFY(unit.start());
        // A new empty HOME means no settings file is found, and the offscreen platform lets the
        // program run without a display.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        // VARDIX_BINARY is a build-time macro for the program's path; the address and port go in
        // with -a and -p.
        p.start(QStringLiteral(VARDIX_BINARY), {QStringLiteral("-a"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                                QString::number(unit.port()), QStringLiteral("-c")});
        QVERIFY(p.waitForStarted(10000));
        // Up to 20 s, since the process has to start before it can connect.
        QTRY_VERIFY_WITH_TIMEOUT(unit.pollCount() >= 3, 20000);
        // A first start without a settings file: the unit is reset at
        // connect and gets the default init string.
        QCOMPARE(unit.lines().first(), QStringLiteral("*rst"));
        // The identity query comes straight after the reset.
        QCOMPARE(unit.lines().at(1), QStringLiteral("*IDN?"));
        QVERIFY(unit.lines().contains(QStringLiteral("SYST:COM:WAT SET,5000")));
        // Part of the default init string.
        QVERIFY(unit.lines().contains(QStringLiteral("syst:fro:hig")));
        // Asks the process to end, and kills it if it has not finished within 10 s.
        p.terminate();
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
};

// QTEST_MAIN, because these tests need a GUI application for the window.
QTEST_MAIN(TestCommWindowSession)
#include "tst_comm_window_session.moc"
