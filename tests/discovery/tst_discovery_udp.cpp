// The UDP workers against fake units on loopback, on the program's own
// ports 7024 and 7025 (the only test executable that uses them). Runs only
// inside a private network namespace.
#include "core/router.h"
#include "core/shared_state.h"
#include "discovery/discovery_rules.h"
#include "discovery/udp_net.h"
#include "discovery/udp_socket.h"
#include "fake_discovery.h"
#include "testsupport.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A plain socket holding a UDP port on 0.0.0.0.
class PortHolder
{
public:
    // Binds in the constructor so the port stays taken for the holder's whole lifetime; the
    // zero-initialised sockaddr leaves sin_addr at zero, and only the family and port are filled
    // in.
    explicit PortHolder(quint16 port)
    {
        // SOCK_CLOEXEC keeps the descriptor out of any program started with exec while the holder
        // is alive.
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        // bound records whether bind returned 0; listenerBindFailure checks it before relying on
        // the listener's bind failing.
        bound = ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    }
    // Closing the descriptor frees the port once the holder leaves scope at the end of its test.
    ~PortHolder() { ::close(fd); }
    int fd = -1;
    bool bound = false;
};

// These six bytes follow the command byte and a zero in every config datagram, as the expected hex
// "04 00 1a 2b 3c 4d 5e ..." shows.
const QByteArray UnitMac = QByteArray::fromHex("001A2B3C4D5E");

}   // namespace

class TestDiscoveryUdp : public QObject
{
    Q_OBJECT

    DiscoveryNoteRecorder window;

    // Restores what the expected log lines depend on: no recorded notes, a new search in the reply
    // store, the default interface choice, the first-phase request byte and verbose logging on.
    void reset()
    {
        window.notes.clear();
        UdpNetState &st = UdpNet();
        st.Replies.StartSearch();
        st.Interface = InterfaceChoice{};
        // repeatIsDuplicate switches the byte to the second phase, so each test must start from
        // the first-phase value again.
        st.RequestByte = Udp::FirstPhaseRequest;
        // quietWithoutVerbose turns this off; every other test expects the verbose lines such as
        // "UDP listener Created".
        st.UdpVerbose = true;
    }

private slots:
    void initTestCase()
    {
        // The workers broadcast on fixed ports, so outside the private namespace the datagrams
        // would reach the real network.
        if (!OnlyLoopbackNetwork())
            QSKIP("needs a private network namespace (see README: the test command)");
        // The workers keep their built-in ports here, unlike the window test, which moves them to
        // 17024 and 17025.
        QCOMPARE(UdpNet().ListenPort, quint16(7025));
        QCOMPARE(UdpNet().RequestPort, quint16(7024));
        // Notes the workers post to hDiscovery are delivered to the recorder, which is what
        // window.lines() and window.count() read.
        window.registration.registerReceiver(&window, hDiscovery);
    }
    void cleanupTestCase() { window.registration.release(); }
    void init()
    {
        // reset runs after ResetSharedState so that its UDP settings are the ones each test starts
        // from.
        ResetSharedState();
        reset();
    }

    void searchFindsUnit();
    void repeatIsDuplicate();
    void listenerBindFailure();
    void oneInterfaceSendsTwice();
    void allInterfacesSendsFromLocalAddresses();
    void stopWhileWorkerWaitsInSynchronisedCall();
    void sendUdpConfigExactBytesCodeHidden();
    void sendUdpConfigInterfaceMode();
    void failedSendIsLogged();
    void quietWithoutVerbose();
};

