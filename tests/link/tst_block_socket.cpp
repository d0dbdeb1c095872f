// The session's blocking TCP socket against a plain listening socket.
#include "link/block_socket.h"

#include <QtTest>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A listening socket on 127.0.0.1 that accepts one peer.
class Peer
{
public:
    // The listening socket exists from construction on, so a client can connect before accept() is
    // called: the system completes the connection into the backlog of one and accept() picks it up
    // later, which is the order every test uses.
    explicit Peer(const char *address = "127.0.0.1")
    {
        lfd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Value-initialising a leaves sin_port at zero, so bind takes any free port and tests
        // never clash on a fixed one.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &a.sin_addr);
        ::bind(lfd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(lfd, 1);
        // getsockname writes the port the system chose back into a; ntohs turns it to host order
        // for QString::number(peer.port) in the tests.
        socklen_t len = sizeof a;
        ::getsockname(lfd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Peer()
    {
        // fd is -1 until accept(), and again after close() or after receiveWaits lets its thread
        // close it, so the accepted socket is closed at most once here.
        if (fd >= 0)
            ::close(fd);
        ::close(lfd);
    }
    void accept() { fd = ::accept(lfd, nullptr, nullptr); }
    // MSG_NOSIGNAL makes a send to a client that has gone fail with an error instead of raising
    // SIGPIPE in the test process; QVERIFY returns from this void function when fewer bytes went
    // out.
    void write(const QByteArray &b) { QVERIFY(::send(fd, b.constData(), size_t(b.size()), MSG_NOSIGNAL) == b.size()); }
    QByteArray read()
    {
        char buf[256];
        // A single recv of at most 256 bytes returns what has arrived so far; it gives an empty
        // array both when the client has closed (n == 0) and on an error.
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        return n > 0 ? QByteArray(buf, int(n)) : QByteArray();
    }
    void close()
    {
        ::close(fd);
        // Marking fd closed keeps the destructor from closing the same number a second time.
        fd = -1;
    }
    // Listening socket, accepted connection (-1 when there is none) and the chosen port in host
    // order.
    int lfd = -1;
    int fd = -1;
    int port = 0;
};

}   // namespace

class TestBlockSocket : public QObject
{
    Q_OBJECT
private slots:
    void sendAndReceive();
    void receiveTimesOut();
    void peerClosed();
    void receiveWaits_data();
    void receiveWaits();
    void sendToClosedPeerRaisesNoSignal();
    void sendTimesOutWhenPeerStopsReading();
    void dottedNumbersAreDecimal();
    void connectErrors_data();
    void connectErrors();
};

void TestBlockSocket::sendAndReceive()
{
    Peer peer;
    TBlockSocket s;
    // Linger on with 1000 ms; sendTimesOutWhenPeerStopsReading uses the same setting to show that
    // close does not wait once a send has stalled.
    s.setLinger(true, 1000);
    QVERIFY(s.connectTo(QStringLiteral("127.0.0.1"), QString::number(peer.port)));
    peer.accept();
    QCOMPARE(s.peerAddress(), QStringLiteral("127.0.0.1"));
    QVERIFY(s.peerPort() == peer.port);
    QVERIFY(s.sendBytes("*IDN?\n", 1000));
    QCOMPARE(peer.read(), QByteArray("*IDN?\n"));
    // The peer has written nothing yet, so a 10 ms wait must end without data.
    QVERIFY(!s.canRead(10));
    peer.write("A,B\nC\n");
    QVERIFY(s.canRead(1000));
    // Both lines go out in one send; the pause lets them reach the client's buffer, so the single
    // recvPacket below returns them together and does not stop at the first newline.
    QTest::qWait(20);
    // Whatever has arrived, in one read.
    QCOMPARE(s.recvPacket(1000), QByteArray("A,B\nC\n"));
    QCOMPARE(s.lastError(), 0);
}

void TestBlockSocket::receiveTimesOut()
{
    Peer peer;
    TBlockSocket s;
    QVERIFY(s.connectTo(QStringLiteral("127.0.0.1"), QString::number(peer.port)));
    peer.accept();
    QElapsedTimer t;
    t.start();
    QVERIFY(s.recvPacket(150).isEmpty());
    QCOMPARE(s.lastError(), TBlockSocket::ErrTimedOut);
    // 140 rather than 150 leaves room for the timer's coarseness.
    QVERIFY(t.elapsed() >= 140);
    // A time-out alone does not count as a closed peer.
    QVERIFY(!s.peerClosed());
}

void TestBlockSocket::peerClosed()
{
    Peer peer;
    TBlockSocket s;
    QVERIFY(s.connectTo(QStringLiteral("127.0.0.1"), QString::number(peer.port)));
    peer.accept();
    peer.close();
    // At this point the client's socket reads as end of file, yet canRead reports false; the
    // socket records the close instead.
    QVERIFY(!s.canRead(200));   // a closed peer is not "data to read"
    QVERIFY(s.peerClosed());
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 3; ++i) {
        QVERIFY(s.recvPacket(1000).isEmpty());
        QCOMPARE(s.lastError(), TBlockSocket::ErrPeerClosed);
    }
    // Three receives, each allowed 1000 ms, finish well under 500 ms in total, so a close that is
    // already known is reported without waiting.
    QVERIFY(t.elapsed() < 500);   // no waiting on a closed connection
}

// What ends a receive's wait, and when: a silent peer only the time-out (not
// before it; also after a shorter one and after a reply), a reply or the
// peer's close or reset as it comes; a receive without a wait takes only what
// is there.
void TestBlockSocket::receiveWaits_data()
{
    QTest::addColumn<int>("before");     // an earlier receive's time-out (-1: none)
    QTest::addColumn<int>("timeout");    // of the receive looked at
    QTest::addColumn<QString>("peer");   // what the peer does during the wait
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("closed");
    // Short names for the two error codes the rows expect.
    const int e = TBlockSocket::ErrTimedOut;
    const int c = TBlockSocket::ErrPeerClosed;
    QTest::newRow("silent") << -1 << 400 << "silent" << QByteArray() << e << false;
    QTest::newRow("silent after a shorter wait") << 60 << 400 << "silent" << QByteArray() << e << false;
    // An earlier, longer wait of 700 ms must neither stretch nor shorten the later 300 ms one.
    QTest::newRow("silent after a longer wait") << 700 << 300 << "silent" << QByteArray() << e << false;
    QTest::newRow("silent, a short time-out") << -1 << 3 << "silent" << QByteArray() << e << false;
    // A time-out of 0 only looks: nothing is there, so the time-out error comes at once.
    QTest::newRow("silent, no wait") << -1 << 0 << "silent" << QByteArray() << e << false;
    QTest::newRow("reply during the wait") << -1 << 60000 << "reply" << QByteArray("1.250\n") << 0 << false;
    QTest::newRow("reply during a second wait") << 50 << 60000 << "reply" << QByteArray("1.250\n") << 0 << false;
    QTest::newRow("close during the wait") << -1 << 60000 << "close" << QByteArray() << c << true;
    // A reset (close with a zero linger, below) is reported the same way as an orderly close.
    QTest::newRow("reset during the wait") << -1 << 60000 << "reset" << QByteArray() << c << true;
}

void TestBlockSocket::receiveWaits()
{
    QFETCH(int, before);
    QFETCH(int, timeout);
    QFETCH(QString, peer);
    QFETCH(QByteArray, bytes);
    QFETCH(int, error);
    QFETCH(bool, closed);
    Peer p;
    TBlockSocket s;
    QVERIFY(s.connectTo(QStringLiteral("127.0.0.1"), QString::number(p.port)));
    p.accept();
    // When the row asks for it, an earlier receive runs and times out first, to show that a
    // finished wait leaves nothing behind for the next one.
    if (before >= 0) {
        QVERIFY(s.recvPacket(before).isEmpty());
        QCOMPARE(s.lastError(), TBlockSocket::ErrTimedOut);
    }
    // The peer acts while the receive waits (mostly; earlier must do just
    // as well).
    std::thread acting;
    if (peer != QLatin1String("silent"))
        acting = std::thread([&p, peer] {
            // 150 ms puts the peer's action inside the 60000 ms waits; a reply or close that lands
            // before the receive starts must give the same result.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            if (peer == QLatin1String("reply")) {
                ::send(p.fd, "1.250\n", 6, MSG_NOSIGNAL);
            } else {
                if (peer == QLatin1String("reset")) {
                    // SO_LINGER on with a zero time makes close send a reset instead of an orderly
                    // end.
                    linger l{1, 0};
                    ::setsockopt(p.fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                }
                ::close(p.fd);
            }
        });
    QElapsedTimer t;
    t.start();
    const QByteArray got = s.recvPacket(timeout);
    const qint64 took = t.elapsed();
    // The thread is joined before any check, so p.fd is no longer in use; after a close or reset
    // the thread has already closed p.fd, and setting it to -1 keeps the destructor from closing
    // that number again.
    if (acting.joinable()) {
        acting.join();
        if (peer != QLatin1String("reply"))
            p.fd = -1;
    }
    QCOMPARE(got, bytes);
    QCOMPARE(s.lastError(), error);
    QCOMPARE(s.peerClosed(), closed);
    // A silent peer: the receive must last at least its time-out minus 1 ms, e.g. 399 ms for 400;
    // for a time-out of 0 the lower bound is -1. The 20000 ms upper bound only catches a wait that
    // never ends.
    if (peer == QLatin1String("silent"))
        QVERIFY2(took >= timeout - 1 && took < timeout + 20000, qPrintable(QString::number(took)));
    else
        QVERIFY2(took < 20000, qPrintable(QString::number(took)));
    // Once the close is known, a receive allowed 60000 ms must still return at once with
    // ErrPeerClosed.
    if (closed) {
        // And every later receive at once.
        t.restart();
        QVERIFY(s.recvPacket(60000).isEmpty());
        QCOMPARE(s.lastError(), TBlockSocket::ErrPeerClosed);
        QVERIFY(t.elapsed() < 20000);
    }
}

void TestBlockSocket::sendToClosedPeerRaisesNoSignal()
{
    Peer peer;
    TBlockSocket s;
    QVERIFY(s.connectTo(QStringLiteral("127.0.0.1"), QString::number(peer.port)));
    peer.accept();
    peer.close();
    QTest::qWait(20);
    bool failed = false;
    // The first send after the peer's close can still succeed, since the data only has to reach
    // the client's buffer and the peer answers it with a reset; so up to five sends, 10 ms apart,
    // until one fails.
    for (int i = 0; i < 5 && !failed; ++i) {
        failed = !s.sendBytes("outp 0\n", 1000);
        QTest::qWait(10);
    }
    QVERIFY(failed);
    // Which of the two codes the system reports depends on when the reset arrives.
    QVERIFY(s.lastError() == EPIPE || s.lastError() == ECONNRESET);
    QVERIFY(s.peerClosed());
    QVERIFY(!s.lastErrorText().isEmpty());
}

void TestBlockSocket::sendTimesOutWhenPeerStopsReading()
{
    Peer peer;
    TBlockSocket s;
    s.setLinger(true, 1000);
    QVERIFY(s.connectTo(QStringLiteral("127.0.0.1"), QString::number(peer.port)));
    peer.accept();   // and never reads
    // 1 MiB chunks, up to 64 of them, fill the peer's receive buffer and the client's send buffer,
    // because the peer never reads.
    const QByteArray chunk(1 << 20, 'x');
    QElapsedTimer t;
    bool failed = false;
    for (int i = 0; i < 64 && !failed; ++i) {
        // Restarted before each send, so t measures only the send that fails: at least its 200 ms
        // minus 10 ms slack, and well under 2000 ms.
        t.start();
        failed = !s.sendBytes(chunk, 200);
    }
    QVERIFY(failed);
    QCOMPARE(s.lastError(), TBlockSocket::ErrSendTimedOut);
    QVERIFY2(t.elapsed() >= 190 && t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
    QVERIFY(s.sendStalled());
    QVERIFY(!s.peerClosed());
    QVERIFY(!s.lastErrorText().isEmpty());
    // Every later send fails at once, and closing does not linger on the
    // data that cannot go out.
    t.start();
    // After a stalled send, further sends are refused at once, and the close after it must also
    // fit in the 500 ms counted from here, despite the 1000 ms linger set above.
    QVERIFY(!s.sendBytes("x\n", 1000));
    QCOMPARE(s.lastError(), TBlockSocket::ErrSendTimedOut);
    s.close();
    QVERIFY(t.elapsed() < 500);
}

void TestBlockSocket::dottedNumbersAreDecimal()
{
    // 010 is ten, as the web page reads it, not eight.
    Peer peer("127.0.0.10");
    TBlockSocket s;
    QVERIFY(s.connectTo(QStringLiteral("127.0.0.010"), QString::number(peer.port), 2000));
    QCOMPARE(s.peerAddress(), QStringLiteral("127.0.0.10"));
}

void TestBlockSocket::connectErrors_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("code");
    // Port 0, a number above 65535 and a text that is not a number are all refused before any
    // connect is tried.
    QTest::newRow("port 0") << "127.0.0.1"
                            << "0" << TBlockSocket::ErrInvalidPort;
    QTest::newRow("port 65536") << "127.0.0.1"
                                << "65536" << TBlockSocket::ErrInvalidPort;
    QTest::newRow("port text") << "127.0.0.1"
                               << "84x2" << TBlockSocket::ErrInvalidPort;
    // Nothing is expected to listen on loopback port 1, so the system refuses the connection and
    // its errno value becomes the error.
    QTest::newRow("refused") << "127.0.0.1"
                             << "1" << int(ECONNREFUSED);
    QTest::newRow("no host") << ""
                             << "8462" << TBlockSocket::ErrHostNotFound;
}

void TestBlockSocket::connectErrors()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(int, code);
    TBlockSocket s;
    QVERIFY(!s.connectTo(host, port, 2000));
    QCOMPARE(s.lastError(), code);
    // A failed connect leaves the socket closed, and a send afterwards fails with ErrNotConnected,
    // which replaces the connect's error.
    QVERIFY(!s.isOpen());
    QVERIFY(!s.sendBytes("x\n", 1000));
    QCOMPARE(s.lastError(), TBlockSocket::ErrNotConnected);
}

// Builds main without creating an application object.
QTEST_APPLESS_MAIN(TestBlockSocket)
#include "tst_block_socket.moc"
