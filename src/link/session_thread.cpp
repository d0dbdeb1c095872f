// The session thread: creation, transport (send, receive, error query),
// the log path, the early end, and the thread's edge.
#include "link/session_thread.h"

#include "core/router.h"
#include "core/thread_annotations.h"
#include "link/block_socket.h"
#include "link/reply_parsers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSet>
#include <exception>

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
quint64 StartNewestSession()
{
    QMutexLocker lock(&newestLock);
    Unit.SessionOnline = false;
    return ++lastSessionId;
}
} // namespace

TClntTcpTh::TClntTcpTh(const QString &host) : QThread(nullptr), Status(host), id_(StartNewestSession())
{
    ++liveSessions;
    {
        QMutexLocker lock(&sessionsLock);
        sessions.insert(this);
    }
    setObjectName(QStringLiteral("TClntTcpTh"));   // the thread's name in the system's tools
    connect(this, &QThread::finished, this, &QObject::deleteLater);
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

void TClntTcpTh::TakeDioOutWanted(std::int32_t wanted)
{
    WithSessionLock([&] { workDioOutWanted_ = wanted; });
}

void TClntTcpTh::requestTerminate()
{
    std::lock_guard<std::mutex> lock(waitLock_);
    terminate_ = true;
    waitCond_.notify_all();
}

quint64 TClntTcpTh::latestSessionId() { return lastSessionId.load(); }
int TClntTcpTh::runningSessions() { return liveSessions.load(); }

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

bool TClntTcpTh::EndAllSessions(int waitMs, int afterShutdownMs)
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

bool TClntTcpTh::ConnectionLost() const
{
    return !sock_ || !sock_->isOpen() || sock_->peerClosed() || sock_->sendStalled();
}

bool TClntTcpTh::IsLatest() const
{
    return id_ == lastSessionId.load();
}

void TClntTcpTh::SetOnline(bool online)
{
    QMutexLocker lock(&newestLock);
    if (IsLatest())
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
        takenAutoOff_ = autoOff;
        ++synchronisedTakes;
        // Published last: the session thread reads the fields above after it.
        takenWrites_.store(writes, std::memory_order_release);
    });
}

bool TClntTcpTh::TakeWithoutCall()
{
    // Nothing was written since the last take, and the automatic request it
    // left is still the one it would leave now: a take would hand over that
    // request and the same text, and change nothing in the box.
    const std::uint64_t taken = takenWrites_.load(std::memory_order_acquire);
    if (taken == NeverTaken || Mailbox.Writes() != taken || Wanted.MeasureAutoOff != takenAutoOff_)
        return false;
    Command = SessionMailbox::AutomaticRequest(takenAutoOff_);
    return true;
}

// --------------------------------------------------------------------------
// Session-thread helpers
// --------------------------------------------------------------------------

void TClntTcpTh::Log(const QString &line)
{
    Status = line;
    if (!Router::syncCall([this] { SyncLogStatus(); }))
        syncFailed_ = true;
}

void TClntTcpTh::Pause(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

bool TClntTcpTh::WaitReadable(int ms)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (!sock_ || !sock_->isOpen() || sock_->peerClosed() || terminate_)
            return false;
        const qint64 left = ms - t.elapsed();
        if (left <= 0)
            return sock_->canRead(0);
        if (sock_->canRead(static_cast<int>(std::min<qint64>(left, 50))))
            return true;
    }
}

void TClntTcpTh::WaitForTerminate()
{
    std::unique_lock<std::mutex> lock(waitLock_);
    while (!terminate_ && !syncFailed_) {
        waitCond_.wait_for(lock, std::chrono::milliseconds(200));
        // Nobody is left to ask for the end once the router refuses calls.
        if (!terminate_ && !QCoreApplication::instance())
            break;
    }
}

void TClntTcpTh::Beep()
{
    auto *app = QCoreApplication::instance();
    // Through the router, which marks the hand-over to the GUI thread.
    if (app && qobject_cast<QApplication *>(app))
        Router::postCall([] { QApplication::beep(); });
}

void TClntTcpTh::PostDisconnect()
{
    // Once per session: the communication window ends it on the first.
    if (disconnectPosted_)
        return;
    disconnectPosted_ = true;
    Router::postComm(CC_DISCONNECT, static_cast<qintptr>(id_));
}

