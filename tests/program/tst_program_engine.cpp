// The computer-side program engine: timing channels over time, the curve's
// activation, "Done" and restart at the end, START/STOP, Restart, set
// position, the Shift double-click, and what each sends.
#include "program_test_host.h"

#include "core/text_formats.h"
#include "program/program_engine.h"
#include "program/program_text.h"

#include <QtTest>

#include <limits>

namespace {

ProgramRecords curve(std::initializer_list<CurveStep> steps)
{
    ProgramRecords p;
    p.CurveSteps = steps;
    return p;
}

// The curve of the examples: 0 s (1 V, -1 A), 20 s (4 V, 4 A), 15 s (2 V, 1 A).
ProgramRecords exampleCurve()
{
    return curve({makeStep(0, 1.0, -1.0), makeStep(20, 4.0, 4.0), makeStep(15, 2.0, 1.0)});
}

QString runtimes(const ProgramEngine &e)
{
    QStringList out;
    for (int k = 1; k <= e.stepCount(); ++k)
        out << ProgramText::runtimeText(e.step(k));
    return out.join(QLatin1Char('|'));
}

}   // namespace

class TestProgramEngine : public QObject
{
    Q_OBJECT

private slots:
    void timingChannel_data()
    {
        QTest::addColumn<int>("onTime");
        QTest::addColumn<int>("offTime");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("states");   // State:Remaining for clock 0 .. seconds-1
        QTest::addColumn<int>("counted");
        QTest::newRow("5 on 5 off") << 5 << 5 << true << 1000 << 11 << "1:5 1:4 1:3 1:2 1:1 1:0 0:4 0:3 0:2 0:1 1:5"
                                    << 10;
        QTest::newRow("0 on 10 off") << 0 << 10 << true << 1000 << 11 << "1:0 0:9 0:8 0:7 0:6 0:5 0:4 0:3 0:2 0:1 1:0"
                                     << 10;
        QTest::newRow("done after its total") << 1 << 2 << true << 3 << 6 << "1:1 1:0 0:1 1:1 -2:1 -2:1" << 3;
        QTest::newRow("inactive") << 5 << 5 << false << 100 << 3 << "-1:0 -1:0 -1:0" << 0;
        QTest::newRow("no total (missing keys)") << -1 << -1 << true << -1 << 2 << "-2:0 -2:0" << 0;
        // No period: steady on while it counts, never a division.
        QTest::newRow("on+off 0: steady on") << 0 << 0 << true << 3 << 5 << "1:0 1:0 1:0 1:0 -2:0" << 3;
        QTest::newRow("on+off below 0: steady on") << 4 << -6 << true << 100 << 2 << "1:4 1:4" << 1;
        QTest::newRow("no on time, no period: disabled") << -1 << -1 << true << 100 << 3 << "-1:0 -1:0 -1:0" << 0;
        QTest::newRow("on -3 off 3: disabled") << -3 << 3 << true << 100 << 2 << "-1:0 -1:0" << 0;
        QTest::newRow("no on time: always off") << -1 << 5 << true << 100 << 3 << "0:4 0:3 0:2" << 2;
        QTest::newRow("32-bit times") << 2147483647 << 2147483647 << true << 2147483647 << 2
                                      << "1:2147483647 1:2147483646" << 1;
    }
    void timingChannel()
    {
        QFETCH(int, onTime);
        QFETCH(int, offTime);
        QFETCH(bool, active);
        QFETCH(int, total);
        QFETCH(int, seconds);
        QFETCH(QString, states);
        QFETCH(int, counted);
        RecordingHost host;
        host.running = true;
        ProgramEngine engine(host);
        ProgramRecords p = curve({makeStep(1000000, 1, 1)});
        p.TimingChannels[2].OnTime = onTime;
        p.TimingChannels[2].OffTime = offTime;
        p.TimingChannels[2].Active = active;
        p.TimingChannels[2].Total = total;
        QVERIFY(engine.replaceProgram(p));
        QStringList seen;
        for (int t = 0; t < seconds; ++t) {
            host.clock = t;
            engine.tick();
            const TimingChannel &c = engine.channel(3);
            seen << QStringLiteral("%1:%2").arg(c.State).arg(c.Remaining);
            // Bit 2 of the wanted outputs follows the ON state.
            QCOMPARE((host.dio & 4) != 0, c.State == TimingChannel::On);
            QCOMPARE(host.shownOutputs, host.dio);
        }
        QCOMPARE(seen.join(QLatin1Char(' ')), states);
        QCOMPARE(engine.channel(3).Counted, counted);
    }

