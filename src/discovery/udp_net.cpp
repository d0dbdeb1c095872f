#include "discovery/udp_net.h"

#include "core/router.h"
#include "core/shared_state.h"
#include "discovery/udp_socket.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>

#include <cerrno>

UdpNetState &UdpNet()
{
    static UdpNetState state;
    return state;
}

// ---------------------------------------------------------------------------
// Notifications
// ---------------------------------------------------------------------------
namespace {

void SendToWindow(int code, qintptr lParam)
{
    Router::sendMessage(hDiscovery.load(), WM_DISCOVERY, code, lParam);
}

void LogOnGui(const QString &text, qintptr lParam)
{
    UdpLogLine = text;
    SendToWindow(DN_LOG_LINE, lParam);
}

void HexDumpOnGui(const QByteArray &bytes, int secretOffset, int secretLength)
{
    UdpNetState &st = UdpNet();
    if (!st.UdpVerbose)
        return;
    QByteArray shown = bytes;
    if (secretOffset >= 0)
        for (int i = secretOffset; i < secretOffset + secretLength && i < shown.size(); ++i)
            shown[i] = 0;
    st.HexDumpBytes = shown;
    st.HexDumpSecretOffset = secretOffset;
    st.HexDumpSecretLength = secretLength;
    SendToWindow(DN_HEX_DUMP, Udp::NoParam);
}

// Socket set-up for one entry of a send-address list: broadcast on; in the
// interface modes bound to the entry's address, port bindPort; destination
// 255.255.255.255. The result is that of setting the destination.
//
// While a search runs its listener holds bindPort on 0.0.0.0, and the port
// is not shared (with SO_REUSEADDR a reply could be handed to this socket
// and lost). The socket is then bound to the entry's address with a port the
// system chooses, so the datagram still leaves from that address: Linux
// sends a limited broadcast out of the interface that owns the bound source
// address. Any other failed bind (an address this machine does not have) is
// silent: the datagram then leaves from an address the system chooses, and
// the log line shows the local port 0.
bool SetUpEntrySocket(UdpSocket &s, const QString &entry, InterfaceMode mode, quint16 bindPort, quint16 destPort)
{
    if (s.valid()) {
        s.enableBroadcast();
        if (mode != InterfaceMode::Default && !s.bind(entry, bindPort) && s.lastError() == EADDRINUSE)
            s.bind(entry, 0);
    }
    return s.setDestination(Udp::BroadcastAddress, destPort);
}

}   // namespace

namespace UdpNotify {

void Log(const QString &text, qintptr lParam)
{
    Router::syncCall([&] { LogOnGui(text, lParam); });
}

void LogVerbose(const QString &text)
{
    Router::syncCall([&] {
        if (UdpNet().UdpVerbose)
            LogOnGui(text, Udp::NoParam);
    });
}

void HexDump(const QByteArray &bytes, int secretOffset, int secretLength)
{
    Router::syncCall([&] { HexDumpOnGui(bytes, secretOffset, secretLength); });
}

}   // namespace UdpNotify

void TakeListenerReply(const QByteArray &datagram, const QString &fromAddress, quint16 fromPort)
{
    UdpNetState &st = UdpNet();
    const ReplyTable::Accepted a = st.Replies.Accept(datagram);
    if (!a.duplicate)
        SendToWindow(DN_NEW_REPLY, Udp::NoParam);
    LogOnGui(UdpText::ReplyLine(fromAddress, fromPort, a.reportLength, a.duplicate), a.reportLength);
    SendToWindow(DN_REPLY_FROM, qintptr(StrToIp(fromAddress)));
    HexDumpOnGui(datagram, -1, 0);
}

// ---------------------------------------------------------------------------
// Worker threads
// ---------------------------------------------------------------------------

void UdpWorkerThread::run()
{
    try {
        Execute();
    } catch (const std::exception &e) {
        const QString text = QStringLiteral("!UDP worker ended by an exception: ") + QString::fromLocal8Bit(e.what());
        try {
            UdpNotify::Log(text);
        } catch (...) {
        }
    } catch (...) {
    }
}

bool StopWorker(UdpWorkerThread &thread, int boundMs)
{
    thread.RequestTerminate();
    QElapsedTimer t;
    t.start();
    while (!thread.wait(QDeadlineTimer(5))) {
        // The worker may be waiting in a synchronised call: run those,
        // nothing else.
        Router::runPendingSyncCalls();
        if (t.elapsed() > boundMs)
            return false;
    }
    // Calls that were queued just before the end.
    Router::runPendingSyncCalls();
    return true;
}

namespace {

// A worker that did not end in time is left to end by itself and freed then.
void Abandon(UdpWorkerThread *thread)
{
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished())
        thread->deleteLater();
}

// The log lines of an owner's Stop.
struct StopTexts {
    QString terminated;   // verbose: a thread was stopped
    QString noneHeld;     // verbose: none was held
    QString name;         // of the worker that did not end in time
};

