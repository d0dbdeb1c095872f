// Tables for the session's reply parsing and arithmetic.
#include "link/reply_parsers.h"

#include <QtTest>
#include <cmath>

using namespace SessionParse;

// Each case with a _data partner runs once per row of that table, fetched by column name; the
// others check fixed values.
class TestReplyParsers : public QObject
{
    Q_OBJECT
private slots:
    void toNumber_data();
    void toNumber();
    void toInt_data();
    void toInt();
    void replyText_data();
    void replyText();
    void model_data();
    void model();
    void serial_data();
    void serial();
    void pud_data();
    void pud();
    void maxPower_data();
    void maxPower();
    void cards_data();
    void cards();
    void limits_data();
    void limits();
    void errorCode_data();
    void errorCode();
    void catalog_data();
    void catalog();
    void readBack_data();
    void readBack();
    void binary8();
    void pollLine_data();
    void pollLine();
    void pollReply_data();
    void pollReply();
    void pollMath();
    void pollMathInvalid();
    void filterAndPeak();
    void outputPattern_data();
    void outputPattern();
    void clockCommand();
};

// Rows fix what ToNumber takes: surrounding blanks, a trailing CR, a sign and an exponent are
// fine; a decimal comma, inf, nan, a value out of double range, hex and trailing units give no
// value.
void TestReplyParsers::toNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "12.345" << true << 12.345;
    QTest::newRow("blanks") << " 1.5 " << true << 1.5;
    QTest::newRow("cr") << "1.5\r" << true << 1.5;
    QTest::newRow("negative") << "-0.25" << true << -0.25;
    QTest::newRow("plus") << "+2" << true << 2.0;
    QTest::newRow("exponent") << "1.5E+01" << true << 15.0;
    QTest::newRow("comma") << "1,5" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("inf") << "inf" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("overflow") << "1e999" << false << 0.0;
    QTest::newRow("hex") << "0x10" << false << 0.0;
    QTest::newRow("trailing text") << "12V" << false << 0.0;
    // Only one sign is allowed.
    QTest::newRow("two signs") << "+-1" << false << 0.0;
}

void TestReplyParsers::toNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    // An empty optional marks text that is not a number; the value is compared only when one is
    // expected.
    const auto v = ToNumber(text);
    QCOMPARE(v.has_value(), ok);
    if (ok)
        QCOMPARE(*v, value);
}

// ToInt takes only whole numbers that fit in 32 bits: 2147483647 passes, one more or -2147483649
// fails, and a decimal point or a leading '#' fails too.
void TestReplyParsers::toInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "8192" << true << 8192;
    QTest::newRow("negative") << "-113" << true << -113;
    QTest::newRow("max") << "2147483647" << true << 2147483647;
    QTest::newRow("above int32") << "2147483648" << false << 0;
    QTest::newRow("below int32") << "-2147483649" << false << 0;
    QTest::newRow("huge") << "99999999999999999999999" << false << 0;
    QTest::newRow("decimal") << "1.0" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("garbage") << "#garbage" << false << 0;
}

void TestReplyParsers::toInt()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    const auto v = ToInt(text);
    QCOMPARE(v.has_value(), ok);
    if (ok)
        QCOMPARE(*v, value);
}

// ReplyText turns each LF into ';' and drops one trailing ';': a\nb\n gives a;b; and then a;b,
// while a;\n gives a;; and then a;. A CR is kept, so abc\r\n becomes abc\r.
void TestReplyParsers::replyText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reply");
    QTest::newRow("one line") << QByteArray("5;1.5\n") << "5;1.5";
    QTest::newRow("two lines") << QByteArray("a\nb\n") << "a;b";
    QTest::newRow("no lf") << QByteArray("abc") << "abc";
    QTest::newRow("cr kept") << QByteArray("abc\r\n") << "abc\r";
    QTest::newRow("only one trailing removed") << QByteArray("a;\n") << "a;";
}

