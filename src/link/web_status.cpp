#include "link/web_status.h"

#include "core/text_formats.h"
#include "core/thread_annotations.h"
#include "link/block_socket.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QObject>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace WebStatus {

namespace {

// Position of sub in s counted from 1; 0 when absent.
qsizetype pos(const QByteArray &sub, const QByteArray &s)
{
    return s.indexOf(sub) + 1;
}

// count bytes of s from position p (counted from 1; positions below 1 start
// at the first byte). Never reads outside s.
QByteArray copy(const QByteArray &s, qsizetype p, qsizetype count)
{
    const qsizetype start = p < 1 ? 0 : p - 1;
    if (count <= 0 || start >= s.size())
        return {};
    return s.mid(start, count);
}

}   // namespace

QByteArray RequestBytes()
{
    return QByteArrayLiteral("GET /cgi-bin/getMeasurements.cgi HTTP/1.1\n\n");
}

QString ErrorText(int code)
{
    return QStringLiteral("Web communication socket error: ") + QString::number(code);
}

QByteArray JoinPieces(const QList<QByteArray> &pieces)
{
    QByteArray text;
    for (const QByteArray &p : pieces) {
        text += p;
        text += ';';
    }
    return text;
}

QByteArray CleanPage(const QByteArray &text)
{
    QByteArray t = text;
    t.replace("  ", " ");
    t.replace("  ", " ");
    t.replace('\r', ';');
    t.replace('\n', ';');
    t.replace(";;", ";");
    return t;
}

QByteArray TagValue(const QByteArray &cleaned, const QByteArray &tag)
{
    const QByteArray block = copy(cleaned, pos(tag, cleaned), 100);
    const QByteArray window = copy(block, pos(QByteArrayLiteral("<value>"), block), 20);
    const qsizetype close = pos(QByteArrayLiteral("</value>"), window);
    return copy(window, 8, close - 8);
}

QByteArray Uptime(const QByteArray &cleaned)
{
    const QByteArray block = copy(cleaned, pos(QByteArrayLiteral("<onlinetime>"), cleaned), 160);
    const QByteArray window = copy(block, pos(QByteArrayLiteral("<printas>"), block), 60);
    const qsizetype close = pos(QByteArrayLiteral("</printas>"), window);
    return copy(window, 10, close - 10);
}

std::int32_t Indicators(const QByteArray &cleaned)
{
    if (pos(QByteArrayLiteral("<indicators>"), cleaned) <= 10)
        return -1;
    // A flag counts when it stands anywhere after the 10th byte: the search
    // starts there, so an earlier occurrence does not hide a later one.
    const auto after10 = [&](const QByteArray &flag) { return cleaned.indexOf(flag, 10) >= 0; };
    std::int32_t bits = 0;
    if (after10(QByteArrayLiteral("<SYSERR>")))
        bits += 1;
    if (after10(QByteArrayLiteral("<ETH>")))
        bits += 2;
    if (after10(QByteArrayLiteral("<INTERF>")))
        bits += 4;
    return bits;
}

QString StatusLine(const QByteArray &temp, const QByteArray &fan, const QByteArray &vac, const QByteArray &uptime)
{
    QByteArray line = QByteArrayLiteral("Temp: ") + temp
                      + QByteArrayLiteral("\xC2\xB0"
                                          "C")
                      + QByteArrayLiteral("  Fan: ") + fan + QByteArrayLiteral(" rpm") + QByteArrayLiteral("  Mains: ")
                      + vac + QByteArrayLiteral(" VAC") + QByteArrayLiteral("  Uptime:") + uptime;
    // The values come from the unit's page: no control or format character
    // of theirs (a right-to-left override would turn the rest of the label
    // around) reaches the label or the clipboard.
    return PlainOutsideText(QString::fromUtf8(line));
}

Result ResultFromPage(const QByteArray &joined)
{
    const QByteArray t = CleanPage(joined);
    Result r;
    r.text = StatusLine(TagValue(t, QByteArrayLiteral("<system>")), TagValue(t, QByteArrayLiteral("<fan>")),
                        TagValue(t, QByteArrayLiteral("<vac>")), Uptime(t));
    r.indicators = Indicators(t);
    r.error = 0;
    return r;
}

Result ResultFromError(int code)
{
    Result r;
    r.text = ErrorText(code);
    r.error = code;
    return r;
}

}   // namespace WebStatus

// ---------------------------------------------------------------------------
// The reader
// ---------------------------------------------------------------------------

