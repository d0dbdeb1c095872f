// CPU cost of the running program, measured on the whole program: the real
// `vardix` executable, started as a user starts it, against the fake unit on
// 127.0.0.1 (one fake unit per program, on a thread of this process, so that
// every poll line carries the kernel's arrival stamp).
//
//   bench_window_cpu [seconds] [runs] [scenario ...]
//
// seconds: length of each measuring window (default 20); runs: how often the
// whole set is run (default 1; with more, a summary gives min and median).
// Scenarios (default all): normal, fast, eight, skeleton. Run it inside a private
// network namespace (see README, Benchmarks).
//
// Each program runs as
//   HOME=<its own temporary folder> QT_QPA_PLATFORM=offscreen
//   vardix -a 127.0.0.1 -p <fake unit's port> -c [-f]
// without a settings file: the output stays off, the graph is docked and
// shown once the session is set up (as on every connection). The window
// starts after the set-up: once the fake unit has seen polls, one second
// later.
//
//  * normal   one program, normal polling (the start-up's 86 ms, IdleSleep
//             10 ms): CPU of the process (/proc/<pid>/stat utime+stime, and
//             the threads' run time from schedstat) as % of one core, polls
//             per second, poll spacing p50/p99 as the fake unit sees it and
//             p99 minus (interval + IdleSleep), and the CPU by thread.
//  * fast     the same with -f (7 ms, IdleSleep 4 ms); then a second window
//             with the GUI probe: a datagram every 10 ms to the program's
//             VARDIX_PROBE_PORT (a measuring aid, see src/app/gui_probe.h),
//             answered from a zero-delay callback on its GUI thread: p50/p99
//             of the round trip; then, when `perf` is there, a profile of a
//             few seconds (top entries by thread, by library and by symbol,
//             and the program's own functions with what they call); the
//             normal scenario is profiled too.
//  * eight    eight programs side by side, each with its own fake unit and
//             home, fast polling: their total CPU as % of one core.
//  * skeleton three programs and three polling skeletons (poll_skeleton:
//             the same event loop and session thread, polling as the
//             program does and posting one event per poll to a GUI thread
//             that only counts it) side by side in one window, fast polling
//             and then normal polling: the CPU of each and the difference,
//             the program's own work. What the machine charges for the
//             wake-ups and the loopback round trips moves both alike.
//  * versus   with --versus <other vardix>: three programs of this build and
//             three of the other side by side, fast polling, in one window:
//             the mean CPU per program (and of its GUI and session threads)
//             of each build. Both see the same phase of the machine, so that
//             a before/after comparison holds where whole runs differ by
//             more than the change (virtual machines).
//
// The machine's load average is printed next to every window.
#include "fake_discovery.h"
#include "fakeunit.h"
#include "proc_status.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The timing the program uses: at start (InitDirectories) and after -f
// (CC_FAST_MODE_ON).
constexpr int NormalInterval = 86, NormalIdle = 10;
constexpr int FastInterval = 7, FastIdle = 4;
constexpr int SideBySide = 8;
constexpr int PerfSeconds = 8;

double SecondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The 1, 5 and 15 minute load averages.
struct Load {
    double one = 0, five = 0, fifteen = 0;
};
Load LoadAverage()
{
    const QList<QByteArray> f = ReadAll(QStringLiteral("/proc/loadavg")).split(' ');
    Load l;
    if (f.size() >= 3) {
        l.one = f.at(0).toDouble();
        l.five = f.at(1).toDouble();
        l.fifteen = f.at(2).toDouble();
    }
    return l;
}

// utime + stime of a whole process, in clock ticks.
long long ProcessTicks(qint64 pid)
{
    const QByteArray s = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const int close = s.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> f = s.mid(close + 2).split(' ');
    return f.size() > 12 ? f.at(11).toLongLong() + f.at(12).toLongLong() : 0;
}

