// Tables for the decisions the session's set-up takes from the unit's
// replies: yes-no replies, master/slave state, sink state, maxima, limits
// and the identification colour.
#include "core/colours.h"
#include "link/reply_parsers.h"

#include <QtTest>

using namespace SessionParse;

// Data-driven Qt tests: each _data slot fills a table of rows, and its partner slot fetches one
// row's columns by name and checks the matching SessionParse function. The column names and types
// in the two slots must therefore match exactly.
class TestSetupDecisions : public QObject
{
    Q_OBJECT
private slots:
    void yesNo_data();
    void yesNo();
    void masterSlave_data();
    void masterSlave();
    void sinkState_data();
    void sinkState();
    void maxima_data();
    void maxima();
    void limits_data();
    void limits();
    void identificationColour_data();
    void identificationColour();
};

void TestSetupDecisions::yesNo_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("yes");
    // The rows expect a yes for exactly "1" alone: a trailing blank, "ON" or "11" all count as no,
    // as does an empty reply.
    QTest::newRow("1") << "1" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank after") << "1 " << false;
    QTest::newRow("ON") << "ON" << false;
    QTest::newRow("11") << "11" << false;
}

void TestSetupDecisions::yesNo()
{
    QFETCH(QString, reply);
    QFETCH(bool, yes);
    QCOMPARE(IsYes(reply), yes);
}

void TestSetupDecisions::masterSlave_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("master");
    QTest::addColumn<bool>("slave");
    QTest::addColumn<int>("unitCount");
    QTest::addColumn<int>("unitId");
    QTest::addColumn<QString>("logLine");
    // The log line keeps the state text as received and shows the parsed unit count, not the raw
    // reply. The id reply does not appear in it.
    QTest::newRow("master") << "MASTER"
                            << "3"
                            << "0"
                            << "0" << true << false << 3 << 0 << "MASTER;  Units: 3  M/S Error: 0";
    // Lower-case "slave" still sets isSlave, so the state text is matched without regard to case.
    QTest::newRow("slave, lower case") << "slave"
                                       << "2"
                                       << "1"
                                       << "0" << false << true << 2 << 1 << "slave;  Units: 2  M/S Error: 0";
    QTest::newRow("off") << "OFF"
                         << "1"
                         << "0"
                         << "0" << false << false << 1 << 0 << "OFF;  Units: 1  M/S Error: 0";
    // Empty replies leave both flags false and both numbers at -1. The log line still has its
    // fixed parts, with an empty state and an empty error.
    QTest::newRow("no replies") << ""
                                << ""
                                << ""
                                << "" << false << false << -1 << -1 << ";  Units: -1  M/S Error: ";
    // Only whole integers count: "x" and "2.5" both give -1. The error reply "E1" passes through
    // to the log line unchanged.
    QTest::newRow("not numbers") << "MASTER"
                                 << "x"
                                 << "2.5"
                                 << "E1" << true << false << -1 << -1 << "MASTER;  Units: -1  M/S Error: E1";
}

void TestSetupDecisions::masterSlave()
{
    QFETCH(QString, state);
    QFETCH(QString, units);
    QFETCH(QString, id);
    QFETCH(QString, error);
    QFETCH(bool, master);
    QFETCH(bool, slave);
    QFETCH(int, unitCount);
    QFETCH(int, unitId);
    QFETCH(QString, logLine);
    const MasterSlave m = MasterSlaveOf(state, units, id, error);
    QCOMPARE(m.isMaster, master);
    QCOMPARE(m.isSlave, slave);
    QCOMPARE(m.units, unitCount);
    QCOMPARE(m.id, unitId);
    QCOMPARE(m.logLine, logLine);
}

void TestSetupDecisions::sinkState_data()
{
    QTest::addColumn<bool>("negative");         // a "-CP-" unit: no present or enable query
    QTest::addColumn<QStringList>("replies");   // present, enable, rsd, interlock, output
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("binary");
    // A present reply other than "1" gives state 0, whatever the other four replies say.
    QTest::newRow("absent") << false << QStringList{"0", "1", "1", "1", "1"} << 0 << "00000000";
    // Bits by reply: present 1, enable 2, rsd 4, interlock 8, output 16. Here 1 + 2 = 3.
    QTest::newRow("present and enabled") << false << QStringList{"1", "1", "0", "0", "0"} << 3 << "00000011";
    // 1 for present plus 16 for the fifth reply gives 17, which Binary8 writes as eight digits,
    // "00010001".
    QTest::newRow("present, output off") << false << QStringList{"1", "0", "0", "0", "1"} << 17 << "00010001";
    QTest::newRow("all") << false << QStringList{"1", "1", "1", "1", "1"} << 31 << "00011111";
    QTest::newRow("no replies") << false << QStringList{"", "", "", "", ""} << 0 << "00000000";
    // A negative unit's state is built from rsd, interlock and output alone, with the same bit
    // values: 4 + 8 = 12. Its first two entries are empty because they are never passed on.
    QTest::newRow("cp rsd and interlock") << true << QStringList{"", "", "1", "1", "0"} << 12 << "00001100";
    // "x" for interlock is not a yes, so only the output bit 16 remains.
    QTest::newRow("cp output") << true << QStringList{"", "", "0", "x", "1"} << 16 << "00010000";
}

