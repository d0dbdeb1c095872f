// The hidden placement window and placement among instances.
#include "app/placement_window.h"
#include "core/router.h"
#include "core/shared_state.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <climits>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// One message as FakeMain::handleMessage got it; the wParam is kept as code, since every check
// reads it as a front-event code.
struct Received {
    int msg;
    qintptr code;
    qintptr lParam;
};

// Stands in for an instance's main window: records its front events.
class FakeMain : public QWidget, public MessageReceiver
{
public:
    // Registering with the Router gives this widget the handle that TWUlvoMsg and the tests pass
    // to Router::sendMessage; until then handle stays 0.
    FakeMain()
    {
        resize(200, 100);
        handle = Router::registerReceiver(this);
    }
    // Gives back the handle taken in the constructor, so the Router keeps no receiver for a widget
    // that is gone.
    ~FakeMain() override { Router::unregisterReceiver(handle); }
    // Records every message in arrival order, with nothing filtered, so tests can check both how
    // many messages came and which ones.
    void handleMessage(int msg, qintptr wParam, qintptr lParam) override { got.push_back({msg, wParam, lParam}); }

    // The wParam of each received message in order; noPeers compares the whole list, twoInstances
    // only its first entry.
    QList<qintptr> codes() const
    {
        QList<qintptr> out;
        for (const Received &r : got)
            out << r.code;
        return out;
    }
    // The lParam of the first FE_PEER_POSITION front event, or nullopt if none came; later ones
    // are ignored.
    std::optional<qintptr> peerPosition() const
    {
        for (const Received &r : got) {
            if (r.msg == WM_FRONT_EVENT && r.code == FE_PEER_POSITION)
                return r.lParam;
        }
        return std::nullopt;
    }

    Handle handle = 0;
    QList<Received> got;
};

// Every name lands in SocketFolder(), which initTestCase pins to the temporary runtime folder.
QString socketPath(const QString &name)
{
    return TWUlvoMsg::SocketFolder() + QLatin1Char('/') + name;
}

// A socket file that nobody listens on (left by a process that died).
bool makeStaleSocket(const QString &path)
{
    // Binding an AF_UNIX socket creates its file; closing it without listen or unlink leaves a
    // file that nobody accepts on, like one left by a dead process.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    // sun_path must also hold the terminating NUL, which the zero-initialised addr supplies after
    // the memcpy; a path of sizeof(sun_path) bytes or more is refused.
    if (std::size_t(p.size()) >= sizeof(addr.sun_path)) {
        ::close(fd);
        return false;
    }
    std::memcpy(addr.sun_path, p.constData(), std::size_t(p.size()));
    // bind fails if the file already exists, so each stale socket must be made on a fresh path.
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return ok;
}

}   // namespace