// One thread: its name, its time on a CPU (schedstat, ns) and its context
// switches (each one a wake-up or a preemption).
struct ThreadSample {
    QByteArray name;
    long long runNs = 0;
    long long switches = 0;
};
std::map<int, ThreadSample> SampleThreads(qint64 pid)
{
    std::map<int, ThreadSample> out;
    const QString dir = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &tid : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ThreadSample t;
        t.name = ReadAll(dir + u'/' + tid + QStringLiteral("/comm")).trimmed();
        t.runNs = ReadAll(dir + u'/' + tid + QStringLiteral("/schedstat")).split(' ').value(0).toLongLong();
        const QByteArray status = ReadAll(dir + u'/' + tid + QStringLiteral("/status"));
        t.switches = StatusField(status, "voluntary_ctxt_switches:")
                     + StatusField(status, "nonvoluntary_ctxt_switches:");
        out[tid.toInt()] = t;
    }
    return out;
}

// A UDP port of 127.0.0.1 that nothing holds now.
int FreeUdpPort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// One `vardix` process with its own home folder and its own fake unit.
class Program
{
public:
    bool start(const QString &binary, bool fast, int probePort)
    {
        unit = std::make_unique<FakeUnit>(FakeUnit::preset(QStringLiteral("plain")));
        if (!home.isValid() || !unit->start()) {
            std::fprintf(stderr, "bench_window_cpu: no home folder or fake unit\n");
            return false;
        }
        interval = fast ? FastInterval : NormalInterval;
        idle = fast ? FastIdle : NormalIdle;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("VARDIX_PROBE_PORT"));
        if (probePort > 0)
            env.insert(QStringLiteral("VARDIX_PROBE_PORT"), QString::number(probePort));
        process.setProcessEnvironment(env);
        process.setStandardOutputFile(home.filePath(QStringLiteral("stdout.txt")));
        process.setStandardErrorFile(home.filePath(QStringLiteral("stderr.txt")));
        QStringList args{QStringLiteral("-a"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                         QString::number(unit->port()), QStringLiteral("-c")};
        if (fast)
            args << QStringLiteral("-f");
        process.start(binary, args);
        if (!process.waitForStarted(10000)) {
            std::fprintf(stderr, "bench_window_cpu: cannot start %s\n", qPrintable(binary));
            return false;
        }
        pid = process.processId();
        return true;
    }

    // The set-up is done once the unit sees polls.
    bool running() const { return unit->pollCount() >= 5; }

    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(pid), SIGTERM);   // ends the session in order and leaves with 0
        if (!process.waitForFinished(20000)) {
            std::fprintf(stderr, "bench_window_cpu: the program %lld did not end on SIGTERM\n", pid);
            process.kill();
            process.waitForFinished(5000);
        }
        unit->stop();
    }

    QByteArray errors() const { return ReadAll(home.filePath(QStringLiteral("stderr.txt"))); }

    std::unique_ptr<FakeUnit> unit;
    QTemporaryDir home{QDir::tempPath() + QStringLiteral("/vardix-bench-XXXXXX")};
    QProcess process;
    qint64 pid = 0;
    int interval = 0, idle = 0;
};

// What one window saw of one program.
struct ProgramWindow {
    double cpuStat = 0;   // % of one core, /proc/<pid>/stat
    double cpuRun = 0;    // % of one core, the threads' schedstat
    double pollsPerS = 0;
    std::vector<double> spacing;                               // ms
    std::map<QByteArray, std::pair<double, double>> threads;   // name -> % of one core, switches/s
};

struct Window {
    double seconds = 0;
    Load loadStart, loadEnd;
    std::vector<ProgramWindow> programs;
};