void TestDiscoveryUdp::searchFindsUnit()
{
    FakeDiscovery units;
    units.addUnit(FakeDiscoveryUnit{});
    QVERIFY(units.start());

    TUDPls listener;
    listener.Start();
    QVERIFY(listener.IsRunning());
    // The broadcaster may start only after the listener has bound 7025; otherwise the unit's reply
    // could come back before anyone listens.
    QVERIFY(WaitUntil([&] { return window.lines().contains(QStringLiteral("UDP listener started at port: 7025")); }));
    // UdpListenPort is compared as a plain int, unlike the quint16 ListenPort setting.
    QCOMPARE(UdpNet().UdpListenPort, 7025);

    TUDPcl broadcaster;
    broadcaster.Start();
    QVERIFY(WaitUntil([&] { return window.count(DN_BROADCAST_DONE) == 1; }));
    QVERIFY(WaitUntil([&] { return window.count(DN_NEW_REPLY) == 1; }));

    // The request: one byte 5 from loopback to port 7024.
    const auto requests = units.requests();
    QCOMPARE(requests.size(), 1);
    // Byte 5 is the first-phase request that reset() selects.
    QCOMPARE(requests[0].bytes, QByteArray(1, char(5)));
    QCOMPARE(requests[0].from, QStringLiteral("127.0.0.1"));

    // The reply is stored in slot 1 and announced.
    const QByteArray reply = FakeDiscovery::replyFor(FakeDiscoveryUnit{});
    QCOMPARE(UdpNet().Replies.ReplyCount(), 1);
    // Slots are numbered from 1, so the first distinct reply lands in slot 1.
    QCOMPARE(UdpNet().Replies.Slot(1), reply);
    QCOMPARE(UdpNet().Replies.LastDatagram(), reply);
    QVERIFY(WaitUntil([&] { return window.count(DN_REPLY_FROM) == 1; }));
    for (const auto &n : window.notes)
        if (n.code == DN_REPLY_FROM)
            QCOMPARE(n.param, qintptr(StrToIp(QStringLiteral("127.0.0.1"))));

    broadcaster.Stop();
    listener.Stop();
    QVERIFY(!listener.IsRunning());
    // A second Stop on a stopped listener is allowed and adds one more "UDP listener stopped"
    // line, which is why that line appears twice in the expected list.
    listener.Stop();

    const QStringList expected{
        "UDP listener Created",
        "UDP listener started at port: 7025",
        "UDP send created",
        "UDP client started at : 255.255.255.255:0",
        "<UDP 127.0.0.1:7024 Length:200",
        HexDumpLine(reply),
        "UDP client stopped",
        "UDP send terminated",
        "UDP listener stopped",
        "UDP listener terminated",
        "UDP listener stopped",
    };
    // The listener's and the broadcaster's lines may interleave; each
    // worker's own lines keep their order.
    QStringList got = window.lines();
    // contains() alone cannot count the doubled "UDP listener stopped"; the size check catches a
    // missing or extra line.
    QCOMPARE(got.size(), expected.size());
    for (const QString &line : expected)
        QVERIFY2(got.contains(line), qPrintable(line + " not in " + got.join(" | ")));
    QVERIFY(got.indexOf("UDP client started at : 255.255.255.255:0") < got.indexOf("UDP client stopped"));
    QVERIFY(got.indexOf("<UDP 127.0.0.1:7024 Length:200") < got.indexOf(HexDumpLine(reply)));
    // The last three lines come from the two listener stops after the broadcaster has ended, so
    // their order is fixed.
    QCOMPARE(got.mid(got.size() - 3), expected.mid(expected.size() - 3));
    // The reply line carries the reported length.
    for (const auto &n : window.notes)
        if (n.text.startsWith(QLatin1String("<UDP")))
            QCOMPARE(n.param, qintptr(200));
}

