// The interface modes on a machine with a second network card: the requests
// and configuration datagrams leave from the chosen address also while the
// search's listener holds the reply port on 0.0.0.0.
//
// The test makes a network namespace of its own inside the suite's private
// one (it must not change the interfaces the other tests see) with lo and a
// second interface holding 10.211.0.1/24 (a dummy interface, or one end of
// a veth pair where the kernel has no dummy ones); nothing leaves that
// namespace. A limited broadcast sent out of that interface is also
// delivered locally, with its source address, to the fake units on 0.0.0.0.
// Needs root (or CAP_NET_ADMIN) and the "ip" command; skipped otherwise.
#include "core/router.h"
#include "core/shared_state.h"
#include "discovery/discovery_grid.h"
#include "discovery/discovery_rules.h"
#include "discovery/discovery_window.h"
#include "discovery/udp_net.h"
#include "fake_discovery.h"
#include "testsupport.h"

#include "ui_DiscoveryF.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sched.h>

namespace {

const QString SecondAddress = QStringLiteral("10.211.0.1");
const QString CardName = QStringLiteral("vdxtest0");
const QString PeerName = QStringLiteral("vdxtest1");

// Runs "ip" with the arguments; the error text, empty on success. Only
// before any thread is started (a fork of a process with threads is not
// supported by the thread sanitizer).
QString Ip(const QStringList &args)
{
    const QString command = QStringLiteral("ip ") + args.join(u' ') + QStringLiteral(" 2>&1");
    FILE *p = ::popen(command.toLocal8Bit().constData(), "r");
    if (!p)
        return QStringLiteral("cannot start ip: ") + QString::fromLocal8Bit(std::strerror(errno));
    QByteArray output;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p))
        output += buf;
    const int status = ::pclose(p);
    if (status != 0)
        return command + QStringLiteral(": ") + QString::fromLocal8Bit(output).trimmed();
    return {};
}

// Why the second interface could not be set up; empty when it is there.
QString SetUpSkipReason;

// The namespace of this test with lo and the second interface. Runs first
// in main(), while the process has one thread.
void SetUpNetwork()
{
    if (!OnlyLoopbackNetwork()) {
        SetUpSkipReason = QStringLiteral("needs a private network namespace (see README: the test command)");
        return;
    }
    if (::unshare(CLONE_NEWNET) != 0) {
        SetUpSkipReason = QStringLiteral("cannot make a network namespace of its own (needs root or CAP_NET_ADMIN): ")
                          + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    for (const QStringList &args :
         {QStringList{"link", "set", "lo", "up"},
          QStringList{"route", "add", "255.255.255.255/32", "dev", "lo", "src", "127.0.0.1"}}) {
        const QString error = Ip(args);
        if (!error.isEmpty()) {
            SetUpSkipReason = QStringLiteral("cannot set up loopback: ") + error;
            return;
        }
    }
    // A dummy interface where the kernel has them, else one end of a veth
    // pair (its other end, without an address, stays here too).
    QString error = Ip({"link", "add", CardName, "type", "dummy"});
    if (!error.isEmpty()) {
        const QString veth = Ip({"link", "add", CardName, "type", "veth", "peer", "name", PeerName});
        if (!veth.isEmpty()) {
            SetUpSkipReason = QStringLiteral("cannot add a second interface: ") + error + QStringLiteral("; ") + veth;
            return;
        }
        error = Ip({"link", "set", PeerName, "up"});
    }
    for (const QStringList &args : {QStringList{"addr", "add", SecondAddress + "/24", "dev", CardName},
                                    QStringList{"link", "set", CardName, "up"}})
        if (error.isEmpty())
            error = Ip(args);
    if (!error.isEmpty())
        SetUpSkipReason = QStringLiteral("cannot set up the second interface: ") + error;
}

// The requests a fake unit received from one address.
QList<FakeDiscovery::Received> From(const QList<FakeDiscovery::Received> &all, const QString &address)
{
    QList<FakeDiscovery::Received> out;
    for (const auto &r : all)
        if (r.from == address)
            out << r;
    return out;
}

QString Describe(const QList<FakeDiscovery::Received> &all)
{
    QStringList parts;
    for (const auto &r : all)
        parts << r.from + u':' + QString::number(r.fromPort);
    return parts.join(QStringLiteral(", "));
}

}   // namespace

