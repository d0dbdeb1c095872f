// The UDP workers of the search and the configuration sender.
//
//  * TUDPls / TUDPlsThread: the reply listener on port 7025 of every local
//    address, one per search.
//  * TUDPcl / TUDPclThread: the request broadcaster to port 7024, one per
//    phase of a search; it works through its send-address list and ends.
//  * SendUdpConfig: sends one configuration datagram, on the GUI thread.
//
// Every notification of a worker reaches the discovery window (hDiscovery)
// as WM_DISCOVERY through a call synchronised with the GUI thread: the
// worker waits while the handler runs. Everything a worker does to the state
// below happens inside such calls, on the GUI thread. DN_BROADCAST_DONE is
// posted. A notification while no discovery window exists is dropped.
//
// The owners' Stop runs on the GUI thread: it asks the worker to end and
// waits for it while running the workers' pending synchronised calls (so a
// worker that is delivering a notification can finish), at most StopBoundMs.
#pragma once

#include "discovery/udp_protocol.h"
#include "discovery/udp_socket.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

// ---------------------------------------------------------------------------
// State of the search (GUI thread only)
// ---------------------------------------------------------------------------
struct UdpNetState {
    ReplyTable Replies;   // ReplyTable, ReplyCount, LastDatagram
    quint8 RequestByte = Udp::FirstPhaseRequest;
    InterfaceChoice Interface;   // AllInterfaces, OneInterface, ChosenInterfaceIp
    bool UdpVerbose = false;     // once set, stays set
    int UdpListenPort = 0;       // set by the listener when it starts

    // What DN_HEX_DUMP shows: the bytes, with the access code's place (its
    // bytes zeroed here, so the code is never kept beyond the send).
    QByteArray HexDumpBytes;
    int HexDumpSecretOffset = -1;
    int HexDumpSecretLength = 0;

    // Ports of the listener and of the requests. The program keeps 7025 and
    // 7024; tests that run side by side in one network namespace give each
    // executable its own pair.
    quint16 ListenPort = Udp::ReplyPort;
    quint16 RequestPort = Udp::RequestPort;
};

UdpNetState &UdpNet();

// ---------------------------------------------------------------------------
// Notifications to the discovery window (from any thread)
// ---------------------------------------------------------------------------
namespace UdpNotify {

// UdpLogLine := text; DN_LOG_LINE with lParam.
void Log(const QString &text, qintptr lParam = Udp::NoParam);
// The same, only while UdpVerbose is set.
void LogVerbose(const QString &text);
// Verbose: the bytes as DN_HEX_DUMP, the secret range masked.
void HexDump(const QByteArray &bytes, int secretOffset = -1, int secretLength = 0);

}   // namespace UdpNotify

// What the listener does with one received datagram (GUI thread, inside its
// synchronised call): store it in the reply table, DN_NEW_REPLY for a new
// distinct reply, the log line with the reported length, DN_REPLY_FROM with
// the sender's IPv4 number, and in verbose mode its hex dump.
void TakeListenerReply(const QByteArray &datagram, const QString &fromAddress, quint16 fromPort);

// ---------------------------------------------------------------------------
// Worker threads
// ---------------------------------------------------------------------------
class UdpWorkerThread : public QThread
{
public:
    void RequestTerminate() { m_terminate = true; }
    bool TerminateRequested() const { return m_terminate; }

protected:
    void run() final;
    virtual void Execute() = 0;

private:
    std::atomic<bool> m_terminate{false};
};

// Asks the worker to end and waits for it on the GUI thread, running the
// workers' pending synchronised calls meanwhile (no other events: no timer,
// input or posted message runs inside). True when it ended within boundMs.
bool StopWorker(UdpWorkerThread &thread, int boundMs);

class TUDPlsThread : public UdpWorkerThread
{
public:
    // The socket comes bound to 0.0.0.0:port (or with its failed bind): the
    // owner binds it before the thread starts, so the reply port is held
    // from the start of the search on and a request socket of the interface
    // modes can never take it first (it would then receive the replies).
    TUDPlsThread(quint16 port, std::unique_ptr<UdpSocket> socket, bool bound)
        : m_port(port), m_socket(std::move(socket)), m_bound(bound)
    {}

protected:
    void Execute() override;

private:
    const quint16 m_port;
    std::unique_ptr<UdpSocket> m_socket;
    const bool m_bound;
};

class TUDPclThread : public UdpWorkerThread
{
public:
    // The request byte, the interface mode and the ports are taken when the
    // broadcaster is created (on the GUI thread).
    TUDPclThread(quint8 requestByte, InterfaceChoice choice, quint16 bindPort, quint16 requestPort)
        : m_requestByte(requestByte), m_choice(choice), m_bindPort(bindPort), m_requestPort(requestPort)
    {}

protected:
    void Execute() override;

private:
    const quint8 m_requestByte;
    const InterfaceChoice m_choice;
    const quint16 m_bindPort;
    const quint16 m_requestPort;
};

// ---------------------------------------------------------------------------
// Owners (GUI thread)
// ---------------------------------------------------------------------------
class TUDPls
{
public:
    TUDPls() = default;
    ~TUDPls();   // stops and frees a thread still held
    TUDPls(const TUDPls &) = delete;
    TUDPls &operator=(const TUDPls &) = delete;

    // Binds the listener's socket to 0.0.0.0 and the listen port, creates the
    // listener thread and starts it (the thread reports the bind). Verbose:
    // "UDP listener Created".
    void Start();
    // Ends and frees the thread. Verbose: "UDP listener terminated", or "UDP
    // listener stopped" when none was held.
    void Stop();
    // A thread is held (also after it has ended by itself, until Stop).
    bool IsRunning() const { return m_thread != nullptr; }

    static constexpr int StopBoundMs = 5000;

private:
    TUDPlsThread *m_thread = nullptr;
    bool m_stopping = false;
};

class TUDPcl
{
public:
    TUDPcl() = default;
    ~TUDPcl();
    TUDPcl(const TUDPcl &) = delete;
    TUDPcl &operator=(const TUDPcl &) = delete;

    // Creates the broadcaster with the state's request byte and interface
    // mode and starts it. Verbose: "UDP send created".
    void Start();
    // Verbose: "UDP send terminated", or "UDP send stopped" when none was held.
    void Stop();
    bool IsRunning() const { return m_thread != nullptr; }

    static constexpr int StopBoundMs = 5000;

private:
    TUDPclThread *m_thread = nullptr;
    bool m_stopping = false;
};

// ---------------------------------------------------------------------------
// Configuration sender and local addresses
// ---------------------------------------------------------------------------

// Sends one configuration datagram from one entry of a send-address list
// with the state's interface mode, to 255.255.255.255 port 7024, and
// returns about 10 ms later. GUI thread. The access code's bytes are masked
// in the hex dump and never logged.
void SendUdpConfig(const QString &address, const ConfigDatagram &datagram);
// The same with the interface mode given (a set-up command keeps the mode
// it started with).
void SendUdpConfig(const QString &address, const ConfigDatagram &datagram, InterfaceMode mode);

// This machine's address list (LocalIPList): core/local_addresses.h.