// Measures the programs over `seconds`; `during` (when given) runs on this
// thread meanwhile and must return after about that long.
Window Measure(const std::vector<Program *> &programs, int seconds, const std::function<void()> &during = {})
{
    Window w;
    const long hz = sysconf(_SC_CLK_TCK);
    std::vector<long long> ticks0;
    std::vector<std::map<int, ThreadSample>> threads0;
    std::vector<int> polls0;
    for (Program *p : programs)
        p->unit->clearLines();
    w.loadStart = LoadAverage();
    const Clock::time_point t0 = Clock::now();
    for (Program *p : programs) {
        ticks0.push_back(ProcessTicks(p->pid));
        threads0.push_back(SampleThreads(p->pid));
        polls0.push_back(p->unit->pollCount());
    }
    if (during)
        during();
    else
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
    w.seconds = SecondsSince(t0);
    for (size_t i = 0; i < programs.size(); ++i) {
        Program *p = programs[i];
        ProgramWindow r;
        const int polls = p->unit->pollCount() - polls0[i];
        r.cpuStat = 100.0 * double(ProcessTicks(p->pid) - ticks0[i]) / double(hz) / w.seconds;
        long long runNs = 0;
        std::map<QByteArray, std::pair<long long, long long>> byName;
        for (const auto &[tid, t] : SampleThreads(p->pid)) {
            const auto before = threads0[i].find(tid);
            const long long ns = t.runNs - (before == threads0[i].end() ? 0 : before->second.runNs);
            const long long sw = t.switches - (before == threads0[i].end() ? 0 : before->second.switches);
            runNs += ns;
            const QByteArray name = tid == int(p->pid) ? QByteArray("GUI thread") : t.name;
            byName[name].first += ns;
            byName[name].second += sw;
        }
        r.cpuRun = 100.0 * double(runNs) * 1e-9 / w.seconds;
        for (const auto &[name, v] : byName)
            r.threads[name] = {100.0 * double(v.first) * 1e-9 / w.seconds, double(v.second) / w.seconds};
        r.pollsPerS = polls / w.seconds;
        const QStringList lines = p->unit->lines();
        const std::vector<std::int64_t> times = p->unit->lineTimesUs();
        std::int64_t previous = -1;
        for (qsizetype k = 0; k < std::min<qsizetype>(lines.size(), qsizetype(times.size())); ++k) {
            if (!IsPollLine(lines.at(k)))
                continue;
            if (previous >= 0)
                r.spacing.push_back(double(times[size_t(k)] - previous) / 1000.0);
            previous = times[size_t(k)];
        }
        w.programs.push_back(std::move(r));
    }
    w.loadEnd = LoadAverage();
    return w;
}

// Round trips to the program's GUI probe, one every 10 ms for `seconds`.
struct ProbeResult {
    std::vector<double> ms;
    int lost = 0;
};
ProbeResult ProbeGui(int port, int seconds)
{
    ProbeResult r;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(port));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        r.lost = -1;
        return r;
    }
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    Clock::time_point next = Clock::now();
    for (std::uint64_t seq = 1; Clock::now() < end; ++seq) {
        const Clock::time_point sent = Clock::now();
        if (::send(fd, &seq, sizeof seq, 0) != ssize_t(sizeof seq)) {
            ++r.lost;
        } else {
            bool answered = false;
            while (!answered) {
                const int left = int(
                    1000 - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
                pollfd p{fd, POLLIN, 0};
                if (left <= 0 || ::poll(&p, 1, left) <= 0)
                    break;
                std::uint64_t got = 0;
                if (::recv(fd, &got, sizeof got, 0) == ssize_t(sizeof got) && got == seq)
                    answered = true;
            }
            if (answered)
                r.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
            else
                ++r.lost;
        }
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(std::max(next, Clock::now()));
    }
    ::close(fd);
    return r;
}

