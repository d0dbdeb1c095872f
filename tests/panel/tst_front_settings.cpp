// The settings file in the real windows: what a first start without a file
// gives, what a known file puts into the shared state, the ticks and edits of
// both windows and the computer-side program, what "Save Program
// Configuration" of the communication window writes, and the refusals.
// The file lives in the test process's own home folder.
#include "core/settings_file.h"
#include "core/shared_state.h"
#include "core/text_formats.h"
#include "link/comm_window.h"
#include "panel/front_macros.h"
#include "panel/front_program.h"
#include "panel/front_settings.h"
#include "panel/front_window.h"
#include "program/program_engine.h"
#include "recording/graph_window.h"
#include "testsupport.h"

#include "ui_PsuFrontpF.h"
#include "ui_psucomf.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <cmath>
#include <optional>
#include <tuple>

namespace {

// Tests the settings file through the real windows, each test starting from a folder holding only
// its own file, or none. start() deletes the windows, resets the shared state, wipes the config
// folder, writes the given bytes and creates the windows again, and creating them is what loads
// the settings. tableOfRound() builds a file in which every key differs from its default. Its
// booleans change from round to round, so two keys whose values got swapped in loading or saving
// would show. Each value is then looked for where it lands and in the file that "Save Program
// Configuration" writes. The refusals cover an incomplete curve row, a folder standing where the
// file belongs, and a folder that cannot be created.
QString settingsPath()
{
    return Folders.ConfigDir + IniFileName;
}

// A file as a user may have it: CR LF line ends, SCPI text with ";" and ",",
// values out of range, a section this program does not know.
const QByteArray KnownFile = "[Device]\r\n"
                             "Address=127.0.0.9\r\n"
                             "Port=9100\r\n"
                             "InitString0=*cls;syst:fro:hig\r\n"
                             "InitString1=syst:beep 1,2\r\n"
                             "ResetOnConnect=0\r\n"
                             "StopSequenceAtDisconnect=0\r\n"
                             "DoDiscoveryAfterShow=1\r\n"
                             "RestartProgramAtEnd=1\r\n"
                             "FastMode=1\r\n"
                             "CurrentFilter=1\r\n"
                             "ConnectAutomatically=1\r\n"
                             "GetWebStatus=1\r\n"
                             "WebPort=8080\r\n"
                             "PUD2Title=0\r\n"
                             "SaveMeasEvery=-1\r\n"
                             "GraphAddEvery=50\r\n"
                             "[Output]\r\n"
                             "OutputCheck=1\r\n"
                             "CheckVOLT=1\r\n"
                             "MeasDelay=3\r\n"
                             "ResMIN=400\r\n"
                             "SetVolt=12345\r\n"
                             "[Program]\r\n"
                             "TaskbarVAW=1\r\n"
                             "OnOutClearStat=1\r\n"
                             "LessDigits=0\r\n"
                             "EnableSearchPSU=0\r\n"
                             "EnableComm=0\r\n"
                             "WideWindow=1\r\n"
                             "DefaultWatt=250500\r\n"
                             "DisplaysFontSize=500\r\n"
                             "MonospaceFont=Liberation Mono\r\n"
                             "[Timing]\r\n"
                             "On001=5\r\nOff001=5\r\nBlink001=1\r\nRuntime001=60\r\nActive001=1\r\n"
                             "[Curve]\r\n"
                             "Duration001=3725\r\nVolt001=1234\r\nAmpe001=500\r\n"
                             "Duration002=20\r\nVolt002=2000\r\nAmpe002=-1000\r\n"
                             "Duration003=30\r\nVolt003=3000\r\nAmpe003=1500\r\n"
                             "Duration009=40\r\n"
                             "[Macro]\r\n"
                             "Caption1=Beep\r\n"
                             "Command1=syst:beep\r\n"
                             "[Vendor]\r\n"
                             "Calibrated=2024-01-02\r\n";

// One key of the table below: its section, name and the value in the file.
struct TableKey {
    QString section;
    QString key;
    // The exact text written after "=", compared again after the save, so any text the program
    // rewrites while saving fails the test.
    QString value;
};

// The booleans of every section with their defaults (Blink keys count as
// booleans here: the grid knows only "Blink" (1) and "Light" (-1)).
struct BoolKey {
    const char *section;
    QString key;
    // The value a start without a file gives; round 0 writes the opposite of it for every boolean.
    bool byDefault;
};

// Lists 23 named booleans plus the Active and Blink keys of eight timing channels, 39 in all,
// which is what the six bit rounds must tell apart.
QList<BoolKey> booleanKeys()
{
    QList<BoolKey> keys = {
        {"Device", "ResetOnConnect", true},
        {"Device", "StopSequenceAtDisconnect", true},
        {"Device", "DoDiscoveryAfterShow", false},
        {"Device", "RestartProgramAtEnd", false},
        {"Device", "FastMode", false},
        {"Device", "CurrentFilter", false},
        {"Device", "ConnectAutomatically", false},
        {"Device", "GetWebStatus", false},
        {"Device", "PUD2Title", true},
        {"Output", "OutputCheck", false},
        {"Output", "CheckRES", false},
        {"Output", "CheckPOW", false},
        {"Output", "CheckVOLT", false},
        {"Output", "CheckAMP", false},
        {"Program", "TaskbarVAW", false},
        {"Program", "OnOutClearStat", false},
        {"Program", "LessDigits", true},
        {"Program", "DirForSN", true},
        {"Program", "EnableSearchPSU", true},
        {"Program", "EnableComm", true},
        {"Program", "EnableAllowFirewall", true},
        {"Program", "DisableColorBySN", false},
        {"Program", "WideWindow", false},
    };
    // Channel keys carry a three-digit number from ThreeDigits, as in the file's Active001 and
    // Blink001.
    for (int i = 1; i <= 8; ++i) {
        keys.append({"Timing", QStringLiteral("Active%1").arg(ThreeDigits(static_cast<std::uint16_t>(i))), false});
        keys.append({"Timing", QStringLiteral("Blink%1").arg(ThreeDigits(static_cast<std::uint16_t>(i))), false});
    }
    return keys;
}

// Round 0: every boolean differs from its default. Round r > 0: boolean
// number n (from 1) takes bit r - 1 of n, so any two booleans differ in
// some round. The other values differ from their defaults and from each
// other in every round.
QHash<QString, bool> booleansOfRound(int round)
{
    QHash<QString, bool> out;
    const QList<BoolKey> keys = booleanKeys();
    // The boolean's number is n + 1, so every boolean is on in at least one bit round. For
    // example, boolean 3 (n = 2) is on in rounds 1 and 2 and off in rounds 3 to 6, while boolean 5
    // is on in rounds 1 and 3. Entries are keyed by key name alone, which works because no name
    // repeats across sections.
    for (qsizetype n = 0; n < keys.size(); ++n)
        out.insert(keys.at(n).key, round == 0 ? !keys.at(n).byDefault : (((n + 1) >> (round - 1)) & 1) != 0);
    return out;
}
// 39 booleans need six bits, since 2^5 = 32 is too few and 2^6 = 64 is enough, so no two booleans
// share the same pattern over rounds 1 to 6.
constexpr int BooleanRounds = 6;   // 2^6 > the number of booleans

// Keys are appended section by section and in the order a reader would meet them, so fileOf()
// writes each section header once.
QList<TableKey> tableOfRound(int round)
{
    const QHash<QString, bool> on = booleansOfRound(round);
    QList<TableKey> t;
    // Looks the value up by key name in this round's booleans and writes Blink keys as "1" or "-1"
    // and all others as "1" or "0".
    auto boolean = [&](const char *section, const QString &key) {
        const bool v = on.value(key);
        const bool blink = key.startsWith(QLatin1String("Blink"));
        t.append({section, key, blink ? (v ? "1" : "-1") : (v ? "1" : "0")});
    };
    auto text = [&](const char *section, const QString &key, const QString &value) { t.append({section, key, value}); };
    text("Device", "Address", "127.0.0.31");
    text("Device", "Port", "9101");
    // The init strings hold ";" and ",", so a loader or writer that split on either would cut them
    // short.
    for (int i = 0; i < 6; ++i)
        text("Device", QStringLiteral("InitString%1").arg(i), QStringLiteral("init:%1;x,%1").arg(i));
    // The order here matches no rule of the loader; it only groups the keys of [Device].
    for (const char *k : {"ResetOnConnect", "StopSequenceAtDisconnect", "DoDiscoveryAfterShow", "RestartProgramAtEnd",
                          "FastMode", "CurrentFilter", "ConnectAutomatically", "GetWebStatus", "PUD2Title"})
        boolean("Device", k);
    // Loaded but, as the save check shows, never written into a new file.
    text("Device", "ConfigAccessCode", "7654321");
    text("Device", "WebPort", "8081");
    text("Device", "SaveMeasEvery", "37");
    text("Device", "GraphAddEvery", "53");
    for (const char *k : {"OutputCheck", "CheckRES", "CheckPOW", "CheckVOLT", "CheckAMP"})
        boolean("Output", k);
    text("Output", "MeasDelay", "333");
    const char *limits[] = {"ResMIN",  "ResMAX", "PowMIN", "PowMAX",  "VoltMIN",
                            "VoltMAX", "AmpMIN", "AmpMAX", "SetVolt", "SetAMP"};
    // Each limit is ten thousandths above its default: i = 0 gives 410 against 400, i = 1 gives
    // 1210 against 1200, and i = 9 gives 2010 against 2000. The values are stored in thousandths,
    // so 410 is 0.41.
    for (int i = 0; i < 10; ++i)   // the defaults are 400, 1200, 1300 .. 2000
        text("Output", limits[i], QString::number((i == 0 ? 410 : 1110 + 100 * i)));
    for (const char *k : {"TaskbarVAW", "OnOutClearStat", "LessDigits", "DirForSN", "EnableSearchPSU", "EnableComm",
                          "EnableAllowFirewall", "DisableColorBySN", "WideWindow"})
        boolean("Program", k);
    text("Program", "DefaultWatt", "-2530");
    text("Program", "DefNegWatt", "3070");
    text("Program", "DefNegAmp", "4090");
    text("Program", "DisplaysFontSize", "27");
    text("Program", "MonospaceFont", "Vardix Test Mono");
    // Channel i gets On 1000 + i, Off 1100 + i and Runtime 1200 + i. These never meet across
    // channels or fields, so a value put into the wrong channel or column is caught.
    for (int i = 1; i <= 8; ++i) {
        const QString n = ThreeDigits(static_cast<std::uint16_t>(i));
        text("Timing", "On" + n, QString::number(1000 + i));
        text("Timing", "Off" + n, QString::number(1100 + i));
        boolean("Timing", "Blink" + n);
        text("Timing", "Runtime" + n, QString::number(1200 + i));
        boolean("Timing", "Active" + n);
    }
    // Only steps 1 to 3 are written, so the engine must load three steps, and the save must write
    // back exactly nine [Curve] keys.
    for (int k = 1; k <= 3; ++k) {
        const QString n = ThreeDigits(static_cast<std::uint16_t>(k));
        text("Curve", "Duration" + n, QString::number(1300 + k));
        text("Curve", "Volt" + n, QString::number(5100 + 10 * k));
        text("Curve", "Ampe" + n, QString::number(6100 + 10 * k));
    }
    // Macro commands hold ";", "," and "?", and each caption differs from the defaults, such as
    // "Read Identification" in slot 3.
    for (int i = 1; i <= 12; ++i) {
        text("Macro", QStringLiteral("Caption%1").arg(i), QStringLiteral("Cap %1").arg(i));
        text("Macro", QStringLiteral("Command%1").arg(i), QStringLiteral("cmd%1:volt?;x,%1").arg(i));
    }
    return t;
}

// Writes a section header whenever the section changes from the key before. Lines end in LF only,
// unlike KnownFile's CR LF, so both line ends are loaded. Values go out raw, without quotes or
// escapes.
QByteArray fileOf(const QList<TableKey> &table)
{
    QByteArray out;
    QString section;
    for (const TableKey &k : table) {
        if (k.section != section) {
            section = k.section;
            out += "[" + section.toUtf8() + "]\n";
        }
        out += k.key.toUtf8() + "=" + k.value.toUtf8() + "\n";
    }
    return out;
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Rounds a value to whole thousandths, the unit the file uses: 0.41 gives "410" and -2.53 gives
// "-2530".
QString milli(double v)
{
    return QString::number(std::llround(v * 1000.0));
}

// Gives a file value in thousandths as an edit or grid cell shows it, for example "1234" becomes
// "1.23" and "410" becomes "0.41".
QString twoDecimals(const QString &thousandths)
{
    return QString::number(thousandths.toInt() * 0.001, 'f', 2);
}

}   // namespace

// Tests are private slots and run in the order declared. Each test's windows stay alive until the
// next start() or cleanupTestCase deletes them.
class TestFrontSettings : public QObject
{
    Q_OBJECT

