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
#include "testsupport.h"

#include "ui_PsuFrontpF.h"

#include <QAction>
#include <QGroupBox>
#include <QGuiApplication>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

namespace {

// Writes a set of measurements under the session lock, as a poll would. dioIn defaults to 0, and
// the energy counters are fixed at 1.25 and -0.5 so the statistics page shows known values.
void Publish(double volt, double amp, int regA, int dioIn = 0)
{
    WithSessionLock([&](SessionGuardedRecord &locked) {
        locked.SessionValues.MeasVolt = volt;
        locked.SessionValues.MeasAmp = amp;
        locked.SessionValues.AmpFilt = amp;
        locked.SessionValues.StatRegA = regA;
        locked.SessionValues.StatRegB = 0;
        locked.SessionValues.DioIn = dioIn;
        locked.SessionValues.WhPos = 1.25;
        locked.SessionValues.WhNeg = -0.5;
    });
}

void Save(const QPixmap &shot, const char *name)
{
    QVERIFY(SaveScreenShot(shot, name));
}

// Pixels of the picture within rect painted close to colour c (the text's
// edges are smoothed, its core is the colour itself).
int PixelsOf(const QImage &image, const QRect &rect, const QColor &c)
{
    int n = 0;
    // Clipping rect to the image keeps pixelColor inside the picture. Each channel may differ by
    // up to 16, so (0xF0,0x60,0x40) still counts as 0xFF6040 because red is 15 off.
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (qAbs(p.red() - c.red()) <= 16 && qAbs(p.green() - c.green()) <= 16 && qAbs(p.blue() - c.blue()) <= 16)
                ++n;
        }
    return n;
}

// A dark Window colour with light text. statisticsDark installs this palette before building the
// windows and then expects Windows->DarkTheme to be set.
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

}   // namespace

class TestFrontWindowShot : public QObject
{
    Q_OBJECT

    TPsuFrontpF *front = nullptr;
    Tpsucomf *comm = nullptr;
    TNgrafF *graph = nullptr;

    void open()
    {
        // Shared state is reset before any window is built, so each test starts from the same
        // globals whatever the previous test left behind.
        ResetSharedState();
        front = new TPsuFrontpF;
        comm = new Tpsucomf;
        WireWindows(front, comm);
        graph = new TNgrafF;
        graph->setAutoFillBackground(true);
        front->move(0, 0);
        front->show();
        QVERIFY(QTest::qWaitForWindowExposed(front));
        Windows->StartPicturePending = false;
        // FE_SHOW_GRAPH docks the graph window into the main window's central widget, which
        // picture() checks through its parent.
        front->WMFrontEvent(FE_SHOW_GRAPH, 0);
    }

    // cp false selects a unit that is not a -CP- model, so manualPage expects the power-sink group
    // rather than the negative set-points. SinkState 1 | 2 | 16 is 19, which manualPage reads as
    // items 0 and 3 ticked.
    void fitTo(bool cp)
    {
        Unit.IsCpModel = cp;
        Unit.MaxVolt = 60;
        Unit.MaxAmp = 10;
        Unit.MaxPow = 600;
        Unit.DigioSlot = 1;
        Unit.IsoSlot = 2;
        Unit.SinkState = 1 | 2 | 16;
        // The Unit fields must be set before this call, because it reads them to show or hide the
        // capability-dependent widgets.
        front->Capabilities->ApplyDeviceCapabilities();
    }

private slots:
    void init() { open(); }

    // The pointers are set to null so that statisticsDark can tear down and reopen the windows in
    // the middle of a test.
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
        // Under xcb the picture is taken from the screen, so it shows what is really drawn there;
        // on other platforms the widget renders itself with grab().
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            shot = front->screen()->grabWindow(front->winId());
        else
            shot = front->grab();
        QVERIFY(!shot.isNull());
        QCOMPARE(shot.width(), front->width());
        // The docked graph window lies between the displays and the status row.
        QVERIFY(graph->isVisible());
        QCOMPARE(graph->parentWidget(), front->form().centralwidget);

