// The discovery window end to end against fake units answering on loopback:
// searches, the grid's cells and marks, Connect, the network set-up commands
// with their exact datagrams and waits, closing while busy, the verbose log.
// Runs only inside a private network namespace, on ports of its own.
#include "core/router.h"
#include "core/shared_state.h"
#include "discovery/discovery_grid.h"
#include "discovery/discovery_window.h"
#include "fake_discovery.h"
#include "testsupport.h"

#include "ui_DiscoveryF.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableWidget>
#include <QtTest>

namespace {

constexpr quint16 RequestPort = 17024;
constexpr quint16 ListenPort = 17025;
const QString Code = QStringLiteral("7654321");

// Stands in for the main window: records the front events, hides the
// discovery window on FE_HIDE_DISCOVERY and searches on FE_DISCOVERY_SEARCH.
class MainStandIn : public MessageReceiver
{
public:
    void handleMessage(int msg, qintptr wParam, qintptr) override
    {
        if (msg != WM_FRONT_EVENT)
            return;
        codes << int(wParam);
        if (wParam == FE_HIDE_DISCOVERY && window)
            window->hide();
        if (wParam == FE_DISCOVERY_SEARCH && window)
            window->SearchBClick();
    }
    QList<int> codes;
    QPointer<TDiscoveryF> window;
    ReceiverRegistration registration;
};

FakeDiscoveryUnit FakeUnitAt(const char *macHex, const char *ip, const QByteArray &serial, const QByteArray &userData)
{
    FakeDiscoveryUnit u;
    u.mac = QByteArray::fromHex(macHex);
    u.ip = QString::fromLatin1(ip);
    u.serial = serial;
    u.userData = userData;
    u.accessCode = Code;
    return u;
}

QStringList Row(const TDiscoveryF &w, int row)
{
    QStringList cells;
    for (int c = 0; c < DiscoveryGrid::ColumnCount; ++c)
        cells << w.grid()->Cell(c, row);
    return cells;
}

QStringList LogLines(const TDiscoveryF &w)
{
    return w.ui->nlogm->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}   // namespace

class TestDiscoveryWindow : public QObject
{
    Q_OBJECT

    MainStandIn main;
    QPointer<TDiscoveryF> window;
    QList<QPair<QString, QString>> addressesSet;
    int connectionState = 2;
    bool searchOnShow = false;
    bool shiftHeld = false;
    QString accessCode = Code;

    DiscoveryHooks hooks()
    {
        DiscoveryHooks h;
        h.setUnitAddress = [this](const QString &host, const QString &port) { addressesSet.append({host, port}); };
        h.connectionState = [this] { return connectionState; };
        h.allowPudColour = [] { return true; };
        h.searchOnShow = [this] { return searchOnShow; };
        h.shiftHeld = [this] { return shiftHeld; };
        h.configAccessCode = [this] { return accessCode; };
        return h;
    }

    TDiscoveryF *open()
    {
        window = new TDiscoveryF(hooks());
        main.window = window;
        window->show();
        return window;
    }

    // Clicks Find devices and waits for the end of the search.
    bool search(TDiscoveryF *w)
    {
        w->ui->SearchB->click();
        return WaitUntil([&] { return !w->Searching() && w->StatusText() == QLatin1String("Search Done."); }, 20000,
                         20);
    }

private slots:
    void initTestCase()
    {
        if (!OnlyLoopbackNetwork())
            QSKIP("needs a private network namespace (see README: the test command)");
        UdpNet().ListenPort = ListenPort;
        UdpNet().RequestPort = RequestPort;
        main.registration.registerReceiver(&main, hMain);
    }

    void cleanupTestCase() { main.registration.release(); }

    void init()
    {
        ResetSharedState();
        main.codes.clear();
        addressesSet.clear();
        connectionState = 2;
        searchOnShow = false;
        shiftHeld = false;
        accessCode = Code;
        UdpNet().UdpVerbose = false;
    }

    void cleanup()
    {
        if (window)
            WaitUntil([&] { return !window->Searching() && !window->CommandRunning(); }, 20000, 20);
        delete window;
        QCOMPARE(hDiscovery.load(), Handle(0));
    }

