/*
 * Simulates a SCPI power supply that serves one TCP connection at a time on a loopback listener,
 * all on one serving thread. serve accepts a connection and hands it to handleClient, which reads
 * one line per read with the kernel's receive stamp, records the line and its time under lock_,
 * and answers through answerLine and answerOne; these read and change cfg_ and the unit state.
 * Misbehaviour is applied from a copy of the configuration taken for each line. The test thread
 * shares lines, times, errors and configuration through lock_ and reads counters through atomics,
 * and a wake pipe interrupts the thread's poll for stop and dropClient.
 */
#include "fakeunit.h"
#include "loopback_listener.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

namespace {

// Monotonic clock in microseconds; line times and the watchdog both use it, so a change of the
// wall clock moves neither.
std::int64_t nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t nowMs()
{
    return nowUs() / 1000;
}

// Reads at most len bytes and gives the kernel's receive time of the last
// segment read, on the steady clock of nowUs(). On loopback the kernel stamps
// a segment while the sender's write is still running, so the stamp is the
// time of the program's send, however late this thread gets to read it. -1
// as the stamp when the kernel gave none.
ssize_t recvStamped(int fd, char *buf, size_t len, std::int64_t &stampUs)
{
    stampUs = -1;
    iovec iov{buf, len};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t got = ::recvmsg(fd, &msg, 0);
    if (got <= 0)
        return got;
    for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec ts;
            std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
            // An all-zero stamp means the kernel gave none, so the stamp stays -1.
            if (ts.tv_sec == 0 && ts.tv_nsec == 0)
                break;
            // The kernel stamps on the realtime clock, so the stamp's age is measured there and
            // then subtracted from the steady now. Example: realtime now 100.000300 s and stamp
            // 100.000100 s give an age of 200 µs, so the stamp becomes nowUs() - 200. Clamping the
            // age at 0 keeps a realtime step backwards from putting the stamp after now.
            timespec real;
            ::clock_gettime(CLOCK_REALTIME, &real);
            const std::int64_t ageUs = (std::int64_t(real.tv_sec) - ts.tv_sec) * 1000000
                                       + (std::int64_t(real.tv_nsec) - ts.tv_nsec) / 1000;
            stampUs = nowUs() - std::max<std::int64_t>(0, ageUs);
            break;
        }
    }
    return got;
}

void sleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Loops over partial sends and retries on EINTR. MSG_NOSIGNAL turns a closed peer into an error
// rather than SIGPIPE, and any other error returns false.
bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

// Recognises the periodic poll by its three leading queries; only these lines count in polls_ and
// trigger the poll misbehaviours.
bool isPollLine(const QString &line)
{
    return line.startsWith(QLatin1String("syst:com:wat?;meas:volt?;meas:curr?"));
}

}   // namespace

// The name is matched without regard to case. Any other name, "plain" included, returns the
// default configuration; each preset overrides only the fields it sets.
FakeUnitConfig FakeUnit::preset(const QString &model)
{
    FakeUnitConfig c;
    const QString m = model.toLower();
    if (m == QLatin1String("cp")) {
        c.idn = QStringLiteral("DUVAV DIDIVUZARIZ,MDL-CP-60-40,4321,P0301");
        c.maxVolt = QStringLiteral("60.000");
        c.maxAmp = QStringLiteral("40.000");
        c.maxPow = QStringLiteral("2400.000");
        c.negPowMax = QStringLiteral("-2400.000");
        c.negAmpMax = QStringLiteral("-40.000");
        c.interfaces = QStringLiteral("DIGIO;NONE;NONE;NONE");
    } else if (m == QLatin1String("psc")) {
        c.idn = QStringLiteral("DUVAV DIDIVUZARIZ,PSC-ETH 70-34,555,P0100");
        c.maxVolt = QStringLiteral("70.000");
        c.maxAmp = QStringLiteral("34.000");
    } else if (m == QLatin1String("p150") || m == QLatin1String("p300")) {
        // The model name goes into the identification in upper case, e.g. "p150" gives "...
        // PSC-ETH P150 60-40 ...".
        c.idn = QStringLiteral("DUVAV DIDIVUZARIZ,PSC-ETH %1 60-40,556,P0100").arg(m.toUpper());
        c.maxVolt = QStringLiteral("60.000");
        c.maxAmp = QStringLiteral("40.000");
    } else if (m == QLatin1String("wrong")) {
        // An identification of another maker.
        c.idn = QStringLiteral("ACME INSTRUMENTS,PS-1,99,1.0");
    } else if (m == QLatin1String("silent")) {
        c.silent = true;
    } else if (m == QLatin1String("slave")) {
        c.interfaces = QStringLiteral("MS;NONE;NONE;NONE");
        c.msState = QStringLiteral("SLAVE");
    }
    return c;
}

