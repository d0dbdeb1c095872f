// poll_skeleton: what polling costs before the program does anything with
// it. A Qt application with the program's event loop (QApplication, the
// same platform and dispatcher) and no window, and a session thread named as
// the program's that polls a unit as the program does: it waits on a
// condition until the poll falls due (the interval passed by more than 7 ms
// with -f, 86 ms without, counted in whole milliseconds), sends the plain
// model's poll
// line, reads the reply and posts one event to the GUI thread, which only
// counts it.
//
//   poll_skeleton -a <address> -p <port> [-c] [-f]
//
// The options are the program's, so that bench_window_cpu starts it as it
// starts the program (--versus, and the skeleton scenario); only -a, -p
// and -f are read. It ends on SIGTERM or when the unit closes the connection.
#include <QApplication>
#include <QEvent>
#include <QHostAddress>
#include <QObject>
#include <QStringList>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int FastInterval = 7;      // ms, fast polling (-f)
constexpr int NormalInterval = 86;   // ms, normal polling
constexpr char PollLine[] = "syst:com:wat?;meas:volt?;meas:curr?;stat:reg:a?;stat:reg:b?\n";

std::int64_t TickMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class Counter : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        polls.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    std::atomic<long> polls{0};
};

std::atomic<bool> g_end{false};

void Session(int fd, int pollInterval, Counter *counter)
{
    pthread_setname_np(pthread_self(), "TClntTcpTh");
    std::mutex m;
    std::condition_variable cv;
    char reply[4096];
    std::int64_t last = 0;
    while (!g_end.load()) {
        const std::int64_t now = TickMs();
        const std::int64_t interval = now - last;
        if (interval <= pollInterval) {
            std::unique_lock lock(m);
            cv.wait_for(lock, std::chrono::milliseconds(std::max<std::int64_t>(1, pollInterval + 1 - interval)));
            continue;
        }
        last = now;
        if (::send(fd, PollLine, sizeof PollLine - 1, MSG_NOSIGNAL) != ssize_t(sizeof PollLine - 1))
            break;
        // One line back; a reply split over several reads is read on.
        bool line = false;
        while (!line) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0)
                break;
            const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
            if (n <= 0) {
                g_end.store(true);
                break;
            }
            line = reply[n - 1] == '\n';
        }
        if (line)
            QCoreApplication::postEvent(counter, new QEvent(QEvent::User));
    }
    QMetaObject::invokeMethod(qApp, "quit", Qt::QueuedConnection);
}

}   // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString address;
    int port = 0;
    int pollInterval = NormalInterval;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("-a") && i + 1 < args.size())
            address = args.at(++i);
        else if (args.at(i) == QLatin1String("-p") && i + 1 < args.size())
            port = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("-f"))
            pollInterval = FastInterval;
    }
    const QHostAddress host(address);
    if (host.protocol() != QAbstractSocket::IPv4Protocol || port <= 0 || port > 65535) {
        std::fprintf(stderr, "usage: poll_skeleton -a <IPv4 address> -p <port> [-c] [-f]\n");
        return 2;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(host.toIPv4Address());
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
        std::fprintf(stderr, "poll_skeleton: cannot connect to %s:%d\n", qPrintable(address), port);
        return 1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    Counter counter;
    std::thread session(Session, fd, pollInterval, &counter);
    const int rc = app.exec();
    g_end.store(true);
    session.join();
    ::close(fd);
    std::printf("poll_skeleton: %ld polls\n", counter.polls.load());
    return rc;
}
