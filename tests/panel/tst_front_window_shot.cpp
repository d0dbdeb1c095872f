// Pictures of the main window as a user sees it. With VARDIX_SCREENSHOT=<file.png>
// the window as it starts (docked graph window included) is saved there; with
// VARDIX_SCREENSHOT_DIR=<folder> the parts below are saved there as well:
//   menubar-start.png, menubar-on.png, menubar-off.png  the OUTPUT item in its three states
//   io-page.png          the digital outputs and inputs, the relays
//   manual-page.png      the output toggle and the power-sink group
//   statistics-dark.png  the statistics page in a dark theme
// Under a real X server (xvfb-run, QT_QPA_PLATFORM=xcb) they are taken from the
// screen; with VARDIX_XPROP=1 the title and icon text the window manager sees
// are printed by xprop while the values are shown.
#include "app/wiring.h"
#include "core/router.h"
#include "core/shared_state.h"
#include "core/toolkit.h"
#include "link/comm_window.h"
#include "panel/front_capabilities.h"
#include "panel/front_window.h"
#include "recording/graph_window.h"

#include "ui_PsuFrontpF.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QStyleFactory>
#include <QTabWidget>
#include <QtTest>

namespace {

void Publish(double volt, double amp, int regA, int dioIn = 0)
{
    QMutexLocker lock(&SessionLock);
    Published.SessionValues.MeasVolt = volt;
    Published.SessionValues.MeasAmp = amp;
    Published.SessionValues.AmpFilt = amp;
    Published.SessionValues.StatRegA = regA;
    Published.SessionValues.StatRegB = 0;
    Published.SessionValues.DioIn = dioIn;
    Published.SessionValues.WhPos = 1.25;
    Published.SessionValues.WhNeg = -0.5;
}

// The widget as the screen shows it (from the X server under xcb).
QPixmap Shot(QWidget *w)
{
    QCoreApplication::processEvents();
    QTest::qWait(150);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QWidget *top = w->window();
        const QPoint at = w->mapTo(top, QPoint(0, 0));
        return top->screen()->grabWindow(top->winId(), at.x(), at.y(), w->width(), w->height());
    }
    return w->grab();
}

void Save(const QPixmap &shot, const char *name)
{
    const QByteArray dir = qgetenv("VARDIX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QVERIFY(shot.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name), "PNG"));
}

QPalette DarkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::AlternateBase, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, QColor(0xe0, 0xe0, 0xe0));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

} // namespace

class TestFrontWindowShot : public QObject
{
    Q_OBJECT

    TPsuFrontpF *front = nullptr;
    Tpsucomf *comm = nullptr;
    TNgrafF *graph = nullptr;

    void open()
    {
        ResetSharedState();
        front = new TPsuFrontpF;
        comm = new Tpsucomf;
        WireWindows(front, comm);
        graph = new TNgrafF;
        graph->setAutoFillBackground(true);
        front->move(0, 0);
        front->show();
        QVERIFY(QTest::qWaitForWindowExposed(front));
        Windows.StartPicturePending = false;
        front->WMFrontEvent(FE_SHOW_GRAPH, 0);
    }

    void fitTo(bool cp)
    {
        Unit.IsCpModel = cp;
        Unit.MaxVolt = 60;
        Unit.MaxAmp = 10;
        Unit.MaxPow = 600;
        Unit.DigioSlot = 1;
        Unit.IsoSlot = 2;
        Unit.SinkState = 1 | 2 | 16;
        front->Capabilities->ApplyDeviceCapabilities();
    }

private slots:
    void init() { open(); }

    void cleanup()
    {
        delete graph;
        delete comm;
        delete front;
        graph = nullptr;
        comm = nullptr;
        front = nullptr;
    }

