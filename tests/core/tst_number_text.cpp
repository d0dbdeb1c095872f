// Numbers read from a unit's text: the sign rule, white space, the 32-bit
// range and the forms no reply may carry (hex, inf, nan, non-Latin-1 digits).
#include "core/number_text.h"

#include <QtTest>

#include <cmath>

// Checks NumberText::ToInt and ToNumber, which give an empty optional for text they reject and
// never a partial or clamped value.
class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void toInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "42" << true << 42;
        QTest::newRow("negative") << "-7" << true << -7;
        // A single leading sign is accepted, and a digit must follow it directly.
        QTest::newRow("one plus") << "+5" << true << 5;
        QTest::newRow("plus minus") << "+-5" << false << 0;
        QTest::newRow("two plus") << "++5" << false << 0;
        QTest::newRow("minus plus") << "-+5" << false << 0;
        QTest::newRow("two minus") << "--5" << false << 0;
        QTest::newRow("plus only") << "+" << false << 0;
        QTest::newRow("minus only") << "-" << false << 0;
        // Blanks, tabs and line ends around the number are skipped, but none inside it.
        QTest::newRow("spaces around") << " \t12 \r\n" << true << 12;
        QTest::newRow("plus then space") << "+ 5" << false << 0;
        QTest::newRow("inner space") << "1 2" << false << 0;
        QTest::newRow("leading zeros") << "007" << true << 7;
        // The range is exactly that of a 32-bit int; one past either end is rejected, with or
        // without a plus sign.
        QTest::newRow("int32 max") << "2147483647" << true << 2147483647;
        QTest::newRow("int32 min") << "-2147483648" << true << int(-2147483647 - 1);
        QTest::newRow("above int32") << "2147483648" << false << 0;
        QTest::newRow("plus above int32") << "+2147483648" << false << 0;
        QTest::newRow("below int32") << "-2147483649" << false << 0;
        // Only ASCII decimal digits count: hex prefixes, a decimal point, trailing letters, digits
        // of other scripts and a non-ASCII sign are all rejected.
        QTest::newRow("hex") << "0x10" << false << 0;
        QTest::newRow("dollar hex") << "$10" << false << 0;
        QTest::newRow("decimal") << "3.0" << false << 0;
        QTest::newRow("trailing text") << "12abc" << false << 0;
        QTest::newRow("arabic digits") << QString::fromUtf8("\xd9\xa3") << false << 0;
        QTest::newRow("latin-1 sign") << QString::fromUtf8("\xc2\xb1"
                                                           "5")
                                      << false << 0;
        QTest::newRow("empty") << "" << false << 0;
    }
    void toInt()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        const auto v = NumberText::ToInt(text);
        QCOMPARE(v.has_value(), ok);
        if (ok)
            QCOMPARE(*v, value);
    }

    void toNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "1.25" << true << 1.25;
        QTest::newRow("one plus") << "+2.5" << true << 2.5;
        QTest::newRow("plus minus") << "+-2.5" << false << 0.0;
        QTest::newRow("exponent") << " 1e3 " << true << 1000.0;
        // A comma is not taken as the decimal point.
        QTest::newRow("comma") << "1,5" << false << 0.0;
        // Infinity and NaN are rejected, both as words and as the result of an exponent too large
        // for a double.
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("overflow") << "1e999" << false << 0.0;
        // Hexadecimal floating-point notation is rejected as well.
        QTest::newRow("hex") << "0x1p3" << false << 0.0;
        // Text of blanks only counts as empty and has no value.
        QTest::newRow("empty") << "  " << false << 0.0;
    }
    void toNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const auto v = NumberText::ToNumber(text);
        QCOMPARE(v.has_value(), ok);
        if (ok)
            QCOMPARE(*v, value);
    }
};

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_number_text.moc"
