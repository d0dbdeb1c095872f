/*
 * Serves HTTP answers to connections on a loopback listener from one background thread, with
 * behaviour chosen per connection by a mode. That mode is taken from mode_ when the connection is
 * accepted, while the page and pacing are read only when the answer begins. Each connection gets a
 * record in requests_ with its bytes and times. Once a full header has arrived, serveClient()
 * sends the page whole or paced in pieces, truncated, as an endless stream, or not at all. The
 * settings and records are shared with the test thread under lock_.
 */
#include "fake_web_server.h"
#include "loopback_listener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::int64_t nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// A request counts as complete at its first blank line, whether lines end in LF or CRLF.
bool requestComplete(const QByteArray &b)
{
    return b.contains("\n\n") || b.contains("\r\n\r\n");
}

}   // namespace

struct FakeWebServer::Client {
    int fd = -1;
    // The index is fixed at accept, so bytes are recorded only while that entry still exists.
    std::size_t index = 0;   // into requests_
    Mode mode = Mode::Page;
    bool answering = false;   // the request is complete and the answer has begun
    QByteArray out;           // what is still to be sent
    // Largest send per step, with gapMs milliseconds between steps.
    int pieceBytes = 0;
    int gapMs = 0;
    std::int64_t nextSendUs = 0;
    bool closeWhenSent = false;
    std::uint64_t streamCount = 0;
};

QByteArray FakeWebServer::samplePage(const QByteArray &temp, const QByteArray &fan, const QByteArray &vac,
                                     const QByteArray &uptime, int indicators)
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                      "<measurements>\r\n"
                      "  <system>\r\n    <value>"
                      + temp
                      + "</value>\r\n    <unit>C</unit>\r\n  </system>\r\n"
                        "  <fan>\r\n    <value>"
                      + fan
                      + "</value>\r\n    <unit>rpm</unit>\r\n  </fan>\r\n"
                        "  <vac>\r\n    <value>"
                      + vac
                      + "</value>\r\n    <unit>V</unit>\r\n  </vac>\r\n"
                        "  <onlinetime>\r\n    <value>277920</value>\r\n    <printas>"
                      + uptime + "</printas>\r\n  </onlinetime>\r\n";
    // A negative value leaves out the block. Bits 1, 2 and 4 select the three flags; for example,
    // 5 gives SYSERR and INTERF.
    if (indicators >= 0) {
        body += "  <indicators>\r\n";
        if (indicators & 1)
            body += "    <SYSERR>1</SYSERR>\r\n";
        if (indicators & 2)
            body += "    <ETH>1</ETH>\r\n";
        if (indicators & 4)
            body += "    <INTERF>1</INTERF>\r\n";
        body += "  </indicators>\r\n";
    }
    body += "</measurements>\r\n";
    // Content-Length is counted from the body as built, so it matches any values passed in.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nConnection: close\r\n\r\n" + body;
}

FakeWebServer::FakeWebServer() : page_(samplePage()) {}

FakeWebServer::~FakeWebServer()
{
    stop();
}