    void picture()
    {
        front->SetStatusText(QStringLiteral(" Ready"));
        QTest::qWait(300);

        QPixmap shot;
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            shot = front->screen()->grabWindow(front->winId());
        else
            shot = front->grab();
        QVERIFY(!shot.isNull());
        QCOMPARE(shot.width(), front->width());
        // The docked graph window lies between the displays and the status row.
        QVERIFY(graph->isVisible());
        QCOMPARE(graph->parentWidget(), front->ui->centralwidget);

        const QByteArray path = qgetenv("VARDIX_SCREENSHOT");
        if (!path.isEmpty())
            QVERIFY(shot.save(QString::fromLocal8Bit(path), "PNG"));
        Save(shot, "front.png");
    }

    void menuBarCaptions()
    {
        fitTo(false);
        Save(Shot(front->menuBar()), "menubar-start.png");
        Publish(12.0, 1.5, 0x2000);
        front->WMFrontEvent(FE_MEASUREMENT, 92);
        Save(Shot(front->menuBar()), "menubar-on.png");
        Publish(12.0, 0.0, 0);
        front->WMFrontEvent(FE_MEASUREMENT, 92);
        Save(Shot(front->menuBar()), "menubar-off.png");
    }

    void ioPage()
    {
        fitTo(false);
        front->ui->tabInfo->setCurrentWidget(front->ui->TabSheet1);
        front->ui->outsgb->setChecked(2, true);
        front->ui->outsgb->setChecked(7, true);
        Publish(1.0, 0.0, 0, 0x81);   // inputs 1a and 1h
        front->WMFrontEvent(FE_POLL_DONE, 0);
        front->ui->relaygb->setChecked(1, true);
        Save(Shot(front->ui->tabInfo), "io-page.png");
    }

    void manualPage()
    {
        fitTo(false);
        front->ui->tabInfo->setCurrentWidget(front->ui->Tabmanual);
        Save(Shot(front->ui->tabInfo), "manual-page.png");
    }

    void statisticsDark()
    {
        cleanup();
        const QPalette light = QApplication::palette();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(DarkPalette());
        open();
        QVERIFY(Windows.DarkTheme);
        fitTo(false);
        front->ui->tabInfo->setCurrentWidget(front->ui->Tabstatistic);
        Publish(12.0, 1.5, 0x2000);
        front->WMFrontEvent(FE_MEASUREMENT, 92);
        Publish(12.5, 1.25, 0x2000);
        front->WMFrontEvent(FE_MEASUREMENT, 92);
        Save(Shot(front->ui->tabInfo), "statistics-dark.png");
        cleanup();
        QApplication::setPalette(light);
        open();
    }

    void taskbarTitle()
    {
        fitTo(false);
        front->ui->vatittlemn->trigger();
        Publish(12.0, 1.5, 0x2000);
        front->WMFrontEvent(FE_MEASUREMENT, 92);
        QTest::qWait(200);
        QCOMPARE(front->windowTitle(), QStringLiteral("18.0W 12.0V 1.5A"));
        if (qEnvironmentVariableIsSet("VARDIX_XPROP") && QGuiApplication::platformName() == QLatin1String("xcb")) {
            QProcess xprop;
            xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(front->winId()),
                                                  QStringLiteral("_NET_WM_NAME"), QStringLiteral("_NET_WM_ICON_NAME")});
            QVERIFY(xprop.waitForFinished(5000));
            qInfo().noquote() << "ticked:\n" + QString::fromUtf8(xprop.readAllStandardOutput());
            front->ui->vatittlemn->trigger();
            QTest::qWait(200);
            xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(front->winId()),
                                                  QStringLiteral("_NET_WM_NAME"), QStringLiteral("_NET_WM_ICON_NAME")});
            QVERIFY(xprop.waitForFinished(5000));
            qInfo().noquote() << "unticked:\n" + QString::fromUtf8(xprop.readAllStandardOutput());
        }
    }
};

QTEST_MAIN(TestFrontWindowShot)
#include "tst_front_window_shot.moc"
