// Table tests of the front panel's widget-free rules.
#include "core/text_formats.h"
#include "fakeunit/fake_web_server.h"
#include "link/web_status.h"
#include "panel/panel_logic.h"
#include "recording/log_file.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace Panel;

// Checks the panel's pure functions against fixed expected values, run without a widget or window.
// Each slot ending in _data builds a table of named rows, and QtTest runs the slot of the same
// name once per row, reading each column through QFETCH. The slots cover the decoding of status
// registers and web indicator words, the texts for displays, status line, taskbar and info box,
// bar geometry and ranges, statistics, parsing, setpoint limits and the stepwise SlowChange ramp.
// The statistics slots and the colour slot read and write state shared through Stats and Colours,
// so their results depend on what those objects hold when the slot starts.
class TstPanelLogic : public QObject
{
    Q_OBJECT
private slots:
    void statusA_data();
    void statusA();
    void statusFromWebPages_data();
    void statusFromWebPages();
    void statusB_data();
    void statusB();
    void statusLine();
    void deviceError_data();
    void deviceError();
    void resistance_data();
    void resistance();
    void displays_data();
    void displays();
    void taskbar_data();
    void taskbar();
    void bars_data();
    void bars();
    void statistics();
    void statisticsTableAfterClear();
    void energyRow();
    void ranges_data();
    void ranges();
    void rangesFromOddMaxima_data();
    void rangesFromOddMaxima();
    void barPositions_data();
    void barPositions();
    void statisticsRowColours();
    void infoText();
    void infoTextCp();
    void limitMarks_data();
    void limitMarks();
    void sinkDefaults_data();
    void sinkDefaults();
    void parse_data();
    void parse();
    void limits_data();
    void limits();
    void slowChange();
    void slowChangeNeedsStart();
};

// ---------------------------------------------------------------------------
void TstPanelLogic::statusA_data()
{
    QTest::addColumn<int>("regA");
    QTest::addColumn<int>("web");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("fault");
    // Each character is 0 or 1, the int of one StatusA flag, and statusA builds its text in this
    // same column order.
    QTest::addColumn<QString>("flags");   // V A W red-v red-a red-w out

    // With a zero register and a zero web word, both texts stay empty and no flag is set.
    QTest::newRow("none") << 0 << 0 << ""
                          << ""
                          << "0000000";
    // Bit 0x01 alone gives constant-voltage regulation only, the first flag.
    QTest::newRow("cv") << 0x01 << 0 << ""
                        << ""
                        << "1000000";
    // 0x2002 is the output bit 0x2000 plus the CC bit 0x0002, so the amp flag and the last
    // (output) flag are set.
    QTest::newRow("cc+out") << 0x2002 << 0 << ""
                            << ""
                            << "0100001";
    // 0x3C is 0x04 | 0x08 | 0x10 | 0x20: CP regulation and all three red flags together.
    QTest::newRow("cp, red") << 0x3C << 0 << ""
                             << ""
                             << "0011110";
    // The four word bits join in rising bit order, each with its own leading space: DCF (0x40), 1
    // (0x80), Lock (0x4000), 32 (0x8000).
    QTest::newRow("words") << (0x40 | 0x80 | 0x4000 | 0x8000) << 0 << " DCF 1 Lock 32"
                           << ""
                           << "0000000";
    // PS Over puts text into both outputs: " 5" in the status text and "PS Over" as the fault.
    QTest::newRow("ps over adds 5") << 0x200 << 0 << " 5"
                                    << "PS Over"
                                    << "0000000";
    // 0x1100 holds OverTemp (0x100) and RSD (0x1000); the fault is " RSD" alone, so RSD replaces
    // the OverTemp text.
    QTest::newRow("overtemp+rsd") << 0x1100 << 0 << ""
                                  << " RSD"
                                  << "0000000";
    // 0xC00 holds AC Fail (0x400) and Int.Lock (0x800); only "Int.Lock" is shown.
    QTest::newRow("ac fail+interlock") << 0xC00 << 0 << ""
                                       << "Int.Lock"
                                       << "0000000";
    QTest::newRow("overtemp") << 0x100 << 0 << ""
                              << "OverTemp"
                              << "0000000";
    // Web word 1 puts "IntERR! " before the register words, and with DCF's own leading space this
    // gives two spaces.
    QTest::newRow("web error") << 0x40 << 1 << "IntERR!  DCF"
                               << ""
                               << "0000000";
    // A web word of -1 stands for a page without an indicators block and adds no error text.
    QTest::newRow("no indicators block") << 0 << -1 << ""
                                         << ""
                                         << "0000000";
    QTest::newRow("no indicators block, DCF") << 0x40 << -1 << " DCF"
                                              << ""
                                              << "0000000";
    // 5 has bit 0 set, as 1 does, and gives the same "IntERR! " prefix; its other set bit adds
    // nothing.
    QTest::newRow("SYSERR and INTERF") << 0 << 5 << "IntERR! "
                                       << ""
                                       << "0000000";
    // Web bit 1 alone gives no text: only bit 0 of the web word is read as an error.
    QTest::newRow("web bit 1 only") << 0 << 2 << ""
                                    << ""
                                    << "0000000";
    // One bit each: a bit that reaches the wrong display shows here.
    QTest::newRow("bit 0x0001 CV") << 0x0001 << 0 << ""
                                   << ""
                                   << "1000000";
    QTest::newRow("bit 0x0002 CC") << 0x0002 << 0 << ""
                                   << ""
                                   << "0100000";
    QTest::newRow("bit 0x0004 CP") << 0x0004 << 0 << ""
                                   << ""
                                   << "0010000";
    QTest::newRow("bit 0x0008 voltage red") << 0x0008 << 0 << ""
                                            << ""
                                            << "0001000";
    QTest::newRow("bit 0x0010 current red") << 0x0010 << 0 << ""
                                            << ""
                                            << "0000100";
    QTest::newRow("bit 0x0020 power red") << 0x0020 << 0 << ""
                                          << ""
                                          << "0000010";
    QTest::newRow("bit 0x0040 DCF") << 0x0040 << 0 << " DCF"
                                    << ""
                                    << "0000000";
    QTest::newRow("bit 0x0080 1") << 0x0080 << 0 << " 1"
                                  << ""
                                  << "0000000";
    QTest::newRow("bit 0x0100 OverTemp") << 0x0100 << 0 << ""
                                         << "OverTemp"
                                         << "0000000";
    QTest::newRow("bit 0x0200 PS Over") << 0x0200 << 0 << " 5"
                                        << "PS Over"
                                        << "0000000";
    QTest::newRow("bit 0x0400 AC Fail") << 0x0400 << 0 << ""
                                        << "AC Fail"
                                        << "0000000";
    QTest::newRow("bit 0x0800 Int.Lock") << 0x0800 << 0 << ""
                                         << "Int.Lock"
                                         << "0000000";
    QTest::newRow("bit 0x1000 RSD") << 0x1000 << 0 << ""
                                    << " RSD"
                                    << "0000000";
    QTest::newRow("bit 0x2000 output") << 0x2000 << 0 << ""
                                       << ""
                                       << "0000001";
    QTest::newRow("bit 0x4000 Lock") << 0x4000 << 0 << " Lock"
                                     << ""
                                     << "0000000";
    QTest::newRow("bit 0x8000 32") << 0x8000 << 0 << " 32"
                                   << ""
                                   << "0000000";
    // A bit above the sixteen decoded ones changes neither text nor any flag.
    QTest::newRow("bit 0x10000 unknown") << 0x10000 << 0 << ""
                                         << ""
                                         << "0000000";
}