bool FakeWebServer::start(int port)
{
    listenFd_ = OpenLoopbackListener(port, 8, &port_);
    if (listenFd_ < 0)
        return false;
    // On failure the listener is closed again, leaving the server stopped.
    if (::pipe2(wakePipe_, O_CLOEXEC) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    stop_ = false;
    thread_ = std::thread([this] { serve(); });
    return true;
}

void FakeWebServer::stop()
{
    StopLoopbackServer(stop_, thread_, listenFd_, wakePipe_);
}

void FakeWebServer::setMode(Mode m)
{
    std::lock_guard<std::mutex> l(lock_);
    mode_ = m;
}

void FakeWebServer::setPage(const QByteArray &page)
{
    std::lock_guard<std::mutex> l(lock_);
    page_ = page;
}

void FakeWebServer::setPieces(int bytes, int gapMs)
{
    std::lock_guard<std::mutex> l(lock_);
    // A size of zero or less becomes 1, because a send step of zero bytes would never progress.
    pieceBytes_ = bytes > 0 ? bytes : 1;
    pieceGapMs_ = gapMs;
}

void FakeWebServer::setCloseEarlyBytes(int bytes)
{
    std::lock_guard<std::mutex> l(lock_);
    closeEarlyBytes_ = bytes;
}

std::vector<FakeWebServer::Request> FakeWebServer::requests() const
{
    std::lock_guard<std::mutex> l(lock_);
    return requests_;
}

void FakeWebServer::clearRequests()
{
    std::lock_guard<std::mutex> l(lock_);
    requests_.clear();
}

void FakeWebServer::serveClient(Client &c, std::int64_t now)
{
    // Read whatever the client sent.
    char buf[4096];
    for (;;) {
        // Drains everything available without blocking. The time stored is the pass time now, not
        // the exact moment of the read.
        const ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            std::lock_guard<std::mutex> l(lock_);
            if (c.index < requests_.size()) {
                Request &r = requests_[c.index];
                r.bytes.append(buf, n);
                if (r.completeUs == 0 && requestComplete(r.bytes))
                    r.completeUs = now;
            }
            continue;
        }
        // A return of 0 means the peer closed; EAGAIN, EWOULDBLOCK or EINTR only end this read.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            ::close(c.fd);   // the client has gone
            c.fd = -1;
            return;
        }
        break;
    }

    if (!c.answering) {
        bool complete = false;
        QByteArray page;
        {
            std::lock_guard<std::mutex> l(lock_);
            complete = c.index < requests_.size() && requests_[c.index].completeUs != 0;
            page = page_;
            c.pieceBytes = pieceBytes_;
            c.gapMs = pieceGapMs_;
            // CloseEarly sends just the first closeEarlyBytes_ bytes; for example, 100 gives the
            // status line and part of the headers, then a close.
            if (c.mode == Mode::CloseEarly)
                page = page.left(closeEarlyBytes_);
        }
        if (!complete)
            return;
        c.answering = true;
        c.nextSendUs = now;
        switch (c.mode) {
        case Mode::Page:
        case Mode::CloseEarly:
            c.out = page;
            // One byte more than the page makes the whole page a single send step.
            c.pieceBytes = int(page.size()) + 1;
            c.gapMs = 0;
            c.closeWhenSent = true;
            break;
        case Mode::Pieces:
            c.out = page;
            c.closeWhenSent = true;
            break;
        case Mode::StreamForever:
            // This header has no Content-Length and closeWhenSent stays false, so the stream runs
            // until the client leaves or the server stops.
            c.out = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n<measurements>\r\n";
            c.pieceBytes = 1 << 20;
            c.gapMs = 0;
            break;
        case Mode::Stall:
            // answering is set but nothing is ever queued, so the connection stays open with no
            // answer.
            break;
        case Mode::CloseAtOnce:
            ::close(c.fd);
            c.fd = -1;
            return;
        }
    }

    // Pieces wait here until their gap has passed.
    if (c.mode == Mode::Stall || now < c.nextSendUs)
        return;
    // A stream keeps the client's receive buffer full, and as much again
    // queued on its side as the system takes: the client finds data waiting
    // even while this thread is not scheduled for a while.
    for (int burst = 0; c.mode == Mode::StreamForever && c.out.size() < (1 << 20) && burst < 1024; ++burst)
        c.out += "  <filler n=\"" + QByteArray::number(qulonglong(c.streamCount++)) + "\">" + QByteArray(1000, 'x')
                 + "</filler>\r\n";
    if (!c.out.isEmpty()) {
        // A partial send keeps the rest queued. For example, with 10-byte pieces and a 5 ms gap,
        // up to 10 bytes go out every 5 ms, roughly.
        const qsizetype len = std::min<qsizetype>(c.out.size(), c.pieceBytes);
        const ssize_t n = ::send(c.fd, c.out.constData(), size_t(len), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            sent_ += n;
            c.out.remove(0, n);
            c.nextSendUs = now + std::int64_t(c.gapMs) * 1000;
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            ::close(c.fd);
            c.fd = -1;
            return;
        }
    }
    if (c.out.isEmpty() && c.closeWhenSent) {
        ::close(c.fd);
        c.fd = -1;
    }
}

void FakeWebServer::serve()
{
    std::vector<Client> clients;
    while (!stop_) {
        std::vector<pollfd> p;
        p.push_back({listenFd_, POLLIN, 0});
        p.push_back({wakePipe_[0], POLLIN, 0});
        for (const Client &c : clients)
            p.push_back({c.fd, POLLIN, 0});
        ::poll(p.data(), nfds_t(p.size()), 2);
        if (stop_)
            break;
        if (p[0].revents & POLLIN) {
            // Nonblocking, because every read and send below must not stall the thread serving all
            // the clients.
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) {
                Client c;
                c.fd = fd;
                std::lock_guard<std::mutex> l(lock_);
                c.mode = mode_;
                c.index = requests_.size();
                // A new record holds empty bytes, the accept time, and 0 for not yet complete.
                requests_.push_back({QByteArray(), nowUs(), 0});
                clients.push_back(c);
                ++connections_;
            }
        }
        const std::int64_t now = nowUs();
        for (Client &c : clients)
            serveClient(c, now);
        // Connections closed in this pass are dropped, and open_ reports the rest.
        std::erase_if(clients, [](const Client &c) { return c.fd < 0; });
        open_ = int(clients.size());
    }
    // Connections still open at stop are closed without finishing their answers.
    for (Client &c : clients)
        ::close(c.fd);
    open_ = 0;
}