    TPsuFrontpF *front = nullptr;
    // Created together by CreateWindows and always deleted together with DeleteWindows.
    Tpsucomf *comm = nullptr;
    TNgrafF *graph = nullptr;

    // A start: fresh shared state, the file as given (none for an empty
    // text), the windows created and the settings loaded.
    void start(const QByteArray &file)
    {
        // The old windows are deleted before the state is reset and the folder removed, so none of
        // them is alive during either step.
        DeleteWindows(front, comm, graph);
        ResetSharedState();
        // Removing the whole folder makes an empty argument mean no file at all, not one left over
        // from the test before.
        QDir(Folders.ConfigDir).removeRecursively();
        if (!file.isEmpty()) {
            QVERIFY(QDir().mkpath(Folders.ConfigDir));
            QVERIFY(WriteFileBytes(settingsPath(), file));
        }
        // Creating the windows reads the settings file, so every check after start() sees the
        // loaded values.
        CreateWindows(front, comm, graph);
    }

private slots:
    // Sets the router's exception reporter to a callback that does nothing, for every test in this
    // run.
    void initTestCase()
    {
        Router::setExceptionReporter([](const QString &) {});
    }
    // Deletes the windows left by the last test.
    void cleanupTestCase() { DeleteWindows(front, comm, graph); }