void TstPanelLogic::statusA()
{
    QFETCH(int, regA);
    QFETCH(int, web);
    QFETCH(QString, status);
    QFETCH(QString, fault);
    QFETCH(QString, flags);
    // The register value and the web indicator word are decoded together in one call.
    const StatusA s = DecodeStatusA(regA, web);
    QCOMPARE(s.statusText, status);
    QCOMPARE(s.faultText, fault);
    // Seven bool flags turned into one digit string, so a row can state every flag at once and a
    // failure shows the whole pattern.
    const QString got = QString("%1%2%3%4%5%6%7")
                            .arg(int(s.voltReg))
                            .arg(int(s.ampReg))
                            .arg(int(s.powReg))
                            .arg(int(s.voltRed))
                            .arg(int(s.ampRed))
                            .arg(int(s.powRed))
                            .arg(int(s.outputOn));
    QCOMPARE(got, flags);
}

// Pages as the web status reader gets them, through its extraction to the
// status words: only a SYSERR flag of a page with an indicators block is an
// interlock error; a page without the block (cut short, empty) is not.
void TstPanelLogic::statusFromWebPages_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<int>("indicators");
    QTest::addColumn<QString>("status");
    // The last samplePage argument becomes the indicators value the reader extracts; -1 builds a
    // page without the block, as the "no indicators block" row shows.
    const QByteArray full = FakeWebServer::samplePage("41", "980", "231", " 3d 04h 12m", 7);
    QTest::newRow("no flags") << FakeWebServer::samplePage() << 0 << " DCF";
    QTest::newRow("SYSERR") << FakeWebServer::samplePage("41", "980", "231", " 3d", 1) << 1 << "IntERR!  DCF";
    QTest::newRow("all three") << full << 7 << "IntERR!  DCF";
    QTest::newRow("ETH only") << FakeWebServer::samplePage("41", "980", "231", " 3d", 2) << 2 << " DCF";
    QTest::newRow("no indicators block") << FakeWebServer::samplePage("41", "980", "231", " 3d", -1) << -1 << " DCF";
    // left(indexOf) keeps only the bytes before "<indicators>", so the block is gone and the
    // result matches a page that never had one.
    QTest::newRow("cut before the block") << full.left(full.indexOf("<indicators>")) << -1 << " DCF";
    // Cut at "<ETH>": the SYSERR entry already read still gives 1, so a page cut inside the block
    // keeps what comes before the cut.
    QTest::newRow("cut inside the block") << full.left(full.indexOf("<ETH>")) << 1 << "IntERR!  DCF";
    // An empty page gives the same -1 as a page without the block.
    QTest::newRow("empty page") << QByteArray() << -1 << " DCF";
    QTest::newRow("block at the start") << QByteArray("<indicators><SYSERR>1</SYSERR>") << -1 << " DCF";
}

void TstPanelLogic::statusFromWebPages()
{
    QFETCH(QByteArray, page);
    QFETCH(int, indicators);
    QFETCH(QString, status);
    // The page is joined with an empty second piece and parsed the way the web status reader does
    // it.
    const WebStatus::Result r = WebStatus::ResultFromPage(WebStatus::JoinPieces({page, QByteArray()}));
    // value_or(-99) turns an empty optional into a value no row expects; a failed QCOMPARE returns
    // from the slot, so the dereference below runs only when a value is present.
    QCOMPARE(r.indicators.value_or(-99), indicators);
    // Register 0x40 keeps " DCF" in every row, so the status text differs only by the "IntERR! "
    // prefix taken from the parsed indicators.
    QCOMPARE(DecodeStatusA(0x40, *r.indicators).statusText, status);
}