void TestDiscoveryUdp::repeatIsDuplicate()
{
    FakeDiscovery units;
    FakeDiscoveryUnit u;
    // 300 bytes is more than a slot keeps: the slot holds the first 255 bytes while LastDatagram
    // keeps all 300.
    u.length = 300;
    units.addUnit(u);
    QVERIFY(units.start());
    TUDPls listener;
    listener.Start();
    QVERIFY(WaitUntil([&] { return window.lines().contains(QStringLiteral("UDP listener started at port: 7025")); }));

    // Both phases are sent to the same unit; the wait counts notes cumulatively, 1 after byte 5
    // and 2 after byte 0.
    for (quint8 byte : {Udp::FirstPhaseRequest, Udp::SecondPhaseRequest}) {
        UdpNet().RequestByte = byte;
        // A new broadcaster for each phase, destroyed at the end of the loop body before the next
        // one starts.
        TUDPcl broadcaster;
        broadcaster.Start();
        QVERIFY(WaitUntil([&] { return window.count(DN_REPLY_FROM) == (byte == 5 ? 1 : 2); }));
        broadcaster.Stop();
    }
    listener.Stop();

    const auto requests = units.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].bytes, QByteArray(1, char(5)));
    QCOMPARE(requests[1].bytes, QByteArray(1, char(0)));
    // The second answer from the same unit adds no new reply; it is logged with "- Duplicated
    // response" instead.
    QCOMPARE(window.count(DN_NEW_REPLY), 1);
    QCOMPARE(UdpNet().Replies.ReplyCount(), 1);
    QCOMPARE(UdpNet().Replies.Slot(1).size(), 255);
    QCOMPARE(UdpNet().Replies.LastDatagram().size(), 300);
    QVERIFY(window.lines().contains(QStringLiteral("<UDP 127.0.0.1:7024 Length:255")));
    QVERIFY(window.lines().contains(QStringLiteral("<UDP 127.0.0.1:7024 Length:255 - Duplicated response")));
}

void TestDiscoveryUdp::listenerBindFailure()
{
    // The holder takes 7025 on all addresses, so the listener's own bind to that port fails.
    PortHolder holder(7025);
    QVERIFY(holder.bound);
    TUDPls listener;
    listener.Start();
    QVERIFY(WaitUntil([&] { return window.lines().contains(QStringLiteral("UDP listener stopped")); }));
    QCOMPARE(window.lines().value(1), QStringLiteral("!UDP Bind failed with error code 98"));
    // The thread has ended by itself; the owner still holds it.
    QVERIFY(listener.IsRunning());
    listener.Stop();
    QVERIFY(!listener.IsRunning());
    QCOMPARE(window.lines(), (QStringList{"UDP listener Created", "!UDP Bind failed with error code 98",
                                          "UDP listener stopped", "UDP listener terminated"}));
}

void TestDiscoveryUdp::oneInterfaceSendsTwice()
{
    FakeDiscovery units;
    QVERIFY(units.start());
    UdpNet().Interface = InterfaceChoice{InterfaceMode::One, StrToIp(QStringLiteral("127.0.0.1"))};
    TUDPcl broadcaster;
    broadcaster.Start();
    QVERIFY(WaitUntil([&] { return window.count(DN_BROADCAST_DONE) == 1; }));
    broadcaster.Stop();
    // "255.255.255.255" first, then the chosen address; each socket bound to
    // its entry, port 7025 (Linux lets a socket bind the broadcast address).
    const auto requests = units.requests();
    // One-interface mode sends twice: once from the broadcast entry, once from the chosen address,
    // both bound to port 7025.
    QCOMPARE(requests.size(), 2);
    for (const auto &r : requests) {
        QCOMPARE(r.from, QStringLiteral("127.0.0.1"));
        QCOMPARE(r.fromPort, quint16(7025));
    }
    QCOMPARE(window.lines(),
             (QStringList{"UDP send created", "UDP client started at : 255.255.255.255:7025", "UDP client stopped",
                          "UDP client started at : 127.0.0.1:7025", "UDP client stopped", "UDP send terminated"}));
}

void TestDiscoveryUdp::allInterfacesSendsFromLocalAddresses()
{
    // Inside the namespace the only address is the loopback one.
    QCOMPARE(LocalIPList(), QStringLiteral("127.0.0.1,"));
    FakeDiscovery units;
    QVERIFY(units.start());
    UdpNet().Interface = InterfaceChoice{InterfaceMode::All, 0};
    TUDPcl broadcaster;
    broadcaster.Start();
    QVERIFY(WaitUntil([&] { return window.count(DN_BROADCAST_DONE) == 1; }));
    broadcaster.Stop();
    QCOMPARE(units.requests().size(), 1);
    QCOMPARE(units.requests()[0].fromPort, quint16(7025));
    QVERIFY(window.lines().contains(QStringLiteral("UDP client started at : 127.0.0.1:7025")));
}

