// The main window as a user sees it while it records: the real windows
// against the fake unit on 127.0.0.1, whose voltage and current ramp, in the
// wide layout with the graph docked beside the pages; the traces move. With
// VARDIX_SCREENSHOT=<file.png> the window is saved there, and with
// VARDIX_SCREENSHOT_DIR=<folder> also two pictures of the graph one second
// apart (graph-1.png, graph-2.png) and the frozen graph with its scroll bar
// and cursor (graph-frozen.png). Under a real X server (xvfb-run,
// QT_QPA_PLATFORM=xcb) they are taken from the screen.
#include "core/router.h"
#include "core/shared_state.h"
#include "core/toolkit.h"
#include "fakeunit.h"
#include "link/comm_window.h"
#include "link/session_thread.h"
#include "panel/front_window.h"
#include "recording/graph_view.h"
#include "recording/graph_window.h"
#include "testsupport.h"

#include "ui_PsuFrontpF.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

#include <cmath>

namespace {

// Pixels of a colour in an image.
int Count(const QImage &img, const QColor &c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixelColor(x, y) == c;
    return n;
}

}   // namespace

class TestFrontRecordingShot : public QObject
{
    Q_OBJECT

private slots:
    void recordingWindow()
    {
        FakeUnitConfig cfg = FakeUnit::preset(QStringLiteral("cp"));
        cfg.regA = QStringLiteral("8192");   // output on: the resistance is measured
        FakeUnit unit(cfg);
        QVERIFY(unit.start());
        ResetSharedState();
        TPsuFrontpF *front = nullptr;
        Tpsucomf *comm = nullptr;
        TNgrafF *graph = nullptr;
        CreateWindows(front, comm, graph);
        Session.GraphAddEvery = 10;
        Windows->StartPicturePending = false;
        front->move(0, 0);
        front->show();
        QVERIFY(QTest::qWaitForWindowExposed(front));
        front->wideMNClick();
        front->SetClientSize(1100, 620);

        // The unit's values: a slow wave of voltage and current.
        QElapsedTimer clock;
        clock.start();
        QTimer ramp;
        QObject::connect(&ramp, &QTimer::timeout, [&] {
            const double t = clock.elapsed() / 1000.0;
            unit.modify([&](FakeUnitConfig &c) {
                c.volt = QString::number(12.0 + 3.0 * std::sin(t * 1.1), 'f', 3);
                c.amp = QString::number(20.0 + 8.0 * std::cos(t * 1.6), 'f', 3);
            });
        });
        ramp.start(20);

        QVERIFY(ConnectAndWait(unit, comm, ConnectBy::MainMenu, front));
        QTRY_VERIFY_WITH_TIMEOUT(graph->isVisible(), 5000);
        Router::postComm(CC_FAST_MODE_ON);   // a point every 10 ms needs the fast polls
        QCOMPARE(graph->parentWidget(), front->form().centralwidget);
        QTest::qWait(4500);

        // The traces move: two pictures a second apart differ, and all four
        // colours are drawn.
        GraphView *view = graph->view();
        const QImage first = view->image();
        QTest::qWait(1000);
        const QImage second = view->image();
        QVERIFY(first != second);
        for (Colour c : {Colours.ColourVolt, Colours.ColourAmp, Colours.ColourWatt, Colours.ColourOhm})
            QVERIFY2(Count(second, ToQColor(c)) > 40, qPrintable(QString::number(c, 16)));
        QVERIFY(view->renderer().scaleMax[0] - view->renderer().scaleMin[0] > 3.0);
        QVERIFY(SaveScreenShot(ScreenShot(view), "graph-1.png"));
        QTest::qWait(1000);
        QVERIFY(SaveScreenShot(ScreenShot(view), "graph-2.png"));

        const QPixmap shot = ScreenShot(front);
        QVERIFY(!shot.isNull());
        const QByteArray path = qgetenv("VARDIX_SCREENSHOT");
        if (!path.isEmpty())
            QVERIFY(shot.save(QString::fromLocal8Bit(path), "PNG"));

        // Frozen, scrolled back a little, the cursor on a point.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() / 2, 40));
        QVERIFY(Graph.GraphPaused);
        QTRY_VERIFY(view->scrollBar()->isVisible());
        view->scrollBar()->setValue(-200);
        const QPoint at(view->width() / 3, 60);
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
        QTRY_VERIFY(front->StatusText().contains(QLatin1Char('V')));
        QVERIFY(SaveScreenShot(ScreenShot(front), "graph-frozen.png"));
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() / 2, 40));

        ramp.stop();
        Router::sendComm(CC_DISCONNECT);
        QVERIFY(TClntTcpTh::waitForAllSessions(10000));
        DeleteWindows(front, comm, graph);
    }
};

QTEST_MAIN(TestFrontRecordingShot)
#include "tst_front_recording_shot.moc"
