/*
 * A blocking IPv4 TCP client built on a nonblocking connect: connectTo resolves the host, connects
 * in a poll loop that keeps a deadline and watches an abort flag, then switches the socket to
 * blocking mode. sendBytes and recvPacket each poll with their own deadline and record the outcome
 * in the last-error code, with an optional detail text that lastErrorText prefers. Two sticky
 * flags shape later calls: once the peer has closed, recvPacket and canRead fail at once, and once
 * a send has stalled, every later send fails and close drops unsent data instead of lingering.
 * connectTo closes any earlier socket and clears both flags.
 */
#include "link/block_socket.h"

#include "link/composers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Monotonic time, so the deadlines below do not move when the wall clock is set.
std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Port text as a number 1..65535, or 0.
int parsePort(const QString &text)
{
    bool ok = false;
    const QString t = text.trimmed();
    // At most five characters after trimming, and digits only, so signs and spaces are refused
    // before toInt; "8080" gives 8080, while "0", "70000" and "123456" all give 0.
    if (t.isEmpty() || t.size() > 5)
        return 0;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return 0;
    const int v = t.toInt(&ok);
    return (ok && v >= 1 && v <= 65535) ? v : 0;
}

}   // namespace

TBlockSocket::TBlockSocket() = default;

TBlockSocket::~TBlockSocket()
{
    close();
}

QString TBlockSocket::errorText(int code)
{
    // These codes get fixed texts; every other code, ErrInvalidPort and ErrNotConnected included,
    // is looked up with strerror.
    switch (code) {
    case 0:
        return QStringLiteral("OK");
    case ErrHostNotFound:
        return QStringLiteral("Host not found");
    case ErrPeerClosed:
        return QStringLiteral("Connection reset by peer");
    case ErrTimedOut:
        return QStringLiteral("Connection timed out");
    case ErrAborted:
        return QStringLiteral("Operation canceled");
    default:
        return QString::fromLocal8Bit(std::strerror(code));
    }
}

QString TBlockSocket::lastErrorText() const
{
    // A failing operation may leave a more specific sentence; it wins over the text of the bare
    // code.
    if (!m_errorDetail.isEmpty())
        return m_errorDetail;
    return errorText(m_lastError);
}

bool TBlockSocket::connectTo(const QString &host, const QString &port, int timeoutMs, const std::atomic<bool> *abort)
{
    // Closing first means a reconnect never keeps the earlier descriptor. The flags are reset only
    // afterwards, because close reads m_sendStalled to decide whether to linger.
    close();
    m_peerClosed = false;
    m_sendStalled = false;
    m_errorDetail.clear();
    const int p = parsePort(port);
    if (p == 0) {
        setError(ErrInvalidPort);
        m_errorDetail = QStringLiteral("Invalid port number \"%1\" (1..65535)").arg(port);
        return false;
    }
    // Four decimal numbers are an address as written: the resolver would
    // read a leading 0 as octal ("192.168.0.075" would become .61).
    const QString plain = Composers::DottedDecimalAddress(host.trimmed());
    const QByteArray hostBytes = (plain.isEmpty() ? host.trimmed() : plain).toLocal8Bit();
    if (hostBytes.isEmpty()) {
        setError(ErrHostNotFound);
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    // IPv4 only, and only the first result is used; a name with no IPv4 address fails as host not
    // found.
    if (getaddrinfo(hostBytes.constData(), nullptr, &hints, &res) != 0 || !res) {
        setError(ErrHostNotFound);
        return false;
    }
    sockaddr_in addr{};
    std::memcpy(&addr, res->ai_addr, sizeof addr);
    freeaddrinfo(res);
    // No service was passed to the resolver, so the port is filled in here.
    addr.sin_port = htons(static_cast<uint16_t>(p));

    // Nonblocking for the connect, so the connect can be bounded by the poll loop below.
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0) {
        setError(errno);
        return false;
    }
    // Applied before connecting, so a setLinger made before connectTo holds for this new socket.
    applyLinger();
    int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int rc = ::connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    if (rc != 0 && errno != EINPROGRESS) {
        setError(errno);
        close();
        return false;
    }
    if (rc != 0) {
        // A timeoutMs of 0 or less fails with ErrTimedOut on the first pass, before any poll.
        const std::int64_t deadline = nowMs() + timeoutMs;
        for (;;) {
            if (abort && abort->load()) {
                setError(ErrAborted);
                close();
                return false;
            }
            const std::int64_t left = deadline - nowMs();
            if (left <= 0) {
                setError(ErrTimedOut);
                close();
                return false;
            }
            pollfd pfd{m_fd, POLLOUT, 0};
            // Polls in slices of at most 50 ms so an abort is seen quickly; with the default 20000
            // ms that is up to about 400 slices.
            const int n = ::poll(&pfd, 1, static_cast<int>(std::min<std::int64_t>(left, 50)));
            if (n < 0 && errno != EINTR) {
                setError(errno);
                close();
                return false;
            }
            if (n > 0)
                break;
        }
        // Writable only means the attempt ended: SO_ERROR tells a refused or unreachable connect
        // from a success.
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) {
            setError(err);
            close();
            return false;
        }
    }
    // Blocking from here on; waits are done with poll().
    const int flags = ::fcntl(m_fd, F_GETFL);
    ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK);
    sockaddr_in peer{};
    socklen_t plen = sizeof peer;
    if (::getpeername(m_fd, reinterpret_cast<sockaddr *>(&peer), &plen) == 0) {
        char buf[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peer.sin_addr, buf, sizeof buf);
        m_peerAddress = QString::fromLatin1(buf);
        m_peerPort = ntohs(peer.sin_port);
    }
    setError(0);
    return true;
}

