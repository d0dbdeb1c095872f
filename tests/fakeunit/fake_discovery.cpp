/*
 * Runs fake discovery units for tests on one UDP socket, served by one background thread that
 * start() launches and stop() joins. Each datagram that thread receives goes to take(), stamped
 * with the kernel's arrival time converted to the steady clock, and is recorded as a request or a
 * configuration. Requests are answered by every unit, either at once or via the due-ordered
 * pending_ queue that the serving loop drains. Units, records and answer counts are shared with
 * the test thread under lock_. DiscoveryNoteRecorder separately keeps each discovery notification
 * with the text the window would show.
 */
#include "fake_discovery.h"

#include "core/shared_state.h"
#include "discovery/discovery_rules.h"
#include "discovery/udp_net.h"

#include <QNetworkInterface>

#include <algorithm>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void AppendAddress(QByteArray &out, const QString &dotted)
{
    in_addr a{};
    if (::inet_pton(AF_INET, dotted.toLatin1().constData(), &a) != 1)
        a.s_addr = 0;
    out.append(reinterpret_cast<const char *>(&a.s_addr), 4);   // network order: first octet first
}

// Truncates to size or pads with zeros; for example "1234567" with size 13 gives those 7 bytes and
// 6 zero bytes.
QByteArray Padded(const QByteArray &bytes, int size)
{
    QByteArray b = bytes.left(size);
    b.append(QByteArray(size - b.size(), '\0'));
    return b;
}

}   // namespace

FakeDiscovery::FakeDiscovery(quint16 requestPort, quint16 replyPort) : requestPort_(requestPort), replyPort_(replyPort)
{}

FakeDiscovery::~FakeDiscovery()
{
    stop();
}

std::int64_t FakeDiscovery::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QByteArray FakeDiscovery::replyFor(const FakeDiscoveryUnit &u)
{
    if (u.raw)
        return *u.raw;
    // The built fields come to 6+4+4+4+13+76+1 = 108 bytes; the default length 200 adds 92 zero
    // bytes, while a length of 100 cuts off the tail of the user data and the DHCP byte.
    QByteArray d = Padded(u.mac, 6);    // 0..5
    AppendAddress(d, u.ip);             // 6..9
    AppendAddress(d, u.mask);           // 10..13
    AppendAddress(d, u.gateway);        // 14..17
    d.append(Padded(u.serial, 13));     // 18..30
    d.append(Padded(u.userData, 76));   // 31..106
    d.append(char(u.dhcp));             // 107
    if (d.size() < u.length)
        d.append(QByteArray(u.length - d.size(), '\0'));
    return d.left(u.length);
}

int FakeDiscovery::addUnit(const FakeDiscoveryUnit &unit)
{
    std::lock_guard<std::mutex> l(lock_);
    // answered_ runs parallel to units_, one count per unit at the same index.
    units_.append(unit);
    answered_.append(0);
    return int(units_.size() - 1);
}

FakeDiscoveryUnit FakeDiscovery::unit(int index) const
{
    std::lock_guard<std::mutex> l(lock_);
    // QList::value gives a default-constructed unit for an index out of range.
    return units_.value(index);
}

bool FakeDiscovery::start()
{
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    // SO_REUSEADDR lets other sockets bind the same port; SO_BROADCAST is needed to send to
    // broadcast addresses.
    const int on = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // Arrival times from the kernel: the serving thread's own delays under
    // load stay out of the recorded times.
    ::setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(requestPort_);
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    stop_ = false;
    // Cleared before the thread starts, because afterwards only the serving thread touches
    // pending_.
    pending_.clear();
    thread_ = std::thread([this] { serve(); });
    return true;
}

void FakeDiscovery::stop()
{
    // The loop checks stop_ at least every 20 ms of poll wait. The socket is closed only after the
    // join, so the thread never uses a closed descriptor.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void FakeDiscovery::serve()
{
    char buf[65536];
    while (!stop_) {
        sendDue();
        int waitMs = 20;
        if (!pending_.isEmpty())
            waitMs = int(std::clamp<std::int64_t>(pending_.first().dueMs - nowMs(), 0, 20));
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0)
            continue;
        sockaddr_in from{};
        iovec iov{buf, sizeof buf};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        msghdr m{};
        m.msg_name = &from;
        m.msg_namelen = sizeof from;
        m.msg_iov = &iov;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(m_fd, &m, 0);
        if (n < 0)
            continue;
        // The kernel's stamp (wall clock) as a time of the steady clock.
        std::int64_t atMs = nowMs();
        for (cmsghdr *c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec stamp{};
                std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
                timespec wall{};
                ::clock_gettime(CLOCK_REALTIME, &wall);
                // Age of the packet by the wall clock. A stamp 3 ms old moves atMs 3 ms earlier; a
                // negative age, seen when the wall clock steps back, leaves the read time.
                const std::int64_t agoNs = (std::int64_t(wall.tv_sec) - stamp.tv_sec) * 1000000000LL
                                           + (wall.tv_nsec - stamp.tv_nsec);
                if (agoNs >= 0)
                    atMs -= agoNs / 1000000;
            }
        }
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        take(QByteArray(buf, int(n)), QString::fromLatin1(text), ntohs(from.sin_port), atMs);
    }
}

