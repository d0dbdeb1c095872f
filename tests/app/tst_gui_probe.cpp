// The benchmarks' GUI probe: off unless VARDIX_PROBE_PORT names a port, and
// then answered by the GUI thread's event loop, each datagram to its sender.
#include "app/gui_probe.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

namespace {

// A UDP port of 127.0.0.1 that nothing holds now.
int FreeUdpPort()
{
    QUdpSocket s;
    if (!s.bind(QHostAddress::LocalHost, 0))
        return 0;
    return s.localPort();
}

}   // namespace

class TestGuiProbe : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { qunsetenv("VARDIX_PROBE_PORT"); }

    void offUnlessAPortIsGiven_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("unset") << false << QByteArray();
        QTest::newRow("empty") << true << QByteArray();
        QTest::newRow("zero") << true << QByteArray("0");
        QTest::newRow("negative") << true << QByteArray("-5");
        QTest::newRow("too large") << true << QByteArray("65536");
        QTest::newRow("not a number") << true << QByteArray("probe");
        QTest::newRow("number and text") << true << QByteArray("4000x");
    }
    void offUnlessAPortIsGiven()
    {
        QFETCH(bool, set);
        QFETCH(QByteArray, value);
        if (set)
            qputenv("VARDIX_PROBE_PORT", value);
        else
            qunsetenv("VARDIX_PROBE_PORT");
        QVERIFY(GuiProbe::FromEnvironment() == nullptr);
    }

    void offWhenThePortIsTaken()
    {
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::LocalHost, 0));
        qputenv("VARDIX_PROBE_PORT", QByteArray::number(holder.localPort()));
        QVERIFY(GuiProbe::FromEnvironment() == nullptr);
    }

    // Each datagram goes back to its sender, and only once the GUI thread's
    // event loop runs: while this (the GUI) thread blocks, no answer comes.
    void answeredByTheGuiThread()
    {
        const int port = FreeUdpPort();
        QVERIFY(port > 0);
        qputenv("VARDIX_PROBE_PORT", QByteArray::number(port));
        const std::unique_ptr<GuiProbe> probe = GuiProbe::FromEnvironment();
        QVERIFY(probe != nullptr);
        QCOMPARE(probe->port(), port);

        QUdpSocket first, second;
        QVERIFY(first.bind(QHostAddress::LocalHost, 0));
        QVERIFY(second.bind(QHostAddress::LocalHost, 0));
        QCOMPARE(first.writeDatagram(QByteArray("probe 17"), QHostAddress::LocalHost, quint16(port)), qint64(8));
        QCOMPARE(second.writeDatagram(QByteArray("probe 4711"), QHostAddress::LocalHost, quint16(port)), qint64(10));
        QVERIFY(!first.waitForReadyRead(300));
        QVERIFY(!second.hasPendingDatagrams());

        QTRY_VERIFY_WITH_TIMEOUT(first.hasPendingDatagrams() && second.hasPendingDatagrams(), 10000);
        const QNetworkDatagram a = first.receiveDatagram();
        const QNetworkDatagram b = second.receiveDatagram();
        QCOMPARE(a.data(), QByteArray("probe 17"));
        QCOMPARE(a.senderPort(), port);
        QCOMPARE(b.data(), QByteArray("probe 4711"));
        QCOMPARE(b.senderPort(), port);
        QTest::qWait(50);
        QVERIFY(!first.hasPendingDatagrams());
        QVERIFY(!second.hasPendingDatagrams());
    }
};

QTEST_MAIN(TestGuiProbe)
#include "tst_gui_probe.moc"