    void windowAsDescribed();
    void searchListsUnitInRowOne();
    void repliesTooShortOrWithoutFlag();
    void searchWithoutUnits();
    void connectUsesStoredAddress();
    void connectCaptionFollowsState();
    void setupCommandsSendExactDatagrams();
    void setupInterfaceModes();
    void staticAddressOnEmptyRow();
    void staticAddressWaitsRefuseSecondCommandAndClose();
    void closeDuringSearch();
    void badAccessCodeSendsNothing();
    void editingAndClicking();
    void rowsResizable();
    void verboseLogAndHexDump();
    void connectRightAfterSearchUsesRowOne();
    void showOptions();
};

void TestDiscoveryWindow::windowAsDescribed()
{
    TDiscoveryF *w = open();
    QCOMPARE(w->objectName(), QStringLiteral("DiscoveryF"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Search for Devices on Local Network"));
    QCOMPARE(w->size(), QSize(941, 459));
    QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(!(w->windowFlags() & Qt::WindowMinimizeButtonHint));
    QCOMPARE(hDiscovery.load(), w->handle());

    QCOMPARE(w->ui->PSUsSG->geometry(), QRect(16, 16, 909, 352));
    QCOMPARE(w->ui->nlogm->geometry(), QRect(16, 184, 908, 184));
    QVERIFY(!w->ui->nlogm->isVisible());
    QCOMPARE(w->ui->SearchB->geometry().topLeft(), QPoint(16, 382));
    QCOMPARE(w->ui->SearchPB->geometry(), QRect(128, 392, 100, 20));
    QCOMPARE(w->ui->SearchPB->maximum(), 43);
    QCOMPARE(w->ui->AdrListCB->geometry().topLeft(), QPoint(240, 382));
    QCOMPARE(w->ui->AdrListCB->width(), 192);
    QCOMPARE(w->ui->SetDHCPb->x(), 444);
    QCOMPARE(w->ui->DisableDHCPb->x(), 553);
    QCOMPARE(w->ui->SetStaticAddrB->x(), 674);
    QCOMPARE(w->ui->connectb->x(), 836);
    QCOMPARE(w->ui->SearchB->height(), 35);
    QCOMPARE(w->ui->DiscSTB->geometry(), QRect(0, 438, 941, 21));

    QCOMPARE(w->ui->SearchB->text(), QStringLiteral("&Find devices"));
    QCOMPARE(w->ui->SetDHCPb->text(), QStringLiteral("Enable &DHCP"));
    QCOMPARE(w->ui->DisableDHCPb->text(), QStringLiteral("Disable D&HCP"));
    QCOMPARE(w->ui->SetStaticAddrB->text(), QStringLiteral("Set Static IP &Address"));
    QCOMPARE(w->ui->connectb->text(), QStringLiteral("&Connect"));
    QCOMPARE(w->ui->DisableDHCPb->statusTip(),
             QStringLiteral(" Disable DHCP for selected unit - previous Static IP address will be used "));

    // Hints cover the status line while shown.
    w->SetStatusText(QStringLiteral("Search Done."));
    QStatusTipEvent tip(QStringLiteral(" connect to selected unit "));
    QCoreApplication::sendEvent(w->ui->connectb, &tip);
    QCOMPARE(w->ui->DiscSTB->currentMessage(), QStringLiteral(" connect to selected unit "));
    QStatusTipEvent none{QString()};
    QCoreApplication::sendEvent(w->ui->connectb, &none);
    QCOMPARE(w->ui->DiscSTB->currentMessage(), QString());
    QCOMPARE(w->StatusText(), QStringLiteral("Search Done."));

    // Grid: heading, 255 rows as designed, column widths; the last column
    // fills the rest.
    QTableWidget *t = w->ui->PSUsSG;
    QCOMPARE(w->grid()->RowCount(), 255);
    const QStringList headings{"MAC Address", "IP Address", "Mask", "Gateway", "DHCP", "Serial Number", "User data"};
    int others = 0;
    for (int c = 0; c < 7; ++c) {
        QCOMPARE(t->horizontalHeaderItem(c)->text(), headings[c]);
        if (c < 6) {
            QCOMPARE(t->columnWidth(c), DiscoveryGrid::ColumnWidths[c]);
            others += t->columnWidth(c);
        }
    }
    const int sb = w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, t);
    QCOMPARE(t->columnWidth(6), 909 - others - sb - 5);
    w->resize(1141, 559);
    QCOMPARE(t->geometry(), QRect(16, 16, 1109, 452));
    QCOMPARE(t->columnWidth(6), 1109 - others - sb - 5);
    QCOMPARE(w->ui->connectb->y(), 482);
    QCOMPARE(w->ui->DiscSTB->geometry(), QRect(0, 538, 1141, 21));

    // Interface entries in the namespace: the two fixed ones and 127.0.0.1.
    QCOMPARE(w->ui->AdrListCB->count(), 3);
    QCOMPARE(w->ui->AdrListCB->itemText(2), QStringLiteral("127.0.0.1"));
    QCOMPARE(w->ui->AdrListCB->currentText(), QStringLiteral("Default NIC"));
}

void TestDiscoveryWindow::searchListsUnitInRowOne()
{
    FakeDiscovery units(RequestPort, ListenPort);
    FakeDiscoveryUnit u = FakeUnitAt("001A2B3C4D5E", "192.168.0.151", "1234567", "Bench 1 B:yellow");
    u.gateway = QStringLiteral("192.168.0.1");
    units.addUnit(u);
    QVERIFY(units.start());

    TDiscoveryF *w = open();
    // The window's timer events: when each ran (the steady clock of the fake
    // units' stamps) and the tick it ran.
    QList<QPair<std::int64_t, int>> ticks;
    const QMetaObject::Connection watch = connect(w->DiscoveryTimer(), &QTimer::timeout, this, [&] {
        ticks.append({FakeDiscovery::nowMs(), w->SearchTick() - 1});
    });
    const auto unwatch = qScopeGuard([&] { disconnect(watch); });
    QElapsedTimer t;
    t.start();
    w->ui->SearchB->click();
    QVERIFY(w->Searching());
    QVERIFY(WaitUntil([&] { return !w->ui->SearchB->isEnabled(); }));
    QVERIFY(!w->ui->SetDHCPb->isEnabled());
    QVERIFY(!w->ui->SetStaticAddrB->isEnabled());
    QVERIFY(w->ui->DisableDHCPb->isEnabled());
    QVERIFY(w->ui->connectb->isEnabled());
    QVERIFY(WaitUntil([&] { return w->StatusText() == QLatin1String(" Response 1 from: 127.0.0.1"); }));
    QCOMPARE(w->grid()->RowCount(), 256);
    QVERIFY(WaitUntil([&] { return !w->Searching(); }, 20000, 20));
    QCOMPARE(w->StatusText(), QStringLiteral("Search Done."));
    QVERIFY2(t.elapsed() >= 4300, qPrintable(QString::number(t.elapsed())));

    // Row 1 lists the unit, once.
    QCOMPARE(w->grid()->RowCount(), 2);
    QCOMPARE(Row(*w, 1), (QStringList{"00-1A-2B-3C-4D-5E", "192.168.0.151", "255.255.255.0", "192.168.0.1", " YES",
                                      "1234567", "Bench 1 B:yellow"}));
    QCOMPARE(w->grid()->MarkOf(1).value_or(-1), 0x00FFFF);
    QCOMPARE(UdpNet().Replies.ReplyCount(), 1);

    // Two requests: 5 in the first phase, 0 in the second.
    const auto requests = units.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].bytes, QByteArray(1, char(5)));
    QCOMPARE(requests[1].bytes, QByteArray(1, char(0)));
    // The second request went out at the window's tick 22, 21 ticks after
    // the first (tick 1): a late tick makes the next one early, so the two
    // events lie at least 20 intervals apart. Each request left after its
    // tick ran; the fake unit's stamps also carry the sending thread's start
    // and scheduling, so their spacing alone bounds nothing.
    auto firstRunOf = [&](int tick) {
        for (const auto &e : ticks)
            if (e.second == tick)
                return e.first;
        return std::int64_t(-1);
    };
    const std::int64_t tick1 = firstRunOf(1), tick22 = firstRunOf(22);
    const QString timing = QStringLiteral(
                               "tick 1 at %1, tick 22 at %2 (%3 ms apart), requests at %4 and %5 (%6 ms apart)")
                               .arg(tick1)
                               .arg(tick22)
                               .arg(tick22 - tick1)
                               .arg(requests[0].atMs)
                               .arg(requests[1].atMs)
                               .arg(requests[1].atMs - requests[0].atMs);
    QVERIFY2(tick1 >= 0 && tick22 >= 0, qPrintable(timing));
    QVERIFY2(tick22 - tick1 >= 21 * 100 - 100, qPrintable(timing));
    QVERIFY2(requests[0].atMs >= tick1 && requests[0].atMs < tick22, qPrintable(timing));
    QVERIFY2(requests[1].atMs >= tick22, qPrintable(timing));
    qInfo("%s", qPrintable(timing));

