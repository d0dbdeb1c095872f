/*
 * A session thread object that counts itself in process-wide counters and deletes itself once its
 * thread finishes. run only waits on a condition until requestTerminate sets the flag under the
 * same mutex, so the thread lives from start until it is asked to end. waitForAllSessions lets the
 * GUI thread process events, the deferred deletes included, until every instance has been
 * destroyed or the time runs out.
 */
#include "link/clnttcpth.h"

#include "link/blocksocket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

std::int32_t WorkDioOutWanted = 0;

namespace {
std::atomic<quint64> lastSessionId{0};
std::atomic<int> liveSessions{0};
}

TClntTcpTh::TClntTcpTh(const QString &host) : QThread(nullptr), Status(host), id_(++lastSessionId)
{
    ++liveSessions;
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TClntTcpTh::~TClntTcpTh()
{
    --liveSessions;
}

void TClntTcpTh::requestTerminate()
{
    QMutexLocker lock(&waitLock_);
    terminate_ = true;
    waitCond_.wakeAll();
}

quint64 TClntTcpTh::latestSessionId() { return lastSessionId.load(); }
int TClntTcpTh::runningSessions() { return liveSessions.load(); }

bool TClntTcpTh::waitForAllSessions(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (liveSessions.load() > 0 && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return liveSessions.load() == 0;
}

void TClntTcpTh::SyncLogStatus() {}
void TClntTcpTh::FetchCommand() {}

void TClntTcpTh::run()
{
    QMutexLocker lock(&waitLock_);
    while (!terminate_)
        waitCond_.wait(&waitLock_);
}
