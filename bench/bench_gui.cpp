// GUI latency while the unit is polled fast and the displays follow every
// poll: the real main window, communication window and session against the
// fake unit on 127.0.0.1 (run inside a private network namespace).
//
// Three phases of the given length each:
//  1. displays updating, with a probe: every 10 ms it schedules a zero timer
//     on the GUI thread and measures how late it runs (50th, 99th
//     percentile, max);
//  2. displays updating, without the probe: the program's own cost;
//  3. displays held busy (no poll event reaches them), without the probe.
// Each prints the poll rate, the CPU share of the GUI thread and of the
// program's threads, and the context switches per second of the program's
// threads (the fake unit's thread left out).
//
//   bench_gui [seconds] [fast|normal]     default 10 fast
//
// normal polls every 92 ms (fast mode off), fast every 7 ms.
#include "app/wiring.h"
#include "core/application.h"
#include "core/delay.h"
#include "core/router.h"
#include "core/shared_state.h"
#include "fakeunit.h"
#include "link/comm_window.h"
#include "link/session_thread.h"
#include "panel/front_window.h"
#include "proc_status.h"
#include "recording/graph_window.h"

#include "testsupport.h"
#include "ui_PsuFrontpF.h"
#include "ui_psucomf.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <unistd.h>
#include <vector>

namespace {

struct ThreadCounts {
    long long ticks = 0;      // utime + stime, clock ticks
    long long switches = 0;   // voluntary + involuntary context switches
};

// Context switches of each thread of this process.
std::map<int, long long> ThreadSwitches()
{
    std::map<int, long long> out;
    for (const QString &tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QStringLiteral("/proc/self/task/%1/status").arg(tid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = f.readAll();
        out[tid.toInt()] = StatusField(s, "voluntary_ctxt_switches:") + StatusField(s, "nonvoluntary_ctxt_switches:");
    }
    return out;
}

// utime + stime of each thread of this process, in clock ticks.
std::map<int, long long> ThreadTicks()
{
    std::map<int, long long> out;
    for (const QString &tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = f.readAll();
        const int close = s.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = s.mid(close + 2).split(' ');
        // fields[0] is the state (field 3); utime and stime are fields 14 and 15
        if (fields.size() > 12)
            out[tid.toInt()] = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    }
    return out;
}

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

}   // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int seconds = 10;
    if (argc > 1)
        seconds = std::max(1, atoi(argv[1]));
    const bool fast = argc <= 2 || QByteArray(argv[2]) != "normal";

    VardixApplication app(argc, argv);
    InitSharedState();

    const std::map<int, long long> before = ThreadTicks();
    FakeUnitConfig cfg = FakeUnit::preset(QStringLiteral("cp"));
    FakeUnit unit(cfg);
    if (!unit.start()) {
        std::fprintf(stderr, "bench_gui: the fake unit cannot listen on 127.0.0.1\n");
        return 1;
    }
    std::vector<int> fakeThreads;
    for (const auto &t : ThreadTicks())
        if (!before.count(t.first))
            fakeThreads.push_back(t.first);

    auto *front = new TPsuFrontpF;
    auto *comm = new Tpsucomf;
    WireWindows(front, comm);
    auto *graph = new TNgrafF;
    front->show();
    // The busiest page: the statistics table is refreshed on every poll.
    front->form().tabInfo->setCurrentWidget(qEnvironmentVariableIsSet("BENCH_CURVE_PAGE") ? front->form().Tabcurve
                                                                                          : front->form().Tabstatistic);
    front->form().vatittlemn->setChecked(true);

    comm->ui->hoste->setText(QStringLiteral("127.0.0.1"));
    comm->ui->porte->setText(QString::number(unit.port()));
    if (fast) {
        Router::sendComm(CC_FAST_MODE_ON);
    } else {
        Router::sendComm(CC_FAST_MODE_ON);
        Router::sendComm(CC_FAST_MODE_TOGGLE);   // fast mode off: 92 / 10 ms
    }
    Router::sendComm(CC_CONNECT);

    QElapsedTimer wait;
    wait.start();
    while (!Unit.SessionOnline && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!Unit.SessionOnline) {
        std::fprintf(stderr, "bench_gui: no session\n");
        return 1;
    }
    Delay(500);   // settle: sink set-points, first displays