void TestSetupDecisions::sinkState()
{
    QFETCH(bool, negative);
    QFETCH(QStringList, replies);
    QFETCH(int, state);
    QFETCH(QString, binary);
    // Negative units take replies 2 to 4 only, yet each row's list must still hold five entries so
    // that both branches can index it.
    const std::int32_t s = negative ? NegativeSinkStateOf(replies[2], replies[3], replies[4])
                                    : PowerSinkStateOf(replies[0], replies[1], replies[2], replies[3], replies[4]);
    QCOMPARE(s, state);
    QCOMPARE(Binary8(s), binary);
}

void TestSetupDecisions::maxima_data()
{
    QTest::addColumn<QString>("idn");
    QTest::addColumn<QStringList>("replies");     // volt, amp, pow, negPow, negAmp
    QTest::addColumn<QList<double>>("working");   // volt, amp, negAmp, pow, negPow
    QTest::addColumn<QList<double>>("unit");      // maxVolt, maxAmp, maxPow, negAmpMax, negPowMax, setpointPow
    QTest::addColumn<QString>("logLine");
    // The identification replies differ in the model field, which ModelOf reads. Only the "-CP-"
    // model has its power and negative replies used.
    const QString plain = QStringLiteral("DUVAV DIDIVUZARIZ,MDL15-100,1234,P0201");
    const QString cp = QStringLiteral("DUVAV DIDIVUZARIZ,MDL-CP-60-40,4321,P0301");
    const QString psc = QStringLiteral("DUVAV DIDIVUZARIZ,PSC-ETH 70-34,555,P0100");
    const QString p150 = QStringLiteral("DUVAV DIDIVUZARIZ,PSC-ETH P150 60-40,556,P0100");
    QTest::newRow("plain") << plain << QStringList{"15.000", "100.000", "", "", ""}
                           << QList<double>{15, 100, 0, 3300, 0} << QList<double>{15, 100, 3300, 0, 0, 3300}
                           << "Max volt:15.00 Max_Amp:100.00 Neg_Amp:0.00 Max_Pow:3300.00 Neg_Pow:0.00";
    // The power replies of a unit without "-CP-" are never asked for.
    QTest::newRow("plain ignores powers")
        << plain << QStringList{"100", "100", "5", "-5", "-5"} << QList<double>{100, 100, 0, 10000, 0}
        << QList<double>{100, 100, 10000, 0, 0, 10000}
        << "Max volt:100.00 Max_Amp:100.00 Neg_Amp:0.00 Max_Pow:10000.00 Neg_Pow:0.00";
    // For a "-CP-" unit the fifth reply fills negAmp and the fourth fills negPow. The working
    // list, ordered volt, amp, negAmp, pow, negPow, therefore reads -40 before 2400.
    QTest::newRow("cp") << cp << QStringList{"60.000", "40.000", "2400.000", "-2400.000", "-40.000"}
                        << QList<double>{60, 40, -40, 2400, -2400} << QList<double>{60, 40, 2400, -40, -2400, 2400}
                        << "Max volt:60.00 Max_Amp:40.00 Neg_Amp:-40.00 Max_Pow:2400.00 Neg_Pow:-2400.00";
    // An unparsable power reply gives a working power of 0. The unit maxima then turn that 0 into
    // 1 for both maxPow and setpointPow.
    QTest::newRow("cp power not a number")
        << cp << QStringList{"60", "40", "n/a", "", ""} << QList<double>{60, 40, 0, 0, 0}
        << QList<double>{60, 40, 1, 0, 0, 1} << "Max volt:60.00 Max_Amp:40.00 Neg_Amp:0.00 Max_Pow:0.00 Neg_Pow:0.00";
    // Empty voltage and current replies give 1, not 0, as working maxima. The plain model's power
    // is 3300 here, just as for 15 V and 100 A in the first row, while 100 V and 100 A gave 10000.
    QTest::newRow("no replies") << plain << QStringList{"", "", "", "", ""} << QList<double>{1, 1, 0, 3300, 0}
                                << QList<double>{1, 1, 3300, 0, 0, 3300}
                                << "Max volt:1.00 Max_Amp:1.00 Neg_Amp:0.00 Max_Pow:3300.00 Neg_Pow:0.00";
    // Replies of "0" parse and stay 0 in the working maxima, while UnitMaximaOf raises volt, amp
    // and power from 0 to 1. The negative maxima keep 0.
    QTest::newRow("zero maxima") << cp << QStringList{"0", "0", "0", "0", "0"} << QList<double>{0, 0, 0, 0, 0}
                                 << QList<double>{1, 1, 1, 0, 0, 1}
                                 << "Max volt:0.00 Max_Amp:0.00 Neg_Amp:0.00 Max_Pow:0.00 Neg_Pow:0.00";
    // The row name's figure is 70 × 34 = 2380, but the expected working power for this model is
    // 840.
    QTest::newRow("psc 2380") << psc << QStringList{"70.000", "34.000", "", "", ""} << QList<double>{70, 34, 0, 840, 0}
                              << QList<double>{70, 34, 840, 0, 0, 840}
                              << "Max volt:70.00 Max_Amp:34.00 Neg_Amp:0.00 Max_Pow:840.00 Neg_Pow:0.00";
    // For this model the working power equals volt × amp: 60 × 40 = 2400.
    QTest::newRow("p150") << p150 << QStringList{"60", "40", "", "", ""} << QList<double>{60, 40, 0, 2400, 0}
                          << QList<double>{60, 40, 2400, 0, 0, 2400}
                          << "Max volt:60.00 Max_Amp:40.00 Neg_Amp:0.00 Max_Pow:2400.00 Neg_Pow:0.00";
    // "inf" and "nan" are treated like missing replies and give 1.
    QTest::newRow("inf is not a number") << plain << QStringList{"inf", "nan", "", "", ""}
                                         << QList<double>{1, 1, 0, 3300, 0} << QList<double>{1, 1, 3300, 0, 0, 3300}
                                         << "Max volt:1.00 Max_Amp:1.00 Neg_Amp:0.00 Max_Pow:3300.00 Neg_Pow:0.00";
}