void TstPanelLogic::statusB_data()
{
    QTest::addColumn<int>("regB");
    QTest::addColumn<bool>("trigger");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<int>("colour");
    // Idle shows a grey square; bit 0x08 alone shows a green running mark.
    QTest::newRow("idle") << 0 << false << "■" << 0x808080;
    QTest::newRow("running") << 0x08 << false << "►" << 0x008000;
    // 0x18 sets both the running bit 0x08 and the trigger bit 0x10; the trigger mark and its blue
    // colour win.
    QTest::newRow("trigger wins") << 0x18 << true << "»" << 0x0000FF;
    QTest::newRow("trigger") << 0x10 << true << "»" << 0x0000FF;
}

void TstPanelLogic::statusB()
{
    QFETCH(int, regB);
    QFETCH(bool, trigger);
    QFETCH(QString, mark);
    QFETCH(int, colour);
    const StatusB s = DecodeStatusB(regB);
    QCOMPARE(s.triggerShown, trigger);
    QCOMPARE(s.mark, mark);
    QCOMPARE(s.markColour, colour);
}

void TstPanelLogic::statusLine()
{
    // Registers print as upper-case hex without padding, counts right-justified to width 4, and
    // the draw time with two decimals and " ms ".
    QCOMPARE(StatusLineText(0x2a0f, 0x18, 5, 92, 0.0), QString("2A0F 18 HEX;     5   92  0.00 ms "));
    // 12345 is wider than its four-character field and is printed whole, not cut; 123.456 rounds
    // to 123.46.
    QCOMPARE(StatusLineText(0xFFFFFFF, 0, 12345, 7, 123.456), QString("FFFFFFF 0 HEX;  12345    7 123.46 ms "));
    // Registers as 32-bit unsigned hexadecimal, counts below zero and wider
    // than their field, draw times of every size: as the text composed from
    // QString::number pieces.
    auto composed = [](std::int32_t a, std::int32_t b, std::int32_t w, std::int32_t c, double d) {
        auto padded = [](std::int32_t n, int width) { return QString::number(n).rightJustified(width, ' '); };
        return QString::number(static_cast<std::uint32_t>(a), 16).toUpper() + ' '
               + QString::number(static_cast<std::uint32_t>(b), 16).toUpper() + " HEX;  " + padded(w, 4) + ' '
               + padded(c, 4) + ' ' + QString::number(d, 'f', 2).rightJustified(5, ' ') + " ms ";
    };
    // Includes the width edges 9/10 and 999/1000 and both int extremes; the minimum is written as
    // -0x7fffffff - 1 because the literal 0x80000000 would be unsigned.
    const std::int32_t ints[] = {0, 1, -1, 9, 10, 999, 1000, 0xabcdef, -0x7fffffff - 1, 0x7fffffff, -42};
    // Negative zero, the rounding edges 0.005, 0.015 and 9.995, a negative time and values far
    // wider than the five-character field.
    const double draws[] = {0.0, -0.0, 0.005, 0.015, 0.125, 9.995, 99.999, -3.5, 1e6, 1e20};
    // 11 × 11 × 10 combinations, 1210 comparisons in all.
    for (std::int32_t a : ints)
        for (std::int32_t w : ints)
            for (double d : draws) {
                // ~a gives the second register the complementary bit pattern; w / 3 truncates
                // toward zero, so -42 gives -14 and -1 gives 0.
                const std::int32_t b = ~a, c = w / 3;
                QCOMPARE(StatusLineText(a, b, w, c, d), composed(a, b, w, c, d));
            }
}

void TstPanelLogic::deviceError_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // Code 0 gives no text; -222 has its own text with a trailing space.
    QTest::newRow("none") << 0 << "";
    QTest::newRow("limit") << -222 << "Limit! ";
    // Any other code prints "ERR" followed by the number with its sign: -113 gives "ERR-113", 5
    // gives "ERR5".
    QTest::newRow("other") << -113 << "ERR-113";
    QTest::newRow("positive") << 5 << "ERR5";
}

void TstPanelLogic::deviceError()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(DeviceErrorText(code), text);
}

// ---------------------------------------------------------------------------
void TstPanelLogic::resistance_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("maxPow");
    QTest::addColumn<bool>("on");
    QTest::addColumn<double>("r");
    // Output on: 10 V over 2 A gives 5 Ω.
    QTest::newRow("plain") << 10.0 << 2.0 << 3000.0 << true << 5.0;
    // At exactly 0.1 A no resistance is shown, although the power here is 10 W, so the current
    // bound counts on its own and includes its edge.
    QTest::newRow("A exactly 0.1") << 100.0 << 0.1 << 3000.0 << true << 0.0;
    // 21 V × 0.11 A = 2.31 W, above the 2 W bound that applies while the unit's power is at most
    // 3500 W, so R = 21 / 0.11.
    QTest::newRow("3500 W unit uses 2 W") << 21.0 << 0.11 << 3500.0 << true << 21.0 / 0.11;
    // 8 V × 0.25 A is exactly 2 W and shows 0: the power bound includes its edge.
    QTest::newRow("P exactly 2 W") << 8.0 << 0.25 << 3000.0 << true << 0.0;
    // Above 3500 W the bound is 20 W: 100 × 0.2 = 20 W shows 0, while 100 × 0.21 = 21 W gives 100
    // / 0.21.
    QTest::newRow("big unit 20 W") << 100.0 << 0.2 << 3501.0 << true << 0.0;
    QTest::newRow("big unit over 20 W") << 100.0 << 0.21 << 3501.0 << true << 100.0 / 0.21;
    // Output off: a positive current shows no resistance.
    QTest::newRow("off, no sink") << 10.0 << 2.0 << 3000.0 << false << 0.0;
    // Output off with a sink current of -0.5 A or below, the size of the current is used: 10 / 0.5
    // = 20 Ω; -0.4 A stays 0.
    QTest::newRow("off, sink -0.5") << 10.0 << -0.5 << 3000.0 << false << 20.0;
    QTest::newRow("off, -0.4") << 10.0 << -0.4 << 3000.0 << false << 0.0;
}

