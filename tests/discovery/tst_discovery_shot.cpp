// A picture of the discovery window after a search that found two fake
// units, each with its colour mark (one from its user data, one from its
// serial number). The marks are checked pixel by pixel. With
// VARDIX_SCREENSHOT=<file.png> the picture is saved there; under a real X
// server (xvfb-run, QT_QPA_PLATFORM=xcb) it is taken from the screen. Runs
// only inside a private network namespace, on ports of its own.
#include "core/colours.h"
#include "core/shared_state.h"
#include "discovery/discovery_grid.h"
#include "discovery/discovery_window.h"
#include "fake_discovery.h"
#include "testsupport.h"

#include "ui_DiscoveryF.h"

#include <QTableWidget>
#include <QtTest>

class TestDiscoveryShot : public QObject
{
    Q_OBJECT

private slots:
    void picture()
    {
        if (!OnlyLoopbackNetwork())
            QSKIP("needs a private network namespace (see README: the test command)");
        ResetSharedState();
        UdpNet().ListenPort = 27025;
        UdpNet().RequestPort = 27024;

        FakeDiscovery units(27024, 27025);
        FakeDiscoveryUnit bench;
        bench.serial = "1234567";
        bench.userData = "Bench 1 B:yellow";
        units.addUnit(bench);
        FakeDiscoveryUnit rack;
        rack.mac = QByteArray::fromHex("001A2B3C4D7F");
        rack.ip = QStringLiteral("192.168.0.152");
        rack.serial = "2400120";   // mod 17 = 9: red
        // A right-to-left override from the unit must not reverse the row.
        rack.userData = "Rack 2,\xE2\x80\xAE left";
        rack.dhcp = 0;
        units.addUnit(rack);
        QVERIFY(units.start());

        DiscoveryHooks hooks;
        hooks.allowPudColour = [] { return true; };
        hooks.searchOnShow = [] { return false; };
        hooks.shiftHeld = [] { return false; };
        TDiscoveryF w(hooks);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.move(0, 0);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.ui->SearchB->click();
        QVERIFY(WaitUntil([&] { return !w.Searching(); }, 20000, 20));
        QCOMPARE(w.grid()->RowCount(), 3);
        QCOMPARE(w.grid()->Cell(DiscoveryGrid::ColIp, 2), QStringLiteral("192.168.0.152"));
        QCOMPARE(w.grid()->Cell(DiscoveryGrid::ColUserData, 2), QStringLiteral("Rack 2, left"));
        w.ui->PSUsSG->setCurrentCell(1, 1);
        QTest::qWait(300);

        // The marks: 8 pixels at the serial-number cell's left edge.
        const QImage grid = w.ui->PSUsSG->viewport()->grab().toImage();
        auto markAt = [&](int tableRow) {
            const QRect cell = w.ui->PSUsSG->visualRect(
                w.ui->PSUsSG->model()->index(tableRow, DiscoveryGrid::ColSerial));
            return grid.pixelColor(cell.left() * grid.width() / w.ui->PSUsSG->viewport()->width() + 3,
                                   cell.center().y() * grid.height() / w.ui->PSUsSG->viewport()->height());
        };
        QCOMPARE(markAt(0), QColor(255, 255, 0));   // yellow, from "B:yellow"
        QCOMPARE(markAt(1), QColor(255, 0, 0));     // red, ColorBySerial(2400120) = $0000FF
        QCOMPARE(ColorBySerial(2400120), Colour(0x0000FF));

        const QPixmap shot = ScreenShot(&w);
        QVERIFY(!shot.isNull());
        const QByteArray path = qgetenv("VARDIX_SCREENSHOT");
        if (!path.isEmpty())
            QVERIFY(shot.save(QString::fromLocal8Bit(path), "PNG"));
    }
};

QTEST_MAIN(TestDiscoveryShot)
#include "tst_discovery_shot.moc"