void TestReplyParsers::replyText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reply);
    QCOMPARE(ReplyText(bytes), reply);
}

// The maker check ignores case, but the model flags do not: CP in lower case is not found. P150
// and P300 count only on a PSC-ETH model.
void TestReplyParsers::model_data()
{
    QTest::addColumn<QString>("idn");
    QTest::addColumn<bool>("maker");
    QTest::addColumn<bool>("cp");
    QTest::addColumn<bool>("psc");
    QTest::addColumn<bool>("p150");
    QTest::newRow("plain") << "DUVAV DIDIVUZARIZ,MDL15-100,123,P0201" << true << false << false << false;
    QTest::newRow("lower maker") << "duvav didivuzariz,MDL15-100,123,P0201" << true << false << false << false;
    QTest::newRow("cp") << "DUVAV,MDL-CP-60,1,1" << true << true << false << false;
    QTest::newRow("cp lower") << "DUVAV,MDL-cp-60,1,1" << true << false << false << false;
    QTest::newRow("psc") << "DUVAV,PSC-ETH 70,1,1" << true << false << true << false;
    QTest::newRow("p150") << "DUVAV,PSC-ETH P150,1,1" << true << false << true << true;
    QTest::newRow("p300") << "DUVAV,PSC-ETH P300,1,1" << true << false << true << true;
    // Without PSC-ETH the P150 flag stays false.
    QTest::newRow("p150 not psc") << "DUVAV,MDL P150,1,1" << true << false << false << false;
    QTest::newRow("wrong maker") << "ACME,PS,1,1" << false << false << false << false;
}

void TestReplyParsers::model()
{
    QFETCH(QString, idn);
    QFETCH(bool, maker);
    QFETCH(bool, cp);
    QFETCH(bool, psc);
    QFETCH(bool, p150);
    QCOMPARE(IsMakerOk(idn), maker);
    const ModelFlags f = ModelOf(idn);
    QCOMPARE(f.isCp, cp);
    QCOMPARE(f.isPscEth, psc);
    QCOMPARE(f.isP150P300, p150);
}

// SerialField is the third comma field; with fewer fields it is the last one. SerialNumber gives
// -1 when that text is not a whole number, as for B or 12x.
void TestReplyParsers::serial_data()
{
    QTest::addColumn<QString>("idn");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::newRow("four fields") << "DUVAV DIDIVUZARIZ,MDL15-100,123,P0201"
                                 << "123" << 123;
    QTest::newRow("three fields") << "A,B,77"
                                  << "77" << 77;
    QTest::newRow("one comma") << "A,B"
                               << "B" << -1;
    QTest::newRow("no comma") << "DUVAV"
                              << "DUVAV" << -1;
    QTest::newRow("not a number") << "A,B,12x,D"
                                  << "12x" << -1;
}

void TestReplyParsers::serial()
{
    QFETCH(QString, idn);
    QFETCH(QString, text);
    QFETCH(int, number);
    QCOMPARE(SerialField(idn), text);
    QCOMPARE(SerialNumber(SerialField(idn)), number);
}