// The GUI thread stops the listener while the listener waits in a
// synchronised call: the stop runs that call (and no other event) and ends
// within the bound.
void TestDiscoveryUdp::stopWhileWorkerWaitsInSynchronisedCall()
{
    FakeDiscovery units;
    units.addUnit(FakeDiscoveryUnit{});
    QVERIFY(units.start());
    TUDPls listener;
    listener.Start();
    QVERIFY(WaitUntil([&] { return window.lines().contains(QStringLiteral("UDP listener started at port: 7025")); }));

    // A request sent from here: no events from now on, so the listener's
    // synchronised call waits.
    UdpSocket request;
    QVERIFY(request.enableBroadcast());
    QVERIFY(request.setDestination(Udp::BroadcastAddress, Udp::RequestPort));
    QVERIFY(request.send(QByteArray(1, char(5))));
    QElapsedTimer t;
    t.start();
    // msleep blocks this thread without running its events, so the listener's synchronised call
    // cannot be answered.
    while (units.replies() < 1 && t.elapsed() < 3000)
        QThread::msleep(5);
    QCOMPARE(units.replies(), 1);
    // 400 ms more with no DN_NEW_REPLY shows the listener is still stuck waiting in that call.
    QThread::msleep(400);
    QCOMPARE(window.count(DN_NEW_REPLY), 0);

    // Queued before Stop so the test can show that Stop runs the listener's call but not this
    // posted message.
    Router::postMessage(window.registration.handle(), WM_DISCOVERY, DN_CONNECT_STATE, 1);
    t.restart();
    listener.Stop();
    QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
    QVERIFY(!listener.IsRunning());
    // The reply's notes arrived during Stop, so Stop ran the waiting synchronised call.
    QCOMPARE(window.count(DN_NEW_REPLY), 1);
    QCOMPARE(window.count(DN_REPLY_FROM), 1);
    QVERIFY(window.lines().contains(QStringLiteral("UDP listener terminated")));
    // A posted message waits for the event loop.
    QCOMPARE(window.count(DN_CONNECT_STATE), 0);
    QVERIFY(WaitUntil([&] { return window.count(DN_CONNECT_STATE) == 1; }));
}

void TestDiscoveryUdp::sendUdpConfigExactBytesCodeHidden()
{
    FakeDiscovery units;
    FakeDiscoveryUnit u;
    // The unit starts with dhcp 0, so reading 1 afterwards shows it accepted the datagram.
    u.dhcp = 0;
    u.accessCode = QStringLiteral("7654321");
    units.addUnit(u);
    QVERIFY(units.start());

    const ConfigDatagram on = DhcpSwitchDatagram(UnitMac, true, QStringLiteral("7654321"));
    SendUdpConfig(Udp::BroadcastAddress, on);
    QVERIFY(WaitUntil([&] { return units.configs().size() == 1; }));
    // Layout: 04, 00, the six MAC bytes, the DHCP flag 01, then the seven code digits as ASCII.
    QCOMPARE(units.configs()[0].bytes.toHex(' '), QByteArray("04 00 1a 2b 3c 4d 5e 01 37 36 35 34 33 32 31"));
    QCOMPARE(units.configs()[0].from, QStringLiteral("127.0.0.1"));
    QCOMPARE(units.unit(0).dhcp, quint8(1));   // the unit took it

    // The hex dump masks the seven code bytes as "**" while still showing their count.
    QCOMPARE(window.lines(), (QStringList{"UDP Config started at : 255.255.255.255:7024",
                                          "[ 04 00 1A 2B 3C 4D 5E 01 ** ** ** ** ** ** ** ]", "UDP Config Stopped"}));
    // The code is kept nowhere the window can show.
    for (const QString &line : window.lines()) {
        QVERIFY(!line.contains(QLatin1String("7654321")));
        QVERIFY(!line.contains(QLatin1String("37 36 35")));
    }
    // The code must be absent from the raw dump buffer and the last log line as well, not only
    // from the window.
    QVERIFY(!UdpNet().HexDumpBytes.contains("7654321"));
    QVERIFY(!UdpLogLine.contains(QLatin1String("7654321")));

    // The static address and the commit, byte for byte.
    const auto address = StaticAddressDatagram(UnitMac, StrToIp(QStringLiteral("10.1.2.3")),
                                               StrToIp(QStringLiteral("255.0.0.0")),
                                               StrToIp(QStringLiteral("10.0.0.1")));
    SendUdpConfig(Udp::BroadcastAddress, *address);
    SendUdpConfig(Udp::BroadcastAddress, CommitDatagram(UnitMac));
    QVERIFY(WaitUntil([&] { return units.configs().size() == 3; }));
    QCOMPARE(units.configs()[1].bytes.toHex(' '),
             QByteArray("01 00 1a 2b 3c 4d 5e 0a 01 02 03 ff 00 00 00 0a 00 00 01"));
    // The commit carries only the command byte 02, the zero and the MAC.
    QCOMPARE(units.configs()[2].bytes.toHex(' '), QByteArray("02 00 1a 2b 3c 4d 5e"));
    QCOMPARE(units.unit(0).ip, QStringLiteral("10.1.2.3"));
    QVERIFY(window.lines().contains(QStringLiteral("[ 01 00 1A 2B 3C 4D 5E 0A 01 02 03 FF 00 00 00 0A 00 00 01 ]")));
}

