// Poll rate, poll spacing and CPU cost of a session against the fake unit.
//
//   bench_poll [seconds per mode] [start|normal|fast]   (default 10, all modes)
//
// For each timing mode (program start 86/10 ms, normal 92/10 ms, fast 7/4 ms)
// a session runs against the fake unit on 127.0.0.1. Poll times are taken
// where the unit receives the poll lines. CPU is the process's user+system
// time minus the fake unit's own thread, so it is what the controller's
// session and GUI threads spend.
#include "fakeunit.h"
#include "sessionharness.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Sums user and system time of the whole process in microseconds, adding the seconds and
// microsecond parts separately; the fake unit's thread is included, so callers subtract
// unit.cpuTimeUs().
std::int64_t processCpuUs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (std::int64_t(u.ru_utime.tv_sec) + u.ru_stime.tv_sec) * 1000000 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
}

// Context switches of the whole process (the fake unit's thread included).
std::int64_t processSwitches()
{
    // Voluntary plus involuntary switches, counted since the process started, so only differences
    // of two calls mean anything.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return std::int64_t(u.ru_nvcsw) + u.ru_nivcsw;
}

// CPU time (microseconds) of the GUI thread and of the session threads,
// from /proc.
struct ThreadCpu {
    std::int64_t gui = 0;
    std::int64_t session = 0;
};

// Reads each thread's stat file under /proc/self/task; the thread whose id equals the process id
// counts as the GUI thread, threads named from "TClntTcpTh" as session threads, and any other
// thread (the fake unit's among them) is ignored.
ThreadCpu threadCpu()
{
    ThreadCpu r;
    const long hz = sysconf(_SC_CLK_TCK);
    const QString self = QString::number(getpid());
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &tid : tasks) {
        QFile f(QStringLiteral("/proc/self/task/") + tid + QStringLiteral("/stat"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        // The name lies between the first '(' and the last ')', so a name holding spaces or
        // brackets cannot shift the fields; after ") " fields[0] is the state (field 3), so
        // indexes 11 and 12 are utime and stime.
        const int open = stat.indexOf('('), close = stat.lastIndexOf(')');
        const QByteArray name = stat.mid(open + 1, close - open - 1);
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        // Ticks become microseconds with the multiply first: at 100 ticks per second, 250 ticks
        // give 2,500,000 us.
        const std::int64_t us = (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000000 / hz;
        if (tid == self)
            r.gui += us;
        else if (name.startsWith("TClntTcpTh"))
            r.session += us;
    }
    return r;
}

// Runs a nested event loop for the given time, so queued signals and timers are served while the
// caller waits.
void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// p is in percent and the nearest rank is rounded: 5 values at p 99 give 0.99 * 4 + 0.5 = 4.46,
// index 4; no values give 0.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p / 100.0 * double(v.size() - 1) + 0.5));
    return v[i];
}

// interval becomes Session.PollInterval and idle Session.IdleSleep, both in ms.
struct Mode {
    const char *name;
    int interval;
    int idle;
};

// Each mode gets its own fake unit and session, so counts of one mode never mix with another's;
// returns false only when the unit or session fails to start.
bool runMode(const Mode &mode, int seconds)
{
    FakeUnit unit(FakeUnit::preset(QStringLiteral("plain")));
    if (!unit.start()) {
        std::fprintf(stderr, "cannot start the fake unit\n");
        return false;
    }
    CommStandIn comm;
    FrontStandIn front;
    Mailbox->Post(CMD_POLL);
    Wanted.MeasureAutoOff = false;
    Session.PollInterval = mode.interval;
    Session.IdleSleep = mode.idle;
    StartSession(comm, unit.port(), 1000);
    QElapsedTimer t;
    t.start();
    while (!comm.log.contains(QStringLiteral("Running ...")) && t.elapsed() < 10000)
        runEvents(10);
    if (!comm.log.contains(QStringLiteral("Running ..."))) {
        std::fprintf(stderr, "session did not start\n");
        return false;
    }
    runEvents(500);   // settle
    // Cleared after the settling time, so only lines of the measured window are counted.
    unit.clearLines();
    front.events.clear();
    const std::int64_t cpu0 = processCpuUs() - unit.cpuTimeUs();
    const ThreadCpu t0 = threadCpu();
    const std::int64_t switches0 = processSwitches();
    const std::uint64_t takes0 = TClntTcpTh::synchronisedTakeCount();
    QElapsedTimer wall;
    wall.start();
    runEvents(seconds * 1000);
    const double wallMs = double(wall.elapsed());
    const std::int64_t cpu1 = processCpuUs() - unit.cpuTimeUs();
    const ThreadCpu t1 = threadCpu();
    const std::int64_t switches = processSwitches() - switches0;
    const std::uint64_t takes = TClntTcpTh::synchronisedTakeCount() - takes0;

    const QStringList lines = unit.lines();
    const std::vector<std::int64_t> times = unit.lineTimesUs();
    std::vector<double> spacing;
    std::int64_t prev = -1;
    int polls = 0;
    // Only lines starting with the poll query count; spacing is the gap between consecutive poll
    // arrivals, converted from us to ms.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).startsWith(QLatin1String("syst:com:wat?;meas:volt?")))
            continue;
        ++polls;
        if (prev >= 0)
            spacing.push_back(double(times[size_t(i)] - prev) / 1000.0);
        prev = times[size_t(i)];
    }
    // The session is stopped and awaited before the next mode starts its own.
    comm.session->requestTerminate();
    comm.session = nullptr;
    TClntTcpTh::waitForAllSessions(5000);

    const double rate = polls / (wallMs / 1000.0);
    // For fast mode the ideal is 1000 / (7 + 1) = 125 polls/s and the design spacing 7 + 1 + 4 =
    // 12 ms; p99 up to 13 ms prints "ok".
    const double ideal = 1000.0 / double(mode.interval + 1);
    const double cpuMs = double(cpu1 - cpu0) / 1000.0;
    const double design = mode.interval + 1 + mode.idle;
    const double p99 = percentile(spacing, 99);
    std::printf(
        "%-7s interval %3d ms idle %2d ms: %6.1f polls/s (ideal %6.1f, %5.1f %%)  spacing p50 %6.2f ms p99 %6.2f ms "
        "(design %3.0f ms, %s)  CPU %6.3f ms/poll, %5.2f %% of one core (session thread %5.2f %%, GUI thread %5.2f %%)  "
        "%5.0f context switches/s (fake unit included), %5.1f synchronised takes/s\n",
        mode.name, mode.interval, mode.idle, rate, ideal, 100.0 * rate / ideal, percentile(spacing, 50), p99, design,
        p99 <= design + 1 ? "ok" : "OVER", polls ? cpuMs / polls : 0.0, 100.0 * cpuMs / wallMs,
        100.0 * double(t1.session - t0.session) / 1000.0 / wallMs, 100.0 * double(t1.gui - t0.gui) / 1000.0 / wallMs,
        double(switches) * 1000.0 / wallMs, double(takes) * 1000.0 / wallMs);
    std::fflush(stdout);
    return true;
}

}   // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int seconds = 10;
    if (argc > 1)
        seconds = std::max(1, QString::fromLocal8Bit(argv[1]).toInt());
    const Mode modes[] = {{"start", 86, 10}, {"normal", 92, 10}, {"fast", 7, 4}};
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // An empty filter runs every mode; the first mode that fails to start ends the program with 1.
    for (const Mode &m : modes)
        if ((only.isEmpty() || only == QLatin1String(m.name)) && !runMode(m, seconds))
            return 1;
    return 0;
}