    // Texts of a channel over its run: status and what is left of the total.
    void channelTexts()
    {
        RecordingHost host;
        host.running = true;
        ProgramEngine engine(host);
        ProgramRecords p = curve({makeStep(1000, 1, 1)});
        p.TimingChannels[0] = TimingChannel{0, 0, 5, 5, 1, true, 60, 0};
        QVERIFY(engine.replaceProgram(p));
        engine.tick();
        QCOMPARE(ProgramText::statusText(engine.channel(1)), QStringLiteral("ON  0m 5s"));
        QCOMPARE(ProgramText::totalText(engine.channel(1)), QStringLiteral("1m 0s"));
        for (int t = 1; t <= 61; ++t) {
            host.clock = t;
            engine.tick();
        }
        QCOMPARE(engine.channel(1).State, TimingChannel::Done);
        QCOMPARE(ProgramText::statusText(engine.channel(1)), QStringLiteral("Done..."));
        QCOMPARE(ProgramText::totalText(engine.channel(1)), QStringLiteral("1m 0s"));
        QCOMPARE(ProgramText::stateText(7), QStringLiteral("Unknown"));
    }

    // Blink bits whatever the state; wanted outputs only while running.
    void blinkAndOutputs()
    {
        RecordingHost host;
        ProgramEngine engine(host);
        ProgramRecords p = curve({makeStep(1000, 1, 1)});
        p.TimingChannels[0] = TimingChannel{0, 0, 5, 5, 1, false, 60, 0};   // inactive, blinks
        p.TimingChannels[7] = TimingChannel{0, 0, 5, 5, 2, true, 60, 0};    // blink 2 blinks too
        p.TimingChannels[4] = TimingChannel{0, 0, 5, 5, 0, true, 60, 0};
        QVERIFY(engine.replaceProgram(p));
        host.dio = 0x41;   // stopped: the pattern stays
        engine.tick();
        QCOMPARE(host.blink, 0x81);
        QCOMPARE(host.dio, 0x41);
        QCOMPARE(host.shownOutputs, 0x41);
        host.running = true;
        engine.tick();
        QCOMPARE(host.dio, 0x90);
        QCOMPARE(host.shownOutputs, 0x90);
    }

