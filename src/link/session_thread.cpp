// The session thread: creation, the reports of its link, the log path, the
// early end, and the thread's edge.
#include "link/session_thread.h"

#include "core/router.h"
#include "core/thread_annotations.h"
#include "link/reply_parsers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSet>
#include <exception>
#include <optional>

namespace {
std::atomic<quint64> lastSessionId{0};
std::atomic<int> liveSessions{0};
std::atomic<std::uint64_t> synchronisedTakes{0};
// Every session object that exists (GUI thread and the sessions' own
// constructors and destructors, which run there).
QMutex sessionsLock;
QSet<TClntTcpTh *> sessions;
// Orders a new session's start with an older session's writes of
// Unit.SessionOnline, so that only the newest session ever sets it.
QMutex newestLock;

// A new session becomes the newest one, and no unit is online until it has
// set its own up: a session still ending leaves nothing behind.
quint64 startNewestSession()
{
    QMutexLocker lock(&newestLock);
    Unit.SessionOnline = false;
    return ++lastSessionId;
}
}   // namespace

TClntTcpTh::TClntTcpTh(const QString &host)
    : QThread(nullptr), Status(host), m_id(startNewestSession()),
      m_link([] { return int(Comm.RecvTimeout); }, m_terminate, linkReports())
{
    ++liveSessions;
    {
        QMutexLocker lock(&sessionsLock);
        sessions.insert(this);
    }
    setObjectName(QStringLiteral("TClntTcpTh"));   // the thread's name in the system's tools
    // Deleted on the GUI thread once the thread is finishing (Qt's
    // destructor then waits for the rest of its finish). The hand-off is the
    // router's marked post, made directly on the ending thread: a queued
    // connection would read this object's meta object there after run()
    // marked its end for the thread checker.
    connect(
        this, &QThread::finished, this, [self = this] { Router::postCall([self] { self->deleteLater(); }); },
        Qt::DirectConnection);
}

TClntTcpTh::~TClntTcpTh()
{
    // Deleted on the GUI thread after run() has ended (see the end of run()).
    HappensAfter(this);
    {
        QMutexLocker lock(&sessionsLock);
        sessions.remove(this);
    }
    --liveSessions;
}

void TClntTcpTh::takeDioOutWanted(std::int32_t wanted)
{
    WithSessionLock([&] { m_workDioOutWanted = wanted; });
}

void TClntTcpTh::requestTerminate()
{
    {
        std::lock_guard<std::mutex> lock(m_waitLock);
        m_terminate = true;
        m_waitCond.notify_all();
    }
    NotifySessionWork();
}

quint64 TClntTcpTh::latestSessionId()
{
    return lastSessionId.load();
}
int TClntTcpTh::runningSessions()
{
    return liveSessions.load();
}

bool TClntTcpTh::waitForAllSessions(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Finished sessions delete themselves through deferred deletes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (liveSessions.load() == 0)
            return true;
        if (t.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(1);
    }
}

bool TClntTcpTh::endAllSessions(int waitMs, int afterShutdownMs)
{
    {
        QMutexLocker lock(&sessionsLock);
        for (TClntTcpTh *s : std::as_const(sessions))
            s->requestTerminate();
    }
    // The orderly ends need the GUI thread for their log lines: wait with
    // live events first. Then nobody is left to serve a synchronised call.
    bool gone = waitForAllSessions(waitMs);
    Router::shutdown();
    if (!gone)
        gone = waitForAllSessions(afterShutdownMs);
    return gone;
}

bool TClntTcpTh::isLatest() const
{
    return m_id == lastSessionId.load();
}

void TClntTcpTh::setOnline(bool online)
{
    QMutexLocker lock(&newestLock);
    if (isLatest())
        Unit.SessionOnline = online;
}

std::uint64_t TClntTcpTh::synchronisedTakeCount()
{
    return synchronisedTakes.load();
}

// --------------------------------------------------------------------------
// GUI-thread parts (run through Router::syncCall)
// --------------------------------------------------------------------------

void TClntTcpTh::SyncLogStatus()
{
    if (Status == QLatin1String(";"))
        return;
    if (Comm.LogBuffer->isEmpty())
        *Comm.LogBuffer = Status;
    else
        *Comm.LogBuffer += QStringLiteral("\r\n") + Status;
    Router::sendComm(CC_FLUSH_LOG);
}

void TClntTcpTh::FetchCommand()
{
    WithSessionLock([&] {
        const bool autoOff = Wanted.MeasureAutoOff;
        const std::uint64_t writes = Mailbox.Writes();
        SessionMailbox::Request request = Mailbox->Take(autoOff);
        Command = request.command;
        CommandText = std::move(request.text);
        m_takenAutoOff = autoOff;
        ++synchronisedTakes;
        // Published last: the session thread reads the fields above after it.
        m_takenWrites.store(writes, std::memory_order_release);
    });
}