void TstPanelLogic::resistance()
{
    QFETCH(double, v);
    QFETCH(double, a);
    QFETCH(double, maxPow);
    QFETCH(bool, on);
    QFETCH(double, r);
    // The power passed is v × a, so the power bounds in the rows are checked on that product.
    QCOMPARE(ResistanceOf(v, a, v * a, maxPow, on), r);
}

void TstPanelLogic::displays_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("p");
    QTest::addColumn<bool>("less");
    QTest::addColumn<double>("maxV");
    QTest::addColumn<double>("maxA");
    QTest::addColumn<QStringList>("texts");
    // The decimals follow the maximum: 60 V and 40 A give two decimals, 150 V and 50 A one; the
    // resistance text comes from the fixed 2.5 Ω passed below.
    QTest::newRow("less, small unit") << 12.345 << 1.234 << 15.23 << true << 60.0 << 40.0
                                      << QStringList{"12.35V", "1.23A", " 15.23W", "2.50Ω"};
    // Power keeps two decimals right-justified to seven characters, so 15.23 gets one leading
    // blank and 3999.00 none.
    QTest::newRow("less, big unit") << 123.45 << 50.26 << 3999.0 << true << 150.0 << 50.0
                                    << QStringList{"123.5V", "50.3A", "3999.00W", "2.50Ω"};
    // 3999.0 stays in W but 3999.5 switches to kW, where 3.9995 rounds to 4.00, right-justified to
    // six characters.
    QTest::newRow("kW") << 800.0 << 5.0 << 3999.5 << true << 1000.0 << 10.0
                        << QStringList{"800.0V", "5.00A", "  4.00kW", "2.50Ω"};
    // With less cleared, voltage, current, power and resistance use FormatEng.
    QTest::newRow("eng") << 12.345 << 1.5 << 18.5175 << false << 60.0 << 40.0
                         << QStringList{FormatEng(12.345) + "V", FormatEng(1.5) + "A", FormatEng(18.5175) + "W",
                                        FormatEng(2.5) + "Ω"};
    // The kW text is used here too: -4800 W shows " -4.80kW" in place of the engineering form.
    QTest::newRow("eng kW") << 800.0 << -6.0 << -4800.0 << false << 1000.0 << 10.0
                            << QStringList{FormatEng(800) + "V", FormatEng(-6) + "A", " -4.80kW", FormatEng(2.5) + "Ω"};
}

void TstPanelLogic::displays()
{
    QFETCH(double, v);
    QFETCH(double, a);
    QFETCH(double, p);
    QFETCH(bool, less);
    QFETCH(double, maxV);
    QFETCH(double, maxA);
    QFETCH(QStringList, texts);
    const DisplayTexts t = FormatDisplays(v, a, p, 2.5, less, maxV, maxA);
    QCOMPARE((QStringList{t.volt, t.amp, t.pow, t.res}), texts);
}

void TstPanelLogic::taskbar_data()
{
    QTest::addColumn<double>("p");
    QTest::addColumn<QString>("title");
    // Up to 1000 W the title shows watts with one decimal; 1000.5 W switches to kW, 1.0005
    // printing as 1.0.
    QTest::newRow("W") << 1000.0 << "1000.0W 20.0V 50.0A";
    QTest::newRow("kW") << 1000.5 << "1.0kW 20.0V 50.0A";
}

void TstPanelLogic::taskbar()
{
    QFETCH(double, p);
    QFETCH(QString, title);
    QCOMPARE(TaskbarTitle(p, 20.0, 50.0), title);
}