// `perf record` on the program for a few seconds (call graphs from the
// stack copies, so that the time spent below the program's own functions
// counts for them), then its top entries.
void Profile(qint64 pid, const QString &folder)
{
    const QString perf = QStandardPaths::findExecutable(QStringLiteral("perf"));
    if (perf.isEmpty()) {
        std::printf("  perf: not found (the CPU by thread above is the breakdown)\n");
        return;
    }
    const QString data = folder + QStringLiteral("/perf.data");
    QProcess record;
    record.setProcessChannelMode(QProcess::MergedChannels);
    record.start(perf, {QStringLiteral("record"), QStringLiteral("--call-graph"), QStringLiteral("dwarf,32768"),
                        QStringLiteral("-F"), QStringLiteral("2999"), QStringLiteral("-p"), QString::number(pid),
                        QStringLiteral("-o"), data, QStringLiteral("--"), QStringLiteral("sleep"),
                        QString::number(PerfSeconds)});
    if (!record.waitForFinished((PerfSeconds + 60) * 1000) || record.exitCode() != 0) {
        std::printf("  perf record failed: %s\n", record.readAll().trimmed().constData());
        return;
    }
    // One report; lines of the dso `only` alone when it is given.
    auto report = [&](bool children, const QString &sort, double limit, int maxLines, const char *title,
                      const QByteArray &only = {}) {
        QProcess p;
        p.start(perf, {QStringLiteral("report"), QStringLiteral("-i"), data, QStringLiteral("--stdio"),
                       children ? QStringLiteral("--children") : QStringLiteral("--no-children"), QStringLiteral("-g"),
                       QStringLiteral("none"), QStringLiteral("--percent-limit"), QString::number(limit),
                       QStringLiteral("--sort"), sort});
        p.waitForFinished(300000);
        std::printf("  perf, %d s, %s:\n", PerfSeconds, title);
        int shown = 0;
        for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
            if (line.startsWith("# Samples"))
                std::printf("    (%s)\n", line.mid(2).constData());
            if (line.trimmed().isEmpty() || line.startsWith('#'))
                continue;
            if (!only.isEmpty() && !line.contains(" " + only + " "))
                continue;
            if (children && line.contains("] 0x0000"))
                continue;   // a frame without a symbol
            if (children && !line.contains(" vardix ") && !line.contains(" libQt6") && !line.contains("[k]"))
                continue;   // the C library's and start-up's frames
            if (shown++ >= maxLines)
                break;
            std::printf("    %s\n", line.constData());
        }
    };
    report(false, QStringLiteral("comm"), 0.5, 10, "self time by thread");
    report(false, QStringLiteral("dso"), 0.5, 15, "self time by library");
    report(false, QStringLiteral("dso,sym"), 0.4, 30, "self time by library and symbol");
    report(true, QStringLiteral("dso,sym"), 1.0, 40, "the program's own functions with what they call (children, self)",
           QByteArray("vardix"));
    report(true, QStringLiteral("dso,sym"), 2.0, 60, "every function with what it calls (children, self)");
}

void PrintThreads(const ProgramWindow &r)
{
    std::vector<std::pair<QByteArray, std::pair<double, double>>> v(r.threads.begin(), r.threads.end());
    std::sort(v.begin(), v.end(), [](const auto &a, const auto &b) { return a.second.first > b.second.first; });
    std::printf("  by thread (schedstat):");
    for (const auto &[name, t] : v)
        if (t.first >= 0.005 || t.second >= 0.5)
            std::printf("  %s %.2f %% (%.0f switches/s)", name.constData(), t.first, t.second);
    std::printf("\n");
}

// The figures of one run, by name, for the summary.
using Figures = std::vector<std::pair<std::string, double>>;

void SpacingFigures(Figures &f, const std::string &prefix, const std::vector<double> &spacing, int interval, int idle)
{
    const double p99 = Percentile(spacing, 0.99);
    f.push_back({prefix + "spacing p50, ms", Percentile(spacing, 0.5)});
    f.push_back({prefix + "spacing p99, ms", p99});
    f.push_back({prefix + "p99 - (interval + IdleSleep), ms", p99 - interval - idle});
}

void PrintLoad(const Window &w)
{
    std::printf("  load average (1/5/15 min): %.2f %.2f %.2f at the start, %.2f %.2f %.2f at the end\n",
                w.loadStart.one, w.loadStart.five, w.loadStart.fifteen, w.loadEnd.one, w.loadEnd.five,
                w.loadEnd.fifteen);
}