void FakeDiscovery::take(const QByteArray &datagram, const QString &from, quint16 fromPort, std::int64_t atMs)
{
    const Received r{datagram, from, fromPort, atMs};
    QList<QByteArray> answers;
    {
        std::lock_guard<std::mutex> l(lock_);
        // Exactly one byte is a discovery request; any other length is recorded as a
        // configuration.
        if (datagram.size() == 1) {
            requests_.append(r);
            for (int i = 0; i < units_.size(); ++i) {
                // answered_ is never reset, not even by clear(), so an answerOnce unit stays
                // silent after its first answer.
                if (units_[i].answerOnce && answered_[i] > 0)
                    continue;
                ++answered_[i];
                if (units_[i].replyDelayMs > 0) {
                    // Kept in due order; equal times keep the units' order.
                    const Pending p{r.atMs + units_[i].replyDelayMs, replyFor(units_[i]), from};
                    // Walks back past later due times only. For pending dues of 10 and 30, a new
                    // 20 goes between them and a new 30 goes after the existing 30.
                    qsizetype at = pending_.size();
                    while (at > 0 && pending_.at(at - 1).dueMs > p.dueMs)
                        --at;
                    pending_.insert(at, p);
                } else {
                    answers << replyFor(units_[i]);
                }
            }
        } else {
            configs_.append(r);
            // A unit takes what is addressed to its MAC.
            const QByteArray mac = datagram.mid(1, 6);
            for (FakeDiscoveryUnit &u : units_) {
                if (u.mac != mac)
                    continue;
                // A 15-byte datagram starting with 0x04 sets dhcp from byte 7, but only when bytes
                // 8..14 equal the unit's access code.
                if (datagram.size() == 15 && datagram.at(0) == 0x04 && datagram.mid(8, 7) == u.accessCode.toLatin1())
                    u.dhcp = quint8(datagram.at(7));
                // A 19-byte datagram starting with 0x01 carries the address at bytes 7..10, the
                // mask at 11..14 and the gateway at 15..18.
                if (datagram.size() == 19 && datagram.at(0) == 0x01) {
                    auto dotted = [&](int at) {
                        return QStringLiteral("%1.%2.%3.%4")
                            .arg(quint8(datagram.at(at)))
                            .arg(quint8(datagram.at(at + 1)))
                            .arg(quint8(datagram.at(at + 2)))
                            .arg(quint8(datagram.at(at + 3)));
                    };
                    u.ip = dotted(7);
                    u.mask = dotted(11);
                    u.gateway = dotted(15);
                }
            }
        }
    }
    // Sent after the lock is released, so readers of the records are not held up by sendto.
    for (const QByteArray &a : answers)
        sendReply(a, from);
}

void FakeDiscovery::sendDue()
{
    const std::int64_t now = nowMs();
    // Sends every reply that is due, in queue order.
    while (!pending_.isEmpty() && pending_.first().dueMs <= now) {
        const Pending p = pending_.takeFirst();
        sendReply(p.bytes, p.to);
    }
}

void FakeDiscovery::sendReply(const QByteArray &bytes, const QString &to)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(replyPort_);
    ::inet_pton(AF_INET, to.toLatin1().constData(), &a.sin_addr);
    // replies_ counts only datagrams the kernel accepted.
    if (::sendto(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&a),
                 sizeof a)
        >= 0)
        ++replies_;
}

QList<FakeDiscovery::Received> FakeDiscovery::requests() const
{
    std::lock_guard<std::mutex> l(lock_);
    return requests_;
}

QList<FakeDiscovery::Received> FakeDiscovery::configs() const
{
    std::lock_guard<std::mutex> l(lock_);
    return configs_;
}

void FakeDiscovery::clear()
{
    std::lock_guard<std::mutex> l(lock_);
    // Only the records are cleared; units, answer counts and the reply count stay.
    requests_.clear();
    configs_.clear();
}

bool OnlyLoopbackNetwork()
{
    // An empty interface list also yields true.
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces)
        if (!(i.flags() & QNetworkInterface::IsLoopBack))
            return false;
    return true;
}

void DiscoveryNoteRecorder::handleMessage(int msg, qintptr wParam, qintptr lParam)
{
    if (msg != WM_DISCOVERY)
        return;
    QString text;
    // Other notification codes are kept with empty text.
    if (wParam == DN_LOG_LINE)
        text = UdpLogLine;
    else if (wParam == DN_HEX_DUMP)
        text = HexDumpLine(UdpNet().HexDumpBytes, UdpNet().HexDumpSecretOffset, UdpNet().HexDumpSecretLength);
    notes.append({int(wParam), lParam, text});
}

QStringList DiscoveryNoteRecorder::lines() const
{
    QStringList out;
    for (const Note &n : notes)
        if (n.code == DN_LOG_LINE || n.code == DN_HEX_DUMP)
            out << n.text;
    return out;
}

int DiscoveryNoteRecorder::count(int code) const
{
    int n = 0;
    for (const Note &note : notes)
        n += note.code == code;
    return n;
}
