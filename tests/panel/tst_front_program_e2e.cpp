// End to end: the computer-side program played by the real main window
// against the fake unit on 127.0.0.1. The curve comes from the settings file
// of the test's own home folder, START and Restart are the Control menu's
// items, and what counts is what the unit receives, and when.
#include "core/router.h"
#include "core/shared_state.h"
#include "fakeunit.h"
#include "link/comm_window.h"
#include "link/session_thread.h"
#include "panel/front_program.h"
#include "panel/front_window.h"
#include "program/program_engine.h"
#include "recording/graph_window.h"
#include "testsupport.h"

#include "ui_PsuFrontpF.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTableView>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

const QString SetpointHead = QStringLiteral("SYST:COM:WAT SET,5000;sour:volt ");
const QString SinkHead = QStringLiteral("SYST:COM:WAT SET,5000;sour:curr:neg ");

QString setpointLine(const char *volt, const char *amp, bool on)
{
    return SetpointHead + QLatin1String(volt) + QStringLiteral(";sour:curr ") + QLatin1String(amp)
           + QStringLiteral(";output ") + (on ? QLatin1Char('1') : QLatin1Char('0'));
}

// A line and when the unit received it (ms).
struct Received {
    QString line;
    double ms;
};

// What the engine did at each of its ticks: the step it had applied, the
// program clock it ticked at and whether the program ran. The engine tells
// its observers once at the end of every tick that changed a row; a new
// second of a running step changes its remaining time.
struct StepRecorder : ProgramObserver {
    struct Entry {
        int step;
        std::int64_t clock;
        bool running;
    };
    explicit StepRecorder(ProgramEngine &engine) : e(engine) { e.addObserver(this); }
    ~StepRecorder() override { e.removeObserver(this); }
    StepRecorder(const StepRecorder &) = delete;
    StepRecorder &operator=(const StepRecorder &) = delete;

    void timingChanged(int, int) override { note(); }
    void timingStatusChanged(int, int) override { note(); }
    void curveRowsChanged(int, int) override { note(); }

    void note() { noteAt(e.lastTickSeconds()); }
    // The end of the curve changes no row: the test notes it where the
    // output button follows the program, with the clock the host reads.
    void noteAt(std::int64_t clock)
    {
        const Entry x{e.lastAppliedStep(), clock, Wanted.ProgramRunning};
        if (entries.isEmpty() || entries.last().step != x.step || entries.last().clock != x.clock
            || entries.last().running != x.running)
            entries.append(x);
    }

    // Empty when every step of 2 s was applied while the clock stood in
    // its time, and the program ended once the clock had passed the curve's
    // 6 s; else what went wrong, with every entry.
    QString checkThreeStepsOfTwo() const
    {
        QString all;
        for (const Entry &x : entries)
            all += QStringLiteral(" %1@%2%3").arg(x.step).arg(x.clock).arg(x.running ? "" : "(stopped)");
        bool seen[4] = {false, false, false, false};
        bool ended = false;
        for (const Entry &x : entries) {
            if (x.running) {
                if (ended)
                    return QStringLiteral("ran again after the end:") + all;
                if (x.clock > 6)
                    return QStringLiteral("still running past 6 s:") + all;
                if (x.step <= 0)
                    continue;
                const int expected = int(std::min<std::int64_t>(3, 1 + x.clock / 2));
                if (x.step != expected)
                    return QStringLiteral("step %1 at %2 s:").arg(x.step).arg(x.clock) + all;
                seen[x.step] = true;
            } else if (seen[1]) {
                if (x.clock <= 6)
                    return QStringLiteral("ended before the clock passed 6 s:") + all;
                ended = true;
            }
        }
        if (!seen[1] || !seen[2] || !seen[3] || !ended)
            return QStringLiteral("steps or end missing:") + all;
        return QString();
    }

    ProgramEngine &e;
    QList<Entry> entries;
};

}   // namespace

class TestFrontProgramE2e : public QObject
{
    Q_OBJECT

    TPsuFrontpF *front = nullptr;
    Tpsucomf *comm = nullptr;
    TNgrafF *graph = nullptr;
    FakeUnit *unit = nullptr;