bool WaitRunning(const std::vector<Program *> &programs)
{
    const Clock::time_point t0 = Clock::now();
    auto all = [&] { return std::all_of(programs.begin(), programs.end(), [](Program *p) { return p->running(); }); };
    while (!all() && SecondsSince(t0) < 60)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!all()) {
        for (Program *p : programs)
            if (!p->running())
                std::fprintf(stderr, "bench_window_cpu: program %lld never polled; its standard error:\n%s\n", p->pid,
                             p->errors().constData());
        return false;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));   // the first pictures and displays
    return true;
}

bool RunSingle(const QString &binary, bool fast, int seconds, Figures &f)
{
    const char *name = fast ? "fast" : "normal";
    const std::string prefix = std::string(name) + ": ";
    const int probePort = fast ? FreeUdpPort() : 0;
    Program program;
    if (!program.start(binary, fast, probePort))
        return false;
    const std::vector<Program *> one{&program};
    if (!WaitRunning(one)) {
        program.stop();
        return false;
    }
    const Window w = Measure(one, seconds);
    const ProgramWindow &r = w.programs.front();
    std::printf("%s polling (interval %d ms, IdleSleep %d ms), one program, %.1f s:\n", name, program.interval,
                program.idle, w.seconds);
    PrintLoad(w);
    std::printf("  CPU %.2f %% of one core (/proc/<pid>/stat), %.2f %% (threads' schedstat)\n", r.cpuStat, r.cpuRun);
    std::printf(
        "  %.1f polls/s (ideal %.1f); spacing p50 %.2f ms, p99 %.2f ms, max %.2f ms; p99 - (interval + IdleSleep) = %+.2f ms\n",
        r.pollsPerS, 1000.0 / (program.interval + 1), Percentile(r.spacing, 0.5), Percentile(r.spacing, 0.99),
        r.spacing.empty() ? 0.0 : *std::max_element(r.spacing.begin(), r.spacing.end()),
        Percentile(r.spacing, 0.99) - program.interval - program.idle);
    PrintThreads(r);
    std::fflush(stdout);
    f.push_back({prefix + "CPU, % of one core", r.cpuStat});
    f.push_back({prefix + "CPU (schedstat), % of one core", r.cpuRun});
    f.push_back({prefix + "polls/s", r.pollsPerS});
    SpacingFigures(f, prefix, r.spacing, program.interval, program.idle);
    for (const char *t : {"GUI thread", "TClntTcpTh"}) {
        const auto it = r.threads.find(QByteArray(t));
        f.push_back({prefix + t + ", % of one core", it == r.threads.end() ? 0.0 : it->second.first});
        f.push_back({prefix + t + ", switches/s", it == r.threads.end() ? 0.0 : it->second.second});
    }
    f.push_back({prefix + "load average (1 min)", w.loadEnd.one});

    if (!fast) {
        std::printf("normal polling, where the time goes:\n");
        Profile(program.pid, program.home.path());
    } else {
        ProbeResult probe;
        const Window pw = Measure(one, seconds, [&] { probe = ProbeGui(probePort, seconds); });
        const ProgramWindow &q = pw.programs.front();
        std::printf("fast polling, graph shown, GUI probe every 10 ms, %.1f s:\n", pw.seconds);
        PrintLoad(pw);
        if (probe.lost < 0 || probe.ms.empty()) {
            std::printf("  GUI probe: no answer (is VARDIX_PROBE_PORT in this program?)\n");
            f.push_back({"fast + graph: GUI probe p50, ms", -1});
            f.push_back({"fast + graph: GUI probe p99, ms", -1});
        } else {
            std::printf("  GUI probe round trip: %zu answers, %d lost; p50 %.3f ms, p99 %.3f ms, max %.3f ms\n",
                        probe.ms.size(), probe.lost, Percentile(probe.ms, 0.5), Percentile(probe.ms, 0.99),
                        *std::max_element(probe.ms.begin(), probe.ms.end()));
            f.push_back({"fast + graph: GUI probe p50, ms", Percentile(probe.ms, 0.5)});
            f.push_back({"fast + graph: GUI probe p99, ms", Percentile(probe.ms, 0.99)});
        }
        std::printf("  meanwhile CPU %.2f %% of one core (probe answers included), %.1f polls/s\n", q.cpuStat,
                    q.pollsPerS);
        std::printf("fast polling, where the time goes (no probe):\n");
        Profile(program.pid, program.home.path());
        std::fflush(stdout);
    }
    program.stop();
    return true;
}