void TstPanelLogic::bars_data()
{
    QTest::addColumn<int>("kind");   // 0 volt, 1 amp, 2 pow
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<int>("left");   // -1: not moved
    QTest::addColumn<int>("width");
    QTest::newRow("volt zero") << 0 << 0.0 << 60.0 << false << -1 << 0;
    // Full scale of the voltage bar is 207 pixels: 30 of 60 is 103.5, which rounds to even 104,
    // plus one.
    QTest::newRow("volt half") << 0 << 30.0 << 60.0 << false << -1 << 105;   // 103.5 -> 104 (even) + 1
    // Zero and negative voltages give an empty bar that is not kept, unlike current and power at
    // zero.
    QTest::newRow("volt negative") << 0 << -30.0 << 60.0 << false << -1 << 0;
    QTest::newRow("amp zero keeps") << 1 << 0.0 << 10.0 << true << -1 << 0;
    // A current bar grows right from pixel 6; at full scale it is 207 + 1 = 208 wide.
    QTest::newRow("amp full") << 1 << 10.0 << 10.0 << false << 6 << 208;
    // Twice the maximum gives 414 + 1 = 415: the current bar is not cut at full scale.
    QTest::newRow("amp over, not clamped") << 1 << 20.0 << 10.0 << false << 6 << 415;
    // A negative current bar ends at pixel 215: -5 of 10 gives width 105 and left 215 - 105 = 110.
    QTest::newRow("amp negative") << 1 << -5.0 << 10.0 << false << 110 << 105;
    // The power bar is cut at 208 wide, on both sides of zero.
    QTest::newRow("pow over, clamped") << 2 << 9000.0 << 3000.0 << false << 6 << 208;
    QTest::newRow("pow negative over") << 2 << -9000.0 << 3000.0 << false << 7 << 208;
    // A tiny negative power gives a bar one pixel wide placed at 208.
    QTest::newRow("pow tiny negative") << 2 << -0.1 << 3000.0 << false << 208 << 1;
    QTest::newRow("pow zero keeps") << 2 << 0.0 << 3000.0 << true << -1 << 0;

    // Values a reply may hold: limited in floating point, never an int
    // overflow (the sanitizer build fails on one).
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The widest bar a huge value can give is BarPixelLimit plus the one pixel added to every bar.
    const int most = BarPixelLimit + 1;
    QTest::newRow("volt 1e9 of 1 V") << 0 << 1e9 << 1.0 << false << -1 << most;
    QTest::newRow("volt -1e9") << 0 << -1e9 << 60.0 << false << -1 << 0;
    // A negative maximum counts by its size: 2.5 of -5 is half scale, the same 105 as 30 of 60.
    QTest::newRow("volt of a -5 V maximum") << 0 << 2.5 << -5.0 << false << -1 << 105;
    QTest::newRow("volt -1e9 of a -5 V maximum") << 0 << -1e9 << -5.0 << false << -1 << 0;
    QTest::newRow("volt inf") << 0 << inf << 60.0 << false << -1 << most;
    QTest::newRow("volt nan") << 0 << nan << 60.0 << false << -1 << 0;
    // For voltage a NaN maximum gives an empty bar, while for current it keeps the old bar.
    QTest::newRow("volt, maximum nan") << 0 << 30.0 << nan << false << -1 << 0;
    // A zero maximum makes the ratio infinite, which is capped like the infinite value.
    QTest::newRow("volt, maximum 0") << 0 << 30.0 << 0.0 << false << -1 << most;
    QTest::newRow("amp 1e9") << 1 << 1e9 << 10.0 << false << 6 << most;
    // A capped negative current bar still ends at pixel 215.
    QTest::newRow("amp -1e9") << 1 << -1e9 << 10.0 << false << 215 - most << most;
    QTest::newRow("amp of a -5 A maximum") << 1 << 5.0 << -5.0 << false << 6 << 208;
    QTest::newRow("amp -inf") << 1 << -inf << 10.0 << false << 215 - most << most;
    QTest::newRow("amp nan keeps") << 1 << nan << 10.0 << true << -1 << 0;
    QTest::newRow("amp, maximum nan keeps") << 1 << 5.0 << nan << true << -1 << 0;
    // An infinite maximum makes the ratio 0, leaving only the one added pixel.
    QTest::newRow("amp, maximum inf") << 1 << 5.0 << inf << false << 6 << 1;
    // Power stays within its 208-pixel full scale even for 1e9 or infinity, unlike voltage and
    // current.
    QTest::newRow("pow 1e9") << 2 << 1e9 << 600.0 << false << 6 << 208;
    QTest::newRow("pow -1e9") << 2 << -1e9 << 600.0 << false << 7 << 208;
    QTest::newRow("pow of a -5 W maximum") << 2 << -5.0 << -5.0 << false << 7 << 208;
    QTest::newRow("pow inf") << 2 << inf << 600.0 << false << 6 << 208;
    QTest::newRow("pow nan keeps") << 2 << nan << 600.0 << true << -1 << 0;
}

void TstPanelLogic::bars()
{
    QFETCH(int, kind);
    QFETCH(double, value);
    QFETCH(double, maximum);
    QFETCH(bool, keep);
    QFETCH(int, left);
    QFETCH(int, width);
    // kind picks which of the three bar functions builds the geometry.
    const BarGeometry g = kind == 0   ? VoltBar(value, maximum)
                          : kind == 1 ? AmpBar(value, maximum)
                                      : PowBar(value, maximum);
    QCOMPARE(g.keep, keep);
    // A kept bar is left as drawn, so its other fields are not compared.
    if (keep)
        return;
    // A bar that does not move its left edge is compared as -1, the value the rows use for it.
    QCOMPARE(g.moveLeft ? g.left : -1, left);
    QCOMPARE(g.width, width);
}

// ---------------------------------------------------------------------------
void TstPanelLogic::statistics()
{
    // The shared last resistance is set to a known zero before the values are cleared.
    Stats->StatRLast = 0;
    StatisticsClearValues(1000);
    QCOMPARE(Stats->StatCount, 0);
    // Arguments look like V, A, W, R: the first sample has a valid 5 Ω, the second an R of 0, and
    // the return value tells whether R was valid.
    QVERIFY(StatisticsAdd(10, 2, 20, 5));
    QVERIFY(!StatisticsAdd(12, 1, 12, 0));   // invalid resistance: the last valid one counts again
    QCOMPARE(Stats->StatCount, 2);
    // Both samples count toward R, so the sum is 5 + 5 = 10 and min and max stay 5; the power sum
    // is 20 + 12 = 32.
    QCOMPARE(Stats->StatRSum, 10.0);
    QCOMPARE(Stats->StatRMin, 5.0);
    QCOMPARE(Stats->StatRMax, 5.0);
    QCOMPARE(Stats->StatVMax, 12.0);
    QCOMPARE(Stats->StatVMin, 10.0);
    QCOMPARE(Stats->StatWSum, 32.0);
    // Row 1 holds the voltages: mean (10 + 12) / 2 = 11 and peak-to-peak 12 - 10 = 2, each text
    // followed by a blank.
    StatRow r = StatisticsRow(1);
    QCOMPARE(r.min, FormatEng(10) + " ");
    QCOMPARE(r.mean, FormatEng(11) + " ");
    QCOMPARE(r.max, FormatEng(12) + " ");
    QCOMPARE(r.pkpk, FormatEng(2) + " ");

    // The log file's interval takes the same samples by the same rules.
    LogInterval interval;
    // The third argument is 0 in both calls; only the count, the voltage maximum and the current
    // minimum and sum are checked: -1 + 2 = 1.
    interval.add(3, -1, 0);
    interval.add(5, 2, 0);
    QCOMPARE(interval.Count, 2);
    QCOMPARE(interval.VMax, 5.0);
    QCOMPARE(interval.AMin, -1.0);
    QCOMPARE(interval.ASum, 1.0);
}