    // The curve of the examples, from Restart to its end.
    void curveFromRestart()
    {
        RecordingHost host;
        host.clock = 7;
        ProgramEngine engine(host);
        QVERIFY(engine.replaceProgram(exampleCurve()));

        engine.restart();
        // Step 1 (no time) is applied at once with its sink line, marked Done;
        // step 2 waits for the next tick. Restart then sends the set-points.
        QCOMPARE(host.takeLog(), (QStringList{"clock reset", "sink 1.00V -1.00A", "send 1.00V 0.10A", "output on",
                                              "send 1.00V 0.10A"}));
        QVERIFY(host.running);
        QCOMPARE(host.logFiles, 1);
        QCOMPARE(runtimes(engine), QStringLiteral("Done|Waiting|Waiting"));
        QCOMPARE(host.totalTime, QStringLiteral("0m 35s"));
        QCOMPARE(engine.currentStep(), 1);

        engine.tick();   // same second: step 2 becomes active with a slow change
        QCOMPARE(host.takeLog(), QStringList{"send slow 4.00V 4.00A"});
        QCOMPARE(runtimes(engine), QStringLiteral("Done|0m 20s|Waiting"));
        QCOMPARE(host.caption, QStringLiteral("  4.00V   4.00A"));
        QCOMPARE(host.activeLine, QStringLiteral("Active line: 2"));
        QCOMPARE(host.selectedRow, 2);
        QCOMPARE(host.restTime, QStringLiteral("0m 35s"));

        host.clock = 19;
        engine.tick();
        QCOMPARE(host.takeLog(), QStringList());   // the same step is not sent again
        QCOMPARE(runtimes(engine), QStringLiteral("Done|0m 1s|Waiting"));

        host.clock = 20;
        engine.tick();
        QCOMPARE(host.takeLog(), QStringList{"send slow 2.00V 1.00A"});
        QCOMPARE(runtimes(engine), QStringLiteral("Done|Done|0m 15s"));
        QCOMPARE(engine.currentStep(), 3);

        host.clock = 35;   // the last step is over; without restart not yet done
        engine.tick();
        QVERIFY(host.running);
        QVERIFY(!host.done);
        QCOMPARE(runtimes(engine), QStringLiteral("Done|Done|Done"));

        host.clock = 36;
        engine.tick();
        QVERIFY(!host.running);
        QVERIFY(host.done);
        QVERIFY(!host.outputWanted);
        QCOMPARE(host.takeLog(), QStringList{"output off"});
    }

    void restartAtEnd()
    {
        RecordingHost host;
        host.restartEnd = true;
        ProgramEngine engine(host);
        QVERIFY(engine.replaceProgram(exampleCurve()));
        engine.restart();
        engine.tick();
        host.clock = 35;
        host.takeLog();
        engine.tick();
        QCOMPARE(host.clock, 0);
        QVERIFY(host.running);
        QVERIFY(!host.done);
        QCOMPARE(host.takeLog(),
                 (QStringList{"clock reset", "sink 1.00V -1.00A", "send 1.00V 4.00A", "send 1.00V 4.00A"}));
        QCOMPARE(runtimes(engine), QStringLiteral("Done|Waiting|Waiting"));
        QCOMPARE(host.logFiles, 2);
    }

    // A curve without any time never restarts itself (no endless restart).
    void zeroLengthCurveWithRestartAtEnd()
    {
        RecordingHost host;
        host.restartEnd = true;
        ProgramEngine engine(host);
        QVERIFY(engine.replaceProgram(curve({makeStep(0, 1, 1), makeStep(0, 2, 2)})));
        engine.restart();
        host.takeLog();
        engine.tick();   // the second step without time follows one tick later
        QCOMPARE(host.takeLog(), QStringList{"send 2.00V 2.00A"});
        for (int i = 0; i < 3; ++i)
            engine.tick();
        QCOMPARE(host.takeLog(), QStringList());
        host.clock = 1;
        engine.tick();
        QVERIFY(host.done);
        QVERIFY(!host.running);
    }

    // Rows with a negative duration (keys missing) are never applied and no
    // negative voltage reaches the unit.
    void missingKeys()
    {
        RecordingHost host;
        ProgramEngine engine(host);
        QVERIFY(engine.replaceProgram(curve({makeStep(-1, -0.001, -0.001), makeStep(-1, -0.001, -0.001)})));
        engine.startStop();
        // The durations add up to -2: done at the first tick, nothing applied.
        QVERIFY(host.done);
        QVERIFY(!host.running);
        QCOMPARE(host.takeLog(), (QStringList{"send 1.00V 0.10A", "resend"}));
        QCOMPARE(engine.currentStep(), 0);

        RecordingHost h2;
        ProgramEngine e2(h2);
        QVERIFY(e2.replaceProgram(curve({makeStep(10, 3, 1), makeStep(-1, -0.001, -0.001), makeStep(10, -0.001, 2)})));
        e2.restart();
        QCOMPARE(h2.takeLog(), (QStringList{"clock reset", "send slow 3.00V 1.00A", "output on", "send 3.00V 1.00A"}));
        h2.clock = 9;
        e2.tick();
        QCOMPARE(h2.takeLog(), QStringList());
        h2.clock = 10;   // row 2 is never applied (its -1 shortens step 3 by a second)
        e2.tick();
        QCOMPARE(h2.takeLog(), (QStringList{"send slow 0.00V 2.00A"}));
        QCOMPARE(e2.currentStep(), 3);
        QVERIFY(h2.volt >= 0.0);
    }

