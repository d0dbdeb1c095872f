// A picture of the main window as it starts, docked graph window included.
// With VARDIX_SCREENSHOT=<file.png> the picture is saved there; under a real
// X server (xvfb-run, QT_QPA_PLATFORM=xcb) it is taken from the screen.
#include "app/wiring.h"
#include "core/shared_state.h"
#include "link/comm_window.h"
#include "panel/front_window.h"
#include "recording/graph_window.h"

#include "ui_PsuFrontpF.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

class TestFrontWindowShot : public QObject
{
    Q_OBJECT

private slots:
    void picture()
    {
        TPsuFrontpF front;
        Tpsucomf comm;
        WireWindows(&front, &comm);
        TNgrafF graph;
        graph.setAutoFillBackground(true);
        front.move(0, 0);
        front.show();
        QVERIFY(QTest::qWaitForWindowExposed(&front));
        Windows.StartPicturePending = false;
        front.WMFrontEvent(FE_SHOW_GRAPH, 0);
        front.SetStatusText(QStringLiteral(" Ready"));
        QTest::qWait(300);

        QPixmap shot;
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            shot = front.screen()->grabWindow(front.winId());
        else
            shot = front.grab();
        QVERIFY(!shot.isNull());
        QCOMPARE(shot.width(), front.width());
        // The docked graph window lies between the displays and the status row.
        QVERIFY(graph.isVisible());
        QCOMPARE(graph.parentWidget(), front.ui->centralwidget);

        const QByteArray path = qgetenv("VARDIX_SCREENSHOT");
        if (!path.isEmpty())
            QVERIFY(shot.save(QString::fromLocal8Bit(path), "PNG"));
    }
};

QTEST_MAIN(TestFrontWindowShot)
#include "tst_front_window_shot.moc"