void TstPanelLogic::statisticsTableAfterClear()
{
    // After a clear, min starts at 1e14 and max at -1e14, so the row shows these starting values
    // and peak-to-peak max - min = -2e14.
    StatisticsClearValues(0);
    StatRow r = StatisticsRow(3);
    QVERIFY(!r.hasMean);   // a zero sum keeps its cell
    QCOMPARE(r.min, FormatEng(1.0e14) + " ");
    QCOMPARE(r.max, FormatEng(-1.0e14) + " ");
    QCOMPARE(r.pkpk, FormatEng(-2.0e14) + " ");
    // An all-zero sample leaves the voltage sum at exactly 0, and a zero sum still leaves the mean
    // cell unfilled.
    StatisticsAdd(0, 0, 0, 0);
    QVERIFY(!StatisticsRow(1).hasMean);   // sum exactly 0
}

void TstPanelLogic::energyRow()
{
    // With the first argument false the watt-hour pair is used: net = 10 + (-4) = 6.
    EnergyRow e = EnergyRowTexts(false, 10, -4, 1, -0.5);
    QCOMPARE(e.heading, QString("Energy Wh"));
    QCOMPARE(e.neg, FormatEng(-4) + " ");
    QCOMPARE(e.pos, FormatEng(10) + " ");
    QCOMPARE(e.net, FormatEng(6) + " ");
    // With it true the heading switches to Ah and the last two values are used: 1 + (-0.5) = 0.5.
    e = EnergyRowTexts(true, 10, -4, 1, -0.5);
    QCOMPARE(e.heading, QString("Energy Ah"));
    QCOMPARE(e.net, FormatEng(0.5) + " ");
}

// ---------------------------------------------------------------------------
void TstPanelLogic::ranges_data()
{
    QTest::addColumn<bool>("cp");
    QTest::addColumn<double>("negPowMax");
    QTest::addColumn<QList<int>>("expected");   // volt, amp, pow, negAmp, negPow
    // Without CP, volt and amp ranges are ten times their maxima and the power and sink ranges are
    // 0.
    QTest::newRow("plain") << false << 0.0 << QList<int>{600, 1225, 0, 0, 0};
    // With CP the sink minima are the negatives of the positive ranges; 3000 W gives 3057.
    QTest::newRow("cp") << true << -3000.0 << QList<int>{606, 1237, 3057, -1237, -3057};
    // A positive sink maximum gives the same negative minima: only its size counts.
    QTest::newRow("cp, positive sink maxima") << true << 3000.0 << QList<int>{606, 1237, 3057, -1237, -3057};
}

void TstPanelLogic::ranges()
{
    QFETCH(bool, cp);
    QFETCH(double, negPowMax);
    QFETCH(QList<int>, expected);
    // 122.5 x 10 = 1225; x 10.1 = 1237.25
    const BarRanges r = ComputeBarRanges(cp, 60, 122.5, 3000, negPowMax < 0 ? -122.5 : 122.5, negPowMax);
    QCOMPARE((QList<int>{r.voltMax, r.ampMax, r.powMax, r.negAmpMin, r.negPowMin}), expected);
    QCOMPARE(ComputeBarRanges(false, 1.25, 0.05, 1, 0, 0).voltMax, 12);   // 12.5 -> 12, halves to even
}

void TstPanelLogic::rangesFromOddMaxima_data()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int lim = BarPositionLimit;
    QTest::addColumn<bool>("cp");
    QTest::addColumn<double>("maximum");        // every maximum, sink maxima included
    QTest::addColumn<QList<int>>("expected");   // volt, amp, pow, negAmp, negPow
    // 1e9 and infinity are capped at BarPositionLimit; the power and sink ranges stay 0 without
    // CP.
    QTest::newRow("plain, 1e9") << false << 1e9 << QList<int>{lim, lim, 0, 0, 0};
    // Negative and NaN maxima give 0 for every positive range.
    QTest::newRow("plain, -5") << false << -5.0 << QList<int>{0, 0, 0, 0, 0};
    QTest::newRow("plain, inf") << false << inf << QList<int>{lim, lim, 0, 0, 0};
    QTest::newRow("plain, nan") << false << nan << QList<int>{0, 0, 0, 0, 0};
    QTest::newRow("cp, 1e9") << true << 1e9 << QList<int>{lim, lim, lim, -lim, -lim};
    // -50.5 -> -50 and -5.095 -> -5: sink maxima count by their size.
    QTest::newRow("cp, -5") << true << -5.0 << QList<int>{0, 0, 0, -50, -5};
    QTest::newRow("cp, inf") << true << inf << QList<int>{lim, lim, lim, -lim, -lim};
    // With CP, minus infinity still caps both sink minima at -BarPositionLimit, while the positive
    // ranges stay 0.
    QTest::newRow("cp, -inf") << true << -inf << QList<int>{0, 0, 0, -lim, -lim};
    QTest::newRow("cp, nan") << true << nan << QList<int>{0, 0, 0, 0, 0};
}

void TstPanelLogic::rangesFromOddMaxima()
{
    QFETCH(bool, cp);
    QFETCH(double, maximum);
    QFETCH(QList<int>, expected);
    // The same value is passed as every maximum, sink maxima included.
    const BarRanges r = ComputeBarRanges(cp, maximum, maximum, maximum, maximum, maximum);
    QCOMPARE((QList<int>{r.voltMax, r.ampMax, r.powMax, r.negAmpMin, r.negPowMin}), expected);
}

void TstPanelLogic::barPositions_data()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("maximum");
    // BarPosition rounds halves to even and caps at ±BarPositionLimit, with NaN giving 0;
    // BarMaximum does the same but never goes below 0.
    QTest::newRow("halves to even") << 12.5 << 12 << 12;
    QTest::newRow("negative") << -5.0 << -5 << 0;
    QTest::newRow("1e9") << 1e9 << BarPositionLimit << BarPositionLimit;
    QTest::newRow("-1e9") << -1e9 << -BarPositionLimit << 0;
    QTest::newRow("1e300") << 1e300 << BarPositionLimit << BarPositionLimit;
    QTest::newRow("inf") << inf << BarPositionLimit << BarPositionLimit;
    QTest::newRow("-inf") << -inf << -BarPositionLimit << 0;
    QTest::newRow("nan") << nan << 0 << 0;
}