bool TClntTcpTh::takeWithoutCall()
{
    // Nothing was written since the last take, and the automatic request it
    // left is still the one it would leave now: a take would hand over that
    // request and the same text, and change nothing in the box.
    const std::uint64_t taken = m_takenWrites.load(std::memory_order_acquire);
    if (taken == NeverTaken || Mailbox.Writes() != taken || Wanted.MeasureAutoOff != m_takenAutoOff)
        return false;
    Command = SessionMailbox::AutomaticRequest(m_takenAutoOff);
    return true;
}

// --------------------------------------------------------------------------
// Session-thread helpers
// --------------------------------------------------------------------------

void TClntTcpTh::logLine(const QString &line)
{
    Status = line;
    if (!Router::syncCall([this] { SyncLogStatus(); }))
        m_syncFailed = true;
}

void TClntTcpTh::waitForWork(int ms)
{
    // What the last take saw: a write since then is a request to take now.
    const std::uint64_t taken = m_takenWrites.load(std::memory_order_acquire);
    WaitForSessionWork(ms, m_passGeneration, [&] { return m_terminate.load() || Mailbox.Writes() != taken; });
}

void TClntTcpTh::waitForTerminate()
{
    std::unique_lock<std::mutex> lock(m_waitLock);
    while (!m_terminate && !m_syncFailed) {
        m_waitCond.wait_for(lock, std::chrono::milliseconds(200));
        // Nobody is left to ask for the end once the router refuses calls.
        if (!m_terminate && !QCoreApplication::instance())
            break;
    }
}

void TClntTcpTh::beep()
{
    auto *app = QCoreApplication::instance();
    // Through the router, which marks the hand-over to the GUI thread.
    if (app && qobject_cast<QApplication *>(app))
        Router::postCall([] { QApplication::beep(); });
}

ScpiLink::Reports TClntTcpTh::linkReports()
{
    ScpiLink::Reports r;
    r.log = [this](const QString &line) { logLine(line); };
    r.beep = [this] { beep(); };
    r.endWanted = [this] { postDisconnect(); };
    r.receiveTimeout = [](bool failed) { Router::postFront(FE_RECV_TIMEOUT, failed ? 1 : 0); };
    r.deviceError = [](std::int32_t code) { Router::postFront(FE_DEVICE_ERROR, code); };
    return r;
}

void TClntTcpTh::postDisconnect()
{
    // Once per session: the communication window ends it on the first.
    if (m_disconnectPosted)
        return;
    m_disconnectPosted = true;
    Router::postComm(CC_DISCONNECT, static_cast<qintptr>(m_id));
}

void TClntTcpTh::endWith(const QString &words)
{
    Status = words;
    CloseSession();
}

void TClntTcpTh::CloseSession()
{
    setOnline(false);
    logLine(Status + QStringLiteral(". Connection closed!"));
    m_link.close();
    postDisconnect();
    waitForTerminate();
}

// --------------------------------------------------------------------------
// Execute
// --------------------------------------------------------------------------

void TClntTcpTh::run()
{
    // The object is deleted on the GUI thread after the finished signal
    // (see the constructor): whatever this thread did to it happens before
    // that.
    struct EndOfRun {
        const void *token;
        ~EndOfRun() { HappensBefore(token); }
    } endOfRun{this};
    bool inLoop = false;
    std::optional<UnitSetup> unit;
    try {
        const QString host = Status;
        m_link.open();
        logLine(QStringLiteral("Starting ..."));
        unit = setup(host);
        if (!unit)
            return;
        inLoop = true;
        logLine(QStringLiteral("Running ..."));
        loop(*unit);
        inLoop = false;
        endSequence(*unit);
    } catch (const std::exception &e) {
        Status = QString::fromLocal8Bit(e.what());
    } catch (...) {
        Status = QStringLiteral("unknown exception");
    }
    if (!m_link.hasSocket() && !inLoop)
        return;   // ended normally
    // An exception escaped the dialogue: report it, end the unit's session
    // where the connection still works, and wait to be released.
    try {
        const QString what = Status;
        logLine(QStringLiteral("Session error: ") + what);
        postDisconnect();
        if (inLoop)
            endSequence(*unit);
        else
            CloseSession();
        waitForTerminate();
    } catch (...) {
        m_link.close();
        Router::postFront(FE_SESSION_ENDED, 0);
    }
}