namespace {

// A hook call on its way from a worker to the reader's thread. The posted
// event is the token of the hand-off: Qt's queue synchronises in a way
// ThreadSanitizer does not see.
class HookEvent : public QEvent
{
public:
    static QEvent::Type kind()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    explicit HookEvent(std::function<void()> f) : QEvent(kind()), fn(std::move(f)) {}
    // Also when the event is dropped unhandled (the reader went away).
    ~HookEvent() override { HappensAfter(this); }
    std::function<void()> fn;
};

class HookContext : public QObject
{
public:
    bool event(QEvent *e) override
    {
        // Marked before the type is read: the event was made on a worker
        // (the mark costs nothing for any other event).
        HappensAfter(e);
        if (e->type() != HookEvent::kind())
            return QObject::event(e);
        if (const auto &fn = static_cast<HookEvent *>(e)->fn)
            fn();
        return true;
    }
};

}   // namespace

struct WebStatusReader::Shared {
    std::mutex m;
    std::condition_variable idle;
    // Under m:
    bool busy = false;
    bool releasePending = false;
    std::unique_ptr<TBlockSocket> socket;
    int workers = 0;
    QObject *context = nullptr;   // lives on the reader's thread; null once the reader is gone
    // Belongs to the reader's owner: null once the reader is gone (a worker
    // may outlive the reader and its owner).
    std::atomic<std::uint32_t> *pollTicks = nullptr;

    std::atomic<bool> abort{false};
    Hooks hooks;
    Limits limits;

    // Queues fn to the reader's thread; dropped when the reader is gone.
    void deliver(std::function<void()> fn)
    {
        std::lock_guard<std::mutex> l(m);
        if (!context)
            return;
        auto *event = new HookEvent(std::move(fn));
        HappensBefore(event);
        QCoreApplication::postEvent(context, event);
    }
};

namespace {

using Clock = std::chrono::steady_clock;
using SharedPtr = std::shared_ptr<WebStatusReader::Shared>;

std::int64_t msSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

void logLine(const SharedPtr &s, const QString &line)
{
    s->deliver([s, line] {
        if (s->hooks.log)
            s->hooks.log(line);
    });
}

void publish(const SharedPtr &s, const WebStatus::Result &r)
{
    s->deliver([s, r] {
        if (s->hooks.publish)
            s->hooks.publish(r);
    });
}

// Clears the busy flag when the request ends, however it ends, and releases
// the socket when a disconnect asked for it meanwhile.
struct BusyGuard {
    WebStatusReader::Shared &s;
    ~BusyGuard()
    {
        std::lock_guard<std::mutex> l(s.m);
        if (s.releasePending) {
            s.socket.reset();
            s.releasePending = false;
        }
        s.busy = false;
    }
};

// One bounded read of the page.
class PageRead
{
public:
    PageRead(TBlockSocket &sock, const WebStatusLimits &lim, const std::atomic<bool> &abort)
        : m_sock(sock), m_lim(lim), m_abort(abort), m_t0(Clock::now())
    {}

    enum class End { Normal, Eof, Error, SizeCap, TimeCap, Aborted };

    End run()
    {
        take(m_lim.firstWaitMs);
        for (;;) {
            if (m_ended != End::Normal)
                return m_ended;
            sleep(m_lim.pauseMs);
            if (m_ended != End::Normal)
                return m_ended;
            take(m_lim.moreWaitMs);
            if (m_ended != End::Normal)
                return m_ended;
            if (!m_sock.canRead(0))
                return m_sock.peerClosed() ? End::Eof : End::Normal;
        }
    }

    QList<QByteArray> pieces;

private:
    std::int64_t timeLeft() const { return m_lim.maxReadMs - msSince(m_t0); }

    bool stopNow()
    {
        if (m_abort.load()) {
            m_ended = End::Aborted;
            return true;
        }
        if (timeLeft() <= 0) {
            m_ended = End::TimeCap;
            return true;
        }
        return false;
    }

    void sleep(int ms)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (!stopNow() && Clock::now() < until)
            std::this_thread::sleep_for(std::min<Clock::duration>(until - Clock::now(), std::chrono::milliseconds(20)));
    }

    // Waits up to ms for data and takes what has arrived (possibly nothing).
    void take(int ms)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (stopNow())
                return;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            const int slice = static_cast<int>(std::clamp<std::int64_t>(std::min(left, timeLeft()), 0, 50));
            if (m_sock.canRead(slice))
                break;
            if (m_sock.peerClosed()) {
                pieces << QByteArray();
                m_ended = End::Eof;
                return;
            }
            if (left <= 0) {
                pieces << QByteArray();   // nothing came in time
                return;
            }
        }
        QByteArray got = m_sock.recvPacket(0);
        if (got.isEmpty()) {
            pieces << QByteArray();
            const int e = m_sock.lastError();
            if (m_sock.peerClosed())
                m_ended = End::Eof;
            else if (e != 0 && e != TBlockSocket::ErrTimedOut)
                m_ended = End::Error;
            return;
        }
        if (m_total + got.size() >= m_lim.maxBytes) {
            got.truncate(m_lim.maxBytes - m_total);
            m_ended = End::SizeCap;
        }
        m_total += got.size();
        pieces << got;
    }

    TBlockSocket &m_sock;
    const WebStatusLimits &m_lim;
    const std::atomic<bool> &m_abort;
    Clock::time_point m_t0;
    qsizetype m_total = 0;
    End m_ended = End::Normal;
};