    // A first start: every key takes its default, the folder is made, and
    // the design steps' first one sets 0 V and 0 A.
    void firstStartWithoutFile()
    {
        start(QByteArray());
        // Loading makes the config folder but writes no file into it; only a save creates the
        // file.
        QVERIFY(QFileInfo(Folders.ConfigDir).isDir());
        QVERIFY(!QFileInfo::exists(settingsPath()));
        QCOMPARE(comm->HostText(), QString());
        // 8462 is the port default; the host edit stays empty.
        QCOMPARE(comm->PortText(), QStringLiteral("8462"));
        QCOMPARE(Settings.InitString[0], QStringLiteral("syst:fro:hig"));
        QCOMPARE(Settings.InitString[1], QString());
        QVERIFY(Settings.ResetOnConnect);
        QVERIFY(Settings.StopSequenceAtDisconnect);
        QVERIFY(!Settings.SearchOnShow);
        QCOMPARE(Settings.WebPort, QStringLiteral("80"));
        QVERIFY(Settings.Pud2Title);
        // Defaults: measurement files every 10, a graph point every 20 ms, and an output-check
        // delay of 200 ms.
        QCOMPARE(Settings.SaveMeasEvery.load(), 10);
        QCOMPARE(Session.GraphAddEvery.load(), 20);
        QCOMPARE(Settings.CheckDelay.load(), 200);
        QCOMPARE(Settings.DefaultWatt.load(), -1.0);
        QCOMPARE(Settings.DefNegAmp.load(), 1.0);
        QCOMPARE(Settings.CheckSetAmp.load(), 2.0);
        QVERIFY(Settings.DirForSN);
        QVERIFY(front->form().ShortDisplayMN->isChecked());
        QVERIFY(!comm->FastModeChecked() && !comm->AutoConnectChecked() && !comm->RestartAtEndChecked());
        QCOMPARE(Settings.MacroCaptions[3], QStringLiteral("Read Identification"));
        QCOMPARE(Settings.MacroCommands[3], QStringLiteral("*idn?"));
        QCOMPARE(Settings.MacroCaptions[1], QString());
        QVERIFY(front->form().SearchPSuMN->isEnabled() && front->form().commmn->isEnabled());

        // Which font is found depends on the families installed on the machine, so the expected
        // name comes from the same detection function.
        const QString font = SettingsFonts::detectMonospaceFont(QFontDatabase::families());
        QCOMPARE(Settings.MonospaceFont, font);
        // With no file the start-up output is a single line: display size 32, then the detected
        // font.
        QVERIFY2(StartupOutput().startsWith(QStringLiteral("32 Found Monospace Font: ") + font),
                 qPrintable(StartupOutput()));
        QVERIFY(StartupOutput().endsWith(QLatin1Char('\n')));
        QCOMPARE(StartupOutput().count(QLatin1Char('\n')), 1);

        // The label and the menu item both name the program that came from the configuration,
        // though no file was read.
        QCOMPARE(front->form().selprgl->text(), QStringLiteral("Program loaded from Program configuration..."));
        QCOMPARE(front->form().selprgmn->text(), QStringLiteral("Program loaded from Program configuration..."));
        QVERIFY(!front->StatusText().contains(QStringLiteral("Loaded configuration")));
        // The five design steps stay; the tick applied the first.
        QCOMPARE(front->Program->Engine().stepCount(), 5);
        QCOMPARE(front->form().curveposmn->text(), QStringLiteral("Active line: 1"));
        QCOMPARE(Wanted.SetpointVolt.load(), 0.0);
        QCOMPARE(Wanted.SetpointAmp.load(), 0.0);
        QVERIFY(!Wanted.ProgramRunning && !Wanted.OutputWanted);
    }

