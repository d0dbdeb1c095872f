// The start picture: the resource as the program carries it, and the view
// that draws it with its notice and the activity marker.
//
// With VARDIX_SCREENSHOT=<file.png> it also saves what a user would see of
// that area of the main window.
#include "panel/start_picture.h"

#include "core/toolkit.h"

#include <QFile>
#include <QLabel>
#include <QtTest>

namespace {
const QRect Panelp(17, 112, 237, 88);
const QRect Panelv(17, 15, 237, 95);
const QString Notice = QString::fromUtf8("\xE2\x9A\xA0\n");
}   // namespace

class TestStartPicture : public QObject
{
    Q_OBJECT

private slots:
    void resource()
    {
        const QImage img = StartPicture::Load();
        QVERIFY(!img.isNull());
        QCOMPARE(img.size(), QSize(477, 208));
        QVERIFY(img.hasAlphaChannel());
        // An 8-bit RGBA, interlaced PNG.
        QFile f(QString::fromLatin1(StartPicture::ResourcePath));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray head = f.read(33);
        QVERIFY(head.startsWith("\x89PNG\r\n\x1a\n"));
        QCOMPARE(head.mid(12, 4), QByteArray("IHDR"));
        QCOMPARE(int(quint8(head[24])), 8);   // bit depth
        QCOMPARE(int(quint8(head[25])), 6);   // RGBA
        QCOMPARE(int(quint8(head[28])), 1);   // Adam7 interlace
    }

    void colours()
    {
        QCOMPARE(ToQColor(0x0000FF), QColor(255, 0, 0));
        QCOMPARE(ToQColor(0x712A3E), QColor(0x3E, 0x2A, 0x71));
    }

    void viewDrawsPictureNoticeAndMarker()
    {
        QWidget window;
        window.resize(520, 815);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
        pal.setColor(QPalette::WindowText, Qt::black);
        window.setPalette(pal);
        window.setAutoFillBackground(true);
        // Stand-ins for the displays above the picture.
        for (const QRect &r : {Panelv, QRect(264, 15, 237, 95), Panelp, QRect(264, 112, 237, 55)}) {
            auto *l = new QLabel(&window);
            l->setGeometry(r);
            l->setFrameShape(QFrame::Panel);
            l->setFrameShadow(QFrame::Sunken);
        }
        StartPictureView view(&window);
        view.place(Panelp, Panelv, window.width());
        QVERIFY(view.geometry().contains(QRect(17, 208, 477, 208)));
        QVERIFY(view.geometry().contains(QRect(QPoint(17, 215), QPoint(502, 399))));
        QVERIFY(view.geometry().contains(QRect(234, 258, 25, 25)));

        QVERIFY(!view.drawPicture(Notice, QImage()));
        QVERIFY(!view.pictureDrawn());
        QVERIFY(view.drawPicture(Notice));
        QVERIFY(view.pictureDrawn());
        for (int i = 0; i < 30; ++i)
            view.stepMarker();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage shot = window.grab().toImage();

        const QImage pic = StartPicture::Load().convertToFormat(QImage::Format_ARGB32);
        // An opaque pixel of the picture shows at its place.
        const QPoint inPic(100, 100);
        QCOMPARE(pic.pixelColor(inPic).alpha(), 255);
        QCOMPARE(shot.pixelColor(QPoint(17, 208) + inPic).rgb(), pic.pixelColor(inPic).rgb());
        // The fill right of the picture has the window's colour.
        QCOMPARE(shot.pixelColor(498, 300).rgb(), QColor(0xef, 0xef, 0xef).rgb());
        // The marker: inside the triangle its fill, after 30 steps.
        const QColor fill = ToQColor(0x712A3E + 30 * 0x030303);
        QCOMPARE(shot.pixelColor(252, 262).rgb(), fill.rgb());
        // The notice: dark pixels at the top right of the picture.
        bool dark = false;
        for (int y = 217; y < 235 && !dark; ++y)
            for (int x = 440; x < 477 && !dark; ++x)
                dark = qGray(shot.pixel(x, y)) < 80;
        QVERIFY(dark);

        const QByteArray out = qgetenv("VARDIX_SCREENSHOT");
        if (!out.isEmpty())
            QVERIFY(shot.copy(0, 0, 520, 460).save(QString::fromLocal8Bit(out)));
    }
};

QTEST_MAIN(TestStartPicture)
#include "tst_start_picture.moc"