void TstPanelLogic::barPositions()
{
    QFETCH(double, x);
    QFETCH(int, position);
    QFETCH(int, maximum);
    QCOMPARE(BarPosition(x), position);
    QCOMPARE(BarMaximum(x), maximum);
}

void TstPanelLogic::statisticsRowColours()
{
    // Distinct small colour values, so a row that takes the wrong colour shows in the comparison.
    Colours.ColourVolt = 0x000001;
    Colours.ColourAmp = 0x000002;
    Colours.ColourOhm = 0x000003;
    Colours.ColourWatt = 0x000004;
    Colours.ColourEnergy = 0x000005;
    // Row 0 keeps the default colour; rows 1 to 5 take the volt, amp, ohm, watt and energy colours
    // in that order.
    QCOMPARE((QList<Colour>{StatisticsRowColour(0), StatisticsRowColour(1), StatisticsRowColour(2),
                            StatisticsRowColour(3), StatisticsRowColour(4), StatisticsRowColour(5)}),
             (QList<Colour>{clDefault, 1, 2, 3, 4, 5}));
    // Read when asked: a colour set later (the dark theme, the settings) counts.
    Colours.ColourVolt = 0xFF6040;
    QCOMPARE(StatisticsRowColour(1), 0xFF6040);
    // Called last, after the shared Colours were changed.
    ResetSharedState();
}

void TstPanelLogic::infoText()
{
    InfoInputs in;
    in.idn = "DUVAV,PSI 9080-40,123,1.0";
    in.pud = "Lab 2";
    in.interfaces = "DIGIO;ISO;";
    in.host = "127.0.0.1";
    in.maxVolt = 80;
    in.maxAmp = 40;
    in.maxPow = 1000;
    in.limVolt = 81.5;
    in.limAmp = 40;
    in.limVoltOn = true;
    // With neither master nor slave set the first line is "Single PSU"; maxima print
    // right-justified with two decimals, unset sink values as 0.00, each ';' in the interfaces
    // becomes a blank, and limits use their shortest number form with ON or OFF.
    QCOMPARE(InfoText(in), QString("Single PSU\nDUVAV,PSI 9080-40,123,1.0\nLab 2\n\n"
                                   "Max. Voltage:     80.00 V\nMax. Current:     40.00 A\n"
                                   "Sink Current:      0.00 A\nMax. Power:     1000.00 W\nSink Power:        0.00 W\n\n"
                                   "Interfaces: DIGIO ISO \nLimit: 81.5V ON, 40A OFF\nIP Address: 127.0.0.1"));
    in.slave = true;
    in.msUnits = 3;
    in.msId = 2;
    // The unit count and the ID come from msUnits and msId.
    QVERIFY(InfoText(in).startsWith("Slave PSU of 3 units, ID 2\n"));
    in.slave = false;
    // slave is cleared first, since it is checked together with master.
    in.master = true;
    QVERIFY(InfoText(in).startsWith("Master PSU of 3 units, ID 2\n"));
}

void TstPanelLogic::infoTextCp()
{
    InfoInputs in;
    in.cpModel = true;
    in.limVolt = 60;
    in.limAmp = 10.25;
    in.limNegAmp = -10;
    in.limPow = 1500;
    in.limNegPow = -1500;
    in.limNegAmpOn = true;
    in.limPowOn = true;
    in.host = "h";
    // A CP model adds the negative current and negative power limits after their positive ones,
    // each with its own ON or OFF.
    QVERIFY(InfoText(in).endsWith("\nLimit: 60V OFF, 10.25A OFF -10 ON, 1500W ON -1500 OFF\nIP Address: h"));
    // The shortest form without an exponent: 0.1 stays 0.1 and a 13-digit value prints whole.
    QCOMPARE(GeneralNumber(0.1), QString("0.1"));
    QCOMPARE(GeneralNumber(123456789012.5), QString("123456789012.5"));
}

void TstPanelLogic::limitMarks_data()
{
    QTest::addColumn<bool>("cp");
    QTest::addColumn<bool>("ampOn");
    QTest::addColumn<bool>("negAmpOn");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    // Without CP only the positive switch counts: the mark is hidden when it is off even if the
    // sink one is on, and the hint holds only the positive limit.
    QTest::newRow("plain off") << false << false << true << false << "L"
                               << "Limit: 10";
    QTest::newRow("plain on") << false << true << false << true << "L+"
                              << "Limit: 10";
    // With CP the mark shows when either switch is on, the caption tells which (-, ±, +) and the
    // hint adds the sink limit.
    QTest::newRow("cp neg only") << true << false << true << true << "L-"
                                 << "Limit: 10 -5";
    QTest::newRow("cp both") << true << true << true << true << "L±"
                             << "Limit: 10 -5";
    QTest::newRow("cp pos only") << true << true << false << true << "L+"
                                 << "Limit: 10 -5";
}

void TstPanelLogic::limitMarks()
{
    QFETCH(bool, cp);
    QFETCH(bool, ampOn);
    QFETCH(bool, negAmpOn);
    QFETCH(bool, visible);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    InfoInputs in;
    in.cpModel = cp;
    in.limAmp = 10;
    in.limNegAmp = -5;
    in.limAmpOn = ampOn;
    in.limNegAmpOn = negAmpOn;
    const LimitMarks m = ComputeLimitMarks(in);
    QCOMPARE(m.ampVisible, visible);
    QCOMPARE(m.ampCaption, caption);
    QCOMPARE(m.ampHint, hint);
}

