// Rounding to the nearest whole number with halves to even, and the bars
// either side of zero that are built on it.
#include "core/rounding.h"
#include "link/composers.h"
#include "panel/panel_logic.h"

#include <QtTest>

#include <cmath>
#include <limits>

// QtTest runs each private slot as a test; a slot ending in "_data" fills a table that the slot of
// the same name then runs once per row.
class TestRounding : public QObject
{
    Q_OBJECT

private slots:
    void halvesToEven_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("rounded");
        QTest::newRow("0.5") << 0.5 << 0;
        QTest::newRow("1.5") << 1.5 << 2;
        QTest::newRow("2.5") << 2.5 << 2;
        // Just past the half the tie rule no longer applies, so this goes up to 3 while 2.5 goes
        // to the even 2.
        QTest::newRow("2.5000001") << 2.5000001 << 3;
        QTest::newRow("-0.5") << -0.5 << 0;
        QTest::newRow("-1.5") << -1.5 << -2;
        QTest::newRow("-2.5") << -2.5 << -2;
        QTest::newRow("123.45") << 123.45 << 123;
        QTest::newRow("above int") << 3.0e9 << 2147483647;
        // Values beyond int saturate; the minimum is written as -2147483647 - 1 because 2147483648
        // alone is not an int literal.
        QTest::newRow("below int") << -3.0e9 << -2147483647 - 1;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 0;
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << 0;
    }
    void halvesToEven()
    {
        QFETCH(double, x);
        QFETCH(int, rounded);
        QCOMPARE(RoundEven(x), rounded);
        // The other two roundings are checked only for finite values below 1e9, so the saturating,
        // NaN and infinity rows test RoundEven alone.
        if (std::isfinite(x) && std::fabs(x) < 1e9) {
            QCOMPARE(RoundHalfEven(x), double(rounded));
            // The power set-point on the wire is rounded the same way.
            QCOMPARE(Composers::FormatPower(x), QString::number(rounded));
        }
    }

    // The current bar and the power bar share one rule; only the power bar
    // is kept within the panel.
    void barsEitherSideOfZero_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<bool>("clamped");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("width");
        QTest::newRow("zero keeps") << 0.0 << 10.0 << false << true << 0 << 0;
        QTest::newRow("half, positive") << 5.0 << 10.0 << false << false << 6 << 105;
        // Read from the rows, a negative bar's right end stays at 215 (110 + 105, 7 + 208, -200 +
        // 415), while a positive bar starts at 6.
        QTest::newRow("half, negative") << -5.0 << 10.0 << false << false << 110 << 105;
        QTest::newRow("full, negative") << -10.0 << 10.0 << true << false << 7 << 208;
        QTest::newRow("twice, not clamped") << 20.0 << 10.0 << false << false << 6 << 415;
        QTest::newRow("twice, clamped") << 20.0 << 10.0 << true << false << 6 << 208;
        QTest::newRow("twice negative, clamped") << -20.0 << 10.0 << true << false << 7 << 208;
        QTest::newRow("twice negative, not clamped") << -20.0 << 10.0 << false << false << -200 << 415;
    }
    void barsEitherSideOfZero()
    {
        QFETCH(double, value);
        QFETCH(double, maximum);
        QFETCH(bool, clamped);
        QFETCH(bool, keep);
        QFETCH(int, left);
        QFETCH(int, width);
        const Panel::BarGeometry g = Panel::EitherSideOfZeroBar(value, maximum, clamped);
        QCOMPARE(g.keep, keep);
        // A kept bar has no geometry to check, so the zero row's left and width go unread.
        if (keep)
            return;
        QVERIFY(g.moveLeft);
        QCOMPARE(g.left, left);
        QCOMPARE(g.width, width);
        // Clamped rows must match PowBar and the others AmpBar, so each bar is the shared rule
        // with its own clamp setting.
        const Panel::BarGeometry same = clamped ? Panel::PowBar(value, maximum) : Panel::AmpBar(value, maximum);
        QCOMPARE(same.left, g.left);
        QCOMPARE(same.width, g.width);
    }
};

QTEST_MAIN(TestRounding)
#include "tst_rounding.moc"