void TestSetupDecisions::maxima()
{
    QFETCH(QString, idn);
    QFETCH(QStringList, replies);
    QFETCH(QList<double>, working);
    QFETCH(QList<double>, unit);
    QFETCH(QString, logLine);
    const Maxima m = WorkingMaxima(ModelOf(idn), replies[0], replies[1], replies[2], replies[3], replies[4]);
    // The extra parentheses stop QCOMPARE from reading the commas inside the braces as macro
    // argument separators.
    QCOMPARE((QList<double>{m.volt, m.amp, m.negAmp, m.pow, m.negPow}), working);
    QCOMPARE(MaximaLogLine(m), logLine);
    // UnitMaximaOf works from the working maxima alone, so each row's unit column follows from its
    // working column.
    const UnitMaxima u = UnitMaximaOf(m);
    QCOMPARE((QList<double>{u.maxVolt, u.maxAmp, u.maxPow, u.negAmpMax, u.negPowMax, u.setpointPow}), unit);
}

void TestSetupDecisions::limits_data()
{
    QTest::addColumn<QStringList>("replies");   // volt, amp, negAmp, pow, negPow
    QTest::addColumn<bool>("withNegatives");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<bool>>("on");
    // Each reply is a value and a state separated by a comma. Without negatives, the negAmp and
    // negPow replies are ignored and give 0 and off. "12.5" with no state part gives value 0 and
    // off.
    QTest::newRow("plain") << QStringList{"30.000,ON", "12.5", "-5,ON", "1500,off", "-9,ON"} << false
                           << QList<double>{30, 0, 0, 1500, 0} << QList<bool>{true, false, false, false, false};
    // "on" in lower case counts as on, while "OFF" and lower-case "off" count as off.
    QTest::newRow("cp") << QStringList{"30.000,ON", "12.5,OFF", "-5,ON", "1500,on", "-100,on"} << true
                        << QList<double>{30, 12.5, -5, 1500, -100} << QList<bool>{true, false, true, true, true};
    QTest::newRow("no replies") << QStringList{"", "", "", "", ""} << true << QList<double>{0, 0, 0, 0, 0}
                                << QList<bool>{false, false, false, false, false};
    // "1e3" parses as 1000, and "inf" gives 0. An unparsable or empty value still keeps its ON
    // state. In "1,2,ON" the first field gives the value 1 while ON still counts.
    QTest::newRow("value not a number") << QStringList{"x,ON", "1e3,OFF", ",ON", "inf,ON", "1,2,ON"} << true
                                        << QList<double>{0, 1000, 0, 0, 1}
                                        << QList<bool>{true, false, true, true, true};
}