void TstPanelLogic::sinkDefaults_data()
{
    QTest::addColumn<double>("defW");
    QTest::addColumn<double>("defNegA");
    QTest::addColumn<double>("defNegW");
    QTest::addColumn<double>("negPowMax");
    QTest::addColumn<QList<double>>("expected");
    // Zero defaults fall back: power to the 3000 maximum passed below, sink current to -1 and sink
    // power to the sink power maximum.
    QTest::newRow("zeros") << 0.0 << 0.0 << 0.0 << -1500.0 << QList<double>{3000, -1, -1500};
    // Values from the settings with the right signs are used as given.
    QTest::newRow("settings") << 200.0 << -2.5 << -100.0 << -1500.0 << QList<double>{200, -2.5, -100};
    // Defaults of the wrong sign fall back as well, and a positive sink maximum gives -1500, the
    // negative of its size.
    QTest::newRow("positive defaults") << -1.0 << 1.0 << 1.0 << 1500.0 << QList<double>{3000, -1, -1500};
}

void TstPanelLogic::sinkDefaults()
{
    QFETCH(double, defW);
    QFETCH(double, defNegA);
    QFETCH(double, defNegW);
    QFETCH(double, negPowMax);
    QFETCH(QList<double>, expected);
    const SinkDefaults d = DefaultSinkSetpoints(defW, defNegA, defNegW, 3000, negPowMax);
    QCOMPARE((QList<double>{d.pow, d.negAmp, d.negPow}), expected);
}

// ---------------------------------------------------------------------------
void TstPanelLogic::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "12.25" << true << 12.25;
    // A comma is read as the decimal point, blanks around the number are dropped and an exponent
    // is allowed.
    QTest::newRow("comma") << "12,5" << true << 12.5;
    QTest::newRow("blanks") << " -3 " << true << -3.0;
    QTest::newRow("exponent") << "1e2" << true << 100.0;
    // Empty text, NaN, infinities, an overflow past the double range, words and a trailing unit
    // all give no value.
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("inf") << "inf" << false << 0.0;
    QTest::newRow("-inf") << "-inf" << false << 0.0;
    QTest::newRow("huge") << "1e400" << false << 0.0;
    QTest::newRow("text") << "twelve" << false << 0.0;
    QTest::newRow("trailing text") << "12V" << false << 0.0;
}

void TstPanelLogic::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const auto v = ParseNumber(text);
    QCOMPARE(v.has_value(), ok);
    if (ok)
        QCOMPARE(*v, value);
    // The message quotes the text it could not read.
    QCOMPARE(InvalidFloatMessage("abc"), QString("\"abc\" is an invalid float"));
}

void TstPanelLogic::limits_data()
{
    QTest::addColumn<bool>("sink");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("result");
    // 70 on a 60 maximum is replaced by 60, while 65 and 66 are kept: values only a little over
    // the maximum pass through.
    QTest::newRow("70 on 60") << false << 70.0 << 60.0 << 60.0;
    QTest::newRow("65 on 60 kept") << false << 65.0 << 60.0 << 65.0;
    QTest::newRow("66 on 60 kept") << false << 66.0 << 60.0 << 66.0;
    // A sink value of 3 becomes -3, so its sign is forced negative.
    QTest::newRow("sink 3") << true << 3.0 << -100.0 << -3.0;
    // -200 beyond a -100 maximum becomes -100, -105 is kept, and a positive maximum counts by its
    // size.
    QTest::newRow("sink -200") << true << -200.0 << -100.0 << -100.0;
    QTest::newRow("sink -105 kept") << true << -105.0 << -100.0 << -105.0;
    QTest::newRow("sink -200, positive max") << true << -200.0 << 100.0 << -100.0;
}

void TstPanelLogic::limits()
{
    QFETCH(bool, sink);
    QFETCH(double, value);
    QFETCH(double, maximum);
    QFETCH(double, result);
    QCOMPARE(sink ? LimitSink(value, maximum) : LimitToMax(value, maximum), result);
}

void TstPanelLogic::slowChange()
{
    SlowChange s;
    // Records {5, 1, 100} as the last value sent, the start for the next ramp.
    s.directSend({5, 1, 100});
    QVERIFY(!s.begin({5.00005, 1, 100}));   // within 0.0001: nothing to change
    // 5 V to 15 V runs in 50 steps of 0.2 V.
    QVERIFY(s.begin({15, 1, 100}));
    Triple t;
    for (int i = 1; i <= 50; ++i) {
        t = s.next();
        // The step count starts at 1 with the first next().
        QCOMPARE(s.step(), i);
        QVERIFY(std::fabs(t.volt - (5 + 0.2 * i)) < 1e-9);
        // Each step is finished before the next; the ramp stays active until the 50th is done.
        s.finishStep(t);
        QCOMPARE(s.active(), i < 50);
    }
    // After the ramp the start holds the last value sent, 15 V, so the next ramp begins there.
    QCOMPARE(s.start().volt, t.volt);
    // Given up half way: the next step is the target.
    QVERIFY(s.begin({5, 1, 100}));
    s.next();
    // After one step jumpToEnd makes the following next() return the target, and finishing it ends
    // the ramp.
    s.jumpToEnd();
    t = s.next();
    s.finishStep(t);
    QVERIFY(!s.active());
    QVERIFY(std::fabs(t.volt - 5) < 1e-9);
}

void TstPanelLogic::slowChangeNeedsStart()
{
    SlowChange s;
    QVERIFY(!s.hasStart());
    QVERIFY(!s.begin({10, 1, 0}));   // nothing sent yet: no ramp from zero
}

// Builds main around a QCoreApplication, which these tests need since they draw nothing.
QTEST_GUILESS_MAIN(TstPanelLogic)
#include "tst_panel_logic.moc"
