// Stand-ins for the communication window and the main window, for tests and
// benchmarks that run a real session against the fake unit.
#pragma once

#include "core/router.h"
#include "link/session_thread.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>

class CommStandIn : public MessageReceiver
{
public:
    CommStandIn();
    ~CommStandIn() override;
    void handleMessage(int msg, qintptr wParam, qintptr lParam) override;

    QPointer<TClntTcpTh> session;       // the current session
    QStringList log;                    // lines flushed from Comm.LogBuffer
    QList<QPair<int, qintptr>> codes;   // every code other than CC_FLUSH_LOG
    bool honourDisconnect = true;
    int codeCount(int code) const;
    bool hasCode(int code, qintptr lParam) const;

private:
    ReceiverRegistration registration_;   // hComm
};

class FrontStandIn : public MessageReceiver
{
public:
    FrontStandIn();
    ~FrontStandIn() override;
    void handleMessage(int msg, qintptr wParam, qintptr lParam) override;

    QList<QPair<int, qintptr>> events;
    int count(int code) const;
    bool has(int code, qintptr lParam) const;

private:
    ReceiverRegistration registration_;   // hMain
};

// Starts a session to 127.0.0.1:port with the given receive time-out.
TClntTcpTh *StartSession(CommStandIn &comm, int port, int recvTimeoutMs = 1000,
                         const QString &host = QStringLiteral("127.0.0.1"));

// Lines of the log that contain text.
int LogLinesWith(const CommStandIn &comm, const QString &text);
