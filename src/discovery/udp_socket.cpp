/*
 * Wraps one IPv4 datagram socket descriptor, opened on construction and closed by close() or the
 * destructor. bind, setDestination, send and receive record the outcome in m_error: errno after a
 * failing system call, EINVAL for an address that inet_pton rejects, EDESTADDRREQ for a send
 * before setDestination, and 0 on success. send always goes to the destination stored by
 * setDestination, so the socket is never connected. receive waits with poll for up to the given
 * time, then reads one datagram together with its sender.
 */
#include "discovery/udp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

UdpSocket::UdpSocket()
{
    // SOCK_CLOEXEC keeps the descriptor out of programs started by exec; when socket fails, m_fd
    // stays negative and later calls fail with the system's error.
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    m_error = m_fd < 0 ? errno : 0;
}

UdpSocket::~UdpSocket()
{
    close();
}

void UdpSocket::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Resetting to -1 lets the destructor run after an explicit close without closing the same
    // number twice.
    m_fd = -1;
}

bool UdpSocket::toSockaddr(const QString &address, quint16 port, sockaddr_in &out)
{
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    // Trimmed so entries with spaces still parse; inet_pton takes only four dotted decimal parts,
    // so "10.1" is rejected.
    const QByteArray a = address.trimmed().toLatin1();
    return ::inet_pton(AF_INET, a.constData(), &out.sin_addr) == 1;
}

bool UdpSocket::enableBroadcast()
{
    const int on = 1;
    if (::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        m_error = errno;
        return false;
    }
    m_error = 0;
    return true;
}

bool UdpSocket::bind(const QString &address, quint16 port)
{
    sockaddr_in a;
    if (!toSockaddr(address, port, a)) {
        m_error = EINVAL;
        return false;
    }
    if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
        m_error = errno;
        return false;
    }
    m_error = 0;
    return true;
}

bool UdpSocket::setDestination(const QString &address, quint16 port)
{
    if (!toSockaddr(address, port, m_dest)) {
        m_hasDest = false;
        m_error = EINVAL;
        return false;
    }
    m_hasDest = true;
    m_error = 0;
    return true;
}

bool UdpSocket::send(const QByteArray &datagram)
{
    if (!m_hasDest) {
        m_error = EDESTADDRREQ;
        return false;
    }
    const ssize_t n = ::sendto(m_fd, datagram.constData(), size_t(datagram.size()), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr *>(&m_dest), sizeof m_dest);
    // A UDP datagram leaves whole or not at all, so only a negative result needs handling.
    if (n < 0) {
        m_error = errno;
        return false;
    }
    m_error = 0;
    return true;
}

quint16 UdpSocket::localPort() const
{
    if (m_fd < 0)
        return 0;
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // Before bind, or on a failed socket, the result is 0.
    if (::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        return 0;
    return ntohs(a.sin_port);
}

UdpSocket::Wait UdpSocket::receive(int ms, QByteArray &datagram, QString &fromAddress, quint16 &fromPort)
{
    if (m_fd < 0) {
        m_error = EBADF;
        return Wait::Error;
    }
    pollfd p{m_fd, POLLIN, 0};
    const int r = ::poll(&p, 1, ms);
    if (r == 0)
        return Wait::Timeout;
    if (r < 0) {
        m_error = errno;
        // An interrupted poll counts as a timeout, so the caller just waits again, although
        // m_error keeps EINTR.
        return errno == EINTR ? Wait::Timeout : Wait::Error;
    }
    // The largest UDP payload over IPv4.
    static constexpr size_t MaxDatagram = 65507;
    // Sized for the largest payload so recvfrom never cuts a datagram; allocated again on each
    // call.
    std::vector<char> buf(MaxDatagram);
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(m_fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr *>(&from), &len);
    if (n < 0) {
        m_error = errno;
        return Wait::Error;
    }
    datagram = QByteArray(buf.data(), qsizetype(n));
    // Zeroed first, so the sender text is empty if inet_ntop writes nothing.
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    fromAddress = QString::fromLatin1(text);
    fromPort = ntohs(from.sin_port);
    m_error = 0;
    return Wait::Datagram;
}