// PudTextOf is the text ahead of a B: mark found in either case, or all of it when there is none;
// PudColourWord is the upper-cased word after the mark up to a blank, and empty when a blank
// follows at once.
void TestReplyParsers::pud_data()
{
    QTest::addColumn<QString>("pud");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("marker");
    QTest::addColumn<QString>("word");
    QTest::newRow("yellow") << "Line 3 B:yellow"
                            << "Line 3 " << true << "YELLOW";
    QTest::newRow("lower marker") << "x b:red"
                                  << "x " << true << "RED";
    QTest::newRow("no marker") << "RED"
                               << "RED" << false << "";
    QTest::newRow("hex") << "B:$00FF00 rest"
                         << "" << true << "$00FF00";
    QTest::newRow("empty word") << "B: red"
                                << "" << true << "";
    // Upper-casing makes one character two or three; the text is still cut
    // where the mark starts in the user data itself.
    QTest::newRow("sharp s before the mark")
        << QString::fromUtf8("\u00DFB:x") << QString::fromUtf8("\u00DF") << true << "X";
    // Three sharp s ahead of the mark would shift an index taken from upper-cased text by three;
    // the mark is still found at 10, the length of the text before it.
    QTest::newRow("words with sharp s") << QString::fromUtf8("Stra\u00DFe \u00DF\u00DF b:Blue")
                                        << QString::fromUtf8("Stra\u00DFe \u00DF\u00DF ") << true << "BLUE";
    // The ffi ligature is one UTF-16 unit that upper-cases to three letters.
    QTest::newRow("ligature before the mark")
        << QString::fromUtf8("\uFB03 B:red") << QString::fromUtf8("\uFB03 ") << true << "RED";
    // This letter takes two UTF-16 units, and b: follows it at once with no blank.
    QTest::newRow("supplementary letter before the mark")
        << QString::fromUtf8("\U00010428b:lime") << QString::fromUtf8("\U00010428") << true << "LIME";
    // No colon follows the B, so there is no mark and the whole text is kept.
    QTest::newRow("sharp s without a mark")
        << QString::fromUtf8("Ma\u00DFB") << QString::fromUtf8("Ma\u00DFB") << false << "";
}

void TestReplyParsers::pud()
{
    QFETCH(QString, pud);
    QFETCH(QString, text);
    QFETCH(bool, marker);
    QFETCH(QString, word);
    QCOMPARE(PudTextOf(pud), text);
    // The mark's index is the length of the text before it, counted in the original string: 1 for
    // the first sharp s row.
    QCOMPARE(PudMarkerIndex(pud), marker ? text.size() : qsizetype(-1));
    // has starts opposite the expected value, so the check proves PudColourWord sets it in both
    // directions.
    bool has = !marker;
    QCOMPARE(PudColourWord(pud, &has), word);
    QCOMPARE(has, marker);
}

// MaxPowerRule(psc, p150, volt, amp): in some rows the result is volt times amp, as 60 × 40 = 2400
// for a P150 and 100 × 100 = 10000 for another model; the PSC rows at 70 × 34 and 40 × 40 give 840
// instead, and 15 × 100 gives 3300 rather than 1500.
void TestReplyParsers::maxPower_data()
{
    QTest::addColumn<bool>("psc");
    QTest::addColumn<bool>("p150");
    QTest::addColumn<double>("volt");
    QTest::addColumn<double>("amp");
    QTest::addColumn<double>("pow");
    QTest::newRow("p150") << true << true << 60.0 << 40.0 << 2400.0;
    QTest::newRow("psc 2380") << true << false << 70.0 << 34.0 << 840.0;
    QTest::newRow("psc 1600") << true << false << 40.0 << 40.0 << 840.0;
    QTest::newRow("psc small") << true << false << 30.0 << 50.0 << 1600.0;
    QTest::newRow("psc large") << true << false << 100.0 << 50.0 << 5000.0;
    QTest::newRow("other small") << false << false << 15.0 << 100.0 << 3300.0;
    QTest::newRow("other large") << false << false << 100.0 << 100.0 << 10000.0;
}

void TestReplyParsers::maxPower()
{
    QFETCH(bool, psc);
    QFETCH(bool, p150);
    QFETCH(double, volt);
    QFETCH(double, amp);
    QFETCH(double, pow);
    QCOMPARE(MaxPowerRule(psc, p150, volt, amp), pow);
}

// CardsOf reads up to four ';' slots and gives, for each card kind, the 1-based slot it sits in,
// with 0 when absent. Case is ignored, so digio in slot 2 gives 2; a repeat takes the later slot,
// and a fifth slot is not looked at.
void TestReplyParsers::cards_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("digio");
    QTest::addColumn<int>("iso");
    QTest::addColumn<int>("ms");
    QTest::newRow("none") << ";" << 0 << 0 << 0;
    QTest::newRow("mixed") << "SERIAL;digio;ISOCONTACTS;MS-LINK;" << 2 << 3 << 4;
    QTest::newRow("later wins") << "DIGIO;DIGIO;NONE;NONE;" << 2 << 0 << 0;
    QTest::newRow("fifth ignored") << "NONE;NONE;NONE;NONE;DIGIO;" << 0 << 0 << 0;
}