    // A known file reaches the shared state, the ticks and edits of both
    // windows and the program; posted effects (fast mode, wide layout)
    // follow once events run.
    void knownFileLoads()
    {
        start(KnownFile);
        // The status line names the file only after a successful load; a start without a file
        // leaves it out.
        QCOMPARE(front->StatusText(), QStringLiteral(" Loaded configuration: UlvoPSUvex.ini"));
        // [Device]
        QCOMPARE(comm->HostText(), QStringLiteral("127.0.0.9"));
        QCOMPARE(comm->PortText(), QStringLiteral("9100"));
        QCOMPARE(Settings.InitString[0], QStringLiteral("*cls;syst:fro:hig"));
        QCOMPARE(Settings.InitString[1], QStringLiteral("syst:beep 1,2"));
        QVERIFY(!Settings.ResetOnConnect);
        QVERIFY(!Settings.StopSequenceAtDisconnect);
        QVERIFY(Settings.SearchOnShow);
        QVERIFY(comm->RestartAtEndChecked() && comm->FastModeChecked() && comm->AutoConnectChecked()
                && comm->WebStatusChecked());
        QVERIFY(front->form().cur_filter_mn->isChecked());
        QVERIFY(Session.CurrentFilter);
        QCOMPARE(Settings.WebPort, QStringLiteral("8080"));
        QVERIFY(!Settings.Pud2Title);
        QCOMPARE(Settings.SaveMeasEvery.load(), -1);
        QCOMPARE(Session.GraphAddEvery.load(), 50);
        // [Output]: the measuring delay held within 10 .. 5000 ms.
        QVERIFY(Settings.OutputCheck && Settings.CheckVoltOn && !Settings.CheckResOn);
        // MeasDelay=3 is raised to the 10 ms lower bound, not taken as it is or refused.
        QCOMPARE(Settings.CheckDelay.load(), 10);
        // [Output] values are stored in thousandths: ResMIN=400 gives 0.4 and SetVolt=12345 gives
        // 12.345.
        QCOMPARE(Settings.ResMin.load(), 0.4);
        QCOMPARE(Settings.CheckSetVolt.load(), 12.345);
        // [Program]
        QVERIFY(front->form().vatittlemn->isChecked());
        QVERIFY(front->form().OnOutpuClearStatMN->isChecked());
        QVERIFY(!front->form().ShortDisplayMN->isChecked());
        QVERIFY(!front->form().SearchPSuMN->isEnabled());
        QVERIFY(!front->form().commmn->isEnabled());
        // DefaultWatt=250500 thousandths gives 250.5.
        QCOMPARE(Settings.DefaultWatt.load(), 250.5);
        // The configuration keeps the size from the file, 500, even though the labels end up with
        // a smaller one; a save writes this kept value back.
        QCOMPARE(front->Configuration->DisplaysFontSize, 500);
        // The font: named in the file, on the displays and the log; the
        // display size lowered until the font fits stata, each size written.
        QCOMPARE(Settings.MonospaceFont, QStringLiteral("Liberation Mono"));
        QCOMPARE(front->form().statv->font().family(), QStringLiteral("Liberation Mono"));
        QCOMPARE(front->form().frontstb->label()->font().family(), QStringLiteral("Liberation Mono"));
        QCOMPARE(comm->ui->LogMemo->font().family(), QStringLiteral("Liberation Mono"));
        // One size is used for all four display labels, and it must be smaller than 500.
        const int size = front->form().stata->font().pointSize();
        QVERIFY(size >= 1 && size < 500);
        // The fitted size leaves at least one pixel of the stata label's height free.
        QVERIFY(QFontInfo(front->form().stata->font()).pixelSize() + 1 < front->form().stata->height());
        for (QLabel *l : {front->form().statv, front->form().statr, front->form().statp})
            QCOMPARE(l->font().pointSize(), size);
        const QString out = StartupOutput();
        // The start-up line lists the stored size, the font, then every size tried while
        // shrinking, from 499 downward.
        QVERIFY2(out.startsWith(QStringLiteral("500 Found Monospace Font: Liberation Mono 499 498 ")), qPrintable(out));
        // The last number in the line is the size that fitted, which is the one the labels carry.
        QVERIFY(out.endsWith(QStringLiteral(" ") + QString::number(size) + QStringLiteral("\n")));
        // The program: channels and steps as stored (steps 1 .. 9 in use, 4
        // to 8 without keys), the first step applied exactly.
        const ProgramEngine &engine = front->Program->Engine();
        // Step 9 has a Duration key, so nine steps load. Steps 4 to 8 have no keys and take -1, as
        // step 5 shows.
        QCOMPARE(engine.stepCount(), 9);
        QCOMPARE(engine.step(1).Duration, 3725);
        QCOMPARE(engine.step(1).Volt, 1.234);
        QCOMPARE(engine.step(2).Amp, -1.0);
        // -1 marks a step whose keys are absent from the file.
        QCOMPARE(engine.step(5).Duration, -1);
        QCOMPARE(engine.channel(1).OnTime, 5);
        QVERIFY(engine.channel(1).Active);
        // Loading applies the first step at once: Volt001=1234 and Ampe001=500 give 1.234 V and
        // 0.5 A.
        QCOMPARE(Wanted.SetpointVolt.load(), 1.234);
        QCOMPARE(Wanted.SetpointAmp.load(), 0.5);
        // [Macro]
        QCOMPARE(Settings.MacroCaptions[1], QStringLiteral("Beep"));
        QCOMPARE(Settings.MacroCommands[1], QStringLiteral("syst:beep"));
        // Command3 is not in the file, so it keeps its default.
        QCOMPARE(Settings.MacroCommands[3], QStringLiteral("*idn?"));

        // Fast mode and the wide layout are posted and only take effect once the event loop runs,
        // which is why these checks wait and retry.
        QTRY_COMPARE(Session.PollInterval.load(), 7);   // CC_FAST_MODE_ON
        QTRY_VERIFY(Windows->WideLayout);               // FE_WIDE_LAYOUT
    }

