// Soak of the recording: the real main, communication and graph windows
// against the fake unit on 127.0.0.1 (run inside a private network
// namespace), its voltage and current ramping, in fast mode, a graph point
// every 5 ms (at most one per poll), a measurement sample at every shown poll
// (SaveMeasEvery=0) and the docked graph 1920 px wide.
//
// Every 10 s a line: polls and pictures per second, the GUI thread's latency
// (a zero timer scheduled every 10 ms, 50th and 99th percentile), the
// pictures' time (median, 99th percentile, running average; at the end also
// in the GUI thread's CPU time), samples stored,
// rows written, samples waiting in the buffer and dropped, writer batches and
// the resident memory. At the end the session is closed, the writers are
// waited for and the measurement file's rows are counted.
//
// Targets: a picture at 1920 px under 1.5 ms (99th percentile), no sample
// dropped, rows in the file equal to the samples stored, no memory growth
// after the first batch was written (under 1 MB).
//
//   bench_recording_soak [seconds]        default 600
//
// Runs with QT_QPA_PLATFORM=offscreen unless another platform is set.
#include "core/application.h"
#include "core/delay.h"
#include "core/folders.h"
#include "core/router.h"
#include "core/shared_state.h"
#include "fakeunit.h"
#include "link/comm_window.h"
#include "link/session_thread.h"
#include "panel/front_recording.h"
#include "panel/front_window.h"
#include "recording/graph_view.h"
#include "recording/graph_window.h"
#include "recording/measurement_file.h"
#include "recording/sample_buffer.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Resident memory in kB.
long long RssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

}   // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int seconds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
    constexpr int GraphWidth = 1920;

    VardixApplication app(argc, argv);
    InitDirectories();
    InitSharedState();

    FakeUnitConfig cfg = FakeUnit::preset(QStringLiteral("cp"));
    cfg.regA = QStringLiteral("8192");   // output on
    FakeUnit unit(cfg);
    if (!unit.start()) {
        std::fprintf(stderr, "bench_recording_soak: the fake unit cannot listen on 127.0.0.1\n");
        return 1;
    }

    TPsuFrontpF *front = nullptr;
    Tpsucomf *comm = nullptr;
    TNgrafF *graph = nullptr;
    CreateWindows(front, comm, graph);
    Settings.SaveMeasEvery = 0;
    Settings.DirForSN = true;
    Session.GraphAddEvery = 5;
    Windows->StartPicturePending = false;
    front->show();
    front->wideMNClick();
    // The docked graph 1920 px wide.
    GraphView *view = graph->view();
    front->SetClientSize(GraphWidth + 560, 620);
    for (int i = 0; i < 4 && view->width() != GraphWidth; ++i) {
        QCoreApplication::processEvents();
        front->SetClientSize(front->ClientWidth() + GraphWidth - view->width(), 620);
    }
    QCoreApplication::processEvents();

    // The unit's values: slow waves.
    QElapsedTimer clock;
    clock.start();
    QTimer ramp;
    QObject::connect(&ramp, &QTimer::timeout, [&] {
        const double t = clock.elapsed() / 1000.0;
        unit.modify([t](FakeUnitConfig &c) {
            c.volt = QString::number(12.0 + 3.0 * std::sin(t * 0.7), 'f', 3);
            c.amp = QString::number(20.0 + 8.0 * std::cos(t * 1.1), 'f', 3);
        });
    });
    ramp.start(20);

    comm->SetHostText(QStringLiteral("127.0.0.1"));
    comm->SetPortText(QString::number(unit.port()));
    Router::sendComm(CC_FAST_MODE_ON);
    Router::sendComm(CC_CONNECT);
    if (!WaitUntil([] { return Unit.SessionOnline.load(); }, 10000)) {
        std::fprintf(stderr, "bench_recording_soak: no session\n");
        return 1;
    }
    Delay(500);
    if (!graph->isVisible() || view->width() != GraphWidth) {
        std::fprintf(stderr, "bench_recording_soak: the graph is not shown %d px wide (%d)\n", GraphWidth,
                     view->width());
        return 1;
    }

    MeasurementRecorder *rec = front->Recording->recorder();
    long long rssAtFirstBatch = -1;
    long long rssMaxAfterFirst = -1;
    QObject::connect(rec, &MeasurementRecorder::batchDone, [&](const MeasurementWriteResult &) {
        if (rssAtFirstBatch < 0)
            rssAtFirstBatch = RssKb();
    });

    std::vector<double> pictures, allPictures, probes, allProbes, cpu, allCpu;
    // The whole run's figures, in memory touched now: the bench's own
    // bookkeeping does not show as growth.
    allPictures.resize(static_cast<size_t>(seconds) * 200);
    allPictures.clear();
    allProbes.resize(static_cast<size_t>(seconds) * 150);
    allProbes.clear();
    allCpu.resize(static_cast<size_t>(seconds) * 200);
    allCpu.clear();
    cpu.reserve(4000);
    pictures.reserve(4000);
    probes.reserve(4000);
    QObject::connect(view, &GraphView::pictureDrawn, [&](double ms, double cpuMs) {
        pictures.push_back(ms);
        cpu.push_back(cpuMs);
    });
    QElapsedTimer probeClock;
    probeClock.start();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 t0 = probeClock.nsecsElapsed();
        QTimer::singleShot(0, [&, t0] { probes.push_back((probeClock.nsecsElapsed() - t0) * 1e-6); });
    });

    std::printf("bench_recording_soak: %d s, fast polling, graph point every %d ms, SaveMeasEvery %d, graph %d px\n",
                seconds, Session.GraphAddEvery.load(), Settings.SaveMeasEvery.load(), view->width());
    std::printf("%6s %8s %8s %9s %9s %9s %9s %8s %9s %9s %7s %7s %6s %9s\n", "t s", "polls/s", "pics/s", "gui p50",
                "gui p99", "pic p50", "pic p99", "pic avg", "stored", "written", "buffer", "dropped", "files",
                "RSS kB");
    std::fflush(stdout);

    int polls0 = unit.pollCount();
    QElapsedTimer window;
    window.start();
    int elapsed = 0;
    QTimer report;
    report.setInterval(10000);
    QObject::connect(&report, &QTimer::timeout, [&] {
        elapsed += 10;
        const double wall = window.nsecsElapsed() * 1e-9;
        window.restart();
        const int polls = unit.pollCount();
        const long long rss = RssKb();
        if (rssAtFirstBatch >= 0)
            rssMaxAfterFirst = std::max(rssMaxAfterFirst, rss);
        std::printf("%6d %8.1f %8.1f %9.3f %9.3f %9.3f %9.3f %8.3f %9lld %9lld %7d %7lld %6lld %9lld\n", elapsed,
                    (polls - polls0) / wall, pictures.size() / wall, Percentile(probes, 0.5), Percentile(probes, 0.99),
                    Percentile(pictures, 0.5), Percentile(pictures, 0.99), Graph.DrawTimeAvg.load(),
                    static_cast<long long>(rec->samples().storedTotal()), static_cast<long long>(rec->rowsWritten()),
                    rec->samples().size(), static_cast<long long>(rec->samples().droppedTotal()),
                    static_cast<long long>(rec->batchesWritten()), rss);
        std::fflush(stdout);
        polls0 = polls;
        // The fake unit keeps every line it receives: dropped here, so that
        // the memory figure is the program's.
        unit.clearLines();
        allPictures.insert(allPictures.end(), pictures.begin(), pictures.end());
        allProbes.insert(allProbes.end(), probes.begin(), probes.end());
        allCpu.insert(allCpu.end(), cpu.begin(), cpu.end());
        cpu.clear();
        pictures.clear();
        probes.clear();
    });
    probe.start();
    report.start();
    QTimer::singleShot(seconds * 1000 + 50, &app, [] { QCoreApplication::exit(0); });
    app.exec();
    probe.stop();
    report.stop();
    ramp.stop();
    const long long rssEnd = RssKb();

    // The end: the session goes, the rest of the samples is written.
    Router::sendComm(CC_DISCONNECT);
    TClntTcpTh::waitForAllSessions(10000);
    front->Recording->WaitForWriters(10000);
    const QString serial = WithSessionLock([](const auto &locked) { return locked.SerialText; });
    const QString name = MeasurementFileName(Folders.DataDir, Settings.DirForSN, serial, Folders.AppStartTime);
    const QByteArray file = ReadFileBytes(name);
    const long long rows = std::max<long long>(0, file.count('\n') - 4);
    const long long stored = rec->samples().storedTotal();
    const long long written = rec->rowsWritten();
    const long long dropped = rec->samples().droppedTotal();
    const double picP99 = Percentile(allPictures, 0.99);
    const long long growth = rssAtFirstBatch < 0 ? -1 : std::max(rssEnd, rssMaxAfterFirst) - rssAtFirstBatch;

    std::printf("\nwhole run: pictures %zu, picture p50 %.3f ms, p99 %.3f ms, max %.3f ms; GUI probe p50 %.3f ms, "
                "p99 %.3f ms, max %.3f ms\n",
                allPictures.size(), Percentile(allPictures, 0.5), picP99,
                allPictures.empty() ? 0.0 : *std::max_element(allPictures.begin(), allPictures.end()),
                Percentile(allProbes, 0.5), Percentile(allProbes, 0.99),
                allProbes.empty() ? 0.0 : *std::max_element(allProbes.begin(), allProbes.end()));
    std::printf("picture in the GUI thread's CPU time: p50 %.3f ms, p99 %.3f ms (the rest of the clock time the "
                "thread waited for a processor)\n",
                Percentile(allCpu, 0.5), Percentile(allCpu, 0.99));
    std::printf("samples stored %lld, rows written %lld, rows in the file %lld, dropped %lld, batches %lld "
                "(failed %lld)\n",
                stored, written, rows, dropped, static_cast<long long>(rec->batchesWritten()),
                static_cast<long long>(rec->batchesFailed()));
    std::printf("resident memory: %lld kB at the first batch, %lld kB at the end (largest after it %lld kB): "
                "growth %lld kB\n",
                rssAtFirstBatch, rssEnd, rssMaxAfterFirst, growth);
    const bool pictureOk = picP99 < 1.5;
    const bool samplesOk = dropped == 0 && rows == stored && written == stored && rec->batchesFailed() == 0;
    const bool memoryOk = growth >= 0 && growth < 1024;
    std::printf("target picture p99 < 1.5 ms at %d px: %s\n", GraphWidth, pictureOk ? "met" : "NOT met");
    std::printf("target no sample lost (dropped 0, rows = stored): %s\n", samplesOk ? "met" : "NOT met");
    std::printf("target no memory growth after the first batch (< 1 MB): %s\n", memoryOk ? "met" : "NOT met");

    DeleteWindows(front, comm, graph);
    unit.stop();
    return pictureOk && samplesOk && memoryOk ? 0 : 1;
}
