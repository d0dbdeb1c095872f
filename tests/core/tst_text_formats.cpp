// Key filters, number texts (engineering text among them), duration texts and
// their parser, command escapes.
#include "core/escapes.h"
#include "core/text_formats.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <clocale>

// Drives the number, duration and escape helpers through table rows and round trips, then types
// real key presses into a QLineEdit through NumericKeyFilter.
class TestTextFormats : public QObject
{
    Q_OBJECT

private slots:
    // The decimal count falls as the integer part grows, so that 10.5 has three decimals and
    // 1000.5 has one. A value exactly at 10, 100 or 1000 keeps the larger count, so 10 gives
    // "10.0000". With a suffix, the scaled value follows the same three, two or one pattern: 25e6
    // is "25.00M". Negative rows mirror the positive ones, with a leading minus.
    void formatEng_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "0.0000";
        QTest::newRow("0.5") << 0.5 << "0.5000";
        QTest::newRow("tiny") << 0.00001 << "0.0000";
        QTest::newRow("5") << 5.0 << "5.0000";
        QTest::newRow("10 is not above 10") << 10.0 << "10.0000";
        QTest::newRow("10.5") << 10.5 << "10.500";
        QTest::newRow("100") << 100.0 << "100.000";
        QTest::newRow("100.25") << 100.25 << "100.25";
        QTest::newRow("1000") << 1000.0 << "1000.00";
        QTest::newRow("1000.5") << 1000.5 << "1000.5";
        QTest::newRow("9999") << 9999.0 << "9999.0";
        QTest::newRow("25000") << 25000.0 << "25.00k";
        QTest::newRow("99999") << 99999.0 << "100.00k";
        QTest::newRow("150000") << 150000.0 << "150.0k";
        QTest::newRow("2500000") << 2500000.0 << "2.500M";
        QTest::newRow("25e6") << 25e6 << "25.00M";
        QTest::newRow("250e6") << 250e6 << "250.0M";
        QTest::newRow("2.5e9") << 2.5e9 << "2.500G";
        QTest::newRow("2.5e10") << 2.5e10 << "25.00G";
        QTest::newRow("2.5e11") << 2.5e11 << "250.0G";
        QTest::newRow("2.5e12") << 2.5e12 << "2.500T";
        QTest::newRow("2.5e13") << 2.5e13 << "25.00T";
        QTest::newRow("2.5e14") << 2.5e14 << "250.0T";
        QTest::newRow("2.5e15 stays in T") << 2.5e15 << "2500.0T";
        QTest::newRow("-5") << -5.0 << "-5.0000";
        QTest::newRow("-0.5") << -0.5 << "-0.5000";
        QTest::newRow("-10.5") << -10.5 << "-10.500";
        QTest::newRow("-25000") << -25000.0 << "-25.00k";
        QTest::newRow("-2500000") << -2500000.0 << "-2.500M";
    }
    void formatEng()
    {
        QFETCH(double, x);
        QFETCH(QString, text);
        // QString comparison is exact, so the number of digits and trailing zeros must match.
        QCOMPARE(FormatEng(x), text);
    }

    // The environment's locale never changes the decimal point.
    void formatEngIgnoresLocale()
    {
        // Switches LC_NUMERIC to a locale that writes a comma as its decimal point; if neither
        // locale exists on the machine, the checks run under the current one.
        const char *set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
        if (!set)
            set = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
        QCOMPARE(FormatEng(10.5), QStringLiteral("10.500"));
        QCOMPARE(FormatEng(25000), QStringLiteral("25.00k"));
        // Restores the "C" numeric locale for the tests that follow in this process.
        std::setlocale(LC_NUMERIC, "C");
    }

    // A result of 0 means the key is rejected. For the float filter a comma comes back as a point,
    // and e and E pass only there; the int filter rejects both comma and point. Minus, digits and
    // backspace (code 8) pass both filters. Plus, space, enter (13), DEL (127) and a byte above
    // 127 pass neither.
    void keyFilters_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("floatResult");
        QTest::addColumn<int>("intResult");
        QTest::newRow("comma") << int(',') << int('.') << 0;
        QTest::newRow("point") << int('.') << int('.') << 0;
        QTest::newRow("e") << int('e') << int('e') << 0;
        QTest::newRow("E") << int('E') << int('E') << 0;
        QTest::newRow("minus") << int('-') << int('-') << int('-');
        QTest::newRow("plus") << int('+') << 0 << 0;
        QTest::newRow("space") << int(' ') << 0 << 0;
        QTest::newRow("backspace") << 8 << 8 << 8;
        QTest::newRow("enter") << 13 << 0 << 0;
        QTest::newRow("code 0") << 0 << 0 << 0;
        QTest::newRow("code 7") << 7 << 0 << 0;
        QTest::newRow("0") << int('0') << int('0') << int('0');
        QTest::newRow("9") << int('9') << int('9') << int('9');
        QTest::newRow("a") << int('a') << 0 << 0;
        QTest::newRow("x") << int('x') << 0 << 0;
        QTest::newRow("delete") << 127 << 0 << 0;
        QTest::newRow("latin1 e acute") << 0xE9 << 0 << 0;
    }
    void keyFilters()
    {
        QFETCH(int, key);
        QFETCH(int, floatResult);
        QFETCH(int, intResult);
        // Casting through unsigned char turns bytes above 127 into 128 to 255 instead of negative
        // ints, so the 0xE9 row compares correctly.
        QCOMPARE(int(static_cast<unsigned char>(FloatKeyFilter(static_cast<char>(key)))), floatResult);
        QCOMPARE(int(static_cast<unsigned char>(IntKeyFilter(static_cast<char>(key)))), intResult);
    }

    // Over all 256 characters: the filters pass exactly their sets.
    void keyFilterSets()
    {
        // Each set holds a backspace followed by the accepted characters; every other character
        // must come back as NUL.
        const QByteArray floatSet = QByteArray("\b-0123456789Ee");
        const QByteArray intSet = QByteArray("\b-0123456789");
        // k runs over 0 to 255, so the char conversion also covers the values that are negative
        // where char is signed.
        for (int k = 0; k < 256; ++k) {
            const char c = static_cast<char>(k);
            const char f = FloatKeyFilter(c);
            // The only rewrite: both separators come back as a point from the float filter.
            if (c == ',' || c == '.')
                QCOMPARE(f, '.');
            else
                QCOMPARE(f, floatSet.contains(c) ? c : '\0');
            // QByteArray::contains searches only within the size, so for code 0 the expected value
            // is NUL.
            QCOMPARE(IntKeyFilter(c), intSet.contains(c) ? c : '\0');
        }
    }

    // ByteToHex gives two upper-case digits with zero padding. ThreeDigits pads to three digits
    // and caps at 999, so 1000 and 65535 both give "999". The minimum int is written as
    // -2147483647 - 1 because the literal 2147483648 does not fit in int.
    void numberTexts()
    {
        QCOMPARE(ByteToHex(10), QStringLiteral("0A"));
        QCOMPARE(ByteToHex(0), QStringLiteral("00"));
        QCOMPARE(ByteToHex(255), QStringLiteral("FF"));
        QCOMPARE(ByteToHex(0x5c), QStringLiteral("5C"));
        QCOMPARE(ThreeDigits(7), QStringLiteral("007"));
        QCOMPARE(ThreeDigits(0), QStringLiteral("000"));
        QCOMPARE(ThreeDigits(999), QStringLiteral("999"));
        QCOMPARE(ThreeDigits(1000), QStringLiteral("999"));
        QCOMPARE(ThreeDigits(65535), QStringLiteral("999"));
        QCOMPARE(IntToStrA(-42), QStringLiteral("-42"));
        QCOMPARE(IntToStrA(-2147483647 - 1), QStringLiteral("-2147483648"));
    }

    // Codes 0 to 30 are removed, while code 31 and characters outside ASCII are kept. The literals
    // are split after \x1f because a hex escape would otherwise take the following "b" as another
    // digit.
    void stripControlChars_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("code 31 kept") << QString("a\x1f"
                                                 "b")
                                      << QString("a\x1f"
                                                 "b");
        QTest::newRow("tab cr lf removed") << QString("a\tb\r\nc") << QString("abc");
        QTest::newRow("code 0 and 30 removed") << QString(QChar(0)) + "x" + QChar(30) << QString("x");
        QTest::newRow("notice") << QString::fromUtf8("\xe2\x9a\xa0\n") << QString::fromUtf8("\xe2\x9a\xa0");
        QTest::newRow("empty") << QString() << QString();
    }
    void stripControlChars()
    {
        QFETCH(QString, text);
        QFETCH(QString, stripped);
        QCOMPARE(StripControlChars(text), stripped);
    }

    // The rows expect bidirectional controls, isolates, marks, zero-width characters, the byte
    // order mark, C0, DEL and C1 codes, line and paragraph separators, tag characters, unpaired
    // surrogates and non-characters to be removed. Ordinary text, including characters outside
    // ASCII and an emoji beyond the BMP, must be kept. Literals are split wherever the next
    // letter, such as "c" or "a", is itself a hex digit.
    void plainOutsideText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain kept") << QString::fromUtf8("PSU 12 V \xc2\xb5"
                                                         "A \xc3\x9f")
                                    << QString::fromUtf8("PSU 12 V \xc2\xb5"
                                                         "A \xc3\x9f");
        QTest::newRow("right-to-left override") << QString::fromUtf8("ab\xe2\x80\xae"
                                                                     "cd")
                                                << QString("abcd");
        QTest::newRow("isolates and marks") << QString::fromUtf8("\xe2\x81\xa6"
                                                                 "a\xe2\x80\x8f"
                                                                 "b\xe2\x81\xa9")
                                            << QString("ab");
        QTest::newRow("zero width and bom") << QString::fromUtf8("\xe2\x80\x8b"
                                                                 "x\xef\xbb\xbf"
                                                                 "y")
                                            << QString("xy");
        QTest::newRow("C0, DEL and C1") << QString("a\tb\r\n") + QChar(0x7f) + QChar(0x85) + QChar(0x9b) + "c"
                                        << QString("abc");
        QTest::newRow("line and paragraph separators")
            << QString("a") + QChar(0x2028) + "b" + QChar(0x2029) << QString("ab");
        QTest::newRow("tag character beyond the BMP")
            << QString("a") + QString::fromUcs4(U"\U000E0041") + "b" << QString("ab");
        QTest::newRow("emoji beyond the BMP kept")
            << QString::fromUcs4(U"\U0001F50C") << QString::fromUcs4(U"\U0001F50C");
        QTest::newRow("unpaired surrogate") << QString("a") + QChar(0xd800) + "b" << QString("ab");
        QTest::newRow("non-character") << QString("a") + QChar(0xfffe) + "b" << QString("ab");
        QTest::newRow("empty") << QString() << QString();
    }
    void plainOutsideText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(PlainOutsideText(text), shown);
    }

    // Zero and every negative value, down to the minimum int, give "0s" in all three forms. The
    // short form shows the two largest units, or three once weeks appear, e.g. 694861 is "1w 1d
    // 1h". The full form runs from the largest non-zero unit down to seconds, but always shows at
    // least minutes. The fixed form concatenates all five numbers, each right-aligned to width 2
    // with its letter.
    void durationTexts_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("shortText");
        QTest::addColumn<QString>("fullText");
        QTest::addColumn<QString>("fixedText");
        QTest::newRow("0") << 0 << "0s"
                           << "0s"
                           << "0s";
        QTest::newRow("-5") << -5 << "0s"
                            << "0s"
                            << "0s";
        QTest::newRow("int min") << int(-2147483647 - 1) << "0s"
                                 << "0s"
                                 << "0s";
        QTest::newRow("59") << 59 << "0m 59s"
                            << "0m 59s"
                            << " 0w 0d 0h 0m59s";
        QTest::newRow("3600") << 3600 << "1h 0m"
                              << "1h 0m 0s"
                              << " 0w 0d 1h 0m 0s";
        QTest::newRow("3725") << 3725 << "1h 2m"
                              << "1h 2m 5s"
                              << " 0w 0d 1h 2m 5s";
        QTest::newRow("86400") << 86400 << "1d 0h"
                               << "1d 0h 0m 0s"
                               << " 0w 1d 0h 0m 0s";
        QTest::newRow("90061") << 90061 << "1d 1h"
                               << "1d 1h 1m 1s"
                               << " 0w 1d 1h 1m 1s";
        QTest::newRow("604800") << 604800 << "1w 0d 0h"
                                << "1w 0d 0h 0m 0s"
                                << " 1w 0d 0h 0m 0s";
        QTest::newRow("694861") << 694861 << "1w 1d 1h"
                                << "1w 1d 1h 1m 1s"
                                << " 1w 1d 1h 1m 1s";
        // 2147483647 is 3550 weeks (2,147,040,000 s) plus 5 days (432,000), 3 hours (10,800), 14
        // minutes (840) and 7 s. In the fixed form, "3550w" overflows its width of 2 and "14m"
        // fills it with no space.
        QTest::newRow("int max") << 2147483647 << "3550w 5d 3h"
                                 << "3550w 5d 3h 14m 7s"
                                 << "3550w 5d 3h14m 7s";
    }
    void durationTexts()
    {
        QFETCH(int, seconds);
        QFETCH(QString, shortText);
        QFETCH(QString, fullText);
        QFETCH(QString, fixedText);
        QCOMPARE(FormatDurationShort(seconds), shortText);
        QCOMPARE(FormatDurationFull(seconds), fullText);
        QCOMPARE(FormatDurationFixed(seconds), fixedText);
    }

    // -3 marks text that is not a duration. Unit letters match in either case, and a bare number
    // at the end counts as seconds, so "5m20" is 320 and "1h 5" is 3605, yet "5m200" is rejected.
    // A minus sign and a point are ignored, so "1.5h" reads as 15 hours (54000). A unit with no
    // number before it, text with no digits and empty text are rejected. Letters that are not
    // units are skipped, as in "x1yhz".
    void parseDuration_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");
        QTest::newRow("90") << "90" << 90;
        QTest::newRow("1h30m") << "1h30m" << 5400;
        QTest::newRow("1H 30M") << "1H 30M" << 5400;
        QTest::newRow("5m20") << "5m20" << 320;
        QTest::newRow("5m 20s") << "5m 20s" << 320;
        QTest::newRow("2d") << "2d" << 172800;
        QTest::newRow("fixed text of 3725") << " 0w 0d 1h 2m 5s" << 3725;
        QTest::newRow("5m200") << "5m200" << -3;
        QTest::newRow("h") << "h" << -3;
        QTest::newRow("abc") << "abc" << -3;
        QTest::newRow("empty") << "" << -3;
        QTest::newRow("-5") << "-5" << 5;
        QTest::newRow("1.5h") << "1.5h" << 54000;
        QTest::newRow("1hm") << "1hm" << -3;
        QTest::newRow("1h 5") << "1h 5" << 3605;
        QTest::newRow("1w2d3h4m5s") << "1w2d3h4m5s" << 788645;
        QTest::newRow("short text of 694861") << "1w 1d 1h" << 694800;
        QTest::newRow("0s") << "0s" << 0;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("other letters ignored") << "x1yhz" << 3600;
        // Values beyond the 32-bit result are not durations.
        QTest::newRow("largest") << "2147483647" << 2147483647;
        QTest::newRow("plain number too large") << "2147483648" << -3;
        QTest::newRow("unit number too large") << "99999999999h" << -3;
        // 3551 weeks is 2,147,644,800 s, which is above 2,147,483,647, while 3550 weeks still
        // fits.
        QTest::newRow("weeks overflow") << "3551w" << -3;
        QTest::newRow("weeks fit") << "3550w" << 2147040000;
        QTest::newRow("sum overflow") << "3550w 5d 3h 14m 8s" << -3;
        QTest::newRow("sum fits") << "3550w 5d 3h 14m 7s" << 2147483647;
        QTest::newRow("trailing seconds overflow") << "3550w 5d 3h 14m 99" << -3;
        // Each part fits on its own, but the sum of 4,000,000,000 does not, so the total is
        // checked as well as each part.
        QTest::newRow("many units overflow") << "2000000000s 2000000000s" << -3;
        // Only ASCII letters are units (the long s upper-cases to S).
        QTest::newRow("long s") << QString::fromUtf8("5\xc5\xbf") << 5;
        // A digit outside ASCII is not read as a digit, so this text has no number at all.
        QTest::newRow("arabic digit") << QString::fromUtf8("\xd9\xa3") << -3;
    }
    void parseDuration()
    {
        QFETCH(QString, text);
        QFETCH(int, seconds);
        QCOMPARE(ParseDuration(text), seconds);
    }

    // Every value survives the fixed and full texts; the short text keeps
    // what it shows.
    void durationRoundTrip()
    {
        const int values[] = {1,     59,    60,     61,     3599,   3600,      3725,      86399,
                              86400, 90061, 604799, 604800, 694861, 123456789, 2147483647};
        for (int v : values) {
            // The fixed form, with its padding and missing spaces, must parse back to the same
            // value; the values cover each unit boundary and the maximum int.
            QCOMPARE(ParseDuration(FormatDurationFixed(v)), v);
            QCOMPARE(ParseDuration(FormatDurationFull(v)), v);
        }
        // "1h 2m" parses back as 3720, which drops the 5 seconds the short form does not show.
        QCOMPARE(ParseDuration(FormatDurationShort(3725)), 3720);
        QCOMPARE(ParseDuration(FormatDurationShort(0)), 0);
    }

    // Digits map to themselves; a unit letter of either case becomes "!", its upper-case form and
    // "*"; blanks and other letters give an empty string.
    void durationCharToken()
    {
        QCOMPARE(DurationCharToken(QLatin1Char('7')), QStringLiteral("7"));
        QCOMPARE(DurationCharToken(QLatin1Char('w')), QStringLiteral("!W*"));
        QCOMPARE(DurationCharToken(QLatin1Char('S')), QStringLiteral("!S*"));
        QCOMPARE(DurationCharToken(QLatin1Char(' ')), QString());
        QCOMPARE(DurationCharToken(QLatin1Char('x')), QString());
    }

    // Backslash-s becomes a space, backslash-n CR LF, backslash-t a tab and backslash-e the ESC
    // character, and backslash-z is removed. Upper-case N and a lone trailing backslash are left
    // as they are. The two backslash rows show that a backslash is not itself escaped: in "\\n"
    // the second backslash pairs with n, and the first stays. In "\\zn", removing the z yields a
    // literal backslash-n that is not expanded again. A command with no backslash passes through
    // unchanged.
    void unescapeCommand_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expanded");
        QTest::newRow("a\\sb\\n") << "a\\sb\\n"
                                  << "a b\r\n";
        QTest::newRow("upper N stays") << "a\\Nb"
                                       << "a\\Nb";
        QTest::newRow("tab") << "x\\ty"
                             << "x\ty";
        QTest::newRow("escape") << "\\e[0m"
                                << "\x1b[0m";
        QTest::newRow("z removed") << "ab\\zcd"
                                   << "abcd";
        QTest::newRow("literal backslash n") << "\\\\zn"
                                             << "\\n";
        QTest::newRow("double backslash n") << "\\\\n"
                                            << "\\\r\n";
        QTest::newRow("every occurrence") << "\\s\\s\\n\\n"
                                          << "  \r\n\r\n";
        QTest::newRow("lone backslash") << "a\\"
                                        << "a\\";
        QTest::newRow("plain SCPI") << "SYST:COM:WAT SET,5000;*IDN?"
                                    << "SYST:COM:WAT SET,5000;*IDN?";
        QTest::newRow("empty") << ""
                               << "";
    }
    void unescapeCommand()
    {
        QFETCH(QString, text);
        QFETCH(QString, expanded);
        QCOMPARE(UnescapeCommand(text), expanded);
    }

    // Whole strings are typed through the filter: the float filter turns the comma into a point
    // and drops plus, space and x, and the int filter drops the comma and the letter.
    void editFilter_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("float comma") << int(NumericKeyFilter::Float) << "1,5e-3+ x"
                                     << "1.5e-3";
        QTest::newRow("float point") << int(NumericKeyFilter::Float) << "-12.25"
                                     << "-12.25";
        QTest::newRow("int") << int(NumericKeyFilter::Int) << "-1,5a0"
                             << "-150";
    }
    void editFilter()
    {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // The filter sees each key press before the edit does. The edit must be shown and exposed
        // before key clicks are sent to it.
        QLineEdit edit;
        NumericKeyFilter filter(static_cast<NumericKeyFilter::Kind>(kind));
        edit.installEventFilter(&filter);
        edit.show();
        // Fails the test if the window is not exposed within the default timeout.
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QTest::keyClicks(&edit, typed);
        QCOMPARE(edit.text(), shown);
    }

    // Keys that are not typed characters reach the edit.
    void editFilterPassesEditingKeys()
    {
        // Backspace removes the 3, and Home then Delete removes the 1 from "12". Ctrl+A selects
        // all, so "7," replaces the "2" and its comma arrives as a point. Return still emits
        // returnPressed exactly once, even though FloatKeyFilter maps code 13 to 0 in the table
        // test.
        QLineEdit edit;
        NumericKeyFilter filter(NumericKeyFilter::Float);
        edit.installEventFilter(&filter);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QSignalSpy returned(&edit, &QLineEdit::returnPressed);
        QTest::keyClicks(&edit, "123");
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.text(), QStringLiteral("12"));
        QTest::keyClick(&edit, Qt::Key_Home);
        QTest::keyClick(&edit, Qt::Key_Delete);
        QCOMPARE(edit.text(), QStringLiteral("2"));
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&edit, "7,");
        QCOMPARE(edit.text(), QStringLiteral("7."));
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(returned.count(), 1);
    }
};

// QTEST_MAIN supplies main and the application object; the QLineEdit tests need that object to be
// a widget application, and the moc include serves the Q_OBJECT class declared in this file.
QTEST_MAIN(TestTextFormats)
#include "tst_text_formats.moc"