void TestReplyParsers::cards()
{
    QFETCH(QString, list);
    QFETCH(int, digio);
    QFETCH(int, iso);
    QFETCH(int, ms);
    const Cards c = CardsOf(list);
    QCOMPARE(c.digio, digio);
    QCOMPARE(c.iso, iso);
    QCOMPARE(c.ms, ms);
}

// LimitOf splits at the comma into value and state; with no comma both stay 0 and off, while a bad
// number still lets ON through with value 0.
void TestReplyParsers::limits_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("on");
    QTest::newRow("on") << "30.000,ON" << 30.0 << true;
    QTest::newRow("off") << "30.000,OFF" << 30.0 << false;
    QTest::newRow("no comma") << "30.000" << 0.0 << false;
    QTest::newRow("not a number") << "X,ON" << 0.0 << true;
}

void TestReplyParsers::limits()
{
    QFETCH(QString, reply);
    QFETCH(double, value);
    QFETCH(bool, on);
    const Limit l = LimitOf(reply);
    QCOMPARE(l.value, value);
    QCOMPARE(l.on, on);
}

// ErrorCodeOf is the whole number before the comma; no comma, empty text or a non-number give 0.
void TestReplyParsers::errorCode_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("code");
    QTest::newRow("none") << "0,No error" << 0;
    QTest::newRow("error") << "-113,Undefined header" << -113;
    QTest::newRow("no comma") << "-113" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("garbage") << "x,y" << 0;
}

void TestReplyParsers::errorCode()
{
    QFETCH(QString, reply);
    QFETCH(int, code);
    QCOMPARE(ErrorCodeOf(reply), code);
}

// CatalogOf puts each ';' entry on its own line; empty entries between names are skipped, but a
// reply that starts with an empty entry, or holds a single name, gives an empty catalogue.
void TestReplyParsers::catalog_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("catalog");
    QTest::newRow("two") << "A;B;"
                         << "A\nB\n";
    QTest::newRow("empty reply") << ";"
                                 << "";
    QTest::newRow("starts empty") << ";;A;"
                                  << "";
    QTest::newRow("doubled") << "A;;;;B;"
                             << "A\nB\n";
    QTest::newRow("short") << "A;"
                           << "";
}

void TestReplyParsers::catalog()
{
    QFETCH(QString, text);
    QFETCH(QString, catalog);
    QCOMPARE(CatalogOf(text), catalog);
}

// ReadBack splits off a step after the comma and maps STOP, PAUSE and RUN to 1, 2 and 3,
// case-sensitively, with 0 for anything else. A bad step still sets hasStep, with step 0.
void TestReplyParsers::readBack_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("rest");
    QTest::addColumn<bool>("hasStep");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("state");
    QTest::newRow("run with step") << "RUN,12"
                                   << "RUN" << true << 12 << 3;
    QTest::newRow("stop") << "STOP"
                          << "STOP" << false << 0 << 1;
    QTest::newRow("pause") << "PAUSE"
                           << "PAUSE" << false << 0 << 2;
    QTest::newRow("lower") << "run"
                           << "run" << false << 0 << 0;
    QTest::newRow("bad step") << "RUN,x"
                              << "RUN" << true << 0 << 3;
    // Only ten digits are read as the step, 1234567890; the other 012 is added to RUN, and RUN012
    // maps to state 0.
    QTest::newRow("long step") << "RUN,123456789012"
                               << "RUN012" << true << 1234567890 << 0;
    QTest::newRow("empty") << ""
                           << "" << false << 0 << 0;
}

