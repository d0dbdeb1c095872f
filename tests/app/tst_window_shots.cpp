// One picture of each of the program's windows while it is connected to a
// fake unit: the main window (graph docked), the communication window with
// its log, the graph window alone and the discovery window. With
// VARDIX_SCREENSHOT_DIR=<folder> they are saved there as main.png,
// communication.png, graph.png and discovery.png; without it the test only
// checks that each window is shown with its caption and a picture of its size.
// Under a real X server (xvfb-run, QT_QPA_PLATFORM=xcb) they are taken from
// the screen.
#include "core/router.h"
#include "core/shared_state.h"
#include "discovery/discovery_window.h"
#include "fakeunit.h"
#include "link/comm_window.h"
#include "link/session_thread.h"
#include "panel/front_discovery.h"
#include "panel/front_window.h"
#include "recording/graph_window.h"
#include "testsupport.h"

#include <QPixmap>
#include <QtTest>

class TestWindowShots : public QObject
{
    Q_OBJECT

    static void shoot(QWidget *window, const char *name)
    {
        QVERIFY2(window && window->isVisible(), name);
        QVERIFY2(!window->windowTitle().isEmpty() || window->parentWidget(), name);
        const QPixmap shot = ScreenShot(window);
        QVERIFY2(!shot.isNull(), name);
        QCOMPARE(shot.size(), window->size());
        QVERIFY2(SaveScreenShot(shot, name), name);
    }

private slots:
    void everyWindow()
    {
        FakeUnitConfig cfg = FakeUnit::preset(QStringLiteral("cp"));
        cfg.volt = QStringLiteral("12.345");
        cfg.amp = QStringLiteral("1.234");
        FakeUnit unit(cfg);
        QVERIFY(unit.start());
        ResetSharedState();
        TPsuFrontpF *front = nullptr;
        Tpsucomf *comm = nullptr;
        TNgrafF *graph = nullptr;
        CreateWindows(front, comm, graph);
        Windows->StartPicturePending = false;
        front->move(0, 0);
        front->show();
        QVERIFY(QTest::qWaitForWindowExposed(front));

        QVERIFY(ConnectAndWait(unit, comm, ConnectBy::MainMenu, front, 20));
        QTRY_VERIFY_WITH_TIMEOUT(graph->isVisible(), 5000);
        shoot(front, "main.png");
        shoot(graph, "graph.png");

        comm->move(40, 40);
        comm->show();
        QVERIFY(QTest::qWaitForWindowExposed(comm));
        shoot(comm, "communication.png");
        comm->hide();

        front->Discovery->OpenDiscoveryWindow();
        QTRY_VERIFY_WITH_TIMEOUT(DiscoveryF && DiscoveryF->isVisible(), 5000);
        QVERIFY(QTest::qWaitForWindowExposed(DiscoveryF));
        shoot(DiscoveryF, "discovery.png");

        Router::sendComm(CC_DISCONNECT);
        QVERIFY(TClntTcpTh::waitForAllSessions(10000));
        DeleteWindows(front, comm, graph);
    }
};

QTEST_MAIN(TestWindowShots)
#include "tst_window_shots.moc"