        const QByteArray path = qgetenv("VARDIX_SCREENSHOT");
        if (!path.isEmpty())
            QVERIFY(shot.save(QString::fromLocal8Bit(path), "PNG"));
        Save(shot, "front.png");
    }

    void menuBarCaptions()
    {
        fitTo(false);
        QAction *item = front->form().OutputMN;
        QVERIFY(front->menuBar()->actions().contains(item));
        QCOMPARE(item->text(), QStringLiteral("&OUTPUT"));
        Save(ScreenShot(front->menuBar()), "menubar-start.png");
        // A current of 1.5 A with 0x2000 in status register A drives the OUTPUT item to its "on"
        // form: text "&OUTPUT !", the enabled item's icon and a green panel. The second Publish
        // with zero current and register A at 0 gives "&output", the disabled icon and the default
        // colour.
        Publish(12.0, 1.5, 0x2000);
        front->WMFrontEvent(FE_MEASUREMENT, 92);
        QCOMPARE(item->text(), QStringLiteral("&OUTPUT !"));
        // Comparing cache keys checks that the very same icon was taken over, not merely one that
        // looks alike.
        QCOMPARE(item->icon().cacheKey(), front->form().enabledoutmn->icon().cacheKey());
        QCOMPARE(front->form().outpan->colour(), Colour(0x00FF00));
        Save(ScreenShot(front->menuBar()), "menubar-on.png");
        Publish(12.0, 0.0, 0);
        front->WMFrontEvent(FE_MEASUREMENT, 92);
        QCOMPARE(item->text(), QStringLiteral("&output"));
        QCOMPARE(item->icon().cacheKey(), front->form().disabledoutmn->icon().cacheKey());
        QCOMPARE(front->form().outpan->colour(), clDefault);
        Save(ScreenShot(front->menuBar()), "menubar-off.png");
    }

    void ioPage()
    {
        fitTo(false);
        front->form().tabInfo->setCurrentWidget(front->form().TabSheet1);
        front->form().outsgb->setChecked(2, true);
        front->form().outsgb->setChecked(7, true);
        // 0x81 has bits 0 and 7 set, so after FE_POLL_DONE the input items 8 + 0 and 8 + 7, that
        // is 8 and 15, are ticked.
        Publish(1.0, 0.0, 0, 0x81);   // inputs 1a and 1h
        front->WMFrontEvent(FE_POLL_DONE, 0);
        front->form().relaygb->setChecked(1, true);
        QVERIFY(front->form().outsgb->isVisible());
        QVERIFY(front->form().outsgb->isEnabled());
        QVERIFY(front->form().relaygb->isEnabled());
        // Outputs c and h, inputs a and h (items 8 to 15), relay 2: nothing else.
        QList<int> ticked;
        for (int i = 0; i < front->form().outsgb->count(); ++i)
            if (front->form().outsgb->checked(i))
                ticked << i;
        // Only the four indices set above may be ticked; any stray tick from the poll or from
        // relay handling would fail this comparison.
        QCOMPARE(ticked, (QList<int>{2, 7, 8, 15}));
        ticked.clear();
        for (int i = 0; i < front->form().relaygb->count(); ++i)
            if (front->form().relaygb->checked(i))
                ticked << i;
        QCOMPARE(ticked, QList<int>{1});
        Save(ScreenShot(front->form().tabInfo), "io-page.png");
    }

    void manualPage()
    {
        fitTo(false);
        front->form().tabInfo->setCurrentWidget(front->form().Tabmanual);
        QVERIFY(front->form().output->isVisible());
        QVERIFY(!front->form().output->isChecked());
        // Not a -CP- unit: the power sink group, not the negative set-points.
        QVERIFY(!front->form().NegGB->isVisible());
        TCheckGroup *sink = front->form().powersinkgb;
        QVERIFY(sink->isVisible());
        QVERIFY(sink->isEnabled());
        QCOMPARE(sink->count(), 4);
        QCOMPARE(sink->item(0)->text(), QStringLiteral("Powersink Enabled"));
        // SinkState 1 | 2 | 16: enabled and output off.
        QVERIFY(sink->checked(0));
        QVERIFY(!sink->checked(1));
        QVERIFY(!sink->checked(2));
        QVERIFY(sink->checked(3));
        Save(ScreenShot(front->form().tabInfo), "manual-page.png");
    }

    void statisticsDark()
    {
        // The windows are torn down and rebuilt under the Fusion style and the dark palette, so
        // they are created with the dark theme in place. At the end the saved light palette is
        // restored and the windows reopened, so the following cleanup finds valid windows.
        cleanup();
        const QPalette light = QApplication::palette();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(DarkPalette());
        open();
        QVERIFY(Windows->DarkTheme);
        fitTo(false);
        front->form().tabInfo->setCurrentWidget(front->form().Tabstatistic);
        // Two measurements. Column 1 shows the lower value of each row (12.0 V, 1.25 A) and column
        // 3 shows the 12.5 V from the second reading.
        Publish(12.0, 1.5, 0x2000);
        front->WMFrontEvent(FE_MEASUREMENT, 92);
        Publish(12.5, 1.25, 0x2000);
        front->WMFrontEvent(FE_MEASUREMENT, 92);
        // The rows of voltage and current in the dark theme's colours.
        QCOMPARE(Colours.ColourVolt, Colour(0xFF6040));
        QCOMPARE(Colours.ColourAmp, Colour(0x4040FF));
        QTableWidget *grid = front->form().StatSG;
        QCOMPARE(grid->item(1, 1)->text().trimmed(), QStringLiteral("12.000"));
        QCOMPARE(grid->item(1, 3)->text().trimmed(), QStringLiteral("12.500"));
        QCOMPARE(grid->item(2, 1)->text().trimmed(), QStringLiteral("1.2500"));
        // The energy row from the poll shown: 1.25 Wh taken, 0.5 Wh given back.
        QCOMPARE(grid->item(5, 0)->text(), QStringLiteral("Energy Wh"));
        QCOMPARE(grid->item(5, 3)->text().trimmed(), QStringLiteral("1.2500"));
        // 0.7500 is WhPos plus WhNeg: 1.25 + (-0.5).
        QCOMPARE(grid->item(5, 4)->text().trimmed(), QStringLiteral("0.7500"));
        const QImage painted = grid->viewport()->grab().toImage();
        // Each row's rectangle runs from column 1 to column 4. The volt row must hold more than 10
        // pixels close to the volt colour and none close to the amp colour.
        const QRect voltRow = grid->visualItemRect(grid->item(1, 1)).united(grid->visualItemRect(grid->item(1, 4)));
        const QRect ampRow = grid->visualItemRect(grid->item(2, 1)).united(grid->visualItemRect(grid->item(2, 4)));
        QVERIFY(PixelsOf(painted, voltRow, ToQColor(0xFF6040)) > 10);
        QVERIFY(PixelsOf(painted, ampRow, ToQColor(0x4040FF)) > 10);
        QCOMPARE(PixelsOf(painted, voltRow, ToQColor(0x4040FF)), 0);
        Save(ScreenShot(front->form().tabInfo), "statistics-dark.png");
        cleanup();
        QApplication::setPalette(light);
        open();
    }

    void taskbarTitle()
    {
        fitTo(false);
        // The title item makes the window title show power, voltage and current; 12.0 V × 1.5 A
        // gives "18.0W 12.0V 1.5A".
        front->form().vatittlemn->trigger();
        Publish(12.0, 1.5, 0x2000);
        front->WMFrontEvent(FE_MEASUREMENT, 92);
        QTest::qWait(200);
        QCOMPARE(front->windowTitle(), QStringLiteral("18.0W 12.0V 1.5A"));
        // Only when it is asked for under xcb, xprop prints the name and icon name the window
        // manager sees, first with the item ticked and again after it is unticked.
        if (qEnvironmentVariableIsSet("VARDIX_XPROP") && QGuiApplication::platformName() == QLatin1String("xcb")) {
            QProcess xprop;
            xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(front->winId()),
                                                  QStringLiteral("_NET_WM_NAME"), QStringLiteral("_NET_WM_ICON_NAME")});
            QVERIFY(xprop.waitForFinished(5000));
            qInfo().noquote() << "ticked:\n" + QString::fromUtf8(xprop.readAllStandardOutput());
            front->form().vatittlemn->trigger();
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