    // Idle again.
    QVERIFY(w->ui->SearchB->isEnabled());
    QVERIFY(w->ui->SetDHCPb->isEnabled());
    QVERIFY(w->ui->SetStaticAddrB->isEnabled());
    QCOMPARE(w->ui->SearchPB->value(), 0);
    QCOMPARE(w->SearchTick(), 1);
    QVERIFY(!w->ReplyListener()->IsRunning());
}

void TestDiscoveryWindow::repliesTooShortOrWithoutFlag()
{
    FakeDiscovery units(RequestPort, ListenPort);
    FakeDiscoveryUnit shortOne = FakeUnitAt("0A0000000001", "10.0.0.1", "1", "a");
    shortOne.length = 100;
    FakeDiscoveryUnit noFlag = FakeUnitAt("0A0000000002", "10.0.0.2", "2", "b");
    noFlag.length = 106;
    FakeDiscoveryUnit flagOff = FakeUnitAt("0A0000000003", "10.0.0.3", "3", "c");
    flagOff.dhcp = 0;
    flagOff.length = 108;
    units.addUnit(shortOne);
    units.addUnit(noFlag);
    units.addUnit(flagOff);
    QVERIFY(units.start());

    TDiscoveryF *w = open();
    w->FormDblClick();   // the log shows the note about the short reply
    QVERIFY(search(w));
    QCOMPARE(w->grid()->RowCount(), 4);
    QCOMPARE(Row(*w, 1), QStringList(7, QString()));
    QCOMPARE(Row(*w, 2).value(4), QStringLiteral(" N/A "));
    QCOMPARE(Row(*w, 2).value(1), QStringLiteral("10.0.0.2"));
    QCOMPARE(Row(*w, 3).value(4), QStringLiteral(" NO"));
    QCOMPARE(LogLines(*w).count(QStringLiteral(" UDP message too short")), 1);
    QVERIFY(LogLines(*w).contains(QStringLiteral("<UDP 127.0.0.1:17024 Length:100")));
}