    void startStop()
    {
        RecordingHost host;
        host.done = true;
        host.outputToggle = false;
        ProgramEngine engine(host);
        QVERIFY(engine.replaceProgram(curve({makeStep(10, 5, 1)})));
        engine.startStop();
        QVERIFY(host.running);
        QVERIFY(!host.done);
        QVERIFY(host.outputWanted);
        QCOMPARE(host.takeLog(), (QStringList{"send slow 5.00V 1.00A", "output on", "send 5.00V 1.00A", "resend"}));
        QCOMPARE(engine.lastAppliedStep(), 1);

        host.clock = 4;
        engine.startStop();   // STOP pauses: the clock stays
        QVERIFY(!host.running);
        QCOMPARE(host.clock, 4);
        QCOMPARE(host.takeLog(), (QStringList{"send slow 5.00V 1.00A", "output off", "send 5.00V 1.00A", "resend"}));

        host.check = true;
        engine.startStop();   // START with the output check
        QCOMPARE(host.takeLog(), (QStringList{"send slow 5.00V 1.00A", "output on", "output check", "resend"}));
        QCOMPARE(host.logFiles, 3);
    }

    void setActualPosition()
    {
        RecordingHost host;
        ProgramEngine engine(host);
        QVERIFY(engine.replaceProgram(exampleCurve()));
        engine.restart();
        engine.tick();
        host.takeLog();

        host.answer = false;
        QVERIFY(!engine.setActualPosition(3));
        QCOMPARE(host.takeLog(), QStringList());

        host.answer = true;
        QVERIFY(engine.setActualPosition(3));
        QCOMPARE(host.questions, 2);
        QCOMPARE(host.takeLog(), QStringList{"clock set 20"});
        QCOMPARE(host.restTime, QStringLiteral("0m 20s"));
        QCOMPARE(host.activeLine, QStringLiteral("Active line: 3"));
        QCOMPARE(runtimes(engine), QStringLiteral("Done|0m 20s|Waiting"));
        QVERIFY(host.running);   // the running state is not changed

        // The session's clock follows; the next tick applies step 3.
        host.clock = 20;
        engine.tick();
        QCOMPARE(host.takeLog(), QStringList{"send slow 2.00V 1.00A"});

        // A sum below 0 (rows not in use above) sets the clock to 0.
        RecordingHost h2;
        ProgramEngine e2(h2);
        QVERIFY(e2.replaceProgram(curve({makeStep(-3, 0, 0), makeStep(5, 1, 1)})));
        QVERIFY(e2.setActualPosition(2));
        QCOMPARE(h2.takeLog(), QStringList{"clock set 0"});
    }