void TestReplyParsers::readBack()
{
    QFETCH(QString, reply);
    QFETCH(QString, rest);
    QFETCH(bool, hasStep);
    QFETCH(int, step);
    QFETCH(int, state);
    const StateReadBack r = ReadBack(reply);
    QCOMPARE(r.reply, rest);
    QCOMPARE(r.hasStep, hasStep);
    QCOMPARE(r.step, step);
    QCOMPARE(r.state, state);
}

// Eight binary digits, zero-padded: 28 is 16 + 8 + 4, so 00011100.
void TestReplyParsers::binary8()
{
    QCOMPARE(Binary8(3), QStringLiteral("00000011"));
    QCOMPARE(Binary8(0), QStringLiteral("00000000"));
    QCOMPARE(Binary8(28), QStringLiteral("00011100"));
}

// PollLine starts with the five base queries in every row. A card slot adds its input query with
// the slot number, a PSC-ETH that is not P150/P300 adds UINP:COND?, and pulsating adds outp with
// the phase ahead of the card queries.
void TestReplyParsers::pollLine_data()
{
    QTest::addColumn<bool>("pulsating");
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("digio");
    QTest::addColumn<int>("iso");
    QTest::addColumn<bool>("psc");
    QTest::addColumn<bool>("p150");
    QTest::addColumn<QString>("line");
    const QString base = QStringLiteral("syst:com:wat?;meas:volt?;meas:curr?;stat:reg:a?;stat:reg:b?");
    QTest::newRow("plain") << false << 0 << 0 << 0 << false << false << base;
    QTest::newRow("cards") << false << 0 << 2 << 3 << false << false
                           << base + ";SYST:INT:DIO:INP 2?;SYST:INT:ICO:INT 3?";
    QTest::newRow("psc") << false << 0 << 0 << 0 << true << false << base + ";UINP:COND?";
    // The phase counts only when pulsating, so this P150 row gets the base alone.
    QTest::newRow("p150") << false << 1 << 0 << 0 << true << true << base;
    QTest::newRow("pulsating on") << true << 1 << 1 << 0 << false << false << base + ";outp 1;SYST:INT:DIO:INP 1?";
    QTest::newRow("pulsating off") << true << 0 << 0 << 0 << false << false << base + ";outp 0";
}

void TestReplyParsers::pollLine()
{
    QFETCH(bool, pulsating);
    QFETCH(int, phase);
    QFETCH(int, digio);
    QFETCH(int, iso);
    QFETCH(bool, psc);
    QFETCH(bool, p150);
    QFETCH(QString, line);
    QCOMPARE(PollLine(pulsating, phase, digio, iso, psc, p150), line);
}

// Poll fields in order are watchdog, voltage, current, register A, register B, then the card or
// PSC inputs.
void TestReplyParsers::pollReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("digio");
    QTest::addColumn<int>("iso");
    QTest::addColumn<bool>("psc");
    QTest::addColumn<int>("wat");
    QTest::addColumn<double>("volt");
    QTest::addColumn<double>("amp");
    QTest::addColumn<int>("regA");
    QTest::addColumn<int>("regB");
    QTest::addColumn<int>("dio");
    QTest::addColumn<int>("ico");
    // E is what a field that is not a valid real becomes, and N what an unreadable whole-number
    // field becomes.
    const double E = ErrSentinel;
    const int N = NotANumberInt;
    // 8192 is 0x2000.
    QTest::newRow("full") << "5;12.345;1.5;8192;0" << 0 << 0 << false << 5 << 12.345 << 1.5 << 0x2000 << 0 << -1 << -1;
    QTest::newRow("three fields") << "5;12.345;1.5" << 0 << 0 << false << 5 << 12.345 << 1.5 << N << N << -1 << -1;
    QTest::newRow("garbage") << "#x;--;?;!;a" << 0 << 0 << false << N << E << E << N << N << -1 << -1;
    // 4294967296 does not fit in an int and inf is no whole number, so both registers become N.
    QTest::newRow("register overflow") << "5;1;1;4294967296;inf" << 0 << 0 << false << 5 << 1.0 << 1.0 << N << N << -1
                                       << -1;
    QTest::newRow("nan voltage") << "5;nan;1;0;0" << 0 << 0 << false << 5 << E << 1.0 << 0 << 0 << -1 << -1;
    QTest::newRow("cards") << "5;1;2;0;0;7;9" << 1 << 2 << false << 5 << 1.0 << 2.0 << 0 << 0 << 7 << 9;
    // On a PSC-ETH the sixth field goes to DioIn even without a card, and IcoIn is left alone.
    QTest::newRow("psc inputs") << "5;1;2;0;0;6" << 0 << 0 << true << 5 << 1.0 << 2.0 << 0 << 0 << 6 << -1;
    // An expected input field that is missing becomes N.
    QTest::newRow("missing input") << "5;1;2;0;0" << 1 << 0 << false << 5 << 1.0 << 2.0 << 0 << 0 << N << -1;
}

