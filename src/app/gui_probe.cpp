/*
 * Opens a loopback UDP echo whose replies are delayed until the GUI thread's event loop gets round
 * to them. FromEnvironment checks the port and binds the socket before a probe exists. The probe
 * then owns the socket. answer drains the socket and queues each reply as a zero-delay callback,
 * so the time to the echo includes the wait for the event loop.
 */
#include "app/gui_probe.h"

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>

std::unique_ptr<GuiProbe> GuiProbe::FromEnvironment()
{
    const QByteArray text = qgetenv("VARDIX_PROBE_PORT");
    if (text.isEmpty())
        return nullptr;
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        std::fprintf(stderr, "vardix: VARDIX_PROBE_PORT is not a port number; no probe\n");
        return nullptr;
    }
    auto *socket = new QUdpSocket;
    if (!socket->bind(QHostAddress::LocalHost, quint16(port))) {
        std::fprintf(stderr, "vardix: the probe cannot listen on 127.0.0.1:%d\n", port);
        delete socket;
        return nullptr;
    }
    return std::make_unique<GuiProbe>(socket);
}

GuiProbe::GuiProbe(QUdpSocket *socket) : m_socket(socket)
{
    // The socket becomes a child, so it is deleted together with the probe.
    m_socket->setParent(this);
    connect(m_socket, &QUdpSocket::readyRead, this, [this] { answer(); });
}

int GuiProbe::port() const
{
    return m_socket->localPort();
}

void GuiProbe::answer()
{
    while (m_socket->hasPendingDatagrams()) {
        // Datagrams longer than 512 bytes come back cut to 512.
        const QNetworkDatagram d = m_socket->receiveDatagram(512);
        if (!d.isValid())
            continue;
        // d is captured by value, so the datagram outlives this loop until the callback sends it.
        QTimer::singleShot(0, this, [this, d] {
            m_socket->writeDatagram(d.data(), d.senderAddress(), quint16(d.senderPort()));
        });
    }
}