// Starts one program of each binary, fast or normal polling, and waits until
// all run; on a failure every one started is stopped.
bool StartPrograms(const QStringList &binaries, bool fast, std::vector<std::unique_ptr<Program>> &owned,
                   std::vector<Program *> &programs)
{
    for (const QString &binary : binaries) {
        owned.push_back(std::make_unique<Program>());
        programs.push_back(owned.back().get());
        if (!owned.back()->start(binary, fast, 0)) {
            for (Program *p : programs)
                p->stop();
            return false;
        }
    }
    if (!WaitRunning(programs)) {
        for (Program *p : programs)
            p->stop();
        return false;
    }
    return true;
}

bool RunSideBySide(const QString &binary, int seconds, Figures &f)
{
    std::vector<std::unique_ptr<Program>> owned;
    std::vector<Program *> programs;
    if (!StartPrograms(QStringList(SideBySide, binary), true, owned, programs))
        return false;
    const Window w = Measure(programs, seconds);
    double total = 0, totalRun = 0, polls = 0, minPolls = 1e9, minCpu = 1e9, maxCpu = 0;
    std::vector<double> spacing;
    for (const ProgramWindow &r : w.programs) {
        total += r.cpuStat;
        totalRun += r.cpuRun;
        polls += r.pollsPerS;
        minPolls = std::min(minPolls, r.pollsPerS);
        minCpu = std::min(minCpu, r.cpuStat);
        maxCpu = std::max(maxCpu, r.cpuStat);
        spacing.insert(spacing.end(), r.spacing.begin(), r.spacing.end());
    }
    std::printf("eight programs side by side, each with its own fake unit, fast polling, %.1f s:\n", w.seconds);
    PrintLoad(w);
    std::printf(
        "  total CPU %.2f %% of one core (/proc/<pid>/stat), %.2f %% (schedstat); per program %.2f to %.2f %%\n", total,
        totalRun, minCpu, maxCpu);
    std::printf("  %.1f polls/s together, the slowest program %.1f; spacing (all programs) p50 %.2f ms, p99 %.2f ms; "
                "p99 - (interval + IdleSleep) = %+.2f ms\n",
                polls, minPolls, Percentile(spacing, 0.5), Percentile(spacing, 0.99),
                Percentile(spacing, 0.99) - FastInterval - FastIdle);
    std::fflush(stdout);
    f.push_back({"eight fast: total CPU, % of one core", total});
    f.push_back({"eight fast: total CPU (schedstat), % of one core", totalRun});
    f.push_back({"eight fast: polls/s of the slowest program", minPolls});
    SpacingFigures(f, "eight fast: ", spacing, FastInterval, FastIdle);
    f.push_back({"eight fast: load average (1 min)", w.loadEnd.one});
    for (Program *p : programs)
        p->stop();
    return true;
}

constexpr int VersusEach = 3;