// No unit answers; the interface list is on a local address: two requests
// per phase, the status names the address, the grid keeps only its heading.
void TestDiscoveryWindow::searchWithoutUnits()
{
    FakeDiscovery silent(RequestPort, ListenPort);   // records, answers nothing
    QVERIFY(silent.start());
    TDiscoveryF *w = open();
    w->ui->AdrListCB->setCurrentIndex(2);
    QElapsedTimer t;
    t.start();
    w->ui->SearchB->click();
    QVERIFY(WaitUntil([&] { return w->StatusText() == QLatin1String(" Searching on 127.0.0.1"); }));
    QVERIFY(WaitUntil([&] { return !w->Searching(); }, 20000, 20));
    QVERIFY(t.elapsed() >= 4300);
    QCOMPARE(w->StatusText(), QStringLiteral("Search Done."));
    QCOMPARE(w->grid()->RowCount(), 1);
    QVERIFY(w->ui->SearchB->isEnabled());
    QCOMPARE(UdpNet().Replies.ReplyCount(), 0);
    const auto requests = silent.requests();
    QCOMPARE(requests.size(), 4);
    QCOMPARE(requests[0].bytes, QByteArray(1, char(5)));
    QCOMPARE(requests[1].bytes, QByteArray(1, char(5)));
    QCOMPARE(requests[2].bytes, QByteArray(1, char(0)));
    QCOMPARE(requests[3].bytes, QByteArray(1, char(0)));
}

void TestDiscoveryWindow::connectUsesStoredAddress()
{
    FakeDiscovery units(RequestPort, ListenPort);
    units.addUnit(FakeUnitAt("001A2B3C4D5E", "192.168.0.151", "1234567", "Bench 1"));
    QVERIFY(units.start());
    TDiscoveryF *w = open();
    QVERIFY(search(w));

    // The address comes from the stored reply, not from the edited cell.
    w->grid()->SetCell(DiscoveryGrid::ColIp, 1, QStringLiteral("10.9.9.9"));
    w->ui->PSUsSG->setCurrentCell(0, 3);
    main.codes.clear();
    QTest::mouseClick(w->ui->connectb, Qt::LeftButton);
    QCOMPARE(addressesSet, (QList<QPair<QString, QString>>{{"192.168.0.151", "8462"}}));
    QVERIFY(WaitUntil([&] { return main.codes.size() >= 2; }));
    QCOMPARE(main.codes, (QList<int>{FE_TOGGLE_CONNECTION, FE_ACTIVATE}));

    // A row whose slot was never filled gives 0.0.0.0.
    w->grid()->SetRowCount(255);
    w->ui->PSUsSG->setCurrentCell(253, 0);
    QCOMPARE(w->grid()->SelectedRow(), 254);
    UdpNet().Replies.SetSlotForTest(254, QByteArray());
    w->connectbClick();
    QCOMPARE(addressesSet.value(1), (QPair<QString, QString>{"0.0.0.0", "8462"}));
}