FakeUnit::FakeUnit(FakeUnitConfig cfg) : cfg_(std::move(cfg)) {}

FakeUnit::~FakeUnit()
{
    stop();
}

bool FakeUnit::start(int port)
{
    // A backlog of 4; a second connection waits there while the first is served, because the
    // serving thread handles one client at a time.
    listenFd_ = OpenLoopbackListener(port, 4, &port_);
    if (listenFd_ < 0)
        return false;
    // Accepted connections inherit the receive stamps; setting them on the
    // listener also makes the kernel stamp a line that arrives before the
    // connection is accepted.
    int on = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    if (::pipe2(wakePipe_, O_CLOEXEC) != 0)
        return false;
    // Reset so that a unit stopped earlier can be started again.
    stop_ = false;
    thread_ = std::thread([this] { serve(); });
    return true;
}

void FakeUnit::stop()
{
    // Does nothing when the thread never started.
    StopLoopbackServer(stop_, thread_, listenFd_, wakePipe_);
}

QStringList FakeUnit::lines() const
{
    std::lock_guard<std::mutex> l(lock_);
    // A list of the caller's own rather than a shared copy: once the caller
    // drops a shared copy, the serving thread grows the list in place after
    // reading Qt's share count without ordering, which the thread checker
    // rightly reports against the caller's earlier reads.
    QStringList copy;
    copy.reserve(lines_.size());
    for (const QString &line : lines_)
        copy.append(line);
    return copy;
}

std::vector<std::int64_t> FakeUnit::lineTimesUs() const
{
    std::lock_guard<std::mutex> l(lock_);
    return times_;
}

void FakeUnit::clearLines()
{
    std::lock_guard<std::mutex> l(lock_);
    lines_.clear();
    times_.clear();
}

std::int64_t FakeUnit::cpuTimeUs()
{
    // 0 when no thread runs or its CPU clock cannot be obtained.
    if (!thread_.joinable())
        return 0;
    clockid_t cid;
    if (pthread_getcpuclockid(thread_.native_handle(), &cid) != 0)
        return 0;
    timespec ts{};
    clock_gettime(cid, &ts);
    return std::int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void FakeUnit::dropClient()
{
    // The flag is set before the wake byte, so handleClient sees it when poll returns. Without a
    // client, serve drains the byte and the flag stays set until handleClient clears it at the
    // next connection.
    dropRequested_ = true;
    const char c = 'd';
    [[maybe_unused]] ssize_t n = ::write(wakePipe_[1], &c, 1);
}

void FakeUnit::pushError(const QString &e)
{
    std::lock_guard<std::mutex> l(lock_);
    errors_.push_back(e);
}

void FakeUnit::serve()
{
    while (!stop_) {
        pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        // The 100 ms timeout makes the loop recheck stop_ even without a wake.
        if (::poll(p, 2, 100) <= 0)
            continue;
        // A wake only drains the pipe; the loop then rechecks stop_.
        if (p[1].revents & POLLIN) {
            char buf[16];
            [[maybe_unused]] ssize_t n = ::read(wakePipe_[0], buf, sizeof buf);
            continue;
        }
        if (p[0].revents & POLLIN) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
            // Each connection starts with remote off, the watchdog disarmed and no stall deadline;
            // output_, polls_, the error queue and the recorded lines carry over between
            // connections.
            ++connections_;
            {
                std::lock_guard<std::mutex> l(lock_);
                remote_ = false;
                watchdogArmed_ = false;
                stallUntilMs_ = -1;
            }
            // Published for clientConnected while the connection is served on this thread.
            clientFd_ = fd;
            handleClient(fd);
            clientFd_ = -1;
            ::close(fd);
        }
    }
}

