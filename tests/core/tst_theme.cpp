// The desktop's look: colour luminance, dark theme, scroll-bar width.
#include "core/theme.h"

#include <QApplication>
#include <QPalette>
#include <QScrollBar>
#include <QtTest>

class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    // Each colour is an int whose low byte is red, middle byte green and high byte blue, so
    // 0x0000FF is pure red and 0xFF0000 pure blue.
    void colorLuminance_data()
    {
        QTest::addColumn<int>("colour");
        QTest::addColumn<double>("luminance");
        QTest::newRow("white") << 0xFFFFFF << 255.0;
        // The expected values fit weights of 0.30, 0.59 and 0.11 on 255: 76.5 for red, 150.45 for
        // green and 28.05 for blue.
        QTest::newRow("pure red") << 0x0000FF << 76.5;
        QTest::newRow("pure green") << 0x00FF00 << 150.45;
        QTest::newRow("pure blue") << 0xFF0000 << 28.05;
        // The three weights add up to 1, so a grey with 0x80 in every channel gives back 128.
        QTest::newRow("grey") << 0x808080 << 128.0;
        // Setting bits above the three colour bytes must not change the result.
        QTest::newRow("high byte ignored") << int(0x20FFFFFF) << 255.0;
    }
    void colorLuminance()
    {
        QFETCH(int, colour);
        QFETCH(double, luminance);
        QCOMPARE(ColorLuminance(colour), luminance);
        QCOMPARE(ColorLuminance(0), 0.0);
    }

    // In the rows, dark is true exactly when the text is brighter than the window. For example,
    // red text (76.5) on blue (28.05) counts as dark, and equal colours count as light.
    void isDarkTheme_data()
    {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<bool>("dark");
        QTest::newRow("black on white") << QColor(Qt::white) << QColor(Qt::black) << false;
        QTest::newRow("light on dark") << QColor(0x30, 0x30, 0x30) << QColor(0xe0, 0xe0, 0xe0) << true;
        QTest::newRow("equal") << QColor(0x80, 0x80, 0x80) << QColor(0x80, 0x80, 0x80) << false;
        QTest::newRow("red text on blue") << QColor(0, 0, 255) << QColor(255, 0, 0) << true;
        // This row checks that colours built from HSV values are compared the same way as RGB
        // ones.
        QTest::newRow("hsv colours") << QColor::fromHsv(0, 0, 20) << QColor::fromHsv(0, 0, 230) << true;
    }
    void isDarkTheme()
    {
        QFETCH(QColor, window);
        QFETCH(QColor, text);
        QFETCH(bool, dark);
        QPalette pal;
        pal.setColor(QPalette::Window, window);
        pal.setColor(QPalette::WindowText, text);
        QCOMPARE(IsDarkTheme(pal), dark);
    }

    void isDarkThemeOfApplication()
    {
        // The application palette is saved first and put back at the end, so the dark palette does
        // not leak into later tests.
        const QPalette saved = QGuiApplication::palette();
        QCOMPARE(IsDarkTheme(), false);   // the default palette is light
        QPalette dark = saved;
        dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        dark.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
        QApplication::setPalette(dark);
        QCOMPARE(IsDarkTheme(), true);
        QApplication::setPalette(saved);
    }

    void scrollBarWidth()
    {
        QScrollBar bar(Qt::Vertical);
        QVERIFY(GetScrollBarWidth() > 0);
        // The expected width is the size hint of a plain vertical QScrollBar in the current style.
        QCOMPARE(GetScrollBarWidth(), bar.sizeHint().width());
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