void TestDiscoveryWindow::connectCaptionFollowsState()
{
    connectionState = 1;
    TDiscoveryF *w = open();
    QCOMPARE(w->ui->connectb->text(), QStringLiteral("&Disconnect"));
    Router::postMessage(hDiscovery, WM_DISCOVERY, DN_CONNECT_STATE, 2);
    QVERIFY(WaitUntil([&] { return w->ui->connectb->text() == QLatin1String("&Connect"); }));
    Router::postMessage(hDiscovery, WM_DISCOVERY, DN_CONNECT_STATE, 7);
    Router::postMessage(hDiscovery, WM_DISCOVERY, 9999, 1);
    QTest::qWait(20);
    QCOMPARE(w->ui->connectb->text(), QStringLiteral("&Connect"));
    Router::postMessage(hDiscovery, WM_DISCOVERY, DN_CONNECT_STATE, 1);
    QVERIFY(WaitUntil([&] { return w->ui->connectb->text() == QLatin1String("&Disconnect"); }));
}

void TestDiscoveryWindow::setupCommandsSendExactDatagrams()
{
    FakeDiscovery units(RequestPort, ListenPort);
    units.addUnit(FakeUnitAt("001A2B3C4D5E", "192.168.0.151", "1234567", "Bench 1"));
    QVERIFY(units.start());
    TDiscoveryF *w = open();
    QVERIFY(search(w));
    w->ui->PSUsSG->setCurrentCell(0, 0);

    w->ui->SetDHCPb->click();
    QCOMPARE(w->StatusText(), QStringLiteral(" Enable DHCP on: 255.255.255.255"));
    w->ui->DisableDHCPb->click();
    QCOMPARE(w->StatusText(), QStringLiteral(" Disable DHCP on: 255.255.255.255"));
    QVERIFY(WaitUntil([&] { return units.configs().size() == 2; }));
    QCOMPARE(units.configs()[0].bytes.toHex(' '), QByteArray("04 00 1a 2b 3c 4d 5e 01 37 36 35 34 33 32 31"));
    QCOMPARE(units.configs()[1].bytes.toHex(' '), QByteArray("04 00 1a 2b 3c 4d 5e 00 37 36 35 34 33 32 31"));
    QCOMPARE(units.unit(0).dhcp, quint8(0));

    // Set static address with the addresses typed into the row.
    units.clear();
    w->grid()->SetCell(DiscoveryGrid::ColIp, 1, QStringLiteral("192.168.0.77"));
    w->grid()->SetCell(DiscoveryGrid::ColMask, 1, QStringLiteral("255.255.0.0"));
    w->grid()->SetCell(DiscoveryGrid::ColGateway, 1, QStringLiteral("192.168.0.254"));
    w->ui->SetStaticAddrB->click();
    QCOMPARE(w->StatusText(), QStringLiteral(" Set Static IP on: 255.255.255.255  for: 192.168.0.77"));
    QVERIFY(WaitUntil([&] { return units.configs().size() == 3; }));
    const auto c = units.configs();
    QCOMPARE(c[0].bytes.toHex(' '), QByteArray("04 00 1a 2b 3c 4d 5e 00 37 36 35 34 33 32 31"));
    QCOMPARE(c[1].bytes.toHex(' '), QByteArray("01 00 1a 2b 3c 4d 5e c0 a8 00 4d ff ff 00 00 c0 a8 00 fe"));
    QCOMPARE(c[2].bytes.toHex(' '), QByteArray("02 00 1a 2b 3c 4d 5e"));
    QVERIFY2(c[1].atMs - c[0].atMs >= 2500 - 2, qPrintable(QString::number(c[1].atMs - c[0].atMs)));
    QVERIFY2(c[2].atMs - c[1].atMs >= 500 - 2, qPrintable(QString::number(c[2].atMs - c[1].atMs)));
    QCOMPARE(units.unit(0).ip, QStringLiteral("192.168.0.77"));
    QVERIFY(w->ui->SearchB->isEnabled());
    QVERIFY(!w->CommandRunning());
}

void TestDiscoveryWindow::setupInterfaceModes()
{
    FakeDiscovery units(RequestPort, ListenPort);
    QVERIFY(units.start());
    TDiscoveryF *w = open();
    UdpNet().Replies.SetSlotForTest(1, FakeDiscovery::replyFor(FakeUnitAt("001A2B3C4D5E", "10.0.0.5", "1", "")));
    w->ui->PSUsSG->setCurrentCell(0, 0);

    // All interfaces: every local address (here only the loopback one).
    w->ui->AdrListCB->setCurrentIndex(1);
    w->SetDHCPbClick();
    QCOMPARE(w->StatusText(), QStringLiteral(" Enable DHCP on: 127.0.0.1"));
    QVERIFY(WaitUntil([&] { return units.configs().size() == 1; }));
    QCOMPARE(units.configs()[0].fromPort, ListenPort);

    // One interface: the broadcast entry first, then the chosen address.
    units.clear();
    w->ui->AdrListCB->setCurrentIndex(2);
    w->SetDHCPbClick();
    QVERIFY(WaitUntil([&] { return units.configs().size() == 2; }));
    QCOMPARE(w->StatusText(), QStringLiteral(" Enable DHCP on: 127.0.0.1"));

    // Text typed by hand is the default mode.
    units.clear();
    w->ui->AdrListCB->setEditText(QStringLiteral("10.1.1.1"));
    w->SetDHCPbClick();
    QVERIFY(WaitUntil([&] { return units.configs().size() == 1; }));
    QCOMPARE(w->StatusText(), QStringLiteral(" Enable DHCP on: 255.255.255.255"));
}