    // Every key of every section, each with a value that differs from its
    // default and from the other keys of its kind, checked where it lands
    // (shared variable, menu item, tick, edit, grid cell, button), then saved
    // by "Save Program Configuration" over the file and into a new file,
    // each key compared. Booleans run in several rounds (see tableOfRound).
    void everyKeyLandsAndIsSaved_data()
    {
        QTest::addColumn<int>("round");
        QTest::newRow("all off their defaults") << 0;
        // Seven rows: round 0, then bit rounds 1 to 6.
        for (int r = 1; r <= BooleanRounds; ++r)
            QTest::newRow(qPrintable(QStringLiteral("boolean bit %1").arg(r - 1))) << r;
    }
    void everyKeyLandsAndIsSaved()
    {
        QFETCH(int, round);
        const QList<TableKey> table = tableOfRound(round);
        // Keyed by key name alone, which works because tableOfRound never repeats a name across
        // sections.
        QHash<QString, QString> v;   // key -> value in the file
        for (const TableKey &k : table)
            v.insert(k.key, k.value);
        start(fileOf(table));
        QCOMPARE(front->StatusText(), QStringLiteral(" Loaded configuration: UlvoPSUvex.ini"));
        // The output-check edits are read only after the window has been shown.
        comm->show();   // its output-check edits show the loaded values
        QVERIFY(QTest::qWaitForWindowExposed(comm));
        // The wide layout comes from a posted event, so this check waits; in rounds where
        // WideWindow is "0" it must stay off.
        QTRY_COMPARE(Windows->WideLayout, v["WideWindow"] == "1");
        // Only a file with fast mode on changes the poll interval to 7, so only then is there
        // something to wait for.
        if (v["FastMode"] == "1")
            QTRY_COMPARE(Session.PollInterval.load(), 7);
        auto *ui = &front->form();
        auto *cui = comm->ui;
        const ProgramEngine &engine = front->Program->Engine();
        QAbstractItemModel *timingGrid = ui->programsgrid->model();
        QAbstractItemModel *curveGrid = ui->vacurvesg->model();

        // Where each value lands: (what, the value there, what it must be).
        QList<std::tuple<QString, QString, QString>> lands;
        // Checks are collected, not failed one by one, so each failure can name the place, the
        // value found and the value expected.
        auto land = [&lands](const QString &what, const QString &actual, const QString &expected) {
            lands.append({what, actual, expected});
        };
        // [Device]
        land("Address: hoste", comm->HostText(), v["Address"]);
        land("Port: porte", comm->PortText(), v["Port"]);
        for (int i = 0; i < 6; ++i)
            land(QStringLiteral("InitString%1").arg(i), Settings.InitString[static_cast<size_t>(i)],
                 v[QStringLiteral("InitString%1").arg(i)]);
        land("ResetOnConnect", flag(Settings.ResetOnConnect), v["ResetOnConnect"]);
        land("StopSequenceAtDisconnect", flag(Settings.StopSequenceAtDisconnect), v["StopSequenceAtDisconnect"]);
        land("DoDiscoveryAfterShow: SearchOnShow", flag(Settings.SearchOnShow), v["DoDiscoveryAfterShow"]);
        land("RestartProgramAtEnd: prgrestartmn", flag(comm->RestartAtEndChecked()), v["RestartProgramAtEnd"]);
        land("FastMode: fastmodecb", flag(comm->FastModeChecked()), v["FastMode"]);
        land("CurrentFilter: cur_filter_mn", flag(ui->cur_filter_mn->isChecked()), v["CurrentFilter"]);
        land("CurrentFilter: Session", flag(Session.CurrentFilter), v["CurrentFilter"]);
        land("ConnectAutomatically: autoconnectmn", flag(comm->AutoConnectChecked()), v["ConnectAutomatically"]);
        land("GetWebStatus: psuwebstmn", flag(comm->WebStatusChecked()), v["GetWebStatus"]);
        land("PUD2Title", flag(Settings.Pud2Title), v["PUD2Title"]);
        land("ConfigAccessCode", Settings.ConfigAccessCode, v["ConfigAccessCode"]);
        land("WebPort", Settings.WebPort, v["WebPort"]);
        land("SaveMeasEvery", QString::number(Settings.SaveMeasEvery.load()), v["SaveMeasEvery"]);
        // The edit shows the value through FormatDurationShort, the same function the timing grid
        // uses.
        land("SaveMeasEvery: saveveryed", cui->saveveryed->text(), FormatDurationShort(v["SaveMeasEvery"].toInt()));
        land("GraphAddEvery", QString::number(Session.GraphAddEvery.load()), v["GraphAddEvery"]);
        // The graph delay edit shows the value with " ms" after it, so 53 shows as "53 ms".
        land("GraphAddEvery: AddGraphDelay", cui->AddGraphDelay->text(), v["GraphAddEvery"] + " ms");
        // [Output]
        land("OutputCheck", flag(Settings.OutputCheck), v["OutputCheck"]);
        land("CheckRES: CheckResOn", flag(Settings.CheckResOn), v["CheckRES"]);
        land("CheckPOW: CheckPowOn", flag(Settings.CheckPowOn), v["CheckPOW"]);
        land("CheckVOLT: CheckVoltOn", flag(Settings.CheckVoltOn), v["CheckVOLT"]);
        land("CheckAMP: CheckAmpOn", flag(Settings.CheckAmpOn), v["CheckAMP"]);
        land("OutputCheck: OutputCheckCB", flag(cui->OutputCheckCB->isChecked()), v["OutputCheck"]);
        land("CheckRES: oc_rescb", flag(cui->oc_rescb->isChecked()), v["CheckRES"]);
        land("CheckPOW: oc_powcb", flag(cui->oc_powcb->isChecked()), v["CheckPOW"]);
        land("CheckVOLT: oc_voltcb", flag(cui->oc_voltcb->isChecked()), v["CheckVOLT"]);
        land("CheckAMP: oc_ampcb", flag(cui->oc_ampcb->isChecked()), v["CheckAMP"]);
        land("MeasDelay: CheckDelay", QString::number(Settings.CheckDelay.load()), v["MeasDelay"]);
        land("MeasDelay: checkdelayLE", cui->checkdelayLE->text(), v["MeasDelay"]);
        // Each limit is checked twice: the shared value rounded back to thousandths, and the edit
        // showing two decimals. ResMIN 410 must read "410" and "0.41".
        const std::tuple<const char *, double, QLineEdit *> limits[] = {
            {"ResMIN", Settings.ResMin, cui->oc_rmine},           {"ResMAX", Settings.ResMax, cui->oc_rmaxe},
            {"PowMIN", Settings.PowMin, cui->oc_pmine},           {"PowMAX", Settings.PowMax, cui->oc_pmaxe},
            {"VoltMIN", Settings.VoltMin, cui->oc_vmine},         {"VoltMAX", Settings.VoltMax, cui->oc_vmaxe},
            {"AmpMIN", Settings.AmpMin, cui->oc_amine},           {"AmpMAX", Settings.AmpMax, cui->oc_amaxe},
            {"SetVolt", Settings.CheckSetVolt, cui->CheckVoltLE}, {"SetAMP", Settings.CheckSetAmp, cui->CheckAmpLE},
        };
        // milli() brings the double back to the file's integer text so it compares exactly with
        // the table value.
        for (const auto &[key, value, edit] : limits) {
            land(key, milli(value), v[key]);
            land(QString::fromLatin1(key) + ": " + edit->objectName(), edit->text(), twoDecimals(v[key]));
        }
        // [Program]
        land("TaskbarVAW: vatittlemn", flag(ui->vatittlemn->isChecked()), v["TaskbarVAW"]);
        land("OnOutClearStat: OnOutpuClearStatMN", flag(ui->OnOutpuClearStatMN->isChecked()), v["OnOutClearStat"]);
        land("LessDigits: ShortDisplayMN", flag(ui->ShortDisplayMN->isChecked()), v["LessDigits"]);
        land("DirForSN", flag(Settings.DirForSN), v["DirForSN"]);
        land("EnableSearchPSU: SearchPSuMN", flag(ui->SearchPSuMN->isEnabled()), v["EnableSearchPSU"]);
        land("EnableComm: commmn", flag(ui->commmn->isEnabled()), v["EnableComm"]);
        // The item is hidden, and a hidden action reports itself disabled;
        // shown, it takes the enabled state the settings gave it.
        QVERIFY(!ui->allowinfirewallMN->isVisible());
        ui->allowinfirewallMN->setVisible(true);
        land("EnableAllowFirewall: allowinfirewallMN", flag(ui->allowinfirewallMN->isEnabled()),
             v["EnableAllowFirewall"]);
        ui->allowinfirewallMN->setVisible(false);
        land("DisableColorBySN", flag(Settings.DisableColorBySN), v["DisableColorBySN"]);
        land("WideWindow: WideLayout", flag(Windows->WideLayout), v["WideWindow"]);
        land("DefaultWatt", milli(Settings.DefaultWatt), v["DefaultWatt"]);
        land("DefNegWatt", milli(Settings.DefNegWatt), v["DefNegWatt"]);
        land("DefNegAmp", milli(Settings.DefNegAmp), v["DefNegAmp"]);
        land("DisplaysFontSize", QString::number(front->Configuration->DisplaysFontSize), v["DisplaysFontSize"]);
        // The first word of the start-up line is the display size taken from the file.
        land("DisplaysFontSize: start-up line", StartupOutput().section(QLatin1Char(' '), 0, 0), v["DisplaysFontSize"]);
        land("MonospaceFont", Settings.MonospaceFont, v["MonospaceFont"]);
        land("MonospaceFont: statv", ui->statv->font().family(), v["MonospaceFont"]);
        // [Timing]: the records and the grid
        for (int i = 1; i <= 8; ++i) {
            const QString n = ThreeDigits(static_cast<std::uint16_t>(i));
            const TimingChannel &c = engine.channel(i);
            land("On" + n, QString::number(c.OnTime), v["On" + n]);
            land("Off" + n, QString::number(c.OffTime), v["Off" + n]);
            land("Blink" + n, QString::number(c.Blink), v["Blink" + n]);
            land("Runtime" + n, QString::number(c.Total), v["Runtime" + n]);
            land("Active" + n, flag(c.Active), v["Active" + n]);
            // The grid shows durations through FormatDurationShort, Blink as "Blink" or "Light",
            // and Active as "ON" or "off".
            auto cell = [&](int column) { return timingGrid->index(i - 1, column).data().toString(); };
            land("On" + n + ": ON cell", cell(2), FormatDurationShort(v["On" + n].toInt()));
            land("Off" + n + ": OFF cell", cell(3), FormatDurationShort(v["Off" + n].toInt()));
            // The file's "1" and "-1" become the grid's two words; no third value is tested.
            land("Blink" + n + ": Blink cell", cell(4), v["Blink" + n] == "1" ? "Blink" : "Light");
            land("Active" + n + ": Active cell", cell(5), v["Active" + n] == "1" ? "ON" : "off");
            land("Runtime" + n + ": Total cell", cell(6), FormatDurationShort(v["Runtime" + n].toInt()));
        }
        // [Curve]: the records and the grid
        QCOMPARE(engine.stepCount(), 3);
        for (int k = 1; k <= 3; ++k) {
            const QString n = ThreeDigits(static_cast<std::uint16_t>(k));
            const CurveStep &st = engine.step(k);
            land("Duration" + n, QString::number(st.Duration), v["Duration" + n]);
            land("Volt" + n, milli(st.Volt), v["Volt" + n]);
            land("Ampe" + n, milli(st.Amp), v["Ampe" + n]);
            // Curve cells show the duration like the timing grid and V and A with two decimals, so
            // Volt001=5110 shows as "5.11".
            auto cell = [&](int column) { return curveGrid->index(k - 1, column).data().toString(); };
            land("Duration" + n + ": cell", cell(2), FormatDurationShort(v["Duration" + n].toInt()));
            land("Volt" + n + ": cell", cell(3), twoDecimals(v["Volt" + n]));
            land("Ampe" + n + ": cell", cell(4), twoDecimals(v["Ampe" + n]));
        }
        // [Macro]: the variables and the buttons
        QCOMPARE(front->Macros->Buttons().size(), 12);
        for (int i = 1; i <= 12; ++i) {
            const QString cap = QStringLiteral("Caption%1").arg(i);
            const QString cmd = QStringLiteral("Command%1").arg(i);
            land(cap, Settings.MacroCaptions[static_cast<size_t>(i)], v[cap]);
            land(cmd, Settings.MacroCommands[static_cast<size_t>(i)], v[cmd]);
            land(cap + ": button", front->Macros->Buttons().at(i - 1)->text(), v[cap]);
        }
        // Fails at the first mismatch, in the order the checks were made, with a message such as:
        // Port: porte is "9100", not "9101".
        for (const auto &[what, actual, expected] : lands) {
            if (actual != expected)
                QFAIL(qPrintable(QStringLiteral("%1 is \"%2\", not \"%3\"").arg(what, actual, expected)));
        }

        // Saved over the file, then into a new file: every key with its value.
        for (const bool fresh : {false, true}) {
            if (fresh)
                QVERIFY(QFile::remove(settingsPath()));
            front->SetStatusText(QString());
            // The status is cleared first, so the text that follows can only come from this save.
            cui->saveccfgmn->trigger();
            QCOMPARE(front->StatusText(), QStringLiteral(" Saved configuration: UlvoPSUvex.ini"));
            // Read back through the same INI parser, so the check compares values and does not
            // depend on where the key sits.
            const IniDocument saved = IniDocument::parse(ReadFileBytes(settingsPath()));
            for (const TableKey &k : table) {
                if (fresh && k.key == QLatin1String("ConfigAccessCode"))
                    continue;   // read only: never written by the program
                // A key missing from the saved file is reported as "(missing)".
                const std::optional<QString> value = saved.value(k.section, k.key);
                if (value != std::optional<QString>(k.value))
                    QFAIL(
                        qPrintable(QStringLiteral("%1 saved as \"%2\", not \"%3\"%4")
                                       .arg(k.key, value.value_or("(missing)"), k.value, fresh ? " (new file)" : "")));
            }
            // Three steps with three keys each make nine; a save that wrote extra rows, or dropped
            // one, fails here.
            QCOMPARE(saved.keys("Curve").size(), 9);
        }
        comm->hide();
    }