// Returns on peer close, read or write error, a drop request, stop, or a misbehaviour that closes;
// serve closes the descriptor afterwards.
void FakeUnit::handleClient(int fd)
{
    QByteArray buffer;
    int linesHere = 0;
    // Discards a drop requested while no client was connected.
    dropRequested_ = false;
    while (!stop_) {
        bool reading = true;
        {
            std::lock_guard<std::mutex> l(lock_);
            // Read each round, so a test can hang the unit mid-connection through modify.
            reading = !cfg_.stopReading;
        }
        // With no events requested, poll still reports POLLHUP and POLLERR, which ends a hung
        // connection once the peer leaves.
        pollfd p[2] = {{fd, short(reading ? POLLIN : 0), 0}, {wakePipe_[0], POLLIN, 0}};
        // The 20 ms timeout sets how finely the watchdog is checked.
        const int n = ::poll(p, 2, 20);
        {
            // Watchdog: no command for the armed time switches the output off.
            std::lock_guard<std::mutex> l(lock_);
            // Checked each round, timeouts included; lastCommandMs_ moves with every received
            // line. Example: armed with 500 ms, last line at 1000 ms, the check at 1520 ms
            // switches output off and disarms, and watchdogExpired_ stays set until the watchdog
            // is armed again.
            if (watchdogArmed_ && nowMs() - lastCommandMs_ > watchdogMs_) {
                watchdogExpired_ = true;
                watchdogArmed_ = false;
                output_ = false;
            }
        }
        if (n <= 0)
            continue;
        if (p[1].revents & POLLIN) {
            char b[16];
            [[maybe_unused]] ssize_t r = ::read(wakePipe_[0], b, sizeof b);
            // A stop wake leaves the flag false, so the loop goes on to its stop_ check and ends.
            if (dropRequested_.exchange(false))
                return;
            continue;
        }
        if (!reading) {
            if (p[0].revents & (POLLHUP | POLLERR))
                return;   // the peer has gone
            continue;
        }
        // One line per read, up to and including its LF: the read's stamp
        // is then the arrival of the segment that ended the line.
        char chunk[4096];
        // Peeks without consuming to find the line end, so the following read takes exactly one
        // line and its stamp belongs to that line.
        const ssize_t seen = ::recv(fd, chunk, sizeof chunk, MSG_PEEK | MSG_DONTWAIT);
        if (seen == 0)
            return;
        if (seen < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return;
        }
        const void *lf = std::memchr(chunk, '\n', size_t(seen));
        // Example: peeked "abc\nde" gives want 4. Without an LF everything seen is read, and the
        // line's stamp is that of the later read that brings the LF.
        const size_t want = lf ? size_t(static_cast<const char *>(lf) - chunk) + 1 : size_t(seen);
        std::int64_t stampUs = -1;
        const ssize_t got = recvStamped(fd, chunk, want, stampUs);
        if (got <= 0)
            return;
        buffer.append(chunk, got);
        int nl;
        while ((nl = buffer.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(buffer.left(nl));
            buffer.remove(0, nl + 1);
            FakeUnitConfig c;
            {
                std::lock_guard<std::mutex> l(lock_);
                lines_ << line;
                // Falls back to the current time when the kernel gave no stamp.
                times_.push_back(stampUs >= 0 ? stampUs : nowUs());
                lastCommandMs_ = nowMs();
                // One copy of the configuration per line, so the rest of the handling sees
                // consistent settings without holding the lock through sleeps and writes.
                c = cfg_;
            }
            // Counts lines per connection: with closeAfterLines 2, the third line is recorded and
            // the connection closes without an answer.
            if (c.closeAfterLines >= 0 && ++linesHere > c.closeAfterLines)
                return;
            QString answer;
            bool garbage = false;
            if (isPollLine(line)) {
                // polls_ counts across all connections and includes the poll that closes; with
                // closeAfterPolls 3 the fourth poll closes.
                const int count = ++polls_;
                if (c.closeAfterPolls >= 0 && count > c.closeAfterPolls)
                    return;
                // With stallMs 0 or less every poll from then on is unanswered. Otherwise the
                // first stalled poll sets a deadline and polls after it are answered again; the
                // deadline is cleared only by a new connection.
                if (c.stallAfterPolls >= 0 && count > c.stallAfterPolls) {
                    std::lock_guard<std::mutex> l(lock_);
                    if (c.stallMs <= 0)
                        continue;
                    if (stallUntilMs_ < 0)
                        stallUntilMs_ = nowMs() + c.stallMs;
                    if (nowMs() < stallUntilMs_)
                        continue;
                }
                // Decrements the live count, not the copy, so a count given through modify is used
                // up one poll at a time.
                if (c.garbagePolls > 0) {
                    std::lock_guard<std::mutex> l(lock_);
                    --cfg_.garbagePolls;
                    garbage = true;
                }
            }
            // The line is still answered normally first, so its commands take effect even when the
            // reply is replaced.
            answer = answerLine(line);
            if (garbage)
                answer = QStringLiteral("#garbage;x1;--;?;!!");
            // A line with no recognised query yields an empty answer and nothing is sent.
            if (c.silent || answer.isEmpty())
                continue;
            // A late reply with lateReplyMs below 0 is never sent; the sleeps block this thread,
            // so nothing is read and the watchdog is not checked meanwhile.
            const bool late = !c.lateReplyTo.isEmpty() && line.startsWith(c.lateReplyTo);
            if (late && c.lateReplyMs < 0)
                continue;
            sleepMs(c.replyDelayMs);
            if (late)
                sleepMs(c.lateReplyMs);
            const QByteArray out = answer.toUtf8() + '\n';
            bool split = false;
            // The copy only gates the check; the live count is decremented under the lock.
            if (c.splitReplies > 0) {
                std::lock_guard<std::mutex> l(lock_);
                if (cfg_.splitReplies > 0) {
                    --cfg_.splitReplies;
                    split = true;
                }
            }
            // Example: a 9-byte reply goes out as 4 bytes, then 5 bytes splitGapMs later.
            if (split && out.size() > 1) {
                const qsizetype half = out.size() / 2;
                if (!writeAll(fd, out.left(half)))
                    return;
                sleepMs(c.splitGapMs);
                if (!writeAll(fd, out.mid(half)))
                    return;
            } else if (!writeAll(fd, out)) {
                return;
            }
            // The same bytes go out again after twiceGapMs.
            if (!c.twiceReplyTo.isEmpty() && line.startsWith(c.twiceReplyTo)) {
                sleepMs(c.twiceGapMs);
                if (!writeAll(fd, out))
                    return;
            }
        }
    }
}

// Splits the line on ';' and joins the answers to its queries in order, e.g. "outp 1;meas:volt?"
// gives "12.345" with the default configuration; commands add no field.
QString FakeUnit::answerLine(const QString &line)
{
    QStringList answers;
    const QStringList cmds = line.split(u';');
    for (const QString &cmd : cmds) {
        bool isQuery = false;
        const QString a = answerOne(cmd, isQuery);
        if (isQuery)
            answers << a;
    }
    return answers.join(u';');
}

QString FakeUnit::answerOne(const QString &cmdIn, bool &isQuery)
{
    // The lock is held for the whole command, so configuration reads and state changes do not
    // interleave with modify.
    std::lock_guard<std::mutex> l(lock_);
    const QString cmd = cmdIn.trimmed();
    const QString lc = cmd.toLower();
    isQuery = lc.endsWith(u'?');
    // An empty piece, such as after a trailing ';', is neither a query nor an error.
    if (lc.isEmpty())
        return {};
    const FakeUnitConfig &c = cfg_;
    auto yes = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    if (isQuery) {
        if (lc == QLatin1String("*idn?"))
            return c.idn;
        if (lc == QLatin1String("*pud?"))
            return c.pud;
        if (lc == QLatin1String("system:warning?"))
            return c.warning;
        if (lc == QLatin1String("system:interface:type all?"))
            return c.interfaces;
        if (lc == QLatin1String("syst:int:mas:set state?"))
            return c.msState;
        if (lc == QLatin1String("syst:int:mas:sta units?"))
            return c.msUnits;
        if (lc == QLatin1String("syst:int:mas:sta id?"))
            return c.msId;
        if (lc == QLatin1String("syst:int:mas:sta error?"))
            return c.msError;
        if (lc == QLatin1String("sour:volt:max?"))
            return c.maxVolt;
        if (lc == QLatin1String("sour:curr:max?"))
            return c.maxAmp;
        if (lc == QLatin1String("sour:pow:max?"))
            return c.maxPow;
        if (lc == QLatin1String("sour:pow:neg:max?"))
            return c.negPowMax;
        if (lc == QLatin1String("sour:curr:neg:max?"))
            return c.negAmpMax;
        // Each sink query reports one bit of sink.
        if (lc == QLatin1String("syst:pow present?"))
            return yes(c.sink & 1);
        if (lc == QLatin1String("syst:pow enable?"))
            return yes(c.sink & 2);
        if (lc == QLatin1String("syst:pow rsd?"))
            return yes(c.sink & 4);
        if (lc == QLatin1String("syst:pow interlock?"))
            return yes(c.sink & 8);
        if (lc == QLatin1String("syst:pow output?"))
            return yes(c.sink & 16);
        if (lc == QLatin1String("syst:lim:vol?"))
            return c.limVol;
        if (lc == QLatin1String("syst:lim:cur?"))
            return c.limCur;
        if (lc == QLatin1String("syst:lim:cur:neg?"))
            return c.limCurNeg;
        if (lc == QLatin1String("syst:lim:pow?"))
            return c.limPow;
        if (lc == QLatin1String("syst:lim:pow:neg?"))
            return c.limPowNeg;
        // The error queue is first in, first out; empty gives "0,No error".
        if (lc == QLatin1String("syst:err?")) {
            if (errors_.empty())
                return QStringLiteral("0,No error");
            const QString e = errors_.front();
            errors_.erase(errors_.begin());
            return e;
        }
        if (lc == QLatin1String("prog:cat?"))
            return c.catalog;
        if (lc == QLatin1String("prog:sel:nam?"))
            return c.selName;
        // Example: seqState "RUN" with seqStep 3 gives "RUN,3".
        if (lc == QLatin1String("prog:sel:sta?"))
            return c.seqStep >= 0 ? c.seqState + u',' + QString::number(c.seqStep) : c.seqState;
        // 0 while the watchdog is disarmed.
        if (lc == QLatin1String("syst:com:wat?"))
            return QString::number(watchdogArmed_ ? watchdogMs_ : 0);
        if (lc == QLatin1String("meas:volt?"))
            return c.volt;
        if (lc == QLatin1String("meas:curr?"))
            return c.amp;
        // With regA "0" and output on, "8192" is answered; any other regA is answered as set.
        if (lc == QLatin1String("stat:reg:a?"))
            return c.regA == QLatin1String("0") && output_ ? QStringLiteral("8192") : c.regA;
        if (lc == QLatin1String("stat:reg:b?"))
            return c.regB;
        // These queries carry a parameter, so they are matched by prefix.
        if (lc.startsWith(QLatin1String("syst:int:dio:inp ")))
            return c.dioIn;
        if (lc.startsWith(QLatin1String("syst:int:ico:int ")))
            return c.icoIn;
        if (lc == QLatin1String("uinp:cond?"))
            return c.uinp;
        if (lc == QLatin1String("syst:dat?"))
            return c.date;
        if (lc == QLatin1String("syst:tim?"))
            return c.time;
        // An unknown query queues an error and is reported as no query, so it adds no field to the
        // reply.
        errors_.push_back(QStringLiteral("-113,Undefined header"));
        isQuery = false;
        return {};
    }
    if (lc == QLatin1String("*rst")) {
        output_ = false;
        remote_ = false;
        return {};
    }
    // Set commands that are accepted silently; only the two cases below change state.
    if (lc == QLatin1String("*cls") || lc.startsWith(QLatin1String("syst:rem:"))
        || lc.startsWith(QLatin1String("syst:int:")) || lc.startsWith(QLatin1String("syst:pow "))
        || lc.startsWith(QLatin1String("sour:")) || lc.startsWith(QLatin1String("prog:sel:nam"))
        || lc.startsWith(QLatin1String("trig")) || lc == QLatin1String("*trg")) {
        // A remote command ending in " rem" sets remote, any other remote command clears it.
        if (lc.startsWith(QLatin1String("syst:rem:")))
            remote_ = lc.endsWith(QLatin1String(" rem"));
        if (lc.startsWith(QLatin1String("prog:sel:nam "))) {
            // The unit selects only a program it holds.
            const QString name = cmd.mid(13);
            if (cfg_.catalog.split(QLatin1Char(';')).contains(name))
                cfg_.selName = name;
        }
        return {};
    }
    if (lc == QLatin1String("output 1") || lc == QLatin1String("outp 1")) {
        output_ = true;
        return {};
    }
    if (lc == QLatin1String("output 0") || lc == QLatin1String("outp 0")) {
        output_ = false;
        return {};
    }
    if (lc.startsWith(QLatin1String("syst:com:wat set,"))) {
        watchdogArmed_ = true;
        // The text after the 17-character prefix, e.g. "syst:com:wat set,500" gives 500. Text that
        // is not a number gives 0, and the watchdog then expires on the first check after the next
        // millisecond.
        watchdogMs_ = lc.mid(17).toInt();
        watchdogExpired_ = false;
        return {};
    }
    if (lc == QLatin1String("syst:com:wat stop")) {
        watchdogArmed_ = false;
        return {};
    }
    if (lc.startsWith(QLatin1String("prog:sel:sta "))) {
        const QString a = lc.mid(13);
        // A state word set by a test that the unit does not know stays.
        const QString &st = cfg_.seqState;
        // The state changes only from STOP, PAUSE or RUN; an unknown argument also leaves it
        // unchanged.
        if (st != QLatin1String("STOP") && st != QLatin1String("PAUSE") && st != QLatin1String("RUN"))
            return {};
        if (a == QLatin1String("stop"))
            cfg_.seqState = QStringLiteral("STOP");
        else if (a == QLatin1String("pause"))
            cfg_.seqState = QStringLiteral("PAUSE");
        else if (a == QLatin1String("continue"))
            cfg_.seqState = QStringLiteral("RUN");
        else if (a == QLatin1String("run")) {
            cfg_.seqState = QStringLiteral("RUN");
            // Records the selected program as the one started.
            cfg_.ranName = cfg_.selName;
        }
        return {};
    }
    if (lc.startsWith(QLatin1String("syst:date "))) {
        // Keeps the original case of the text after the 10-character prefix.
        cfg_.date = cmd.mid(10);
        return {};
    }
    if (lc.startsWith(QLatin1String("syst:time "))) {
        cfg_.time = cmd.mid(10);
        return {};
    }
    // An unknown command queues an error and sends nothing.
    errors_.push_back(QStringLiteral("-113,Undefined header"));
    return {};
}