void TestReplyParsers::pollReply()
{
    QFETCH(QString, reply);
    QFETCH(int, digio);
    QFETCH(int, iso);
    QFETCH(bool, psc);
    QFETCH(int, wat);
    QFETCH(double, volt);
    QFETCH(double, amp);
    QFETCH(int, regA);
    QFETCH(int, regB);
    QFETCH(int, dio);
    QFETCH(int, ico);
    SessionValuesRec w;
    // -1 ahead of the parse shows which inputs the parser leaves alone when no card or PSC asks
    // for them.
    w.DioIn = -1;
    w.IcoIn = -1;
    ParsePollReply(reply, digio, iso, psc, w);
    QCOMPARE(w.WatchdogLeft, wat);
    QCOMPARE(w.MeasVolt, volt);
    QCOMPARE(w.MeasAmp, amp);
    QCOMPARE(w.StatRegA, regA);
    QCOMPARE(w.StatRegB, regB);
    QCOMPARE(w.DioIn, dio);
    QCOMPARE(w.IcoIn, ico);
}

void TestReplyParsers::pollMath()
{
    // Positive current over 1000 ms: V * A * (1000 * 2.778e-7).
    SessionValuesRec w;
    w.MeasVolt = 10;
    w.MeasAmp = 2;
    PollMath m;
    // Each call takes the previous peak as an argument, 0 here, and hands the new one back in m.
    QVERIFY(ApplyPollMath(w, 1000, false, 0.03, 0.97, 0, m));
    QCOMPARE(w.WhPos, 10 * 2 * (1000 * 2.778e-7));
    QCOMPARE(w.AhPos, 2 * (1000 * 2.778e-7));
    QCOMPARE(w.WhNeg, 0.0);
    // Power is V × A = 10 × 2 = 20 and resistance V / A = 10 / 2 = 5.
    QCOMPARE(m.pow, 20.0);
    QCOMPARE(m.res, 5.0);
    // A sink current goes to the negative energies, signed by the voltage.
    w.MeasAmp = -1;
    // m.peakPow from the last call is fed back as the previous peak.
    QVERIFY(ApplyPollMath(w, 1000, false, 0.03, 0.97, m.peakPow, m));
    QCOMPARE(w.AhNeg, -1 * (1000 * 2.778e-7));
    QCOMPARE(w.WhNeg, 10 * -1 * (1000 * 2.778e-7));
    // No current: no power, no resistance, nothing to the energies.
    const double ahNeg = w.AhNeg;
    w.MeasAmp = 0;
    QVERIFY(ApplyPollMath(w, 1000, false, 0.03, 0.97, 0, m));
    QCOMPARE(m.pow, 0.0);
    QCOMPARE(m.res, 0.0);
    // With zero current no division is made: resistance is 0 and AhNeg does not move.
    QCOMPARE(w.AhNeg, ahNeg);
}

