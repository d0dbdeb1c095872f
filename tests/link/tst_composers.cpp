// The SCPI lines of the command composers, per unit family.
#include "link/composers.h"

#include <QLocale>
#include <QtTest>

using namespace Composers;

// Registered so UnitModel can be used as a QTest data column.
Q_DECLARE_METATYPE(Composers::UnitModel)

class TestComposers : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before every data row, so the German default locale applies to all of them.
    void initTestCase()
    {
        // A comma locale must not leak into the lines.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void setpoints_data()
    {
        QTest::addColumn<UnitModel>("model");
        QTest::addColumn<double>("volt");
        QTest::addColumn<double>("amp");
        QTest::addColumn<double>("pow");
        QTest::addColumn<bool>("output");
        QTest::addColumn<QString>("line");
        // UnitModel takes three bools in order: cp sets the first, psc the second, p150 the second
        // and third; plain has all three false.
        const UnitModel plain{};
        const UnitModel cp{true, false, false};
        const UnitModel psc{false, true, false};
        const UnitModel p150{false, true, true};
        const UnitModel cpAndP150{true, true, true};
        // Volts and amps get three decimals: 12.3456 becomes 12.346.
        QTest::newRow("plain, output on") << plain << 12.3456 << 1.0 << 100.0 << true
                                          << "SYST:COM:WAT SET,5000;sour:volt 12.346;sour:curr 1.000;output 1";
        QTest::newRow("plain, output off")
            << plain << 0.0 << 0.1 << 0.0 << false << "SYST:COM:WAT SET,5000;sour:volt 0.000;sour:curr 0.100;output 0";
        QTest::newRow("psc-eth like plain")
            << psc << 5.0 << 2.5 << 9.0 << true << "SYST:COM:WAT SET,5000;sour:volt 5.000;sour:curr 2.500;output 1";
        // The cp form adds a whole-number power term: 1499.6 becomes 1500.
        QTest::newRow("cp, power rounded up")
            << cp << 10.0 << 2.0 << 1499.6 << true
            << "SYST:COM:WAT SET,5000;sour:volt 10.000;sour:curr 2.000;sour:pow 1500;output 1";
        // Halves go to the even neighbour: 122.5 gives 122 and 123.5 gives 124.
        QTest::newRow("cp, half to even down")
            << cp << 1.0 << 1.0 << 122.5 << false
            << "SYST:COM:WAT SET,5000;sour:volt 1.000;sour:curr 1.000;sour:pow 122;output 0";
        QTest::newRow("cp, half to even up")
            << cp << 1.0 << 1.0 << 123.5 << false
            << "SYST:COM:WAT SET,5000;sour:volt 1.000;sour:curr 1.000;sour:pow 124;output 0";
        // p150 never writes an output term. When output is not wanted, volts and amps are sent as
        // a bare 0 instead of their values.
        QTest::newRow("p150, output wanted")
            << p150 << 60.0 << 40.0 << 2400.0 << true << "SYST:COM:WAT SET,5000;sour:volt 60.000;sour:curr 40.000";
        QTest::newRow("p150, output not wanted")
            << p150 << 60.0 << 40.0 << 2400.0 << false << "SYST:COM:WAT SET,5000;sour:volt 0;sour:curr 0";
        // With all three flags set, the cp form wins: a power term, an output term, and real
        // values.
        QTest::newRow("cp test comes first")
            << cpAndP150 << 1.0 << 2.0 << 3.0 << false
            << "SYST:COM:WAT SET,5000;sour:volt 1.000;sour:curr 2.000;sour:pow 3;output 0";
        // 0.0005 rounds up to 0.001 and 1.2344 rounds down to 1.234.
        QTest::newRow("three decimals round") << plain << 0.0005 << 1.2344 << 0.0 << true
                                              << "SYST:COM:WAT SET,5000;sour:volt 0.001;sour:curr 1.234;output 1";
    }

    void setpoints()
    {
        QFETCH(UnitModel, model);
        QFETCH(double, volt);
        QFETCH(double, amp);
        QFETCH(double, pow);
        QFETCH(bool, output);
        QFETCH(QString, line);
        QCOMPARE(SetpointsLine(model, volt, amp, pow, output), line);
    }

    void negativeSetpoints_data()
    {
        QTest::addColumn<double>("amp");
        QTest::addColumn<double>("pow");
        QTest::addColumn<bool>("output");
        QTest::addColumn<QString>("line");
        // Negative power is a whole number: -250.4 gives -250.
        QTest::newRow("sink on") << -5.0 << -250.4 << true
                                 << "SYST:COM:WAT SET,5000;sour:curr:neg -5.000;sour:pow:neg -250;output 1";
        QTest::newRow("zero, output off")
            << 0.0 << 0.0 << false << "SYST:COM:WAT SET,5000;sour:curr:neg 0.000;sour:pow:neg 0;output 0";
        // -0.4 rounds to 0 and is written without a minus sign.
        QTest::newRow("small negative power is 0")
            << -1.25 << -0.4 << true << "SYST:COM:WAT SET,5000;sour:curr:neg -1.250;sour:pow:neg 0;output 1";
        // Half to even here too: -2.5 gives -2.
        QTest::newRow("half to even") << -1.0 << -2.5 << true
                                      << "SYST:COM:WAT SET,5000;sour:curr:neg -1.000;sour:pow:neg -2;output 1";
    }

    void negativeSetpoints()
    {
        QFETCH(double, amp);
        QFETCH(double, pow);
        QFETCH(bool, output);
        QFETCH(QString, line);
        QCOMPARE(NegativeSetpointsLine(amp, pow, output), line);
    }

    void digitalOutputs_data()
    {
        QTest::addColumn<bool>("psc");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("line");
        // psc ignores the slot and writes UOUT with the bits alone.
        QTest::newRow("psc-eth") << true << 0 << 5 << "UOUT 5";
        QTest::newRow("psc-eth ignores slot") << true << 3 << 255 << "UOUT 255";
        QTest::newRow("digio slot 3") << false << 3 << 5 << "SYST:INT:DIO:OUT 3,5";
        // Slot 0 is written as it is; no check is made for a missing card.
        QTest::newRow("no card, sent as it is") << false << 0 << 0 << "SYST:INT:DIO:OUT 0,0";
    }

    void digitalOutputs()
    {
        QFETCH(bool, psc);
        QFETCH(int, slot);
        QFETCH(int, bits);
        QFETCH(QString, line);
        QCOMPARE(DigitalOutputsLine(psc, slot, bits), line);
    }

    void relays_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("line");
        // Bits 5 (binary 0101) turn relays 1 and 3 on. Each of the four relays gets its own term
        // ending in ';'.
        QTest::newRow("1 and 3 on slot 2")
            << 2 << 5 << "SYST:INT:ICO:REL 2,1,1;SYST:INT:ICO:REL 2,2,0;SYST:INT:ICO:REL 2,3,1;SYST:INT:ICO:REL 2,4,0;";
        QTest::newRow("all on slot 4")
            << 4 << 15
            << "SYST:INT:ICO:REL 4,1,1;SYST:INT:ICO:REL 4,2,1;SYST:INT:ICO:REL 4,3,1;SYST:INT:ICO:REL 4,4,1;";
        // 0x18 sets bits 3 and 4: relay 4 is on, and bit 4 has no relay.
        QTest::newRow("higher bits ignored")
            << 1 << 0x18
            << "SYST:INT:ICO:REL 1,1,0;SYST:INT:ICO:REL 1,2,0;SYST:INT:ICO:REL 1,3,0;SYST:INT:ICO:REL 1,4,1;";
    }

    void relays()
    {
        QFETCH(int, slot);
        QFETCH(int, bits);
        QFETCH(QString, line);
        QCOMPARE(IsoRelaysLine(slot, bits), line);
    }

    void sink_data()
    {
        QTest::addColumn<bool>("cp");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("line");
        // Bits 9 set bit 0 (enable) and bit 3 (output); bits 6 set bits 1 and 2 (rsd and
        // interlock).
        QTest::newRow("enable and output off")
            << false << 9 << "syst:pow enable,1;syst:pow rsd,0;syst:pow interlock,0;syst:pow output,1;";
        // cp drops the enable term even when bit 0 is set.
        QTest::newRow("cp without enable") << true << 9 << "syst:pow rsd,0;syst:pow interlock,0;syst:pow output,1;";
        QTest::newRow("rsd and interlock")
            << false << 6 << "syst:pow enable,0;syst:pow rsd,1;syst:pow interlock,1;syst:pow output,0;";
        QTest::newRow("cp all") << true << 15 << "syst:pow rsd,1;syst:pow interlock,1;syst:pow output,1;";
    }

    void sink()
    {
        QFETCH(bool, cp);
        QFETCH(int, bits);
        QFETCH(QString, line);
        QCOMPARE(PowerSinkLine(cp, bits), line);
    }

    void simpleLines()
    {
        QCOMPARE(SelectProgramLine(QStringLiteral("TEST")), QStringLiteral("prog:sel:nam TEST"));
        QCOMPARE(OutputStateLine(true), QStringLiteral("output 1"));
        QCOMPARE(OutputStateLine(false), QStringLiteral("output 0"));
        // TriggerLine is a Latin-1 character constant, not a function.
        QCOMPARE(QString::fromLatin1(TriggerLine), QStringLiteral("trig:imm"));
    }

    // An empty expected url means the host must be rejected: WebPageUrl gives an empty string and
    // IsValidHost gives false.
    void webPage_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("url");
        QTest::newRow("ipv4") << "192.168.0.151"
                              << "http://192.168.0.151";
        // Blanks around the host are trimmed before checking.
        QTest::newRow("blanks around") << " 10.0.0.7 "
                                       << "http://10.0.0.7";
        QTest::newRow("host name") << "psu-lab.local"
                                   << "http://psu-lab.local";
        QTest::newRow("plain name") << "bench3"
                                    << "http://bench3";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("octet too big") << "192.168.0.256"
                                       << "";
        QTest::newRow("three octets") << "10.0.7"
                                      << "";
        // A port, a path, user info, separators, quotes, another scheme, a leading hyphen, inner
        // blanks, empty labels and commas all make the host invalid.
        QTest::newRow("with port") << "10.0.0.7:80"
                                   << "";
        QTest::newRow("with path") << "10.0.0.7/x"
                                   << "";
        QTest::newRow("user info") << "evil@10.0.0.7"
                                   << "";
        QTest::newRow("shell") << "10.0.0.7;rm -rf ~"
                               << "";
        QTest::newRow("quote") << "a\"b"
                               << "";
        QTest::newRow("other scheme") << "file:///etc/passwd"
                                      << "";
        QTest::newRow("leading hyphen") << "-x.lan"
                                        << "";
        QTest::newRow("inner blank") << "my host"
                                     << "";
        QTest::newRow("empty label") << "a..b"
                                     << "";
        QTest::newRow("comma form") << "192,168,0,1"
                                    << "";
        // Written as validated: decimal numbers in their plain form, and no
        // name that a parser would read as an address.
        QTest::newRow("leading zero decimal") << "192.168.0.075"
                                              << "http://192.168.0.75";
        QTest::newRow("zero-padded") << "192.168.000.001"
                                     << "http://192.168.0.1";
        QTest::newRow("octal-looking first") << "017.0.0.1"
                                             << "http://17.0.0.1";
        // A part with four digits is rejected even if its value would fit.
        QTest::newRow("four digits") << "0177.0.0.1"
                                     << "";
        QTest::newRow("hex number") << "0x7f000001"
                                    << "";
        QTest::newRow("hex parts") << "0x7f.0.0.1"
                                   << "";
        // Short numeric forms with fewer than four parts, and hex parts, are rejected.
        QTest::newRow("two numbers") << "127.1"
                                     << "";
        QTest::newRow("one number") << "2130706433"
                                    << "";
        // Names are lower-cased in the URL.
        QTest::newRow("upper-case name") << "PSU-Lab"
                                         << "http://psu-lab";
        // Per these rows, a host whose labels all look numeric (decimal, 0x followed by hex
        // digits, or a bare 0x) is rejected, while one ordinary label, such as "lab" or "0xg",
        // makes it an accepted name.
        QTest::newRow("hex-looking name") << "0xbad.lab"
                                          << "http://0xbad.lab";
        QTest::newRow("bare 0x") << "0x"
                                 << "";
        QTest::newRow("bare 0X") << "0X"
                                 << "";
        QTest::newRow("bare 0x parts") << "0x.0x"
                                       << "";
        QTest::newRow("bare 0x with hex") << "0X.0x7f.0x"
                                          << "";
        QTest::newRow("0x then a name") << "0x.lab"
                                        << "http://0x.lab";
        QTest::newRow("0x then no hex") << "0xg"
                                        << "http://0xg";
    }

    // Exactly four parts, each of one to three decimal digits with a value up to 255; leading
    // zeros are dropped, and anything else gives an empty string.
    void dottedDecimal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        QTest::newRow("plain") << "10.0.0.7"
                               << "10.0.0.7";
        QTest::newRow("leading zeros") << "010.000.0.075"
                                       << "10.0.0.75";
        QTest::newRow("too big") << "10.0.0.256"
                                 << "";
        QTest::newRow("four digits") << "10.0.0.0007"
                                     << "";
        QTest::newRow("three parts") << "10.0.7"
                                     << "";
        QTest::newRow("hex") << "0x0a.0.0.7"
                             << "";
        QTest::newRow("sign") << "+1.2.3.4"
                              << "";
        QTest::newRow("empty part") << "1..3.4"
                                    << "";
    }

    void dottedDecimal()
    {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        // The rebuilt address has each part in its plain decimal form.
        QCOMPARE(DottedDecimalAddress(text), plain);
    }

    void webPage()
    {
        QFETCH(QString, host);
        QFETCH(QString, url);
        // For a rejected host, the QUrl's string is empty.
        const QUrl u = WebPageUrl(host);
        QCOMPARE(u.toString(), url);
        // IsValidHost must agree with WebPageUrl on every row.
        QCOMPARE(IsValidHost(host), !url.isEmpty());
        if (!url.isEmpty()) {
            // An accepted URL carries only the http scheme and the host, with no path and no port.
            QCOMPARE(u.scheme(), QStringLiteral("http"));
            QVERIFY(u.path().isEmpty());
            QCOMPARE(u.port(), -1);
        }
    }
};

// No widgets are used here, so the test runs without a GUI.
QTEST_GUILESS_MAIN(TestComposers)
#include "tst_composers.moc"
