#include "sessionharness.h"

CommStandIn::CommStandIn() : registration_(this, hComm) {}

CommStandIn::~CommStandIn() = default;

// CC_FLUSH_LOG moves the shared log buffer's lines into log and empties the buffer, and it is
// never put in codes. Every other code is recorded first; CC_DISCONNECT then, with
// honourDisconnect set, asks the current session to terminate and forgets it. An lParam of 0
// applies to whichever session is current.
void CommStandIn::handleMessage(int msg, qintptr wParam, qintptr lParam)
{
    if (msg != WM_COMM_COMMAND)
        return;
    const int code = int(wParam);
    if (code == CC_FLUSH_LOG) {
        log += Comm.LogBuffer->split(QStringLiteral("\r\n"));
        Comm.LogBuffer->clear();
        return;
    }
    codes << qMakePair(code, lParam);
    if (code == CC_DISCONNECT && honourDisconnect && session) {
        // A disconnect from an older session is not ours to act on.
        if (lParam != 0 && quint64(lParam) != session->sessionId())
            return;
        session->requestTerminate();
        session = nullptr;
    }
}

int CommStandIn::codeCount(int code) const
{
    int n = 0;
    for (const auto &c : codes)
        n += c.first == code;
    return n;
}

bool CommStandIn::hasCode(int code, qintptr lParam) const
{
    return codes.contains(qMakePair(code, lParam));
}

FrontStandIn::FrontStandIn() : registration_(this, hMain) {}

FrontStandIn::~FrontStandIn() = default;

void FrontStandIn::handleMessage(int msg, qintptr wParam, qintptr lParam)
{
    if (msg == WM_FRONT_EVENT)
        events << qMakePair(int(wParam), lParam);
}

int FrontStandIn::count(int code) const
{
    int n = 0;
    for (const auto &e : events)
        n += e.first == code;
    return n;
}

bool FrontStandIn::has(int code, qintptr lParam) const
{
    return events.contains(qMakePair(code, lParam));
}

TClntTcpTh *StartSession(CommStandIn &comm, int port, int recvTimeoutMs, const QString &host)
{
    auto *t = new TClntTcpTh(host);
    // These values are set before start(), so they are in place before the thread runs.
    Comm.PsuPort = port;
    Comm.RecvTimeout = recvTimeoutMs;
    comm.session = t;
    t->start();
    return t;
}

int LogLinesWith(const CommStandIn &comm, const QString &text)
{
    int n = 0;
    for (const QString &l : comm.log)
        n += l.contains(text);
    return n;
}