    // A step longer than 5 s gets the slow change, one of 5 s is set at once;
    // the same when it is the first step, applied by Restart.
    void slowChangeBoundary_data()
    {
        QTest::addColumn<int>("duration");
        QTest::addColumn<bool>("slow");
        QTest::newRow("5 s: at once") << 5 << false;
        QTest::newRow("6 s: slow") << 6 << true;
    }
    void slowChangeBoundary()
    {
        QFETCH(int, duration);
        QFETCH(bool, slow);
        const QString send = slow ? QStringLiteral("send slow") : QStringLiteral("send");
        RecordingHost host;
        ProgramEngine engine(host);
        QVERIFY(engine.replaceProgram(curve({makeStep(10, 1, 1), makeStep(duration, 2, 3), makeStep(10, 4, 5)})));
        engine.restart();
        QCOMPARE(host.takeLog(),
                 (QStringList{"clock reset", "send slow 1.00V 1.00A", "output on", "send 1.00V 1.00A"}));
        host.clock = 10;
        engine.tick();
        QCOMPARE(host.takeLog(), QStringList{send + " 2.00V 3.00A"});
        QCOMPARE(engine.currentStep(), 2);

        RecordingHost first;
        ProgramEngine e2(first);
        QVERIFY(e2.replaceProgram(curve({makeStep(duration, 6, 7), makeStep(10, 1, 1)})));
        e2.restart();
        QCOMPARE(first.takeLog(), (QStringList{"clock reset", send + " 6.00V 7.00A", "output on", "send 6.00V 7.00A"}));
    }

