// The session's SCPI link against a plain peer on 127.0.0.1 that the test
// drives byte by byte: a reply split over TCP segments, a peer that closes in
// the middle of a reply, time-outs counted up to a working receive, and the
// error query that must not take a reply that was already waiting. Every
// report of the link is recorded in order.
#include "link/block_socket.h"
#include "link/scpi_link.h"
#include "loopback_listener.h"

#include <QElapsedTimer>
#include <QtTest>
#include <atomic>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// The unit's side of one connection: a listening socket on 127.0.0.1 and the
// one peer it accepts.
class Peer
{
public:
    Peer() { listenFd = OpenLoopbackListener(0, 1, &port); }
    ~Peer()
    {
        close();
        if (listenFd >= 0)
            ::close(listenFd);
    }
    void accept() { fd = ::accept(listenFd, nullptr, nullptr); }
    bool write(const QByteArray &b) const
    {
        return ::send(fd, b.constData(), size_t(b.size()), MSG_NOSIGNAL) == b.size();
    }
    // Reads until a whole line has come; the line without its LF.
    QByteArray readLine() const
    {
        QByteArray got;
        char c;
        while (::recv(fd, &c, 1, 0) == 1) {
            if (c == '\n')
                return got;
            got += c;
        }
        return got;
    }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int listenFd = -1;
    int fd = -1;
    int port = 0;
};

// A link connected to a Peer, with its reports written down in order.
struct Fixture {
    std::atomic<bool> abort{false};
    int recvTimeoutMs = 5000;
    QStringList reports;
    Peer peer;
    ScpiLink link{[this] { return recvTimeoutMs; }, abort, makeReports()};

    ScpiLink::Reports makeReports()
    {
        ScpiLink::Reports r;
        r.log = [this](const QString &line) { reports << QStringLiteral("log ") + line; };
        r.beep = [this] { reports << QStringLiteral("beep"); };
        r.endWanted = [this] { reports << QStringLiteral("end"); };
        r.receiveTimeout = [this](bool failed) { reports << QStringLiteral("timeout %1").arg(failed ? 1 : 0); };
        r.deviceError = [this](std::int32_t code) { reports << QStringLiteral("device error %1").arg(code); };
        return r;
    }
    bool connect()
    {
        if (peer.listenFd < 0)
            return false;
        link.open();
        if (!link.connectTo(QStringLiteral("127.0.0.1"), QString::number(peer.port), 5000))
            return false;
        peer.accept();
        return peer.fd >= 0;
    }
};

}   // namespace

class TestScpiLink : public QObject
{
    Q_OBJECT
private slots:
    void replySplitOverSegments();
    void peerClosesMidReply();
    void timeoutsCountedUntilAReplyComes();
    void errorQueryDropsWhatWasWaiting_data();
    void errorQueryDropsWhatWasWaiting();
};

void TestScpiLink::replySplitOverSegments()
{
    Fixture f;
    QVERIFY(f.connect());
    f.link.SendCommand(QStringLiteral("meas:volt?;meas:curr?"));
    QCOMPARE(f.peer.readLine(), QByteArray("meas:volt?;meas:curr?"));

    // The first segment is taken as the reply (no line framing); the rest
    // is the next reply, and both count as received bytes.
    QVERIFY(f.peer.write("12.3"));
    QString reply;
    QByteArray raw;
    f.link.ReceiveReply(reply, &raw);
    QCOMPARE(reply, QStringLiteral("12.3"));
    QCOMPARE(raw, QByteArray("12.3"));
    QCOMPARE(f.link.rxByteCount(), qint64(4));

    QVERIFY(f.peer.write("45\n1.500\n"));
    f.link.ReceiveReply(reply, &raw);
    QCOMPARE(reply, QStringLiteral("45;1.500"));
    QCOMPARE(raw, QByteArray("45\n1.500\n"));
    QCOMPARE(f.link.rxByteCount(), qint64(13));

    // A segment that arrived before the next question is dropped unread
    // (the poll does this), and counts nothing.
    QVERIFY(f.peer.write("late\n"));
    QVERIFY(f.link.waitReadable(5000));
    f.link.discardWaiting();
    QVERIFY(f.peer.write("7.0\n"));
    f.link.ReceiveReply(reply);
    QCOMPARE(reply, QStringLiteral("7.0"));
    QCOMPARE(f.link.rxByteCount(), qint64(17));

    QCOMPARE(f.link.lastSocketError(), 0);
    QCOMPARE(f.link.recvErrorCount(), 0);
    QVERIFY(!f.link.connectionLost());
    QCOMPARE(f.reports, QStringList());
}