void TestDiscoveryWindow::staticAddressOnEmptyRow()
{
    FakeDiscovery units(RequestPort, ListenPort);
    QVERIFY(units.start());
    TDiscoveryF *w = open();
    UdpNet().Replies.SetSlotForTest(200, QByteArray());
    w->ui->PSUsSG->setCurrentCell(199, 1);
    QElapsedTimer t;
    t.start();
    w->ui->SetStaticAddrB->click();
    QVERIFY(t.elapsed() >= 2500);
    QCOMPARE(w->StatusText(), QStringLiteral("Error: Address too short - not set!"));
    QTest::qWait(50);
    const auto c = units.configs();
    QCOMPARE(c.size(), 1);
    QCOMPARE(c[0].bytes.toHex(' '), QByteArray("04 00 37 36 35 34 33 32 31"));
}

// During the waits of Set static address: a second command is refused, a
// close stays pending (the window is hidden at once) and takes effect when
// the command ends.
void TestDiscoveryWindow::staticAddressWaitsRefuseSecondCommandAndClose()
{
    FakeDiscovery units(RequestPort, ListenPort);
    QVERIFY(units.start());
    TDiscoveryF *w = open();
    UdpNet().Replies.SetSlotForTest(1, FakeDiscovery::replyFor(FakeUnitAt("001A2B3C4D5E", "10.0.0.5", "1", "")));
    w->grid()->SetCell(DiscoveryGrid::ColIp, 1, QStringLiteral("10.0.0.6"));
    w->ui->PSUsSG->setCurrentCell(0, 0);

    QStringList during;
    bool closedDuring = true;
    QTimer::singleShot(800, w, [&] {
        during << (w->CommandRunning() ? "running" : "idle");
        during << (w->ui->SetDHCPb->isEnabled() ? "enabled" : "disabled");
        w->ui->DisableDHCPb->click();   // never disabled: refused while busy
        during << w->StatusText();
        // A search during the wait refills the slot with another unit: the
        // command stays with the unit it started on.
        UdpNet().Replies.SetSlotForTest(1, FakeDiscovery::replyFor(FakeUnitAt("0A0B0C0D0E0F", "10.0.0.9", "2", "")));
        closedDuring = w->close();
    });
    const QPointer<TDiscoveryF> guard(w);
    w->ui->SetStaticAddrB->click();

    QCOMPARE(during, (QStringList{"running", "disabled", " Please wait: a network set-up command is running..."}));
    QVERIFY(!closedDuring);
    // The main window was asked (and hid the window) inside the wait.
    QCOMPARE(main.codes.mid(0, 2), (QList<int>{FE_ACTIVATE, FE_HIDE_DISCOVERY}));
    QVERIFY(guard);
    QVERIFY(!guard->isVisible());
    QCOMPARE(guard->windowTitle(), QStringLiteral("Closing, please wait..."));
    QVERIFY(guard->ClosePending());
    // Only the three datagrams of the command went out.
    QVERIFY(WaitUntil([&] { return units.configs().size() == 3; }));
    QTest::qWait(50);
    QCOMPARE(units.configs().size(), 3);
    QCOMPARE(units.configs()[0].bytes.at(7), char(0));
    for (const auto &c : units.configs())
        QCOMPARE(c.bytes.mid(1, 6).toHex(), QByteArray("001a2b3c4d5e"));
    // The pending close takes effect now.
    QVERIFY(WaitUntil([&] { return guard.isNull(); }));
    QCOMPARE(hDiscovery.load(), Handle(0));
}

