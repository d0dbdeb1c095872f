// The discovery window under many replies, against fake units answering on
// loopback: replies that keep coming keep a search going until every unit
// has answered, a full table (251 units) takes further replies in its last
// row, and the verbose log stays bounded under a flood of large replies.
// Runs only inside a private network namespace, on ports of its own.
#include "core/router.h"
#include "core/shared_state.h"
#include "discovery/discovery_grid.h"
#include "discovery/discovery_window.h"
#include "fake_discovery.h"
#include "testsupport.h"

#include "ui_DiscoveryF.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr quint16 RequestPort = 47024;
constexpr quint16 ListenPort = 47025;

FakeDiscoveryUnit FakeUnitAt(const char *macHex, const char *ip, const QByteArray &serial, const QByteArray &userData)
{
    FakeDiscoveryUnit u;
    u.mac = QByteArray::fromHex(macHex);
    u.ip = QString::fromLatin1(ip);
    u.serial = serial;
    u.userData = userData;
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

QString MacText(const QByteArray &mac)
{
    return QString::fromLatin1(mac.toHex('-').toUpper());
}

}   // namespace

class TestDiscoveryManyReplies : public QObject
{
    Q_OBJECT

    QPointer<TDiscoveryF> window;

    TDiscoveryF *open()
    {
        DiscoveryHooks h;
        h.allowPudColour = [] { return true; };
        h.searchOnShow = [] { return false; };
        h.shiftHeld = [] { return false; };
        window = new TDiscoveryF(h);
        window->show();
        return window;
    }

    // Clicks Find devices and waits for the end of the search.
    bool search(TDiscoveryF *w)
    {
        w->ui->SearchB->click();
        return WaitUntil([&] { return !w->Searching() && w->StatusText() == QLatin1String("Search Done."); }, 60000,
                         20);
    }

private slots:
    void initTestCase()
    {
        if (!OnlyLoopbackNetwork())
            QSKIP("needs a private network namespace (see README: the test command)");
        UdpNet().ListenPort = ListenPort;
        UdpNet().RequestPort = RequestPort;
    }

    void init()
    {
        ResetSharedState();
        UdpNet().UdpVerbose = false;
    }

    void cleanup()
    {
        if (window)
            WaitUntil([&] { return !window->Searching(); }, 60000, 20);
        delete window;
        QCOMPARE(hDiscovery.load(), Handle(0));
    }

    void verboseLogBoundedUnderFlood();
    void repliesKeepingOnProlongTheSearch();
    void shortReplyAfterFullTableClearsRow251();
};

// A flood in the verbose mode: 150 small replies, then 64 KB replies at
// about 4 MB/s (each reply brings its log line and its hex dump, 195 000
// characters for a large one): the log keeps its newest 201 lines.
void TestDiscoveryManyReplies::verboseLogBoundedUnderFlood()
{
    TDiscoveryF *w = open();
    w->FormDblClick();
    w->ui->SearchB->click();
    QVERIFY(WaitUntil(
        [&] { return LogLines(*w).contains(QStringLiteral("UDP listener started at port: %1").arg(ListenPort)); }));

    constexpr int SmallReplies = 150;
    constexpr int SmallSize = 120;
    constexpr int LargeSize = 65000;
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread flood([&] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(ListenPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (quint32 i = 1; !stop; ++i) {
            const bool small = i <= SmallReplies;
            QByteArray d(small ? SmallSize : LargeSize, 'x');
            // A MAC of its own: every reply is a new one (digits below 64:
            // no byte is a..z, which the duplicate test folds to A..Z).
            for (int b = 0; b < 3; ++b)
                d[3 + b] = char((i >> (6 * (2 - b))) & 63);
            if (::sendto(fd, d.constData(), size_t(d.size()), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) > 0)
                ++sent;
            std::this_thread::sleep_for(std::chrono::milliseconds(small ? 4 : 15));
        }
        ::close(fd);
    });
    // Every small reply and a few large ones taken: 300 log lines and more.
    auto largeTaken = [] {
        int n = 0;
        for (int slot = 1; slot <= UdpNet().Replies.ReplyCount(); ++slot)
            n += UdpNet().Replies.Slot(slot).size() == Udp::SlotBytes;
        return n;
    };
    const bool taken = WaitUntil([&] { return UdpNet().Replies.ReplyCount() >= SmallReplies + 5 && largeTaken() >= 5; },
                                 120000, 20);
    stop = true;
    flood.join();
    QVERIFY2(taken, qPrintable(QStringLiteral("%1 replies taken (%2 large) of %3 sent")
                                   .arg(UdpNet().Replies.ReplyCount())
                                   .arg(largeTaken())
                                   .arg(sent)));

    const QTextDocument *doc = w->ui->nlogm->document();
    QCOMPARE(doc->blockCount(), TDiscoveryF::MaxLogLines);
    QVERIFY(doc->characterCount() <= TDiscoveryF::MaxLogLines * (3 * LargeSize + 4));
    // The newest lines are kept: the hex dumps of large replies among them.
    const QString text = doc->toPlainText();
    QVERIFY(!text.contains(QLatin1String("UDP listener Created")));
    QVERIFY(text.contains(QStringLiteral("<UDP 127.0.0.1:")));
    int largeLines = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        largeLines += b.text().size() == 3 * LargeSize + 3;
    QVERIFY2(largeLines >= 1, qPrintable(QString::number(largeLines)));
}