// Three programs of `binary` and three of `other` side by side, in one
// window. `skeleton` names the other one the polling skeleton (figures
// "skeleton: ..." in fast polling, "skeleton, normal: ..." in normal
// polling), otherwise another build ("versus: ...", fast polling).
bool RunVersus(const QString &binary, const QString &other, bool skeleton, bool fast, int seconds, Figures &f)
{
    std::vector<std::unique_ptr<Program>> owned;
    std::vector<Program *> programs;
    // In turns, so that neither starts first throughout.
    QStringList binaries;
    for (int i = 0; i < VersusEach; ++i)
        binaries << binary << other;
    if (!StartPrograms(binaries, fast, owned, programs))
        return false;
    const Window w = Measure(programs, seconds);
    // [0] this build, [1] the other one: CPU, GUI thread, session thread.
    double cpu[2] = {}, gui[2] = {}, session[2] = {}, polls[2] = {1e9, 1e9};
    for (size_t i = 0; i < w.programs.size(); ++i) {
        const ProgramWindow &r = w.programs[i];
        const size_t side = i % 2;
        cpu[side] += r.cpuStat / VersusEach;
        for (const auto &[name, v] : r.threads) {
            if (name == "GUI thread")
                gui[side] += v.first / VersusEach;
            else if (name == "TClntTcpTh")
                session[side] += v.first / VersusEach;
        }
        polls[side] = std::min(polls[side], r.pollsPerS);
    }
    const char *names[2] = {"this", skeleton ? "skeleton" : "other"};
    const char *polling = fast ? "fast polling" : "normal polling";
    if (skeleton)
        std::printf("skeleton: %d programs and %d polling skeletons (%s) side by side, %s, %.1f s:\n", VersusEach,
                    VersusEach, qPrintable(other), polling, w.seconds);
    else
        std::printf("versus: %d programs of this build and %d of %s side by side, %s, %.1f s:\n", VersusEach,
                    VersusEach, qPrintable(other), polling, w.seconds);
    PrintLoad(w);
    for (int side = 0; side < 2; ++side)
        std::printf("  %-8s CPU %.2f %% of one core per program (GUI thread %.2f, TClntTcpTh %.2f), the slowest "
                    "program %.1f polls/s\n",
                    names[side], cpu[side], gui[side], session[side], polls[side]);
    if (skeleton)
        std::printf("  the program's own work: %.2f %% of one core (GUI thread %+.2f, TClntTcpTh %+.2f)\n",
                    cpu[0] - cpu[1], gui[0] - gui[1], session[0] - session[1]);
    std::fflush(stdout);
    if (skeleton) {
        const std::string key = fast ? "skeleton: " : "skeleton, normal: ";
        f.push_back({key + "program, CPU % per program", cpu[0]});
        f.push_back({key + "skeleton, CPU % per program", cpu[1]});
        f.push_back({key + "program - skeleton, CPU %", cpu[0] - cpu[1]});
        f.push_back({key + "program - skeleton, GUI thread %", gui[0] - gui[1]});
        f.push_back({key + "program - skeleton, TClntTcpTh %", session[0] - session[1]});
    } else {
        f.push_back({"versus: this build, CPU % per program", cpu[0]});
        f.push_back({"versus: other build, CPU % per program", cpu[1]});
        f.push_back({"versus: this / other, CPU", cpu[1] > 0 ? cpu[0] / cpu[1] : 0.0});
        f.push_back({"versus: this build, GUI thread %", gui[0]});
        f.push_back({"versus: other build, GUI thread %", gui[1]});
        f.push_back({"versus: this build, TClntTcpTh %", session[0]});
        f.push_back({"versus: other build, TClntTcpTh %", session[1]});
    }
    for (Program *p : programs)
        p->stop();
    return true;
}