// Drives TWUlvoMsg directly and through its local socket, with FakeMain widgets as main windows
// and the shared Windows settings set per case.
class TestPlacementWindow : public QObject
{
    Q_OBJECT

private:
    // Kept as a member so the folder, and every socket file in it, lasts for the whole test case
    // and goes with it.
    QTemporaryDir runtimeDir;
    // Every socket name starts with this test's own pid, so placement treats them as belonging to
    // a live process.
    QString pid = QString::number(QCoreApplication::applicationPid());

private slots:
    void initTestCase()
    {
        // A private runtime folder: no real instance is asked or moved.
        QVERIFY(runtimeDir.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
        // Confirms that SocketFolder follows XDG_RUNTIME_DIR, so no socket of a real instance is
        // found or touched.
        QCOMPARE(TWUlvoMsg::SocketFolder(), runtimeDir.path());
    }

    // Windows->PositionFixed and PeerLeft are set by several cases; resetting before each case
    // keeps one case's values out of the next.
    void init() { ResetSharedState(); }

    void placementWindowLooks()
    {
        FakeMain main;
        TWUlvoMsg w(&main, main.handle, pid + "-looks");
        // The title is also the prefix of the socket name checked below.
        QCOMPARE(w.windowTitle(), QStringLiteral("UlvoVexPSU_msgw_tmp"));
        QVERIFY(w.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY((w.windowFlags() & Qt::WindowType_Mask) == Qt::Tool);
        QVERIFY(!w.isEnabled());
        QVERIFY(!w.isVisible());
        // Shown and hidden once as at start-up: it never stays visible.
        w.setGeometry(-3, -3, 1, 1);
        w.show();
        w.hide();
        QVERIFY(!w.isVisible());
        // Socket name: the title, a dash, then the name given to the constructor.
        QCOMPARE(w.serverPath(), socketPath("UlvoVexPSU_msgw_tmp-" + pid + "-looks"));
        QVERIFY(QFile::exists(w.serverPath()));
    }

    void socketFileGoesWithWindow()
    {
        FakeMain main;
        // Made with new so it can be deleted at a chosen moment and the file checked right after.
        auto *w = new TWUlvoMsg(&main, main.handle, pid + "-gone");
        const QString path = w->serverPath();
        QVERIFY(QFile::exists(path));
        delete w;
        QVERIFY(!QFile::exists(path));
    }

    void programInstanceUsesGlobals()
    {
        FakeMain other;
        TWUlvoMsg peer(&other, other.handle, pid + "-other");
        other.move(300, 200);
        {
            // The default-constructed window is the program's own instance: it sets the globals
            // WUlvoMsg and hPlacement, which the scope's end clears again.
            TWUlvoMsg w;
            QCOMPARE(WUlvoMsg, &w);
            QCOMPARE(Handle(hPlacement), w.handle());
            QVERIFY(Router::isRegistered(w.handle()));
            // Offscreen, the program's window takes no part in placement
            // among instances: no socket, nobody asked.
            QCOMPARE(w.serverPath(), QString());
            QTest::qWait(100);
            QCOMPARE(other.pos(), QPoint(300, 200));
            // Without a main window a request moves nothing and is not answered.
            QVERIFY(!w.PlaceForPeer());
        }
        QCOMPARE(WUlvoMsg, nullptr);
        QCOMPARE(Handle(hPlacement), Handle(0));
    }

    void creationAnnounces_data()
    {
        QTest::addColumn<bool>("fixed");
        QTest::newRow("free") << false;
        QTest::newRow("position fixed") << true;
    }
    void creationAnnounces()
    {
        QFETCH(bool, fixed);
        Windows->PositionFixed = fixed;
        FakeMain main;
        TWUlvoMsg w(&main, main.handle, pid + "-announce");
        // Lets the queued announcement arrive: a free instance gets one FE_PLACEMENT_ACK with
        // lParam 0, a fixed one gets nothing.
        QCoreApplication::processEvents();
        if (fixed) {
            QVERIFY(main.got.isEmpty());
        } else {
            QCOMPARE(main.got.size(), 1);
            QCOMPARE(main.got[0].msg, WM_FRONT_EVENT);
            QCOMPARE(main.got[0].code, qintptr(FE_PLACEMENT_ACK));
            QCOMPARE(main.got[0].lParam, qintptr(0));
        }
    }

    void placementRequest_data()
    {
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<int>("peerLeft");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("expected");   // (-1, -1): right edge of the screen
        // peerLeft 0 means no peer known yet, giving (20, 1); with peer 500 the left is kept and
        // only the top goes to 1; 5000 and -900 are clamped to the screen's right and left edges.
        QTest::newRow("fixed: no move, no answer") << true << 0 << QPoint(300, 200) << QPoint(300, 200);
        QTest::newRow("no peer yet: left 20 top 1") << false << 0 << QPoint(300, 200) << QPoint(20, 1);
        QTest::newRow("peer known: left kept") << false << 500 << QPoint(300, 200) << QPoint(300, 1);
        QTest::newRow("off screen: kept on it") << false << 500 << QPoint(5000, 200) << QPoint(-1, 1);
        QTest::newRow("left of screen: kept on it") << false << 500 << QPoint(-900, 200) << QPoint(0, 1);
    }
    void placementRequest()
    {
        QFETCH(bool, fixed);
        QFETCH(int, peerLeft);
        QFETCH(QPoint, start);
        QFETCH(QPoint, expected);
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        // The expected points assume the available area starts at the origin.
        QVERIFY(avail.topLeft() == QPoint(0, 0));
        FakeMain main;
        FakeMain asker;
        main.move(start);
        TWUlvoMsg w(&main, main.handle, pid + "-request");
        QCoreApplication::processEvents();
        // Drops the creation announcement so only the request's effects are checked.
        main.got.clear();
        Windows->PositionFixed = fixed;
        Windows->PeerLeft = peerLeft;

        // lParam carries the asker's handle: a free instance moves its main window and answers the
        // asker, not its own main window.
        Router::sendMessage(w.handle(), WM_PLACEMENT, 0, qintptr(asker.handle));
        QCoreApplication::processEvents();

        // For example, an available width of 1024 and a frame 200 wide give x 824.
        if (expected.x() == -1)
            expected.setX(avail.x() + avail.width() - main.frameGeometry().width());
        QCOMPARE(main.pos(), expected);
        QVERIFY(main.got.isEmpty());
        if (fixed) {
            QVERIFY(asker.got.isEmpty());
        } else {
            QCOMPARE(asker.got.size(), 1);
            QCOMPARE(asker.got[0].msg, WM_FRONT_EVENT);
            QCOMPARE(asker.got[0].code, qintptr(FE_PEER_POSITION));
            QCOMPARE(asker.got[0].lParam, qintptr(expected.x()));
        }
    }

    // Two instances side by side: the second asks the first over its socket.
    void twoInstances_data()
    {
        QTest::addColumn<bool>("firstFixed");
        QTest::newRow("first free") << false;
        QTest::newRow("first fixed") << true;
    }
    void twoInstances()
    {
        QFETCH(bool, firstFixed);
        FakeMain mainA;
        mainA.move(400, 300);
        // Created fixed so that a, the first instance, asks nobody; reset at once so that b does
        // ask.
        Windows->PositionFixed = true;   // a fixed instance asks nobody
        TWUlvoMsg a(&mainA, mainA.handle, pid + "-A");
        Windows->PositionFixed = false;

        FakeMain mainB;
        mainB.move(100, 100);
        TWUlvoMsg b(&mainB, mainB.handle, pid + "-B");
        // b's request reaches a; a answers unless its position is fixed
        // (Windows.PositionFixed is shared by both here, so set it after b asked).
        Windows->PositionFixed = firstFixed;
        // No answer is expected here, so a fixed wait is used instead of QTRY.
        if (firstFixed) {
            QTest::qWait(300);
            QCOMPARE(mainB.peerPosition(), std::nullopt);
            QCOMPARE(mainA.pos(), QPoint(400, 300));
        } else {
            QTRY_VERIFY(mainB.peerPosition().has_value());
            // a knows no peer, so it goes to (20, 1) and reports left 20 back to b.
            QCOMPARE(*mainB.peerPosition(), qintptr(20));
            QCOMPARE(mainA.pos(), QPoint(20, 1));
        }
        // Whatever a does, b's first front event is still its own creation announcement.
        QCOMPARE(mainB.codes().first(), qintptr(FE_PLACEMENT_ACK));
        // Nothing is left behind: connections close on both sides.
        QTRY_COMPARE(b.findChildren<QLocalSocket *>().size(), 0);
        QTRY_COMPARE(a.findChildren<QLocalSocket *>().size(), 0);
    }

    void noPeers()
    {
        FakeMain main;
        TWUlvoMsg w(&main, main.handle, pid + "-alone");
        QTest::qWait(100);
        // Alone, the window gets only its announcement and keeps no client socket open.
        QCOMPARE(main.codes(), QList<qintptr>{FE_PLACEMENT_ACK});
        QCOMPARE(w.findChildren<QLocalSocket *>().size(), 0);
    }

    // A socket left by a process that has ended is removed; a peer that does
    // not answer is given up after the time-out; neither blocks.
    void stalePeersAndSilentPeers()
    {
        // A pid this large cannot be running, so its socket counts as dead and is removed.
        const QString stale = socketPath("UlvoVexPSU_msgw_tmp-99999999");   // beyond any pid
        QVERIFY(makeStaleSocket(stale));
        const QString ownStale = socketPath("UlvoVexPSU_msgw_tmp-" + pid + "-dead");
        QVERIFY(makeStaleSocket(ownStale));   // a live process's name: kept
        // A plain file, not a socket: it is left where it is.
        QFile junk(socketPath("UlvoVexPSU_msgw_tmp-junk"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.close();

        // Accepts connections but never answers, so the new window must give up after its
        // time-out.
        QLocalServer silent;
        QVERIFY(silent.listen(socketPath("UlvoVexPSU_msgw_tmp-" + pid + "-silent")));
        QList<QLocalSocket *> accepted;
        connect(&silent, &QLocalServer::newConnection, this, [&] {
            while (QLocalSocket *s = silent.nextPendingConnection())
                accepted << s;
        });

        FakeMain main;
        QElapsedTimer t;
        t.start();
        TWUlvoMsg w(&main, main.handle, pid + "-new");
        // Construction returns quickly even with a dead, a junk and a silent peer present, so
        // probing does not block.
        QVERIFY(t.elapsed() < 500);
        QTRY_VERIFY(!QFile::exists(stale));
        QVERIFY(QFile::exists(ownStale));
        QVERIFY(QFile::exists(junk.fileName()));
        QTRY_COMPARE(accepted.size(), 1);
        QTRY_VERIFY(accepted.first()->bytesAvailable() > 0);
        QCOMPARE(accepted.first()->readAll(), QByteArray("PLACEMENT\n"));
        // AnswerTimeoutMs plus a 2 s margin for the silent peer's connection to be dropped.
        QTRY_COMPARE_WITH_TIMEOUT(w.findChildren<QLocalSocket *>().size(), 0, TWUlvoMsg::AnswerTimeoutMs + 2000);
        QCOMPARE(main.peerPosition(), std::nullopt);
        // Removes the leftovers so later cases do not find them as peers.
        QFile::remove(ownStale);
        QFile::remove(junk.fileName());
    }

    // Answers of a peer as they reach the asking main window.
    void peerAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("left");   // INT_MIN: no position
        QTest::newRow("left 700") << QByteArray("LEFT 700\n") << 700;
        QTest::newRow("negative") << QByteArray("LEFT -50\n") << -50;
        // The number fits in an int but lies beyond any screen coordinate, and is rejected.
        QTest::newRow("beyond coordinates") << QByteArray("LEFT 99999999\n") << INT_MIN;
        QTest::newRow("beyond int") << QByteArray("LEFT 99999999999999\n") << INT_MIN;
        QTest::newRow("not a number") << QByteArray("LEFT x\n") << INT_MIN;
        QTest::newRow("empty number") << QByteArray("LEFT \n") << INT_MIN;
        QTest::newRow("trailing text") << QByteArray("LEFT 7 8\n") << INT_MIN;
        QTest::newRow("no line end") << QByteArray("LEFT 700") << INT_MIN;
        QTest::newRow("other word") << QByteArray("RIGHT 700\n") << INT_MIN;
        // 300 bytes with no line end: the reader must stop before a line ever ends.
        QTest::newRow("endless line") << QByteArray(300, '7') << INT_MIN;
    }
    void peerAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, left);
        // This peer answers once the request line is complete, then hangs up.
        QLocalServer peer;
        QVERIFY(peer.listen(socketPath("UlvoVexPSU_msgw_tmp-" + pid + "-peer")));
        QByteArray request;
        connect(&peer, &QLocalServer::newConnection, this, [&] {
            QLocalSocket *s = peer.nextPendingConnection();
            // request is captured by reference; it outlives the lambda because peer closes first,
            // in this function's scope.
            connect(s, &QLocalSocket::readyRead, s, [&request, s, answer] {
                request += s->readAll();
                if (request.endsWith('\n')) {
                    s->write(answer);
                    s->disconnectFromServer();
                }
            });
        });
        FakeMain main;
        TWUlvoMsg w(&main, main.handle, pid + "-asker");
        QTRY_COMPARE(request, QByteArray("PLACEMENT\n"));
        QTRY_COMPARE(w.findChildren<QLocalSocket *>().size(), 0);
        // Delivers the queued front event, if any, before peerPosition is read.
        QCoreApplication::processEvents();
        if (left == INT_MIN)
            QCOMPARE(main.peerPosition(), std::nullopt);
        else
            QCOMPARE(main.peerPosition(), std::optional<qintptr>(left));
    }

    // A window that goes while requests are under way leaves nothing behind.
    void destroyedWhileTalking()
    {
        // A mute peer keeps the window's own request open while it is deleted.
        QLocalServer silent;
        QVERIFY(silent.listen(socketPath("UlvoVexPSU_msgw_tmp-" + pid + "-mute")));
        FakeMain main;
        auto *w = new TWUlvoMsg(&main, main.handle, pid + "-leaving");
        QLocalSocket client;
        client.connectToServer(w->serverPath());
        QVERIFY(client.waitForConnected(1000));
        // A partial request with no line end, so the window's server is still reading when it
        // goes.
        client.write("PLACE");
        QTest::qWait(50);
        delete w;
        QTest::qWait(100);
        // Deleting the window must close the server side of this connection too.
        QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(main.peerPosition(), std::nullopt);
    }

    // A peer that sends garbage or too much gets no answer and is dropped.
    void badRequests_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("unknown") << QByteArray("HELLO\n");
        // 200 bytes with no line end exceed what a request may be.
        QTest::newRow("too long") << QByteArray(200, 'x');
    }
    void badRequests()
    {
        QFETCH(QByteArray, request);
        FakeMain main;
        main.move(300, 200);
        TWUlvoMsg w(&main, main.handle, pid + "-bad");
        QLocalSocket client;
        client.connectToServer(w.serverPath());
        QVERIFY(client.waitForConnected(1000));
        client.write(request);
        client.flush();
        // The bad peer is dropped and gets no bytes back, and the main window stays where it was.
        QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(client.readAll(), QByteArray());
        QCOMPARE(main.pos(), QPoint(300, 200));
    }
};

// QTEST_MAIN creates a QApplication, which the FakeMain widgets and TWUlvoMsg windows need.
QTEST_MAIN(TestPlacementWindow)
#include "tst_placement_window.moc"