    // "Save Program Configuration" of the communication window: the live
    // state in the keys' places, unknown keys kept, [Curve] written anew
    // from the records (exact values), the loaded font size.
    void saveThroughTheCommunicationWindow()
    {
        start(KnownFile);
        // The wide layout is waited for so that the save writes the live layout, WideWindow=1.
        QTRY_VERIFY(Windows->WideLayout);
        comm->SetHostText(QStringLiteral("127.0.0.5"));
        // The edits made here go to the live widgets and variables only, and the save must pick
        // them up from there.
        comm->SetFastModeChecked(false);
        Settings.ResetOnConnect = true;
        // 0.1875 rounds to 188 thousandths in the file, so reloading gives 0.188, not the value
        // set here.
        Settings.CheckSetAmp = 0.1875;
        Settings.MacroCommands[12] = QStringLiteral("outp 1;;volt 2,5");
        // Deleting step 9 leaves steps 1 to 8, so [Curve] is written anew up to Duration008, and
        // Duration009 is gone.
        front->Program->Engine().deleteStep(9);
        front->SetStatusText(QString());
        comm->ui->saveccfgmn->trigger();
        QCOMPARE(front->StatusText(), QStringLiteral(" Saved configuration: UlvoPSUvex.ini"));

        // CR characters are removed, so the checks hold for either line end.
        const QString text = QString::fromUtf8(ReadFileBytes(settingsPath())).remove(QLatin1Char('\r'));
        const QStringList lines = text.split(QLatin1Char('\n'));
        auto has = [&lines](const char *line) { return lines.contains(QString::fromLatin1(line)); };
        QVERIFY(has("Address=127.0.0.5"));
        QVERIFY(has("Port=9100"));
        QVERIFY(has("InitString0=*cls;syst:fro:hig"));
        QVERIFY(has("ResetOnConnect=1"));
        QVERIFY(has("FastMode=0"));
        QVERIFY(has("RestartProgramAtEnd=1"));
        // The clamped delay, 10, is saved, not the 3 that the file held.
        QVERIFY(has("MeasDelay=10"));
        QVERIFY(has("SetAMP=188"));
        QVERIFY(has("SetVolt=12345"));
        QVERIFY(has("WideWindow=1"));
        QVERIFY(has("DisplaysFontSize=500"));
        QVERIFY(has("MonospaceFont=Liberation Mono"));
        QVERIFY(has("Command12=outp 1;;volt 2,5"));
        QVERIFY(has("Duration001=3725"));
        QVERIFY(has("Volt001=1234"));
        QVERIFY(has("Ampe002=-1000"));
        // Steps 4 to 8 have no values and are written as -1 for all three keys.
        QVERIFY(has("Duration008=-1"));
        QVERIFY(!text.contains(QStringLiteral("Duration009")));
        QVERIFY(has("On001=5"));
        QVERIFY(has("Active002=0"));
        // The unknown section stays where it was, after [Macro]; [Curve] is
        // erased and written anew at the end.
        QVERIFY(text.contains(QStringLiteral("[Macro]\nCaption1=Beep\n")));
        QVERIFY(text.contains(QStringLiteral("[Vendor]\nCalibrated=2024-01-02\n")));
        QVERIFY(text.indexOf(QStringLiteral("[Macro]")) < text.indexOf(QStringLiteral("[Vendor]")));
        QVERIFY(text.indexOf(QStringLiteral("[Vendor]")) < text.indexOf(QStringLiteral("[Curve]")));
        // [Curve] comes after every other section, even the unknown [Vendor] that was kept.
        QVERIFY(text.endsWith(QStringLiteral("Duration008=-1\nVolt008=-1\nAmpe008=-1\n")));
        QVERIFY(text.indexOf(QStringLiteral("[Device]")) < text.indexOf(QStringLiteral("[Output]")));
        QCOMPARE(text.count(QStringLiteral("[Curve]")), 1);

        // Loaded again: the same values; the steps in use end at the last
        // one with a duration (rows 4 .. 8 held no keys).
        start(ReadFileBytes(settingsPath()));
        // Steps 4 to 8 came back as -1, and the steps in use end at step 3, the last one with a
        // duration.
        QCOMPARE(front->Program->Engine().stepCount(), 3);
        QCOMPARE(front->Program->Engine().step(1).Duration, 3725);
        // The saved, rounded value comes back, which shows that 0.1875 was not kept anywhere else.
        QCOMPARE(Settings.CheckSetAmp.load(), 0.188);
        QCOMPARE(comm->HostText(), QStringLiteral("127.0.0.5"));
    }