    // The settings file the next start reads.
    static void writeSettings(const QByteArray &text)
    {
        QVERIFY(QDir().mkpath(Folders.ConfigDir));
        QFile f(Folders.ConfigDir + IniFileName);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // Starts the windows with this settings file and connects to a fresh
    // unit of the model.
    void start(const QByteArray &settings, const QString &model)
    {
        stop();
        ResetSharedState();
        writeSettings(settings);
        CreateWindows(front, comm, graph);
        front->show();
        QVERIFY(QTest::qWaitForWindowExposed(front));
        unit = new FakeUnit(FakeUnit::preset(model));
        QVERIFY(unit->start());
        QVERIFY(ConnectAndWait(*unit, comm, ConnectBy::MainMenu, front));
        QTRY_COMPARE_WITH_TIMEOUT(front->ConnectTag(), 1, 5000);
        QVERIFY(front->form().contrlm->menuAction()->isEnabled());
        QTest::qWait(300);   // the set-up's last lines (sink set-points of -CP- units)
        unit->clearLines();
    }

    void stop()
    {
        if (comm && CommThread) {
            Router::sendComm(CC_DISCONNECT);
            QTRY_VERIFY_WITH_TIMEOUT(!Unit.SessionOnline, 10000);
            QTest::qWait(100);
        }
        DeleteWindows(front, comm, graph);
        delete unit;
        unit = nullptr;
    }

    // The set-point and sink lines received since the lines were cleared,
    // with their times, a line repeated at once counted once (the resend
    // after START repeats it).
    QList<Received> programLines() const
    {
        const QStringList lines = unit->lines();
        const std::vector<std::int64_t> times = unit->lineTimesUs();
        QList<Received> out;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString &l = lines.at(i);
            if (!l.startsWith(SetpointHead) && !l.startsWith(SinkHead))
                continue;
            if (!out.isEmpty() && out.last().line == l)
                continue;
            out.append({l, static_cast<double>(times.at(static_cast<size_t>(i))) / 1000.0});
        }
        return out;
    }

    static QStringList texts(const QList<Received> &r)
    {
        QStringList out;
        for (const Received &x : r)
            out << x.line;
        return out;
    }

    bool waitForLines(int n, int ms)
    {
        return WaitUntil([&] { return programLines().size() >= n; }, ms, 20);
    }

private slots:
    void cleanupTestCase() { stop(); }