void TestSetupDecisions::limits()
{
    QFETCH(QStringList, replies);
    QFETCH(bool, withNegatives);
    QFETCH(QList<double>, values);
    QFETCH(QList<bool>, on);
    const Limits l = LimitsOf(replies[0], replies[1], replies[2], replies[3], replies[4], withNegatives);
    QCOMPARE((QList<double>{l.volt.value, l.amp.value, l.negAmp.value, l.pow.value, l.negPow.value}), values);
    QCOMPARE((QList<bool>{l.volt.on, l.amp.on, l.negAmp.on, l.pow.on, l.negPow.on}), on);
}

void TestSetupDecisions::identificationColour_data()
{
    QTest::addColumn<QString>("pud");
    QTest::addColumn<int>("serial");
    QTest::addColumn<bool>("allowPud");
    QTest::addColumn<bool>("disableBySerial");
    QTest::addColumn<bool>("given");
    QTest::addColumn<bool>("set");
    QTest::addColumn<int>("colour");
    QTest::addColumn<bool>("active");
    const int yellow = ColorByName(QStringLiteral("YELLOW"));
    // This constant must equal rules.colourOption as set in identificationColour, because the rows
    // that expect the option compare against it.
    const int option = 0x123456;
    // The "B:" marker may follow other text. The name after it is matched without regard to case,
    // so "yellow" gives the same colour as "YELLOW".
    QTest::newRow("user data colour") << "Bench 1 B:yellow" << 1234 << true << false << false << true << yellow << true;
    // A "$" after the marker gives the colour as hex digits.
    QTest::newRow("user data hex") << "B:$00FF00" << 1234 << true << false << false << true << 0x00FF00 << true;
    // A name that is not known falls back to the serial number's colour, just as when there is no
    // marker at all.
    QTest::newRow("unknown name: serial fallback")
        << "B:nocolour" << 1234 << true << false << false << true << ColorBySerial(1234) << true;
    QTest::newRow("no marker: serial") << "Bench RED" << 7 << true << false << false << true << ColorBySerial(7)
                                       << true;
    QTest::newRow("serial 2") << "" << 2 << true << false << false << true << ColorBySerial(2) << true;
    // Serial numbers 1, 0 and -1 give no serial colour: setColour and active both stay false.
    QTest::newRow("serial 1: none") << "" << 1 << true << false << false << false << int(clDefault) << false;
    QTest::newRow("serial 0: none") << "" << 0 << true << false << false << false << int(clDefault) << false;
    QTest::newRow("no serial number") << "" << -1 << true << false << false << false << int(clDefault) << false;
    // An unknown name with serial 1 still reports setColour true, with the default colour and
    // active false.
    QTest::newRow("unknown name, serial 1")
        << "B:nocolour" << 1 << true << false << false << true << int(clDefault) << false;
    QTest::newRow("user data not allowed: serial")
        << "B:yellow" << 1234 << false << false << false << true << ColorBySerial(1234) << true;
    QTest::newRow("user data not allowed, serial 1")
        << "B:yellow" << 1 << false << false << false << false << int(clDefault) << false;
    // disableBySerial blocks only the serial fallback; in the next row, user data still sets a
    // colour.
    QTest::newRow("serial colour disabled")
        << "Bench" << 1234 << true << true << false << false << int(clDefault) << false;
    QTest::newRow("serial colour disabled, user data")
        << "B:yellow" << 1234 << true << true << false << true << yellow << true;
    // colourGiven takes priority over everything. The option is used even when user data and the
    // serial number would give nothing, as the next row shows.
    QTest::newRow("option wins over user data")
        << "B:yellow" << 1234 << true << false << true << true << option << true;
    QTest::newRow("option wins, nothing else allowed") << "" << 1 << false << true << true << true << option << true;
}

void TestSetupDecisions::identificationColour()
{
    QFETCH(QString, pud);
    QFETCH(int, serial);
    QFETCH(bool, allowPud);
    QFETCH(bool, disableBySerial);
    QFETCH(bool, given);
    QFETCH(bool, set);
    QFETCH(int, colour);
    QFETCH(bool, active);
    IdColourRules rules;
    rules.allowPudColour = allowPud;
    rules.disableBySerial = disableBySerial;
    rules.colourGiven = given;
    rules.colourOption = 0x123456;
    const IdColour c = IdentificationColour(pud, serial, rules);
    QCOMPARE(c.setColour, set);
    // The colour is checked only when one is set; rows without a colour list clDefault just to
    // fill the column.
    if (set)
        QCOMPARE(c.colour, colour);
    QCOMPARE(c.active, active);
}

// QTEST_APPLESS_MAIN runs the slots without creating any application object. The moc include
// supplies the Q_OBJECT code for this class, which is declared in a .cpp file.
QTEST_APPLESS_MAIN(TestSetupDecisions)
#include "tst_setup_decisions.moc"
