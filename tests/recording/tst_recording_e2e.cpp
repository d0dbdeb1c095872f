// End-to-end: a real session against the fake unit on 127.0.0.1 whose
// values ramp; a stand-in for the main window feeds every published poll to
// the sample buffer, the log interval and the graph, as the main window's
// display update will. Shown: the measurement file at the unit's serial
// folder with the exact header and rows equal to the unit's values, every
// stored sample written over several flushes (deadline, output indicator,
// disconnection), the log line of the interval, and the graph following the
// unit (pictures/e2e_graph.png).
#include "core/delay.h"
#include "core/router.h"
#include "core/toolkit.h"
#include "fakeunit.h"
#include "recording/graph_view.h"
#include "recording/log_file.h"
#include "recording/sample_buffer.h"
#include "sessionharness.h"
#include "testsupport.h"

#include "recording_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

struct FedSample {
    double volt;
    double amp;
    std::uint32_t status;
};

// What the main window will do with the events of a session, for the
// recording's part only.
class RecordingFront : public MessageReceiver
{
public:
    RecordingFront(MeasurementRecorder &rec, LogFile &log, GraphView &view)
        : m_rec(rec), m_log(log), m_view(view), m_registration(this, hMain)
    {}

    void handleMessage(int msg, qintptr wParam, qintptr) override
    {
        if (msg != WM_FRONT_EVENT)
            return;
        switch (int(wParam)) {
        case FE_SESSION_READY:
            connected = true;
            m_rec.SessionReady();
            break;
        case FE_POLL_DONE: {
            const SessionValuesRec v = SessionValuesCopy();
            if (v.MeasVolt == ErrSentinel || v.MeasAmp == ErrSentinel)
                break;
            const auto status = static_cast<std::uint32_t>(v.StatRegA)
                                + static_cast<std::uint32_t>(v.StatRegB) * 65536u;
            m_log.interval.add(v.MeasVolt, v.MeasAmp, v.DioPattern);
            const std::int64_t stored = m_rec.samples().storedTotal();
            m_rec.AddMeasurementSample(status, v.MeasVolt, v.MeasAmp);
            if (m_rec.samples().storedTotal() > stored)
                fed.push_back({v.MeasVolt, v.MeasAmp, status});
            break;
        }
        case FE_GRAPH_SAMPLE:
            m_view.GraphUpdate();
            ++graphSamples;
            break;
        case FE_SESSION_ENDED:
            if (connected) {
                connected = false;
                disconnectCode = m_rec.FlushAtDisconnect();
            }
            break;
        default:
            break;
        }
    }

    bool connected = false;
    int disconnectCode = 99;
    int graphSamples = 0;
    std::vector<FedSample> fed;

private:
    MeasurementRecorder &m_rec;
    LogFile &m_log;
    GraphView &m_view;
    ReceiverRegistration m_registration;
};

}   // namespace

class TstRecordingE2E : public QObject
{
    Q_OBJECT
private slots:
    void init() { ResetSharedState(); }
    void measurementFileFollowsTheUnit();
};