// Stop of both owners: ends and frees the thread held (none afterwards); a
// Stop inside its own wait does nothing.
template <class Thread>
void StopHeld(Thread *&thread, bool &stopping, int boundMs, const StopTexts &texts)
{
    if (stopping)
        return;
    if (!thread) {
        UdpNotify::LogVerbose(texts.noneHeld);
        return;
    }
    stopping = true;
    Thread *t = thread;
    if (StopWorker(*t, boundMs)) {
        delete t;
        UdpNotify::LogVerbose(texts.terminated);
    } else {
        Abandon(t);
        UdpNotify::Log(UdpText::NotEnded(texts.name, boundMs));
    }
    thread = nullptr;
    stopping = false;
}

}   // namespace

void TUDPlsThread::Execute()
{
    Router::syncCall([&] { UdpNet().UdpListenPort = m_port; });
    UdpSocket &socket = *m_socket;
    if (!m_bound) {
        UdpNotify::Log(UdpText::BindFailed(socket.lastError()));
    } else {
        UdpNotify::Log(UdpText::ListenerStarted(m_port));
        while (!TerminateRequested()) {
            QByteArray datagram;
            QString from;
            quint16 fromPort = 0;
            if (socket.receive(200, datagram, from, fromPort) == UdpSocket::Wait::Datagram)
                Router::syncCall([&] { TakeListenerReply(datagram, from, fromPort); });
            QThread::msleep(10);
        }
    }
    socket.close();
    UdpNotify::LogVerbose(UdpText::ListenerStopped);
}

void TUDPclThread::Execute()
{
    const QString local = m_choice.mode == InterfaceMode::All ? LocalIPList() : QString();
    const QStringList entries = SendAddressEntries(SendAddressText(m_choice, local));
    for (const QString &entry : entries) {
        {
            UdpSocket socket;
            if (!SetUpEntrySocket(socket, entry, m_choice.mode, m_bindPort, m_requestPort)) {
                UdpNotify::Log(UdpText::ClientFailed(socket.lastError()));
            } else {
                UdpNotify::Log(UdpText::ClientStarted(entry, socket.localPort()));
                if (!socket.send(QByteArray(1, char(m_requestByte))))
                    UdpNotify::Log(UdpText::ClientSendFailed(socket.lastError()));
                QThread::msleep(100);
                socket.close();
            }
        }
        UdpNotify::LogVerbose(UdpText::ClientStopped);
    }
    Router::postMessage(hDiscovery.load(), WM_DISCOVERY, DN_BROADCAST_DONE, Udp::NoParam);
}

// ---------------------------------------------------------------------------
// Owners
// ---------------------------------------------------------------------------

TUDPls::~TUDPls()
{
    if (m_thread)
        Stop();
}

void TUDPls::Start()
{
    if (m_thread)
        Stop();
    const quint16 port = UdpNet().ListenPort;
    auto socket = std::make_unique<UdpSocket>();
    const bool bound = socket->valid() && socket->bind(Udp::AnyAddress, port);
    m_thread = new TUDPlsThread(port, std::move(socket), bound);
    m_thread->start();
    UdpNotify::LogVerbose(UdpText::ListenerCreated);
}

void TUDPls::Stop()
{
    StopHeld(m_thread, m_stopping, StopBoundMs,
             {UdpText::ListenerTerminated, UdpText::ListenerStopped, QStringLiteral("UDP listener")});
}

TUDPcl::~TUDPcl()
{
    if (m_thread)
        Stop();
}

void TUDPcl::Start()
{
    if (m_thread)
        Stop();
    const UdpNetState &st = UdpNet();
    m_thread = new TUDPclThread(st.RequestByte, st.Interface, st.ListenPort, st.RequestPort);
    m_thread->start();
    UdpNotify::LogVerbose(UdpText::SendCreated);
}

void TUDPcl::Stop()
{
    StopHeld(m_thread, m_stopping, StopBoundMs,
             {UdpText::SendTerminated, UdpText::SendStopped, QStringLiteral("UDP send")});
}

// ---------------------------------------------------------------------------
// Configuration sender and local addresses
// ---------------------------------------------------------------------------

void SendUdpConfig(const QString &address, const ConfigDatagram &datagram)
{
    SendUdpConfig(address, datagram, UdpNet().Interface.mode);
}

void SendUdpConfig(const QString &address, const ConfigDatagram &datagram, InterfaceMode mode)
{
    const UdpNetState &st = UdpNet();
    const quint16 destPort = st.RequestPort;
    {
        UdpSocket socket;
        if (!SetUpEntrySocket(socket, address, mode, st.ListenPort, destPort)) {
            UdpNotify::Log(UdpText::ConfigFailed(socket.lastError()));
        } else {
            UdpNotify::Log(UdpText::ConfigStarted(address, destPort));
            UdpNotify::HexDump(datagram.bytes, datagram.secretOffset, datagram.secretLength);
            if (!socket.send(datagram.bytes))
                UdpNotify::Log(UdpText::ConfigSendFailed(socket.lastError()));
            QThread::msleep(10);
            socket.close();
        }
    }
    UdpNotify::LogVerbose(UdpText::ConfigStopped);
}