class TestDiscoveryInterfaces : public QObject
{
    Q_OBJECT

    DiscoveryNoteRecorder recorder;

    void listen(TUDPls &listener)
    {
        listener.Start();
        QVERIFY(
            WaitUntil([&] { return recorder.lines().contains(QStringLiteral("UDP listener started at port: 7025")); }));
    }

private slots:
    void initTestCase()
    {
        if (!SetUpSkipReason.isEmpty())
            QSKIP(qPrintable(SetUpSkipReason));
        QCOMPARE(UdpNet().ListenPort, quint16(7025));
        QCOMPARE(UdpNet().RequestPort, quint16(7024));
        // The second card is this machine's only address worth broadcasting from.
        QCOMPARE(LocalIPList(), SecondAddress + u',');
    }

    void init()
    {
        ResetSharedState();
        UdpNetState &st = UdpNet();
        st.Replies.StartSearch();
        st.Interface = InterfaceChoice{};
        st.RequestByte = Udp::FirstPhaseRequest;
        st.UdpVerbose = false;
        recorder.notes.clear();
        recorder.registration.registerReceiver(&recorder, hDiscovery);
    }

    void cleanup() { recorder.registration.release(); }

    void oneInterfaceWhileListening();
    void allInterfacesWhileListening();
    void configFromChosenAddress();
    void windowFindsUnitBehindSecondCard();
};

// One-interface mode during a search: the broadcast entry leaves as the
// system routes it (loopback here), the chosen entry from the chosen
// address with a port of the system's choosing, and the log names that
// port. The unit's answer to the chosen address reaches the listener.
void TestDiscoveryInterfaces::oneInterfaceWhileListening()
{
    FakeDiscovery units;
    units.addUnit(FakeDiscoveryUnit{});
    QVERIFY(units.start());
    TUDPls listener;
    listen(listener);

    UdpNet().Interface = InterfaceChoice{InterfaceMode::One, StrToIp(SecondAddress)};
    TUDPcl broadcaster;
    broadcaster.Start();
    QVERIFY(WaitUntil([&] { return recorder.count(DN_BROADCAST_DONE) == 1; }));
    broadcaster.Stop();
    QVERIFY(WaitUntil([&] { return recorder.count(DN_REPLY_FROM) == 2; }));
    listener.Stop();

    const auto requests = units.requests();
    QVERIFY2(requests.size() == 2, qPrintable(Describe(requests)));
    QCOMPARE(requests[0].from, QStringLiteral("127.0.0.1"));
    QCOMPARE(requests[1].from, SecondAddress);
    QVERIFY2(requests[1].fromPort != 0 && requests[1].fromPort != 7025, qPrintable(Describe(requests)));
    const QStringList lines = recorder.lines();
    QVERIFY2(lines.contains(QStringLiteral("UDP client started at : 255.255.255.255:%1").arg(requests[0].fromPort)),
             qPrintable(lines.join(" | ")));
    QVERIFY2(lines.contains(QStringLiteral("UDP client started at : ") + SecondAddress + u':'
                            + QString::number(requests[1].fromPort)),
             qPrintable(lines.join(" | ")));

    // The unit answered both requests: one reply shown, the second a duplicate.
    QCOMPARE(UdpNet().Replies.ReplyCount(), 1);
    QCOMPARE(recorder.count(DN_NEW_REPLY), 1);
}