void TstRecordingE2E::measurementFileFollowsTheUnit()
{
    QTemporaryDir dir;
    const QString dataDir = dir.path() + QLatin1Char('/');
    Session.PollInterval = 10;
    Session.IdleSleep = 2;
    Session.GraphAddEvery = 5;
    Graph.GraphPaused = false;
    Session.DisplayBusy = false;
    Windows->WindowTitle = QStringLiteral("vardix e2e");
    // As the graph window's creation sets them.
    Graph.ShowVolt = Graph.ShowAmp = Graph.ShowPow = Graph.ShowOhm = Graph.ShowTimeSpan = true;

    FakeUnitConfig cfg = FakeUnit::preset(QStringLiteral("plain"));
    cfg.regA = QStringLiteral("3");
    cfg.regB = QStringLiteral("2");
    FakeUnit unit(cfg);
    QVERIFY(unit.start());

    // Monotonic clock with a skew the test can advance, so that 300 s
    // deadlines fall due within seconds.
    std::int64_t skew = 0;
    QStringList logs, statuses, warnings;
    bool frontConnected = false;
    MeasurementRecorder::Hooks hooks;
    hooks.connected = [&] { return frontConnected; };
    hooks.saveMeasEvery = [] { return 0; };
    hooks.target = [&] {
        SaveTarget t;
        t.dataDir = dataDir;
        t.dirForSN = true;
        t.windowTitle = Windows->WindowTitle;
        t.appStartTime = MakeDateTime(2024, 3, 5, 14, 0, 0, 7);
        WithSessionLock([&t](const SessionGuardedRecord &locked) {
            t.serialText = locked.SerialText;
            t.idn = locked.IdnText;
            t.pud = locked.PudText;
        });
        return t;
    };
    hooks.log = [&](const QString &s) { logs << s; };
    hooks.status = [&](const QString &s) { statuses << s; };
    hooks.warn = [&](const QString &s) { warnings << s; };
    hooks.tick = [&] { return TickMs() + skew; };
    MeasurementRecorder rec(hooks, TickMs() - 60000);
    LogFile logFile;

    GraphView view;
    view.resize(640, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    CommStandIn comm;
    RecordingFront front(rec, logFile, view);
    // The stand-in's connected state is what the hook reads.
    QTimer follow;
    QObject::connect(&follow, &QTimer::timeout, [&] { frontConnected = front.connected; });
    follow.start(1);

    // The unit's values ramp: 10.000 V up in 0.125 V steps, the current with them.
    int step = 0;
    QTimer ramp;
    QObject::connect(&ramp, &QTimer::timeout, [&] {
        ++step;
        unit.modify([&](FakeUnitConfig &c) {
            c.volt = QString::number(10.0 + (step % 80) * 0.125, 'f', 3);
            c.amp = QString::number(1.0 + (step % 40) * 0.025, 'f', 3);
        });
    });
    ramp.start(15);

    StartSession(comm, unit.port());
    QVERIFY(WaitUntil([&] { return front.connected; }, 10000));
    QVERIFY(WaitUntil([&] { return rec.samples().storedTotal() >= 60; }, 15000));
    skew += 300001;   // the deadline passes: the next sample flushes
    QVERIFY(WaitUntil([&] { return rec.batchesWritten() >= 1; }, 10000));
    QVERIFY(WaitUntil([&] { return rec.samples().size() >= 40; }, 15000));
    QCOMPARE(rec.SaveMeasurements(), 1);   // as a click on the output indicator
    QVERIFY(WaitUntil([&] { return rec.batchesWritten() >= 2; }, 10000));
    QVERIFY(WaitUntil([&] { return rec.samples().size() >= 30; }, 15000));
    QVERIFY(WaitUntil([&] { return front.graphSamples >= 100; }, 15000));

    view.DrawGraph();
    QDir().mkpath(QStringLiteral("pictures"));
    view.grab().save(QStringLiteral("pictures/e2e_graph.png"));

    // A line of the interval statistics, forced as a double-click does.
    LogFile::Context ctx;
    ctx.dataDir = dataDir;
    ctx.logFileTime = MakeDateTime(2024, 3, 5, 14, 0, 0);
    ctx.now = NowDateTime();
    WithSessionLock([&](SessionGuardedRecord &locked) { ctx.header.idn = locked.IdnText; });
    const LogInterval interval = logFile.interval;
    QCOMPARE(logFile.forceLine(0, ctx).kind, LogLineOutcome::Created);

    // Disconnection writes what is left, whatever the thresholds.
    comm.session->requestTerminate();
    QVERIFY(TClntTcpTh::waitForAllSessions(10000));
    QVERIFY(WaitUntil([&] { return front.disconnectCode != 99; }, 5000));
    QCOMPARE(front.disconnectCode, 1);
    rec.waitForWriters(5000);
    ramp.stop();

    QVERIFY(warnings.isEmpty());
    QVERIFY(rec.batchesWritten() >= 3);
    QCOMPARE(rec.batchesFailed(), 0);
    QCOMPARE(rec.samples().droppedTotal(), 0);
    QCOMPARE(rec.rowsWritten(), rec.samples().storedTotal());
    QCOMPARE(qint64(front.fed.size()), rec.samples().storedTotal());

    // The file: in the unit's serial folder, the header once, then one row
    // per stored sample with the unit's values.
    const QString serial = WithSessionLock([](const auto &locked) { return locked.SerialText; });
    QCOMPARE(serial, QStringLiteral("1234"));
    const QString fileName = dataDir + QStringLiteral("Measured/1234/2024-03-05_14-00-00_007.txt");
    const QByteArray file = ReadFileBytes(fileName);
    const QList<QByteArray> lines = file.split('\n');
    QCOMPARE(lines.at(0), QByteArray("# Title: \tvardix e2e"));
    QCOMPARE(lines.at(1), QByteArray("# PSU IDN: \t") + cfg.idn.toUtf8());
    const QString pud = WithSessionLock([](const auto &locked) { return locked.PudText; });
    QCOMPARE(lines.at(2), QByteArray("# PSU PUD: \t") + pud.toUtf8());
    QCOMPARE(lines.at(3), QByteArray("# date time\tVoltage V\tCurrent A\tFlag DEC"));
    QCOMPARE(lines.size() - 5, int(front.fed.size()));   // four header lines and the final empty piece
    QCOMPARE(file.count("# Title"), 1);
    QSet<QByteArray> volts;
    for (std::size_t i = 0; i < front.fed.size(); ++i) {
        const QList<QByteArray> f = lines.at(int(i) + 4).split('\t');
        QCOMPARE(f.size(), 4);
        QVERIFY(f.at(0).contains('-') && f.at(0).contains(':'));
        QCOMPARE(f.at(1), QByteArray::number(front.fed[i].volt, 'f', 3));
        QCOMPARE(f.at(2), QByteArray::number(front.fed[i].amp, 'f', 3));
        QCOMPARE(f.at(3), QByteArray("131075"));   // 3 + 2 x 65536
        const double v = f.at(1).toDouble();
        QVERIFY(v >= 10.0 && v <= 19.875 + 1e-9);
        volts.insert(f.at(1));
    }
    QVERIFY2(volts.size() > 10, "the ramp shows in the file");
    const QStringList notices = logs.filter(QStringLiteral("Measurements to file: "));
    QCOMPARE(notices.size(), int(rec.batchesWritten()));
    for (const QString &n : notices)
        QVERIFY2(n.endsWith(QLatin1Char(' ') + fileName), qPrintable(n));

    // The log line covers the interval's extremes and mean.
    const QByteArray logText = ReadFileBytes(dataDir + QStringLiteral("data/2024-03-05_14-00-00.txt"));
    QVERIFY(logText.contains(LogDataLine(ctx.now, interval).section(QLatin1Char('\t'), 1).toUtf8()));
    QVERIFY(interval.VMax > interval.VMin);

    // The graph followed the unit: the voltage trace is not flat.
    QVERIFY(view.renderer().scaleMax[0] > view.renderer().scaleMin[0] + 1.0);
    QVERIFY(view.picturesDrawn() >= 50);
    const QImage img = view.image();
    int voltPixels = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            voltPixels += img.pixelColor(x, y) == ToQColor(Colours.ColourVolt);
    QVERIFY(voltPixels > 100);
}

QTEST_MAIN(TstRecordingE2E)
#include "tst_recording_e2e.moc"