    // A curve row without V and A stops the save before the file is touched.
    void incompleteCurveIsNotSaved()
    {
        start(KnownFile);
        const QByteArray before = ReadFileBytes(settingsPath());
        // The appended tenth row has no volt or amp value, which makes the save fail its number
        // check.
        front->form().appendva->click();
        QCOMPARE(front->Program->Engine().stepCount(), 10);
        QString message;
        // The next message box is answered with OK and its text kept in message.
        AnswerNextBox(QMessageBox::Ok, &message);
        front->SetStatusText(QStringLiteral(" before"));
        // The save stops at the curve row, before it writes anything.
        comm->ui->saveccfgmn->trigger();
        QVERIFY2(message.contains(QStringLiteral("is not a valid floating point value")), qPrintable(message));
        QCOMPARE(front->StatusText(), QStringLiteral(" before"));
        // The file is byte for byte the same as before the attempt.
        QCOMPARE(ReadFileBytes(settingsPath()), before);
    }

    // A file that exists but cannot be read: the defaults, a message once
    // the windows run, and no save over it (its other keys would be lost).
    void unreadableFileIsNotOverwritten()
    {
        // Does what start() does, except that a folder is made at the file's path, so the file
        // exists but cannot be read.
        DeleteWindows(front, comm, graph);
        ResetSharedState();
        QDir(Folders.ConfigDir).removeRecursively();
        // mkpath of the file's own path makes a folder with the file's name.
        QVERIFY(QDir().mkpath(settingsPath()));   // a folder where the file belongs
        CreateWindows(front, comm, graph);
        QCOMPARE(comm->PortText(), QStringLiteral("8462"));
        QVERIFY(Settings.ResetOnConnect);
        QString message;
        AnswerNextBox(QMessageBox::Ok, &message);
        // The message appears only after the windows run events, while the values already loaded
        // are the defaults.
        QTRY_VERIFY(!message.isEmpty());
        QVERIFY2(message.startsWith(QStringLiteral("Configuration not loaded")), qPrintable(message));

        message.clear();
        AnswerNextBox(QMessageBox::Ok, &message);
        front->SetStatusText(QStringLiteral(" before"));
        // The save is refused: writing would replace a file whose other keys were never read.
        front->Configuration->SaveSettings();
        QVERIFY2(message.startsWith(QStringLiteral("Configuration not saved")), qPrintable(message));
        QCOMPARE(front->StatusText(), QStringLiteral(" before"));
        // The folder standing in for the file is still there after the refusal.
        QVERIFY(QFileInfo(settingsPath()).isDir());
        // The folder is removed, so the next start() begins without it.
        QVERIFY(QDir().rmdir(settingsPath()));
    }

    // A write that fails is reported, never shown as saved.
    void failedWriteIsReported()
    {
        start(QByteArray());
        // A folder under /proc cannot be created, so the write fails wherever the save puts the
        // file.
        Folders.ConfigDir = QStringLiteral("/proc/vardix-no-such-folder/");
        QString message;
        AnswerNextBox(QMessageBox::Ok, &message);
        front->SetStatusText(QStringLiteral(" before"));
        front->Configuration->SaveSettings();
        // The failure comes as a message box, and the status line keeps " before", not the saved
        // text.
        QVERIFY2(message.startsWith(QStringLiteral("Configuration not saved")), qPrintable(message));
        QCOMPARE(front->StatusText(), QStringLiteral(" before"));
    }
};

// Creates the application that the window tests need and runs every private slot of this one test
// object.
QTEST_MAIN(TestFrontSettings)
#include "tst_front_settings.moc"