bool TBlockSocket::sendBytes(const QByteArray &data, int timeoutMs)
{
    m_errorDetail.clear();
    if (m_fd < 0) {
        setError(ErrNotConnected);
        return false;
    }
    if (m_sendStalled) {
        setError(ErrSendTimedOut);
        m_errorDetail = QStringLiteral("Send timed out earlier: the connection takes no more data");
        return false;
    }
    // A negative time-out counts as 0: a full buffer then fails the send at once.
    const std::int64_t deadline = nowMs() + std::max(0, timeoutMs);
    qsizetype done = 0;
    while (done < data.size()) {
        // MSG_DONTWAIT on the now blocking socket makes a full buffer return EAGAIN instead of
        // blocking past the deadline; a partial send only advances done.
        const ssize_t n = ::send(m_fd, data.constData() + done, static_cast<size_t>(data.size() - done),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            done += n;
            continue;
        }
        const int e = errno;
        if (e == EINTR)
            continue;
        if (e == EAGAIN || e == EWOULDBLOCK) {
            // The buffer is full: wait for room, but not for ever.
            const std::int64_t left = deadline - nowMs();
            if (left <= 0) {
                // Sticky: every later sendBytes fails at once, and close then resets instead of
                // lingering.
                m_sendStalled = true;
                setError(ErrSendTimedOut);
                m_errorDetail = QStringLiteral("Send timed out: the peer takes no data");
                return false;
            }
            pollfd pfd{m_fd, POLLOUT, 0};
            // A poll that times out just loops; the next send then meets EAGAIN with no time left
            // and marks the socket stalled.
            if (::poll(&pfd, 1, static_cast<int>(left)) < 0 && errno != EINTR) {
                setError(errno);
                return false;
            }
            continue;
        }
        // Marks the peer as gone so the next recvPacket fails at once with ErrPeerClosed.
        if (e == EPIPE || e == ECONNRESET)
            m_peerClosed = true;
        setError(e);
        return false;
    }
    setError(0);
    return true;
}

QByteArray TBlockSocket::recvPacket(int timeoutMs)
{
    m_errorDetail.clear();
    if (m_fd < 0) {
        setError(ErrNotConnected);
        return {};
    }
    if (m_peerClosed) {
        setError(ErrPeerClosed);
        return {};
    }
    pollfd pfd{m_fd, POLLIN, 0};
    const std::int64_t deadline = nowMs() + std::max(0, timeoutMs);
    int n;
    for (;;) {
        // Clamped at 0 because an EINTR retry may come after the deadline, and a negative poll
        // time would wait for ever.
        const std::int64_t left = std::max<std::int64_t>(0, deadline - nowMs());
        n = ::poll(&pfd, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (n < 0) {
        setError(errno);
        return {};
    }
    if (n == 0) {
        setError(ErrTimedOut);
        return {};
    }
    // The socket's own buffer: a receive runs on every poll.
    if (!m_rxBuffer)
        m_rxBuffer = std::make_unique<char[]>(RxBufferSize);
    ssize_t got;
    do {
        // One recv of at most 65536 bytes: a packet may hold part of a line or several lines, and
        // anything beyond the buffer waits for the next call.
        got = ::recv(m_fd, m_rxBuffer.get(), RxBufferSize, MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    // A zero-byte read is the peer's orderly close.
    if (got == 0) {
        m_peerClosed = true;
        setError(ErrPeerClosed);
        return {};
    }
    if (got < 0) {
        const int e = errno;
        if (e == EAGAIN || e == EWOULDBLOCK) {
            // Readable but nothing to take counts as nothing having come in time.
            setError(ErrTimedOut);
        } else {
            if (e == ECONNRESET)
                m_peerClosed = true;
            setError(e);
        }
        return {};
    }
    setError(0);
    // The bytes are copied out, so the buffer can be reused by the next call.
    return QByteArray(m_rxBuffer.get(), static_cast<qsizetype>(got));
}

bool TBlockSocket::canRead(int timeoutMs)
{
    if (m_fd < 0 || m_peerClosed)
        return false;
    pollfd pfd{m_fd, POLLIN, 0};
    int n;
    do {
        // A negative time-out is clamped to 0, an immediate check. canRead never changes
        // lastError().
        n = ::poll(&pfd, 1, std::max(0, timeoutMs));
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return false;
    // A closed peer polls readable; peek to tell data from the end.
    char c;
    const ssize_t got = ::recv(m_fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got == 0) {
        m_peerClosed = true;
        return false;
    }
    // Other errors only answer false; just a reset marks the peer as closed.
    if (got < 0) {
        if (errno == ECONNRESET)
            m_peerClosed = true;
        return false;
    }
    return true;
}

void TBlockSocket::setLinger(bool on, int ms)
{
    // Kept so that connectTo applies it to the sockets it creates later.
    m_lingerOn = on;
    m_lingerMs = ms;
    applyLinger();
}

void TBlockSocket::applyLinger()
{
    // With linger off nothing is set, so an open socket keeps whatever linger it already has.
    if (m_fd < 0 || !m_lingerOn)
        return;
    linger l{};
    l.l_onoff = 1;
    // Rounded up to whole seconds: 1500 ms gives 2 s, 1 ms gives 1 s, and 0 gives an immediate
    // reset on close.
    l.l_linger = (m_lingerMs + 999) / 1000;
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

void TBlockSocket::close()
{
    if (m_fd >= 0) {
        // A stalled connection is not lingered on: its unsent data would
        // hold the close for the whole linger time.
        if (m_sendStalled) {
            linger l{};
            l.l_onoff = 1;
            l.l_linger = 0;
            ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        }
        ::close(m_fd);
        // Marks the socket closed, so calling close again (as the destructor does) does nothing.
        m_fd = -1;
    }
}