void TestDiscoveryWindow::closeDuringSearch()
{
    TDiscoveryF *w = open();
    const QPointer<TDiscoveryF> guard(w);
    w->ui->SearchB->click();
    QVERIFY(WaitUntil([&] { return w->SearchTick() > 3; }));
    QVERIFY(!w->close());
    QCOMPARE(w->windowTitle(), QStringLiteral("Closing, please wait..."));
    QVERIFY(WaitUntil([&] { return main.codes.size() >= 2; }));
    QCOMPARE(main.codes, (QList<int>{FE_ACTIVATE, FE_HIDE_DISCOVERY}));
    QVERIFY(!w->isVisible());
    QVERIFY(w->Searching());
    // At the end of the search the window closes and is freed.
    QVERIFY(WaitUntil([&] { return guard.isNull(); }, 20000, 20));
    QCOMPARE(hDiscovery.load(), Handle(0));
}

void TestDiscoveryWindow::badAccessCodeSendsNothing()
{
    FakeDiscovery units(RequestPort, ListenPort);
    QVERIFY(units.start());
    accessCode = QStringLiteral("12345");
    TDiscoveryF *w = open();
    UdpNet().Replies.SetSlotForTest(1, FakeDiscovery::replyFor(FakeUnitAt("001A2B3C4D5E", "10.0.0.5", "1", "")));
    w->SetDHCPbClick();
    QCOMPARE(w->StatusText(), QStringLiteral("Error: ConfigAccessCode setting is not seven digits - not sent!"));
    QVERIFY(w->ui->SetDHCPb->isEnabled());
    QTest::qWait(50);
    QCOMPARE(units.configs().size(), 0);
}

void TestDiscoveryWindow::editingAndClicking()
{
    TDiscoveryF *w = open();
    UdpNet().Replies.SetSlotForTest(1, QByteArray());
    w->grid()->ShowReply(1, ParseReply(FakeDiscovery::replyFor(FakeUnitAt("001A2B3C4D5E", "10.0.0.5", "1", "x"))));
    QTableWidget *t = w->ui->PSUsSG;

    // Typing an address shows it in the status line; leaving the cell
    // normalises it.
    t->setCurrentCell(0, DiscoveryGrid::ColIp);
    t->setFocus();
    t->editItem(t->item(0, DiscoveryGrid::ColIp));
    auto *editor = t->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("192.168.1"));
    QCOMPARE(w->StatusText(), QStringLiteral("192.168.1"));
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(WaitUntil([&] { return w->grid()->Cell(DiscoveryGrid::ColIp, 1) == QLatin1String("192.168.1.0"); }));

    // The MAC, DHCP, serial and user data cells cannot be edited.
    for (int col : {0, 4, 5, 6}) {
        QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
        t->setCurrentCell(0, col);
        t->editItem(t->item(0, col));
        QVERIFY(!t->findChild<QLineEdit *>() || !t->findChild<QLineEdit *>()->isVisible());
    }

    // A click shows the row's MAC and the clicked cell.
    const QRect cell = t->visualRect(t->model()->index(0, DiscoveryGrid::ColMask));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(w->StatusText(), QStringLiteral(" 00-1A-2B-3C-4D-5E 255.255.255.0"));
}