void TClntTcpTh::SendCommand(const QString &text)
{
    if (!sock_) {
        LastSocketError = TBlockSocket::ErrNotConnected;
        return;
    }
    // A unit that takes no data for the receive time-out fails the send: the
    // session must not hang on a unit that keeps the connection but stops
    // reading.
    sock_->sendBytes(text.toUtf8() + '\n', Comm.RecvTimeout);
    LastSocketError = sock_->lastError();
    if (LastSocketError > 0 && LastSocketError != TBlockSocket::ErrTimedOut) {
        Log(QStringLiteral("Send error: ") + QString::number(LastSocketError) + u'\t' + sock_->lastErrorText());
        PostDisconnect();
        Beep();
    }
}

void TClntTcpTh::ReceiveReply(QString &reply, QByteArray *raw)
{
    QByteArray bytes;
    QString errText;
    if (sock_) {
        bytes = sock_->recvPacket(Comm.RecvTimeout);
        LastSocketError = sock_->lastError();
        errText = sock_->lastErrorText();
    } else {
        LastSocketError = TBlockSocket::ErrNotConnected;
        errText = TBlockSocket::errorText(LastSocketError);
    }
    if (LastSocketError > 0) {
        ++RecvErrorCount;
        TimeoutShown = true;
        reply.clear();
        if (LastSocketError == TBlockSocket::ErrTimedOut) {
            Router::postFront(FE_RECV_TIMEOUT, 1);
            return;
        }
        Log(QStringLiteral("Recv error: ") + QString::number(LastSocketError) + u'\t' + errText);
        Beep();
        // A peer that has closed will not come back: ask for the end at once.
        if (RecvErrorCount > 2 || (sock_ && sock_->peerClosed()))
            PostDisconnect();
        return;
    }
    RecvErrorCount = 0;
    RxByteCount += bytes.size();
    if (raw)
        *raw = bytes;
    reply = SessionParse::ReplyText(bytes);
    if (TimeoutShown) {
        Router::postFront(FE_RECV_TIMEOUT, 0);
        TimeoutShown = false;
    }
}

std::int32_t TClntTcpTh::CheckPsuError()
{
    if (sock_)
        sock_->recvPacket(2);   // whatever is still arriving is discarded
    SendCommand(QStringLiteral("syst:err?"));
    QString reply;
    ReceiveReply(reply);
    const std::int32_t code = SessionParse::ErrorCodeOf(reply);
    if (code != 0)
        Log(QStringLiteral("PSU ERROR: ") + reply);
    Router::postFront(FE_DEVICE_ERROR, code);
    return code;
}

bool TClntTcpTh::Query(const QString &q, QString &reply, bool pauseBefore)
{
    if (pauseBefore)
        Pause(2);
    SendCommand(q);
    ReceiveReply(reply);
    return !reply.isEmpty();
}

void TClntTcpTh::EndWith(const QString &words)
{
    Status = words;
    CloseSession();
}

void TClntTcpTh::CloseSession()
{
    SetOnline(false);
    Log(Status + QStringLiteral(". Connection closed!"));
    sock_.reset();
    PostDisconnect();
    WaitForTerminate();
}

// --------------------------------------------------------------------------
// Execute
// --------------------------------------------------------------------------

void TClntTcpTh::run()
{
    // The object is deleted on the GUI thread through Qt's queued finished
    // signal: whatever this thread did to it happens before that.
    struct EndOfRun {
        const void *token;
        ~EndOfRun() { HappensBefore(token); }
    } endOfRun{this};
    bool inLoop = false;
    try {
        host_ = Status;
        sock_ = std::make_unique<TBlockSocket>();
        sock_->setLinger(true, 1000);
        Log(QStringLiteral("Starting ..."));
        if (!Setup())
            return;
        inLoop = true;
        Log(QStringLiteral("Running ..."));
        Loop();
        inLoop = false;
        EndSequence();
    } catch (const std::exception &e) {
        Status = QString::fromLocal8Bit(e.what());
    } catch (...) {
        Status = QStringLiteral("unknown exception");
    }
    if (!sock_ && !inLoop)
        return;   // ended normally
    // An exception escaped the dialogue: report it, end the unit's session
    // where the connection still works, and wait to be released.
    try {
        const QString what = Status;
        Log(QStringLiteral("Session error: ") + what);
        PostDisconnect();
        if (inLoop)
            EndSequence();
        else
            CloseSession();
        WaitForTerminate();
    } catch (...) {
        sock_.reset();
        Router::postFront(FE_SESSION_ENDED, 0);
    }
}