void TestDiscoveryUdp::sendUdpConfigInterfaceMode()
{
    FakeDiscovery units;
    QVERIFY(units.start());
    // One-interface mode: the entry is the address the socket is bound to.
    UdpNet().Interface = InterfaceChoice{InterfaceMode::One, StrToIp(QStringLiteral("127.0.0.1"))};
    // In one-interface mode the socket is bound to the given address at port 7025, while the start
    // line names the destination port 7024.
    SendUdpConfig(QStringLiteral("127.0.0.1"), CommitDatagram(UnitMac));
    QVERIFY(WaitUntil([&] { return units.configs().size() == 1; }));
    QCOMPARE(units.configs()[0].fromPort, quint16(7025));
    QCOMPARE(window.lines().value(0), QStringLiteral("UDP Config started at : 127.0.0.1:7024"));
}

void TestDiscoveryUdp::failedSendIsLogged()
{
    ConfigDatagram tooLarge;
    // 70000 bytes is more than one IPv4 UDP datagram can carry, so the send itself fails.
    tooLarge.bytes = QByteArray(70000, '\x02');
    SendUdpConfig(Udp::BroadcastAddress, tooLarge);
    QCOMPARE(window.lines().value(0), QStringLiteral("UDP Config started at : 255.255.255.255:7024"));
    QCOMPARE(window.lines().value(2), QStringLiteral("!UDP Config send failed with error code 90"));   // EMSGSIZE
}

void TestDiscoveryUdp::quietWithoutVerbose()
{
    // With verbose off, only the "started" lines reach the window: no Created, hex dump, stopped
    // or terminated lines.
    UdpNet().UdpVerbose = false;
    FakeDiscovery units;
    QVERIFY(units.start());
    TUDPls listener;
    listener.Start();
    QVERIFY(WaitUntil([&] { return window.lines().contains(QStringLiteral("UDP listener started at port: 7025")); }));
    SendUdpConfig(Udp::BroadcastAddress, DhcpSwitchDatagram(UnitMac, false, DefaultConfigAccessCode));
    listener.Stop();
    // The listener's stop lines are absent too, although Stop ran before this check.
    QCOMPARE(window.lines(),
             (QStringList{"UDP listener started at port: 7025", "UDP Config started at : 255.255.255.255:7024"}));
    QCOMPARE(window.count(DN_HEX_DUMP), 0);
}

QTEST_MAIN(TestDiscoveryUdp)
#include "tst_discovery_udp.moc"
