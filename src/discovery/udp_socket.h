// A small blocking IPv4 UDP socket for the discovery workers: create, enable
// broadcast, bind, set a destination, send, receive with a time-out, local
// port and the last error number. Addresses are dotted IPv4 texts only
// (read strictly: no name lookup, no octal or hex forms).
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <netinet/in.h>

class UdpSocket
{
public:
    UdpSocket();
    ~UdpSocket();
    UdpSocket(const UdpSocket &) = delete;
    UdpSocket &operator=(const UdpSocket &) = delete;

    bool valid() const { return m_fd >= 0; }
    // errno of the last failed operation, 0 after a success.
    int lastError() const { return m_error; }

    bool enableBroadcast();
    bool bind(const QString &address, quint16 port);
    // Sets where send() goes; fails (EINVAL) only for an address that is no
    // dotted IPv4 address. The socket gets no local port from this.
    bool setDestination(const QString &address, quint16 port);
    bool send(const QByteArray &datagram);
    // The socket's local port, 0 while the system has assigned none.
    quint16 localPort() const;

    enum class Wait { Datagram, Timeout, Error };
    // Waits up to ms for one datagram and takes it whole.
    Wait receive(int ms, QByteArray &datagram, QString &fromAddress, quint16 &fromPort);

    void close();

    // A dotted IPv4 address into a socket address; false when it is none.
    static bool toSockaddr(const QString &address, quint16 port, sockaddr_in &out);

private:
    int m_fd = -1;
    int m_error = 0;
    sockaddr_in m_dest{};
    bool m_hasDest = false;
};