// 300 units answering over 9 s: every reply keeps the first phase going, so
// all of them come in; 251 places are filled, the 252nd and later replies
// each taking the last place.
void TestDiscoveryManyReplies::repliesKeepingOnProlongTheSearch()
{
    FakeDiscovery fake(RequestPort, ListenPort);
    const QList<FakeDiscoveryUnit> units = SpreadUnits(300, 30);
    for (const auto &u : units)
        fake.addUnit(u);
    QVERIFY(fake.start());
    TDiscoveryF *w = open();
    QElapsedTimer t;
    t.start();
    w->ui->SearchB->click();
    QVERIFY(WaitUntil([&] { return !w->Searching(); }, 60000, 20));
    QCOMPARE(w->StatusText(), QStringLiteral("Search Done."));
    QVERIFY2(fake.replies() == 300, qPrintable(QString::number(fake.replies())));
    QVERIFY2(t.elapsed() >= 9000, qPrintable(QString::number(t.elapsed())));

    QCOMPARE(UdpNet().Replies.ReplyCount(), 251);
    QCOMPARE(w->grid()->RowCount(), 252);
    for (int row = 1; row <= 250; ++row) {
        QCOMPARE(w->grid()->Cell(DiscoveryGrid::ColMac, row), MacText(units[row - 1].mac));
        QCOMPARE(w->grid()->Cell(DiscoveryGrid::ColIp, row), units[row - 1].ip);
    }
    QCOMPARE(w->grid()->Cell(DiscoveryGrid::ColMac, 251), MacText(units[299].mac));
    QCOMPARE(w->grid()->Cell(DiscoveryGrid::ColUserData, 251), QStringLiteral("Rack 300"));
    // Only the first request was answered.
    QCOMPARE(fake.requests().size(), 2);
}

// The 252nd distinct reply of a search is too short to show: it takes slot
// 251, and row 251 no longer shows the 251st unit.
void TestDiscoveryManyReplies::shortReplyAfterFullTableClearsRow251()
{
    FakeDiscovery fake(RequestPort, ListenPort);
    QList<FakeDiscoveryUnit> units = SpreadUnits(252, 15);
    units[251].length = 100;
    for (const auto &u : units)
        fake.addUnit(u);
    QVERIFY(fake.start());
    TDiscoveryF *w = open();
    // The row of the 251st unit is shown before the short reply comes.
    bool row251Shown = false;
    const QMetaObject::Connection watch =
        connect(w->ui->PSUsSG->model(), &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &from) {
            if (from.row() == 250 && w->grid()->Cell(DiscoveryGrid::ColMac, 251) == MacText(units[250].mac))
                row251Shown = true;
        });
    const auto unwatch = qScopeGuard([&] { disconnect(watch); });
    QVERIFY(search(w));
    QVERIFY2(fake.replies() == 252, qPrintable(QString::number(fake.replies())));
    QCOMPARE(UdpNet().Replies.ReplyCount(), 251);
    QCOMPARE(UdpNet().Replies.Slot(251), FakeDiscovery::replyFor(units[251]));
    QVERIFY(row251Shown);
    QCOMPARE(w->grid()->RowCount(), 252);
    QCOMPARE(Row(*w, 251), QStringList(7, QString()));
    QCOMPARE(w->grid()->Cell(DiscoveryGrid::ColMac, 250), MacText(units[249].mac));
    QVERIFY(LogLines(*w).contains(QStringLiteral(" UDP message too short")));
}

QTEST_MAIN(TestDiscoveryManyReplies)
#include "tst_discovery_many_replies.moc"
