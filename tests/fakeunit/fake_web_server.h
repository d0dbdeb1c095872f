// The fake unit's web status page on 127.0.0.1. It runs on its own thread,
// records every connection's received bytes and times, and can misbehave:
// stream for ever, stall, close early or send the page in slow pieces.
//
//   FakeWebServer web;
//   web.start();                       // listens on 127.0.0.1, port()
//   web.setMode(FakeWebServer::Mode::Stall);
//   web.requests();                    // what each connection sent
#pragma once

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class FakeWebServer
{
public:
    enum class Mode {
        Page,            // answer the request with the page, then close
        Pieces,          // the page in pieces of pieceBytes, pieceGapMs apart, then close
        StreamForever,   // a page that never ends: the client's buffer kept full until it closes
                         // (filler that holds no mark the reader looks for)
        Stall,           // read the request, never answer, keep the connection open
        CloseEarly,      // answer the first closeEarlyBytes of the page, then close
        CloseAtOnce,     // close right after the request, answering nothing
    };

    struct Request {
        QByteArray bytes;          // everything received on the connection
        std::int64_t acceptedUs;   // steady clock, microseconds
        std::int64_t completeUs;   // when the blank line ending the request came; 0 when it never came
    };

    // A status page with the marks the reader relies on, HTTP header included.
    // indicators: -1 for no indicators block, else bits 1 SYSERR, 2 ETH, 4 INTERF.
    static QByteArray samplePage(const QByteArray &temp = "41", const QByteArray &fan = "980",
                                 const QByteArray &vac = "231", const QByteArray &uptime = " 3d 04h 12m",
                                 int indicators = 0);

    FakeWebServer();
    ~FakeWebServer();
    FakeWebServer(const FakeWebServer &) = delete;
    FakeWebServer &operator=(const FakeWebServer &) = delete;

    // Listens on 127.0.0.1:port (0 = any free port); false when it cannot.
    bool start(int port = 0);
    void stop();
    int port() const { return port_; }

    void setMode(Mode m);
    void setPage(const QByteArray &page);
    void setPieces(int bytes, int gapMs);
    void setCloseEarlyBytes(int bytes);

    std::vector<Request> requests() const;
    void clearRequests();
    int connections() const { return connections_.load(); }
    int openConnections() const { return open_.load(); }
    std::int64_t bytesSent() const { return sent_.load(); }

private:
    struct Client;
    void serve();
    void serveClient(Client &c, std::int64_t now);

    mutable std::mutex lock_;
    Mode mode_ = Mode::Page;
    QByteArray page_;
    int pieceBytes_ = 40;
    int pieceGapMs_ = 50;
    int closeEarlyBytes_ = 60;
    std::vector<Request> requests_;

    std::atomic<int> connections_{0};
    std::atomic<int> open_{0};
    std::atomic<std::int64_t> sent_{0};
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    int port_ = 0;
    std::thread thread_;
};