// A voltage or current at ErrSentinel makes ApplyPollMath return false, with the filter off or on,
// and leaves AmpFilt and the energies untouched.
void TestReplyParsers::pollMathInvalid()
{
    SessionValuesRec w;
    w.MeasVolt = ErrSentinel;
    w.MeasAmp = 1;
    w.AmpFilt = 0.5;
    PollMath m;
    QVERIFY(!ApplyPollMath(w, 100, false, 0.03, 0.97, 7, m));
    w.MeasVolt = 1;
    w.MeasAmp = ErrSentinel;
    QVERIFY(!ApplyPollMath(w, 100, true, 0.03, 0.97, 7, m));
    QCOMPARE(w.AmpFilt, 0.5);
    QCOMPARE(w.WhPos, 0.0);
    QCOMPARE(w.WhNeg, 0.0);
    QCOMPARE(w.AhNeg, 0.0);
}

void TestReplyParsers::filterAndPeak()
{
    SessionValuesRec w;
    w.MeasVolt = 10;
    w.MeasAmp = 1;
    PollMath m;
    // With filtering on, the current is 0.03 × 1 + 0.97 × 0 = 0.03 on the first call, then 0.03 ×
    // 1 + 0.97 × 0.03 = 0.0591, so the filtered value carries between calls.
    QVERIFY(ApplyPollMath(w, 100, true, 0.03, 0.97, 0, m));
    QCOMPARE(m.current, 0.03);
    QVERIFY(ApplyPollMath(w, 100, true, 0.03, 0.97, m.peakPow, m));
    QVERIFY(qAbs(m.current - 0.0591) < 1e-12);
    // Peak power after 100, 0, 0 W: 100, 90, 81.
    w.MeasVolt = 100;
    w.MeasAmp = 1;
    // With 0 as the previous peak, the peak is the present power, 100 W.
    QVERIFY(ApplyPollMath(w, 100, false, 0.03, 0.97, 0, m));
    QCOMPARE(m.peakPow, 100.0);
    w.MeasAmp = 0;
    QVERIFY(ApplyPollMath(w, 100, false, 0.03, 0.97, m.peakPow, m));
    // At zero power each call keeps 90 percent of the peak passed in.
    QCOMPARE(m.peakPow, 90.0);
    QVERIFY(ApplyPollMath(w, 100, false, 0.03, 0.97, m.peakPow, m));
    QCOMPARE(m.peakPow, 81.0);
}

// OutputPattern(now, held, wanted, blink, running): at 600 ms the wanted bits come back cut to
// eight, 0x1FF to 0xFF; at 1200 ms a running unit clears the blink bits, 0xFF to 0xF0, and an idle
// one returns the held 0x33.
void TestReplyParsers::outputPattern_data()
{
    QTest::addColumn<qint64>("now");
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<int>("blink");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("pattern");
    QTest::newRow("phase 1") << qint64(600) << 0 << 0x1FF << 0x0F << true << 0xFF;
    QTest::newRow("phase 0 running") << qint64(1200) << 0 << 0xFF << 0x0F << true << 0xF0;
    QTest::newRow("phase 0 idle keeps") << qint64(1200) << 0x33 << 0xFF << 0x0F << false << 0x33;
}

void TestReplyParsers::outputPattern()
{
    QFETCH(qint64, now);
    QFETCH(int, held);
    QFETCH(int, wanted);
    QFETCH(int, blink);
    QFETCH(bool, running);
    QFETCH(int, pattern);
    QCOMPARE(OutputPattern(now, held, wanted, blink, running), pattern);
}

// Date and time fields go out without leading zeros, the date command first, the two joined by
// ';'.
void TestReplyParsers::clockCommand()
{
    const QDateTime t(QDate(2026, 2, 3), QTime(9, 5, 7));
    QCOMPARE(ClockCommand(t), QStringLiteral("syst:date 2026,2,3;syst:time 9,5,7"));
}

// Runs the cases without creating any application object.
QTEST_APPLESS_MAIN(TestReplyParsers)
#include "tst_reply_parsers.moc"