    // Set actual position marks the chosen row and every later row
    // "Waiting"; the rows above keep what they showed, and the clock is set
    // to the start of the chosen row.
    void setPositionMarksLaterRows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("marks");
        QTest::newRow("row 1") << 1 << "Waiting|Waiting|Waiting|Waiting|Waiting";
        QTest::newRow("row 2") << 2 << "Done|Waiting|Waiting|Waiting|Waiting";
        QTest::newRow("row 4") << 4 << "Done|Done|Done|Waiting|Waiting";
        QTest::newRow("row 5 (the last)") << 5 << "Done|Done|Done|Done|Waiting";
    }
    void setPositionMarksLaterRows()
    {
        QFETCH(int, row);
        QFETCH(QString, marks);
        RecordingHost host;
        ProgramEngine engine(host);
        QVERIFY(engine.replaceProgram(curve(
            {makeStep(10, 1, 1), makeStep(10, 2, 2), makeStep(10, 3, 3), makeStep(10, 4, 4), makeStep(10, 5, 5)})));
        engine.restart();
        host.clock = 45;
        engine.tick();
        QCOMPARE(runtimes(engine), QStringLiteral("Done|Done|Done|Done|0m 5s"));
        host.takeLog();
        QVERIFY(engine.setActualPosition(row));
        QCOMPARE(runtimes(engine), marks);
        QCOMPARE(host.takeLog(), QStringList{QStringLiteral("clock set %1").arg((row - 1) * 10)});
        QCOMPARE(host.activeLine, QStringLiteral("Active line: %1").arg(row));
        QCOMPARE(engine.currentStep(), row);
    }

    // Loading replaces the program in place: the clock goes on and the step
    // that holds it is applied at once; stopped with the output on, the
    // output goes off.
    void loadWhileRunningAndStopped()
    {
        RecordingHost host;
        ProgramEngine engine(host);
        QVERIFY(engine.replaceProgram(exampleCurve()));
        engine.restart();
        engine.tick();
        host.clock = 12;
        engine.tick();
        host.takeLog();
        QVERIFY(engine.replaceProgram(curve({makeStep(5, 1, 1), makeStep(10, 7, 2), makeStep(5, 3, 3)})));
        engine.tick();
        QCOMPARE(host.clock, 12);
        QCOMPARE(engine.currentStep(), 2);
        QCOMPARE(host.takeLog(), QStringList{"send slow 7.00V 2.00A"});
        QCOMPARE(engine.channel(1).Counted, 0);

        RecordingHost h2;
        h2.outputToggle = true;
        ProgramEngine e2(h2);
        QVERIFY(e2.replaceProgram(exampleCurve()));
        e2.tick();
        QCOMPARE(h2.outputToggle, false);
        QVERIFY(h2.log.contains("output off"));
    }

    void curveDoubleClick_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("status");   // "-" for no change
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("running") << true << true << true << 2 << 1 << " Disabled while program running..."
                                 << QStringList();
        QTest::newRow("not connected") << false << false << true << 2 << 1 << " Not Connected! " << QStringList();
        QTest::newRow("no shift") << false << true << false << 2 << 1 << " What about [Shift]? " << QStringList();
        QTest::newRow("duration cell") << false << true << true << 2 << 2 << "-" << QStringList();
        QTest::newRow("positive current") << false << true << true << 2 << 1 << " Setting 4.00 V and 4.00 A ..."
                                          << QStringList{"send slow 4.00V 4.00A"};
        QTest::newRow("sink current") << false << true << true << 1 << 1 << " Setting 1.00 V and -1.00 A ..."
                                      << QStringList{"sink 1.00V -1.00A"};
        QTest::newRow("zero current is a sink current")
            << false << true << true << 3 << 1 << " Setting 2.00 V and 0.00 A ..." << QStringList{"sink 2.00V 0.00A"};
    }
    void curveDoubleClick()
    {
        QFETCH(bool, running);
        QFETCH(bool, connected);
        QFETCH(bool, shift);
        QFETCH(int, step);
        QFETCH(int, column);
        QFETCH(QString, status);
        QFETCH(QStringList, sent);
        RecordingHost host;
        host.running = running;
        ProgramEngine engine(host);
        QVERIFY(engine.replaceProgram(curve({makeStep(0, 1.0, -1.0), makeStep(20, 4.0, 4.0), makeStep(15, 2.0, 0.0)})));
        const auto shown = engine.curveDoubleClick(step, column, connected, shift);
        QCOMPARE(shown.value_or(QStringLiteral("-")), status);
        QCOMPARE(host.takeLog(), sent);
    }

    // Durations near the 32-bit limit add up in 64 bits.
    void sixtyFourBitSums()
    {
        RecordingHost host;
        ProgramEngine engine(host);
        const std::int32_t big = std::numeric_limits<std::int32_t>::max();
        QVERIFY(engine.replaceProgram(curve({makeStep(big, 1, 1), makeStep(big, 2, 2), makeStep(big, 3, 3)})));
        host.running = true;
        host.clock = big;
        engine.tick();
        QCOMPARE(engine.currentStep(), 2);
        QVERIFY(host.running);
        QCOMPARE(engine.totalDuration(), 3 * std::int64_t(big));
        QCOMPARE(host.totalTime, FormatDurationShort(big));
        QVERIFY(engine.setActualPosition(3));
        QCOMPARE(host.log.last(), QStringLiteral("clock set %1").arg(big));
    }

    // A hook that runs the engine again (a nested event loop) is ignored
    // while a tick is in progress; so are edits.
    void reentrancy()
    {
        RecordingHost host;
        ProgramEngine engine(host);
        QVERIFY(engine.replaceProgram(exampleCurve()));
        int nested = 0;
        host.onSend = [&] {
            ++nested;
            engine.tick();
            engine.restart();
            QVERIFY(!engine.insertStep(1));
            QVERIFY(!engine.setCurveCell(2, 3, "9"));
            QVERIFY(!engine.replaceProgram(curve({})));
        };
        engine.restart();
        QVERIFY(nested > 0);
        QCOMPARE(engine.stepCount(), 3);
        QCOMPARE(engine.step(2).Volt, 4.0);
    }

    void editingOnlyWhileStopped()
    {
        RecordingHost host;
        ProgramEngine engine(host);
        QCOMPARE(engine.stepCount(), ProgramEngine::DesignSteps);
        host.running = true;
        QVERIFY(!engine.editable());
        QVERIFY(!engine.insertStep(1));
        QVERIFY(!engine.appendStep());
        QVERIFY(!engine.deleteStep(1));
        QVERIFY(!engine.setCurveCell(1, 2, "5"));
        QVERIFY(!engine.setTimingCell(1, 2, "5"));
        host.running = false;
        QVERIFY(engine.editable());
        QVERIFY(engine.setCurveCell(1, 2, "1h"));
        QCOMPARE(engine.step(1).Duration, 3600);
        QCOMPARE(host.totalTime, QStringLiteral("1h 0m"));
    }

    // Inserted rows move the records; an unfilled row is not applied and
    // stops a save until its V and A hold numbers.
    void insertAppendDelete()
    {
        RecordingHost host;
        ProgramEngine engine(host);
        QVERIFY(engine.replaceProgram(curve(
            {makeStep(10, 1, 1), makeStep(10, 2, 2), makeStep(10, 3, 3), makeStep(10, 4, 4), makeStep(10, 5, 5)})));
        QVERIFY(engine.checkForSave());
        QVERIFY(engine.insertStep(3));
        QCOMPARE(engine.stepCount(), 6);
        QCOMPARE(engine.step(4).Volt, 3.0);
        QCOMPARE(engine.step(3).Duration, DurationInvalid);
        QString error;
        QVERIFY(!engine.checkForSave(&error));
        QVERIFY(error.contains("step 3"));
        QVERIFY(engine.setCurveCell(3, 3, "2.5"));
        QVERIFY(!engine.checkForSave());
        QVERIFY(engine.setCurveCell(3, 4, "x"));   // not a number: 0.0
        QCOMPARE(engine.step(3).Amp, 0.0);
        QVERIFY(engine.checkForSave());

        QVERIFY(engine.appendStep());
        QCOMPARE(engine.stepCount(), 7);
        QVERIFY(engine.deleteStep(7));
        QVERIFY(engine.deleteStep(1));
        QCOMPARE(engine.stepCount(), 5);
        QCOMPARE(engine.step(1).Volt, 2.0);
        QVERIFY(!engine.deleteStep(6));

        // An unfilled row with a duration holds the clock but sets nothing.
        RecordingHost h2;
        ProgramEngine e2(h2);
        QVERIFY(e2.replaceProgram(curve({makeStep(10, 1, 1)})));
        QVERIFY(e2.insertStep(1));
        QVERIFY(e2.setCurveCell(1, 2, "10"));
        e2.restart();
        QCOMPARE(e2.currentStep(), 1);
        QCOMPARE(h2.takeLog(), (QStringList{"clock reset", "output on", "send 1.00V 0.10A"}));
        h2.clock = 10;
        e2.tick();
        QCOMPARE(h2.takeLog(), QStringList{"send slow 1.00V 1.00A"});

        // 999 steps: Insert and Append do nothing.
        ProgramRecords full;
        full.CurveSteps.assign(ProgramRecords::MaxSteps, makeStep(1, 1, 1));
        QVERIFY(e2.replaceProgram(full));
        QVERIFY(!e2.insertStep(1));
        QVERIFY(!e2.appendStep());
        QCOMPARE(e2.stepCount(), 999);
    }

    // Edits follow the editing rules; a Blink cell other than "Blink" is -1.
    void timingEdits()
    {
        RecordingHost host;
        ProgramEngine engine(host);
        QVERIFY(engine.setTimingCell(2, 2, "1m 5s"));
        QVERIFY(engine.setTimingCell(2, 3, "bad"));
        QVERIFY(engine.setTimingCell(2, 4, "blink"));
        QVERIFY(engine.setTimingCell(2, 5, "ON"));
        QVERIFY(engine.setTimingCell(2, 6, "2h"));
        const TimingChannel &c = engine.channel(2);
        QCOMPARE(c.OnTime, 65);
        QCOMPARE(c.OffTime, DurationInvalid);
        QCOMPARE(c.Blink, -1);
        QVERIFY(c.Active);
        QCOMPARE(c.Total, 7200);
        QVERIFY(engine.setTimingCell(2, 4, "Blink"));
        QCOMPARE(engine.channel(2).Blink, 1);
        QVERIFY(engine.setTimingCell(2, 5, "on"));
        QVERIFY(!engine.channel(2).Active);
        QVERIFY(!engine.setTimingCell(2, 1, "x"));
    }
};

QTEST_GUILESS_MAIN(TestProgramEngine)
#include "tst_program_engine.moc"