const char *Target(const std::string &name)
{
    static const std::map<std::string, const char *> targets = {
        {"normal: CPU, % of one core", "<= 1"},
        {"fast: CPU, % of one core", "<= 3"},
        {"eight fast: total CPU, % of one core", "<= 25"},
        {"normal: p99 - (interval + IdleSleep), ms", "<= 1"},
        {"fast: p99 - (interval + IdleSleep), ms", "<= 1"},
        {"eight fast: p99 - (interval + IdleSleep), ms", "<= 1"},
        {"fast + graph: GUI probe p99, ms", "< 2"},
    };
    const auto it = targets.find(name);
    return it == targets.end() ? "" : it->second;
}

}   // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int seconds = 20, runs = 1;
    QStringList scenarios;
    QString other;
    const QStringList args = app.arguments().mid(1);
    int number = 0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        bool ok = false;
        const int v = a.toInt(&ok);
        if (ok && v > 0) {
            (number++ == 0 ? seconds : runs) = v;
        } else if (a == QLatin1String("normal") || a == QLatin1String("fast") || a == QLatin1String("eight")
                   || a == QLatin1String("skeleton")) {
            scenarios << a;
        } else if (a == QLatin1String("--versus") && i + 1 < args.size()) {
            other = QFileInfo(args.at(++i)).absoluteFilePath();
        } else {
            std::fprintf(stderr, "usage: bench_window_cpu [seconds] [runs] [normal] [fast] [eight] [skeleton] "
                                 "[--versus <other vardix>]\n");
            return 2;
        }
    }
    if (!other.isEmpty() && !QFileInfo(other).isExecutable()) {
        std::fprintf(stderr, "bench_window_cpu: %s is no program\n", qPrintable(other));
        return 2;
    }
    if (scenarios.isEmpty() && other.isEmpty())
        scenarios = {QStringLiteral("normal"), QStringLiteral("fast"), QStringLiteral("eight"),
                     QStringLiteral("skeleton")};
    if (!OnlyLoopbackNetwork()) {
        std::fprintf(stderr, "bench_window_cpu: run it inside a private network namespace (see README, Benchmarks)\n");
        return 2;
    }
    const QString binary = QFileInfo(app.applicationDirPath() + QStringLiteral("/../vardix")).absoluteFilePath();
    if (!QFileInfo(binary).isExecutable()) {
        std::fprintf(stderr, "bench_window_cpu: %s is missing: build the target vardix too\n", qPrintable(binary));
        return 2;
    }
    const QString skeletonBinary = app.applicationDirPath() + QStringLiteral("/poll_skeleton");
    if (scenarios.contains(QLatin1String("skeleton")) && !QFileInfo(skeletonBinary).isExecutable()) {
        std::fprintf(stderr, "bench_window_cpu: %s is missing: build the target poll_skeleton too\n",
                     qPrintable(skeletonBinary));
        return 2;
    }
    std::printf("bench_window_cpu: %s, windows of %d s, %d run(s), %d CPUs\n", qPrintable(binary), seconds, runs,
                int(sysconf(_SC_NPROCESSORS_ONLN)));
    std::fflush(stdout);

    std::vector<Figures> all;
    for (int run = 1; run <= runs; ++run) {
        std::printf("\n=== run %d of %d ===\n", run, runs);
        Figures f;
        bool ok = true;
        if (scenarios.contains(QLatin1String("normal")))
            ok = ok && RunSingle(binary, false, seconds, f);
        if (scenarios.contains(QLatin1String("fast")))
            ok = ok && RunSingle(binary, true, seconds, f);
        if (scenarios.contains(QLatin1String("eight")))
            ok = ok && RunSideBySide(binary, seconds, f);
        if (scenarios.contains(QLatin1String("skeleton"))) {
            ok = ok && RunVersus(binary, skeletonBinary, true, true, seconds, f);
            ok = ok && RunVersus(binary, skeletonBinary, true, false, seconds, f);
        }
        if (!other.isEmpty())
            ok = ok && RunVersus(binary, other, false, true, seconds, f);
        if (!ok)
            return 1;
        all.push_back(f);
    }

    std::printf("\n=== summary: %d run(s) of %d s windows ===\n", runs, seconds);
    std::printf("%-50s %8s", "figure", "target");
    for (int run = 1; run <= runs; ++run)
        std::printf("  run %-4d", run);
    std::printf("  %8s %8s\n", "min", "median");
    for (size_t i = 0; i < all.front().size(); ++i) {
        const std::string &name = all.front()[i].first;
        std::vector<double> v;
        std::printf("%-50s %8s", name.c_str(), Target(name));
        for (const Figures &f : all) {
            const double x = i < f.size() ? f[i].second : 0.0;
            v.push_back(x);
            std::printf("  %8.2f", x);
        }
        std::sort(v.begin(), v.end());
        const double median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        std::printf("  %8.2f %8.2f\n", v.front(), median);
    }
    return 0;
}