    // Three steps of 2 s: START sends each step's set-points as its time
    // comes, and switches the output off once the clock has passed the
    // curve; Restart plays it again from the first step; a macro sent in
    // the middle goes out and changes nothing of the program.
    void curveOfThreeSteps()
    {
        start("[Curve]\n"
              "Duration001=2\nVolt001=1500\nAmpe001=500\n"
              "Duration002=2\nVolt002=2500\nAmpe002=700\n"
              "Duration003=2\nVolt003=3500\nAmpe003=900\n",
              QStringLiteral("plain"));
        QCOMPARE(front->Program->Engine().stepCount(), 3);
        QCOMPARE(front->form().tottimel->text(), QStringLiteral("0m 6s"));

        const QStringList played{setpointLine("1.500", "0.500", true), setpointLine("2.500", "0.700", true),
                                 setpointLine("3.500", "0.900", true), setpointLine("3.500", "0.900", false)};

        auto steps = std::make_unique<StepRecorder>(front->Program->Engine());
        QObject scope;
        connect(front->form().output, &QAbstractButton::toggled, &scope, [&steps] {
            if (!steps)
                return;
            const std::int64_t clock = SessionValuesCopy().RunSeconds;
            steps->noteAt(clock);
        });
        front->form().statstopmenu->trigger();
        QVERIFY(Wanted.ProgramRunning);
        QCOMPARE(front->form().statstopmenu->text(), QStringLiteral("S&TOP"));
        QVERIFY(!front->form().insertva->isEnabled());
        QVERIFY(waitForLines(4, 15000));
        QList<Received> got = programLines();
        QCOMPARE(texts(got), played);
        // The steps change with the program clock, which counts whole
        // seconds: step 2 at 2 s, step 3 at 4 s, and the output goes off
        // once the clock has passed the curve's 6 s (at 7 s). A busy machine
        // delays when the window sees a second, and a late second is made
        // up by the next one coming early, so the times between the lines
        // on the wire say little: what counts is the clock the program
        // acted on.
        QTRY_VERIFY_WITH_TIMEOUT(!Wanted.ProgramRunning, 10000);
        QVERIFY(Wanted.ProgramDone);
        {
            const QString bad = steps->checkThreeStepsOfTwo();
            QVERIFY2(bad.isEmpty(), qPrintable(bad));
        }
        QTRY_VERIFY(!unit->outputOn());
        QVERIFY(!front->form().output->isChecked());
        front->Program->ShowRunState();
        QCOMPARE(front->form().statstopmenu->text(), QStringLiteral("S&TART"));
        QVERIFY(front->form().insertva->isEnabled());

        // Restart: from the first step again, with the clock at 0.
        QTest::qWait(500);
        unit->clearLines();
        steps = std::make_unique<StepRecorder>(front->Program->Engine());
        front->form().restartm->trigger();
        QVERIFY(Wanted.ProgramRunning);
        QVERIFY(waitForLines(2, 5000));
        got = programLines();
        QCOMPARE(got[0].line, played[0]);
        QCOMPARE(got[1].line, played[1]);

        // A macro in the middle of step 2 reaches the unit, and the program
        // goes on at its step boundaries.
        WithSessionLock([&](SessionGuardedRecord &locked) { locked.MacroCommand = QStringLiteral("*idn?"); });
        Router::sendComm(CC_MACRO);
        QVERIFY(WaitUntil([&] { return unit->lines().contains(QStringLiteral("*idn?")); }, 3000));
        QVERIFY(waitForLines(4, 10000));
        got = programLines();
        QCOMPARE(texts(got), played);
        QTRY_VERIFY_WITH_TIMEOUT(!Wanted.ProgramRunning, 10000);
        {
            const QString bad = steps->checkThreeStepsOfTwo();
            QVERIFY2(bad.isEmpty(), qPrintable(bad));
        }
        steps.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!unit->outputOn(), 10000);
        // The macro's line lies between step 2 and step 3.
        const QStringList lines = unit->lines();
        const qsizetype macro = lines.indexOf(QStringLiteral("*idn?"));
        QVERIFY(macro > lines.indexOf(played[1]));
        QVERIFY(macro < lines.indexOf(played[2]));
    }

    // A step with a sink current on a -CP- unit: the sink line reaches the
    // unit before the step's set-point line (one mailbox, two lines), and
    // is repeated while the step is active; the next step sends only its
    // set-points.
    void sinkStepReachesTheUnitFirst()
    {
        start("[Curve]\n"
              "Duration001=2\nVolt001=1500\nAmpe001=-1000\n"
              "Duration002=2\nVolt002=2000\nAmpe002=500\n",
              QStringLiteral("cp"));
        front->form().statstopmenu->trigger();
        QVERIFY(WaitUntil(
            [&] {
                for (const Received &r : programLines())
                    if (r.line.startsWith(SetpointHead + QStringLiteral("2.000")))
                        return true;
                return false;
            },
            8000));
        const QStringList got = texts(programLines());
        QVERIFY2(got.first().startsWith(SinkHead + QStringLiteral("-1.000;")), qPrintable(got.first()));
        qsizetype firstSetpoint = -1, step2 = -1;
        for (qsizetype i = 0; i < got.size(); ++i) {
            if (firstSetpoint < 0 && got[i].startsWith(SetpointHead + QStringLiteral("1.500;")))
                firstSetpoint = i;
            if (step2 < 0 && got[i].startsWith(SetpointHead + QStringLiteral("2.000;")))
                step2 = i;
        }
        QVERIFY(firstSetpoint > 0);
        QVERIFY(step2 > firstSetpoint);
        QVERIFY2(got[step2].contains(QStringLiteral(";sour:curr 0.500;")), qPrintable(got[step2]));
        // The sink line again while step 1 lasts, none after step 2 began.
        QVERIFY(got.mid(firstSetpoint + 1, step2 - firstSetpoint - 1).filter(SinkHead).size() >= 1);
        QTest::qWait(600);
        QCOMPARE(texts(programLines()).mid(step2 + 1).filter(SinkHead).size(), 0);
        front->form().statstopmenu->trigger();   // STOP
        QVERIFY(!Wanted.ProgramRunning);
        QTRY_VERIFY(!unit->outputOn());
    }

    // A tick that comes before the session has taken the set-point line of
    // the step that has just become active: its sink line must not replace
    // that line. The tick runs in the same GUI event as Restart, so the
    // session cannot take the set-point line in between, however quick it is.
    void sinkTickWhileTheStepsSetpointsWait()
    {
        start("[Curve]\n"
              "Duration001=4\nVolt001=1500\nAmpe001=-1000\n"
              "Duration002=2\nVolt002=2000\nAmpe002=500\n",
              QStringLiteral("cp"));
        front->form().restartm->trigger();
        front->Program->ProgramTick();
        const auto setpointThenSink = [&] {
            const QStringList got = texts(programLines());
            for (qsizetype i = 0; i < got.size(); ++i)
                if (got[i].startsWith(SetpointHead + QStringLiteral("1.500;")))
                    return !got.mid(i + 1).filter(SinkHead).isEmpty();
            return false;
        };
        const bool arrived = WaitUntil(setpointThenSink, 3000, 20);
        const QStringList got = texts(programLines());
        QVERIFY2(arrived, qPrintable(got.join(QLatin1Char('|'))));
        QVERIFY2(got.first().startsWith(SinkHead + QStringLiteral("-1.000;")), qPrintable(got.first()));
        QVERIFY2(got.filter(SetpointHead + QStringLiteral("2.000;")).isEmpty(), qPrintable(got.join(QLatin1Char('|'))));
        front->form().statstopmenu->trigger();   // STOP
        QVERIFY(!Wanted.ProgramRunning);
        QTRY_VERIFY(!unit->outputOn());
    }
};

QTEST_MAIN(TestFrontProgramE2e)
#include "tst_front_program_e2e.moc"