    struct Result {
        int polls;
        double wall, gui, program, switches;
        std::vector<double> delays;
    };
    auto measure = [&](int secs, bool withProbe) {
        Result r;
        r.delays.reserve(static_cast<size_t>(secs) * 110);
        QElapsedTimer clock;
        clock.start();
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(10);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 t0 = clock.nsecsElapsed();
            QTimer::singleShot(0, [&, t0] { r.delays.push_back((clock.nsecsElapsed() - t0) * 1e-6); });
        });
        const std::map<int, long long> ticks0 = ThreadTicks();
        const std::map<int, long long> switches0 = ThreadSwitches();
        const double gui0 = ThreadCpuSeconds();
        const int polls0 = unit.pollCount();
        if (withProbe)
            probe.start();
        QTimer::singleShot(secs * 1000, &app, [] { QCoreApplication::exit(0); });
        app.exec();
        probe.stop();
        r.wall = clock.nsecsElapsed() * 1e-9;
        r.gui = ThreadCpuSeconds() - gui0;
        r.polls = unit.pollCount() - polls0;
        const std::map<int, long long> ticks1 = ThreadTicks();
        long long programTicks = 0;
        for (const auto &t : ticks1) {
            if (std::find(fakeThreads.begin(), fakeThreads.end(), t.first) != fakeThreads.end())
                continue;
            const auto it = ticks0.find(t.first);
            programTicks += t.second - (it == ticks0.end() ? 0 : it->second);
        }
        r.program = static_cast<double>(programTicks) / sysconf(_SC_CLK_TCK);
        long long switches = 0;
        for (const auto &t : ThreadSwitches()) {
            if (std::find(fakeThreads.begin(), fakeThreads.end(), t.first) != fakeThreads.end())
                continue;
            const auto it = switches0.find(t.first);
            switches += t.second - (it == switches0.end() ? 0 : it->second);
        }
        r.switches = static_cast<double>(switches);
        Delay(20);   // the last probes
        return r;
    };
    auto print = [](const char *what, const Result &r) {
        std::printf("%s\n", what);
        std::printf("  polls: %d (%.0f per s)\n", r.polls, r.polls / r.wall);
        if (!r.delays.empty())
            std::printf("  zero-timer probe on the GUI thread: %zu samples, p50 %.3f ms, p99 %.3f ms, max %.3f ms\n",
                        r.delays.size(), Percentile(r.delays, 0.5), Percentile(r.delays, 0.99),
                        *std::max_element(r.delays.begin(), r.delays.end()));
        std::printf("  CPU: GUI thread %.1f %% of a core, program threads %.1f %% of a core (fake unit excluded)\n",
                    100.0 * r.gui / r.wall, 100.0 * r.program / r.wall);
        std::printf("  context switches of the program's threads: %.0f per s\n", r.switches / r.wall);
    };

    std::printf("bench_gui: %d s each, %s polling (PollInterval %d ms), statistics page shown\n", seconds,
                fast ? "fast" : "normal", Session.PollInterval.load());
    const Result probed = measure(seconds, true);
    print("displays updating on every poll, latency probe every 10 ms:", probed);
    const Result live = measure(seconds, false);
    print("displays updating on every poll, no probe (the program's own cost):", live);
    // For comparison: the same session with the displays held busy, so
    // that no poll event reaches them.
    Session.DisplayBusy = true;
    const Result idle = measure(seconds, false);
    Session.DisplayBusy = false;
    print("displays held busy, no probe (session and windows only):", idle);
    const double cpuTarget = fast ? 4.0 : 1.5;
    const bool ok = Percentile(probed.delays, 0.99) < 16.0 && 100.0 * live.program / live.wall < cpuTarget;
    std::printf(
        "target probe p99 < 16 ms, and without the probe CPU < %.1f %% of a core with the displays updating: %s\n",
        cpuTarget, ok ? "met" : "NOT met");

    Router::sendComm(CC_DISCONNECT);
    Delay(300);
    delete graph;
    delete comm;
    delete front;
    unit.stop();
    return 0;
}