// A row's lower edge dragged in the cells resizes that row (the grid has no
// row heading); the press selects nothing. Columns resize at the heading.
void TestDiscoveryWindow::rowsResizable()
{
    TDiscoveryF *w = open();
    UdpNet().Replies.SetSlotForTest(2, QByteArray());
    w->grid()->ShowReply(2, ParseReply(FakeDiscovery::replyFor(FakeUnitAt("001A2B3C4D5E", "10.0.0.5", "1", "x"))));
    QTableWidget *t = w->ui->PSUsSG;
    QWidget *vp = t->viewport();
    QCOMPARE(t->currentRow(), -1);
    const int h0 = t->rowHeight(0), h1 = t->rowHeight(1), h2 = t->rowHeight(2);
    const int x = t->columnViewportPosition(DiscoveryGrid::ColSerial) + 30;
    auto send = [&](QEvent::Type type, int y, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(x, y), vp->mapToGlobal(QPointF(x, y)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &e);
    };

    // Row 2 (table row 1): its lower edge dragged 25 pixels down, then up
    // past the smallest height.
    const int edge = t->rowViewportPosition(1) + h1 - 1;
    QCOMPARE(w->grid()->RowEdgeAt(edge), 1);
    send(QEvent::MouseMove, edge, Qt::NoButton, Qt::NoButton);
    QCOMPARE(vp->cursor().shape(), Qt::SplitVCursor);
    send(QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, edge + 10, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, edge + 25, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, edge + 25, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(t->rowHeight(1), h1 + 25);
    QCOMPARE(t->rowHeight(0), h0);
    QCOMPARE(t->rowHeight(2), h2);
    QCOMPARE(t->currentRow(), -1);
    QVERIFY(t->selectedItems().isEmpty());

    send(QEvent::MouseButtonPress, edge + 25, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, edge - 200, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, edge - 200, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(t->rowHeight(1), t->verticalHeader()->minimumSectionSize());

    // Inside a cell the cursor is the plain one and a press selects the row.
    QCOMPARE(w->grid()->RowEdgeAt(t->rowViewportPosition(2) + h2 / 2), -1);
    send(QEvent::MouseMove, t->rowViewportPosition(2) + h2 / 2, Qt::NoButton, Qt::NoButton);
    QVERIFY(vp->cursor().shape() != Qt::SplitVCursor);
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(x, t->rowViewportPosition(2) + h2 / 2));
    QCOMPARE(w->grid()->SelectedRow(), 3);

    // Columns: at the heading.
    QCOMPARE(t->horizontalHeader()->sectionResizeMode(DiscoveryGrid::ColMask), QHeaderView::Interactive);
}

void TestDiscoveryWindow::verboseLogAndHexDump()
{
    FakeDiscovery units(RequestPort, ListenPort);
    QVERIFY(units.start());
    TDiscoveryF *w = open();
    QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(w->ui->nlogm->isVisible());
    QCOMPARE(w->ui->PSUsSG->height(), 240);
    QVERIFY(UdpNet().UdpVerbose);

    UdpNet().Replies.SetSlotForTest(1, FakeDiscovery::replyFor(FakeUnitAt("001A2B3C4D5E", "10.0.0.5", "1", "")));
    w->ui->PSUsSG->setCurrentCell(0, 0);
    w->SetDHCPbClick();
    QCOMPARE(LogLines(*w), (QStringList{"UDP Config started at : 255.255.255.255:17024",
                                        "[ 04 00 1A 2B 3C 4D 5E 01 ** ** ** ** ** ** ** ]", "UDP Config Stopped"}));
    QVERIFY(!w->ui->nlogm->toPlainText().contains(Code));
    QVERIFY(!w->ui->nlogm->toPlainText().contains(QLatin1String("37 36 35")));
    // Reply texts stay plain text in the status line.
    QVERIFY(w->findChild<QLabel *>(QStringLiteral("DiscSTBText"))->textFormat() == Qt::PlainText);
}

namespace {

// Units 1..n with MACs and addresses of their own, each answering the first
// request only, one after the other every spacingMs. The MAC bytes stay
// below 64: the duplicate test folds a..z to A..Z.
QList<FakeDiscoveryUnit> SpreadUnits(int n, int spacingMs)
{
    QList<FakeDiscoveryUnit> units;
    for (int i = 1; i <= n; ++i) {
        FakeDiscoveryUnit u = FakeUnitAt("0A0000000000", "10.0.0.0", QByteArray::number(i),
                                         "Rack " + QByteArray::number(i));
        u.mac[4] = char(i / 64);
        u.mac[5] = char(i % 64);
        u.ip = QStringLiteral("10.0.%1.%2").arg(i >> 8).arg(i & 0xFF);
        u.answerOnce = true;
        u.replyDelayMs = i * spacingMs;
        units << u;
    }
    return units;
}

}   // namespace

// Connect right after a search, before any cell was chosen: the unit of row 1.
void TestDiscoveryWindow::connectRightAfterSearchUsesRowOne()
{
    FakeDiscovery fake(RequestPort, ListenPort);
    for (const auto &u : SpreadUnits(3, 40))
        fake.addUnit(u);
    QVERIFY(fake.start());
    TDiscoveryF *w = open();
    QVERIFY(search(w));
    QCOMPARE(w->grid()->RowCount(), 4);
    QCOMPARE(w->ui->PSUsSG->currentRow(), -1);
    QTest::mouseClick(w->ui->connectb, Qt::LeftButton);
    QCOMPARE(addressesSet, (QList<QPair<QString, QString>>{{"10.0.0.1", "8462"}}));
}

void TestDiscoveryWindow::showOptions()
{
    searchOnShow = true;
    shiftHeld = true;
    UdpNet().UdpVerbose = false;
    TDiscoveryF *w = open();
    QVERIFY(w->ui->nlogm->isVisible());
    QVERIFY(UdpNet().UdpVerbose);
    QVERIFY(WaitUntil([&] { return main.codes.contains(FE_DISCOVERY_SEARCH); }));
    // The stand-in main window starts the search, as the main window does.
    QVERIFY(WaitUntil([&] { return w->Searching(); }));
    QVERIFY(WaitUntil([&] { return LogLines(*w).contains(QStringLiteral("UDP listener Created")); }));
}

QTEST_MAIN(TestDiscoveryWindow)
#include "tst_discovery_window.moc"