void readWebStatus(const SharedPtr &s, const QString &host, const QString &port)
{
    TBlockSocket *sock = nullptr;
    bool created = false;
    {
        std::lock_guard<std::mutex> l(s->m);
        if (s->pollTicks)
            s->pollTicks->store(0);
        if (s->busy) {
            sock = nullptr;
        } else {
            s->busy = true;
            if (!s->socket) {
                s->socket = std::make_unique<TBlockSocket>();
                // 1.2 s asked for; the system counts whole seconds.
                s->socket->setLinger(true, 1000);
                created = true;
            }
            sock = s->socket.get();
        }
    }
    if (!sock) {
        logLine(s, QString::fromLatin1(WebStatus::ConflictText));
        return;
    }
    BusyGuard guard{*s};
    if (created)
        logLine(s, QString::fromLatin1(WebStatus::CreatedText));

    if (!sock->connectTo(host, port, s->limits.connectTimeoutMs, &s->abort)) {
        int code = sock->lastError();
        if (code == 0)
            code = TBlockSocket::ErrNotConnected;
        logLine(s, WebStatus::ErrorText(code));
        {
            std::lock_guard<std::mutex> l(s->m);
            s->socket.reset();
            s->releasePending = false;
        }
        publish(s, WebStatus::ResultFromError(code));
        return;
    }

    sock->sendBytes(WebStatus::RequestBytes(), s->limits.sendTimeoutMs);
    PageRead read(*sock, s->limits, s->abort);
    const PageRead::End end = read.run();
    sock->close();

    if (end == PageRead::End::SizeCap)
        logLine(s, QStringLiteral("Web status page cut at %1 bytes.").arg(s->limits.maxBytes));
    else if (end == PageRead::End::TimeCap)
        logLine(s, QStringLiteral("Web status page cut after %1 ms.").arg(s->limits.maxReadMs));

    publish(s, WebStatus::ResultFromPage(WebStatus::JoinPieces(read.pieces)));
}

}   // namespace

WebStatusReader::WebStatusReader(Hooks hooks, std::atomic<std::uint32_t> *pollTicks, Limits limits)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->hooks = std::move(hooks);
    m_shared->pollTicks = pollTicks;
    m_shared->limits = limits;
    m_shared->context = new HookContext;
}

WebStatusReader::~WebStatusReader()
{
    // No wait here (this is the GUI thread): a worker still running owns the
    // shared state with its socket, stops at its next look at the abort flag,
    // and reaches neither the hooks (no context to deliver to) nor the tick
    // count of the owner any more. Deleting the context drops the hooks it
    // has already queued.
    m_shared->abort = true;
    QObject *context = nullptr;
    {
        std::lock_guard<std::mutex> l(m_shared->m);
        context = m_shared->context;
        m_shared->context = nullptr;
        m_shared->pollTicks = nullptr;
    }
    delete context;
}

bool WebStatusReader::start(const QString &host, const QString &port, bool isPscEth)
{
    if (isPscEth)
        return false;
    // The count restarts as the request is handed over too: a worker that is
    // slow to start must not let the next timer tick ask a second time.
    {
        std::lock_guard<std::mutex> l(m_shared->m);
        if (m_shared->pollTicks)
            m_shared->pollTicks->store(0);
        ++m_shared->workers;
    }
    SharedPtr s = m_shared;
    try {
        std::thread([s, host, port] {
            try {
                readWebStatus(s, host, port);
            } catch (...) {
                // Nothing may leave the worker; the guard has cleared the busy flag.
            }
            std::lock_guard<std::mutex> l(s->m);
            --s->workers;
            s->idle.notify_all();
        }).detach();
    } catch (...) {
        std::lock_guard<std::mutex> l(m_shared->m);
        --m_shared->workers;
        return false;
    }
    return true;
}

void WebStatusReader::releaseSocket()
{
    std::lock_guard<std::mutex> l(m_shared->m);
    if (m_shared->busy)
        m_shared->releasePending = true;
    else
        m_shared->socket.reset();
}

bool WebStatusReader::busy() const
{
    std::lock_guard<std::mutex> l(m_shared->m);
    return m_shared->busy;
}

bool WebStatusReader::hasSocket() const
{
    std::lock_guard<std::mutex> l(m_shared->m);
    return m_shared->socket != nullptr;
}

int WebStatusReader::runningWorkers() const
{
    std::lock_guard<std::mutex> l(m_shared->m);
    return m_shared->workers;
}

bool WebStatusReader::waitIdle(int ms) const
{
    std::unique_lock<std::mutex> l(m_shared->m);
    return m_shared->idle.wait_for(l, std::chrono::milliseconds(ms), [this] { return m_shared->workers == 0; });
}