void TestDiscoveryInterfaces::allInterfacesWhileListening()
{
    FakeDiscovery units;
    units.addUnit(FakeDiscoveryUnit{});
    QVERIFY(units.start());
    TUDPls listener;
    listen(listener);

    UdpNet().Interface = InterfaceChoice{InterfaceMode::All, 0};
    TUDPcl broadcaster;
    broadcaster.Start();
    QVERIFY(WaitUntil([&] { return recorder.count(DN_BROADCAST_DONE) == 1; }));
    broadcaster.Stop();
    QVERIFY(WaitUntil([&] { return recorder.count(DN_NEW_REPLY) == 1; }));
    listener.Stop();

    const auto requests = units.requests();
    QVERIFY2(requests.size() == 1, qPrintable(Describe(requests)));
    QCOMPARE(requests[0].from, SecondAddress);
    QVERIFY(requests[0].fromPort != 0);
    QVERIFY(recorder.lines().contains(QStringLiteral("UDP client started at : ") + SecondAddress + u':'
                                      + QString::number(requests[0].fromPort)));
}

// A configuration datagram from the chosen address: on the reply port when
// it is free, on a port of the system's choosing while a listener holds it.
void TestDiscoveryInterfaces::configFromChosenAddress()
{
    FakeDiscovery units;
    QVERIFY(units.start());
    const ConfigDatagram d = CommitDatagram(QByteArray::fromHex("001A2B3C4D5E"));

    SendUdpConfig(SecondAddress, d, InterfaceMode::One);
    QVERIFY(WaitUntil([&] { return units.configs().size() == 1; }));
    QCOMPARE(units.configs()[0].from, SecondAddress);
    QCOMPARE(units.configs()[0].fromPort, quint16(7025));

    TUDPls listener;
    listen(listener);
    SendUdpConfig(SecondAddress, d, InterfaceMode::One);
    QVERIFY(WaitUntil([&] { return units.configs().size() == 2; }));
    listener.Stop();
    const auto configs = units.configs();
    QCOMPARE(configs[1].from, SecondAddress);
    QVERIFY(configs[1].fromPort != 7025);
    QCOMPARE(configs[1].bytes, d.bytes);
    QVERIFY(recorder.lines().contains(QStringLiteral("UDP Config started at : ") + SecondAddress
                                      + QStringLiteral(":7024")));
}

// The window in "All Network Interfaces" mode finds the unit behind the
// second card.
void TestDiscoveryInterfaces::windowFindsUnitBehindSecondCard()
{
    recorder.registration.release();
    FakeDiscovery units;
    FakeDiscoveryUnit u;
    u.ip = QStringLiteral("10.211.0.77");
    units.addUnit(u);
    QVERIFY(units.start());

    DiscoveryHooks hooks;
    hooks.allowPudColour = [] { return true; };
    hooks.searchOnShow = [] { return false; };
    hooks.shiftHeld = [] { return false; };
    QPointer<TDiscoveryF> w = new TDiscoveryF(hooks);
    w->show();
    QCOMPARE(w->ui->AdrListCB->count(), 3);
    QCOMPARE(w->ui->AdrListCB->itemText(2), SecondAddress);
    w->ui->AdrListCB->setCurrentIndex(1);
    w->ui->SearchB->click();
    QVERIFY(WaitUntil([&] { return !w->Searching(); }, 20000, 20));
    QCOMPARE(w->StatusText(), QStringLiteral("Search Done."));
    QCOMPARE(w->grid()->RowCount(), 2);
    QCOMPARE(w->grid()->Cell(DiscoveryGrid::ColIp, 1), QStringLiteral("10.211.0.77"));
    const auto requests = units.requests();
    QVERIFY2(requests.size() == 2, qPrintable(Describe(requests)));
    QCOMPARE(From(requests, SecondAddress).size(), 2);
    delete w;
}

int main(int argc, char **argv)
{
    SetUpNetwork();
    QApplication app(argc, argv);
    TestDiscoveryInterfaces test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_discovery_interfaces.moc"