void TestScpiLink::peerClosesMidReply()
{
    Fixture f;
    QVERIFY(f.connect());
    // The unit sends part of a reply and hangs up.
    QVERIFY(f.peer.write("12.3"));
    f.peer.close();

    QString reply;
    f.link.ReceiveReply(reply);
    QCOMPARE(reply, QStringLiteral("12.3"));
    QCOMPARE(f.link.lastSocketError(), 0);
    QCOMPARE(f.reports, QStringList());

    // The end is seen by the next receive: logged, beeped and the end asked
    // for at the first such error, without waiting for the receive time-out.
    QElapsedTimer t;
    t.start();
    reply = QStringLiteral("old");
    f.link.ReceiveReply(reply);
    QVERIFY(reply.isEmpty());
    QCOMPARE(f.link.lastSocketError(), TBlockSocket::ErrPeerClosed);
    QCOMPARE(f.link.recvErrorCount(), 1);
    QVERIFY(f.link.timeoutShown());
    QCOMPARE(f.reports, (QStringList{QStringLiteral("log Recv error: 104\tConnection reset by peer"),
                                     QStringLiteral("beep"), QStringLiteral("end")}));
    QVERIFY(f.link.connectionLost());
    QVERIFY(!f.link.waitReadable(5000));
    QVERIFY(t.elapsed() < 2500);
    QCOMPARE(f.link.rxByteCount(), qint64(4));
}

void TestScpiLink::timeoutsCountedUntilAReplyComes()
{
    Fixture f;
    f.recvTimeoutMs = 100;
    QVERIFY(f.connect());
    QString reply;

    // Time-outs count, are shown, and never ask for the end.
    for (int i = 1; i <= 2; ++i) {
        f.link.ReceiveReply(reply);
        QVERIFY(reply.isEmpty());
        QCOMPARE(f.link.lastSocketError(), TBlockSocket::ErrTimedOut);
        QCOMPARE(f.link.recvErrorCount(), i);
        QVERIFY(f.link.timeoutShown());
    }
    QCOMPARE(f.reports, (QStringList{QStringLiteral("timeout 1"), QStringLiteral("timeout 1")}));

    // A reply clears the count and the shown time-out, once.
    f.recvTimeoutMs = 5000;
    QVERIFY(f.peer.write("OK\n"));
    f.link.ReceiveReply(reply);
    QCOMPARE(reply, QStringLiteral("OK"));
    QCOMPARE(f.link.recvErrorCount(), 0);
    QVERIFY(!f.link.timeoutShown());
    QVERIFY(f.peer.write("OK2\n"));
    f.link.ReceiveReply(reply);
    QCOMPARE(reply, QStringLiteral("OK2"));
    QCOMPARE(f.reports,
             (QStringList{QStringLiteral("timeout 1"), QStringLiteral("timeout 1"), QStringLiteral("timeout 0")}));

    // Time-outs again, then a failure of another kind: the third failure in
    // a row.
    f.reports.clear();
    f.recvTimeoutMs = 100;
    f.link.ReceiveReply(reply);
    f.link.ReceiveReply(reply);
    f.peer.close();
    f.link.ReceiveReply(reply);
    QCOMPARE(f.link.recvErrorCount(), 3);
    QCOMPARE(f.reports, (QStringList{QStringLiteral("timeout 1"), QStringLiteral("timeout 1"),
                                     QStringLiteral("log Recv error: 104\tConnection reset by peer"),
                                     QStringLiteral("beep"), QStringLiteral("end")}));
    QCOMPARE(f.link.rxByteCount(), qint64(7));
}

void TestScpiLink::errorQueryDropsWhatWasWaiting_data()
{
    QTest::addColumn<QByteArray>("waiting");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("reports");
    QTest::newRow("error behind a stale 0")
        << QByteArray("0,No error\n") << QByteArray("-113,Undefined header\n") << -113
        << QStringList{QStringLiteral("log PSU ERROR: -113,Undefined header"), QStringLiteral("device error -113")};
    QTest::newRow("none behind a stale error") << QByteArray("-222,Data out of range\n") << QByteArray("0,No error\n")
                                               << 0 << QStringList{QStringLiteral("device error 0")};
}

void TestScpiLink::errorQueryDropsWhatWasWaiting()
{
    QFETCH(QByteArray, waiting);
    QFETCH(QByteArray, answer);
    QFETCH(int, code);
    QFETCH(QStringList, reports);
    Fixture f;
    QVERIFY(f.connect());
    // A reply nobody read is waiting when the error queue is asked for.
    QVERIFY(f.peer.write(waiting));
    QVERIFY(f.link.waitReadable(5000));

    // The unit answers the question once it has it.
    QByteArray question;
    bool answered = false;
    std::thread unit([&] {
        question = f.peer.readLine();
        answered = f.peer.write(answer);
    });
    const std::int32_t got = f.link.CheckPsuError();
    unit.join();
    QCOMPARE(question, QByteArray("syst:err?"));
    QVERIFY(answered);
    QCOMPARE(got, code);
    QCOMPARE(f.reports, reports);
    // Only the answer counts as received.
    QCOMPARE(f.link.rxByteCount(), qint64(answer.size()));
}

QTEST_GUILESS_MAIN(TestScpiLink)
#include "tst_scpi_link.moc"
