// The settings file: defaults, the read rules against hostile values, the
// writer's keys in their place with unknown keys kept, refusals and failed
// writes, and the font pieces of loading.
#include "core/settings_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "testsupport.h"

#include <cmath>
#include <limits>

namespace {

// The field a key feeds, as a variant (doubles rounded to thousandths so
// that the table compares them exactly).
QVariant field(const SettingsFile &s, const QString &key)
{
    // Multiplying by 1000 and rounding with std::llround turns a double into whole thousandths, so
    // ResMIN 0.4 compares as 400 and float error cannot fail a row.
    const auto milli = [](double v) { return QVariant(qlonglong(std::llround(v * 1000.0))); };
    if (key == "Port")
        return s.Port;
    if (key == "Address")
        return s.Address;
    if (key == "InitString0")
        return s.InitString[0];
    if (key == "ResetOnConnect")
        return s.ResetOnConnect;
    if (key == "FastMode")
        return s.FastMode;
    if (key == "PUD2Title")
        return s.PUD2Title;
    if (key == "SaveMeasEvery")
        return s.SaveMeasEvery;
    if (key == "GraphAddEvery")
        return s.GraphAddEvery;
    if (key == "MeasDelay")
        return s.MeasDelay;
    if (key == "ResMIN")
        return milli(s.ResMIN);
    if (key == "SetAMP")
        return milli(s.SetAMP);
    if (key == "DefaultWatt")
        return milli(s.DefaultWatt);
    if (key == "DisplaysFontSize")
        return s.DisplaysFontSize;
    if (key == "MonospaceFont")
        return s.MonospaceFont;
    if (key == "LessDigits")
        return s.LessDigits;
    // A key the helper does not know gives an invalid QVariant, which equals no expected value in
    // the table, so a misspelt key fails its row.
    return QVariant();
}

// Gives the section the loader reads a key from. Any key not named here falls to Device, so a new
// table key from another section must be added here or its row reads the default instead.
QString sectionOf(const QString &key)
{
    if (key == "MeasDelay" || key == "ResMIN" || key == "SetAMP")
        return "Output";
    if (key == "DefaultWatt" || key == "DisplaysFontSize" || key == "MonospaceFont" || key == "LessDigits")
        return "Program";
    return "Device";
}

}   // namespace

// Each private slot runs as one test case; the _data slots fill the row tables for the slots of
// the same name.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    // A first start without a file: the defaults, and the folder is made.
    void defaultsWithoutFile()
    {
        QTemporaryDir dir;
        // Neither "a" nor "b" exists yet, so the isDir check below proves that load makes the
        // whole folder path; the temporary folder is removed when dir goes out of scope.
        const QString config = dir.filePath("a/b/");
        SettingsFile s;
        // Set to a non-default value so that the later check proves load writes the default over
        // it rather than leaving the field alone.
        s.Port = "garbage";   // every field is set by the load
        // The third argument is the family taken for MonospaceFont when the file gives none, as
        // the MonospaceFont check below shows.
        const auto r = SettingsStore::load(config, s, "DejaVu Sans Mono");
        QVERIFY(QFileInfo(config).isDir());
        // A missing file still counts as readable, unlike the folder in refusalsAndFailures that
        // stands where the file should be and blocks a save.
        QVERIFY(!r.exists);
        QVERIFY(r.readable);
        // With no file nothing was loaded, so the status text is empty.
        QCOMPARE(SettingsStore::loadedText(SettingsStore::filePath(config), r), QString());
        QCOMPARE(s.Port, QStringLiteral("8462"));
        QCOMPARE(s.Address, QString());
        QCOMPARE(s.InitString[0], QStringLiteral("syst:fro:hig"));
        QCOMPARE(s.InitString[5], QString());
        QVERIFY(s.ResetOnConnect);
        QVERIFY(s.StopSequenceAtDisconnect);
        QVERIFY(!s.FastMode);
        QCOMPARE(s.WebPort, QStringLiteral("80"));
        QVERIFY(s.PUD2Title);
        QCOMPARE(s.SaveMeasEvery, 10);
        QCOMPARE(s.GraphAddEvery, 20);
        QCOMPARE(s.MeasDelay, 200);
        // Fractional settings are doubles in memory; in the file they are whole thousandths, as
        // ResMIN=400 in the saved files shows.
        QCOMPARE(s.ResMIN, 0.4);
        QCOMPARE(s.SetAMP, 2.0);
        QCOMPARE(s.DefaultWatt, -1.0);
        QCOMPARE(s.DefNegAmp, 1.0);
        QVERIFY(s.LessDigits && s.DirForSN && s.EnableSearchPSU && s.EnableComm && s.EnableAllowFirewall);
        QVERIFY(!s.WideWindow && !s.DisableColorBySN && !s.TaskbarVAW);
        QCOMPARE(s.DisplaysFontSize, 32);
        QCOMPARE(s.MonospaceFont, QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(s.Caption[3], QStringLiteral("Read Identification"));
        QCOMPARE(s.Command[3], QStringLiteral("*idn?"));
        QCOMPARE(s.Caption[1], QString());
        // filePath appends the file name straight onto a folder ending in "/" and adds the "/"
        // itself when the folder lacks one.
        QCOMPARE(SettingsStore::filePath(config), config + "UlvoPSUvex.ini");
        QCOMPARE(SettingsStore::filePath(dir.path()), dir.path() + "/UlvoPSUvex.ini");
    }

    void hostileValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QVariant>("expected");
        // booleans
        QTest::newRow("bool yes") << "ResetOnConnect" << QByteArray("yes") << QVariant(false);
        // After blanks are trimmed an empty value keeps the default; in these rows true comes only
        // from values starting with the digit 1 ("1abc", "10", " 1"), while "2", "yes" and "true"
        // are false.
        QTest::newRow("bool true") << "ResetOnConnect" << QByteArray("true") << QVariant(false);
        QTest::newRow("bool empty: default") << "ResetOnConnect" << QByteArray("") << QVariant(true);
        QTest::newRow("bool 0") << "PUD2Title" << QByteArray("0") << QVariant(false);
        QTest::newRow("bool 1abc") << "FastMode" << QByteArray("1abc") << QVariant(true);
        QTest::newRow("bool 10") << "FastMode" << QByteArray("10") << QVariant(true);
        QTest::newRow("bool blank 1") << "ResetOnConnect" << QByteArray(" 1") << QVariant(true);
        QTest::newRow("bool blanks 0") << "LessDigits" << QByteArray(" \t0 ") << QVariant(false);
        QTest::newRow("bool blanks only: default") << "LessDigits" << QByteArray("  ") << QVariant(true);
        QTest::newRow("bool 2") << "LessDigits" << QByteArray("2") << QVariant(false);
        // integers
        QTest::newRow("int text") << "SaveMeasEvery" << QByteArray("ten") << QVariant(10);
        // Integers take blanks and tabs around an optional minus and decimal digits; a plus sign,
        // hex, a decimal point, a blank inside, trailing text or a value outside int keeps the
        // default, here 10 or 20.
        QTest::newRow("int empty") << "SaveMeasEvery" << QByteArray("") << QVariant(10);
        QTest::newRow("int trailing text") << "SaveMeasEvery" << QByteArray("12s") << QVariant(10);
        QTest::newRow("int blank") << "SaveMeasEvery" << QByteArray(" 12") << QVariant(12);
        QTest::newRow("int blanks and tabs") << "SaveMeasEvery" << QByteArray("\t-12 \t") << QVariant(-12);
        QTest::newRow("int blank inside") << "SaveMeasEvery" << QByteArray("1 2") << QVariant(10);
        QTest::newRow("int blank after minus") << "SaveMeasEvery" << QByteArray("- 12") << QVariant(10);
        // Leading zeros do not count towards any limit: 17 characters reading 5 are accepted and
        // so are 40 zeros before a 7, while 10000000000000005 fails because its value is beyond
        // int.
        QTest::newRow("int 17 chars") << "SaveMeasEvery" << QByteArray("00000000000000005") << QVariant(5);
        QTest::newRow("int 40 zeros, negative") << "GraphAddEvery"
                                                << "-" + QByteArray(40, '0') + "7" << QVariant(-7);
        QTest::newRow("int zeros only") << "GraphAddEvery" << QByteArray(30, '0') << QVariant(0);
        QTest::newRow("int 17 digits") << "GraphAddEvery" << QByteArray("10000000000000005") << QVariant(20);
        // CRs left before the line end are dropped, so in the CR LF run the line ends "30\r\r\r\n"
        // and still reads 30.
        QTest::newRow("int stray cr") << "GraphAddEvery" << QByteArray("30\r\r") << QVariant(30);
        QTest::newRow("int plus") << "SaveMeasEvery" << QByteArray("+12") << QVariant(10);
        QTest::newRow("int hex") << "SaveMeasEvery" << QByteArray("0x10") << QVariant(10);
        QTest::newRow("int decimal") << "SaveMeasEvery" << QByteArray("1.5") << QVariant(10);
        // One past the int maximum falls back to the default, while the exact bounds a few rows
        // below are accepted.
        QTest::newRow("int too big") << "SaveMeasEvery" << QByteArray("2147483648") << QVariant(10);
        QTest::newRow("int minus only") << "SaveMeasEvery" << QByteArray("-") << QVariant(10);
        QTest::newRow("int negative") << "SaveMeasEvery" << QByteArray("-1") << QVariant(-1);
        QTest::newRow("int max") << "GraphAddEvery" << QByteArray("2147483647") << QVariant(2147483647);
        QTest::newRow("int min") << "GraphAddEvery" << QByteArray("-2147483648") << QVariant(-2147483647 - 1);
        QTest::newRow("int 007") << "GraphAddEvery" << QByteArray("007") << QVariant(7);
        // The length argument keeps the NUL byte in the value, which then is not a clean number
        // and keeps the default 20.
        QTest::newRow("int nul") << "GraphAddEvery" << QByteArray("5\0", 2) << QVariant(20);
        // clamps of the output check delay
        QTest::newRow("MeasDelay 3") << "MeasDelay" << QByteArray("3") << QVariant(10);
        // MeasDelay is held within 10 .. 5000 after parsing: 3 and -5 become 10, 9000 becomes
        // 5000, and text that does not parse keeps the default 200 without any clamp.
        QTest::newRow("MeasDelay -5") << "MeasDelay" << QByteArray("-5") << QVariant(10);
        QTest::newRow("MeasDelay 9000") << "MeasDelay" << QByteArray("9000") << QVariant(5000);
        QTest::newRow("MeasDelay 5000") << "MeasDelay" << QByteArray("5000") << QVariant(5000);
        QTest::newRow("MeasDelay text") << "MeasDelay" << QByteArray("fast") << QVariant(200);
        // thousandths
        QTest::newRow("milli 400") << "ResMIN" << QByteArray("400") << QVariant(qlonglong(400));
        // ResMIN is read as whole thousandths: "400" gives 0.4, while "0.4", nan and inf are not
        // integers, so each keeps its default, 0.4 or 2.0, seen through the milli helper as 400 or
        // 2000.
        QTest::newRow("milli 0.4 not an integer") << "ResMIN" << QByteArray("0.4") << QVariant(qlonglong(400));
        QTest::newRow("milli nan") << "ResMIN" << QByteArray("nan") << QVariant(qlonglong(400));
        QTest::newRow("milli inf") << "SetAMP" << QByteArray("inf") << QVariant(qlonglong(2000));
        QTest::newRow("milli negative") << "DefaultWatt" << QByteArray("-2500") << QVariant(qlonglong(-2500));
        // The DefaultWatt default is -1.0, seen as -1000.
        QTest::newRow("milli empty") << "DefaultWatt" << QByteArray("") << QVariant(qlonglong(-1000));
        QTest::newRow("milli blanks") << "ResMIN" << QByteArray(" 250 ") << QVariant(qlonglong(250));
        QTest::newRow("MeasDelay blanks") << "MeasDelay" << QByteArray(" 300") << QVariant(300);
        // strings stay raw, an empty one too
        QTest::newRow("string empty") << "Port" << QByteArray("") << QVariant(QString());
        // Strings keep their blanks, unlike numbers, but a stray CR before the line end is still
        // dropped from them.
        QTest::newRow("string blanks") << "Port" << QByteArray(" 5025 ") << QVariant(QString(" 5025 "));
        QTest::newRow("string stray cr") << "Port" << QByteArray("1\r") << QVariant(QString("1"));
        QTest::newRow("string scpi") << "InitString0" << QByteArray("syst:lock on;*cls, volt 1")
                                     << QVariant(QString("syst:lock on;*cls, volt 1"));
        // An empty font family stays empty; the detected family passed to load does not replace
        // it.
        QTest::newRow("font empty") << "MonospaceFont" << QByteArray("") << QVariant(QString());
        // A size of 0 is kept as read; fitting the size later starts at 1, as the fontSizeLoop
        // rows show.
        QTest::newRow("font size 0") << "DisplaysFontSize" << QByteArray("0") << QVariant(0);
    }
    // Each value in an LF file and in a CR LF file.
    void hostileValues()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, raw);
        QFETCH(QVariant, expected);
        // Each row runs with both line ends, so the kind of line end must not change what is read.
        for (const QByteArray &eol : {QByteArray("\n"), QByteArray("\r\n")}) {
            // The key sits in the section the loader reads it from, and "Other=1" follows so the
            // value line is not the last one in the text.
            const QByteArray text = "[" + sectionOf(key).toUtf8() + "]" + eol + key.toUtf8() + "=" + raw + eol
                                    + "Other=1" + eol;
            SettingsFile s;
            // Parsing the text straight into an IniDocument tests the read rules without the file
            // store; "Detected" is only the font fallback.
            s.load(IniDocument::parse(text), "Detected");
            QCOMPARE(field(s, key), expected);
        }
    }

    // Known content loads; a save writes every key of the writer in its
    // place: existing keys replaced where they stand, new ones at the end of
    // their section in the writer's order, unknown keys, comments and
    // sections kept.
    void knownFileSavedInPlace()
    {
        QTemporaryDir dir;
        const QString config = dir.path() + "/";
        const QString path = SettingsStore::filePath(config);
        // The file carries a comment line, a key the writer does not know (Custom) and a section
        // it does not know, all of which the save below must keep.
        QVERIFY(WriteFileBytes(path, "; vardix settings\n"
                                     "[Device]\n"
                                     "Address=192.168.1.50\n"
                                     "Port=5025\n"
                                     "InitString0=syst:fro:hig\n"
                                     "InitString1=syst:lock on; *cls\n"
                                     "ResetOnConnect=0\n"
                                     "Custom=keep me\n"
                                     "[Output]\n"
                                     "MeasDelay=3\n"
                                     "ResMIN=400\n"
                                     "[Program]\n"
                                     "MonospaceFont=Liberation Mono\n"
                                     "DisplaysFontSize=20\n"
                                     "[Macro]\n"
                                     "Caption1=Volt?\n"
                                     "Command1=meas:volt?\n"
                                     "[Unknown]\n"
                                     "x=1\n"));
        SettingsFile s;
        const auto r = SettingsStore::load(config, s, "DejaVu Sans Mono");
        QVERIFY(r.exists);
        // The status names only the file, after a leading blank, not the folder.
        QCOMPARE(SettingsStore::loadedText(path, r), QStringLiteral(" Loaded configuration: UlvoPSUvex.ini"));
        QCOMPARE(s.Address, QStringLiteral("192.168.1.50"));
        QCOMPARE(s.Port, QStringLiteral("5025"));
        QCOMPARE(s.InitString[1], QStringLiteral("syst:lock on; *cls"));
        QVERIFY(!s.ResetOnConnect);
        // The file's MeasDelay=3 is clamped to 10 on load, and the save below writes 10.
        QCOMPARE(s.MeasDelay, 10);
        QCOMPARE(s.MonospaceFont, QStringLiteral("Liberation Mono"));
        QCOMPARE(s.DisplaysFontSize, 20);
        QCOMPARE(s.Caption[1], QStringLiteral("Volt?"));
        // The file has no Caption3 or Command3, so macro 3 takes its default.
        QCOMPARE(s.Command[3], QStringLiteral("*idn?"));

        const auto saved = SettingsStore::save(config, s);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        QCOMPARE(saved.status, QStringLiteral(" Saved configuration: UlvoPSUvex.ini"));
        // Caption1 and Command1 keep their place; the other macro keys follow in the writer's
        // order, each Caption before its Command, with macro 3 written with its default text.
        QByteArray macros = "[Macro]\nCaption1=Volt?\nCommand1=meas:volt?\nCaption2=\nCommand2=\n"
                            "Caption3=Read Identification\nCommand3=*idn?\n";
        for (int i = 4; i <= 12; ++i)
            macros += "Caption" + QByteArray::number(i) + "=\nCommand" + QByteArray::number(i) + "=\n";
        // Existing keys keep their lines and Custom stays between them; keys the file lacked
        // follow at the end of each section in the writer's order, and ConfigAccessCode is not
        // among them.
        const QByteArray expected = "; vardix settings\n"
                                    "[Device]\n"
                                    "Address=192.168.1.50\n"
                                    "Port=5025\n"
                                    "InitString0=syst:fro:hig\n"
                                    "InitString1=syst:lock on; *cls\n"
                                    "ResetOnConnect=0\n"
                                    "Custom=keep me\n"
                                    "StopSequenceAtDisconnect=1\n"
                                    "RestartProgramAtEnd=0\n"
                                    "FastMode=0\n"
                                    "CurrentFilter=0\n"
                                    "ConnectAutomatically=0\n"
                                    "GetWebStatus=0\n"
                                    "WebPort=80\n"
                                    "PUD2Title=1\n"
                                    "DoDiscoveryAfterShow=0\n"
                                    "SaveMeasEvery=10\n"
                                    "GraphAddEvery=20\n"
                                    "InitString2=\n"
                                    "InitString3=\n"
                                    "InitString4=\n"
                                    "InitString5=\n"
                                    "[Output]\n"
                                    "MeasDelay=10\n"
                                    "ResMIN=400\n"
                                    "OutputCheck=0\n"
                                    "CheckRES=0\n"
                                    "CheckPOW=0\n"
                                    "CheckVOLT=0\n"
                                    "CheckAMP=0\n"
                                    "ResMAX=1200\n"
                                    "PowMIN=1300\n"
                                    "PowMAX=1400\n"
                                    "VoltMIN=1500\n"
                                    "VoltMAX=1600\n"
                                    "AmpMIN=1700\n"
                                    "AmpMAX=1800\n"
                                    "SetVolt=1900\n"
                                    "SetAMP=2000\n"
                                    "[Program]\n"
                                    "MonospaceFont=Liberation Mono\n"
                                    "DisplaysFontSize=20\n"
                                    "TaskbarVAW=0\n"
                                    "OnOutClearStat=0\n"
                                    "LessDigits=1\n"
                                    "DirForSN=1\n"
                                    "DisableColorBySN=0\n"
                                    "EnableSearchPSU=1\n"
                                    "EnableComm=1\n"
                                    "EnableAllowFirewall=1\n"
                                    "WideWindow=0\n"
                                    "DefaultWatt=-1000\n"
                                    "DefNegWatt=1000\n"
                                    "DefNegAmp=1000\n"
                                    + macros + "[Unknown]\nx=1\n";
        QCOMPARE(ReadFileBytes(path), expected);

        // Saved twice, the file does not change.
        QVERIFY(SettingsStore::save(config, s).ok);
        // Every key now has a line, so the second save only replaces values in place and the bytes
        // stay the same.
        QCOMPARE(ReadFileBytes(path), expected);
    }

    // A file edited by hand: blanks around "=" and around numbers, a value
    // in Latin-1, stray CRs before the line end. Everything loads as
    // written, a save changes only what the program changed, and no key
    // gets a second line.
    void handEditedFile()
    {
        QTemporaryDir dir;
        const QString config = dir.path() + "/";
        const QString path = SettingsStore::filePath(config);
        // The "\xb5" byte is not valid UTF-8, and "Port=1\r\r" keeps its CRs once split on '\n',
        // so both must come through the save byte for byte.
        const QByteArray file = "[Device]\n"
                                "Port=1\r\r\n"
                                "ResetOnConnect = 0\n"
                                "SaveMeasEvery\t=\t-1\n"
                                "GraphAddEvery=000000000000000050\n"
                                "[Output]\n"
                                "MeasDelay = 300\n"
                                "CheckPOW = 1 \n"
                                "ResMIN = 250\n"
                                "[Program]\n"
                                "DisplaysFontSize = 20\n"
                                "[Macro]\n"
                                "Caption1=Spannung \xb5V\n"
                                "Command1 = meas:volt?\n";
        QVERIFY(WriteFileBytes(path, file));
        SettingsFile s;
        SettingsStore::load(config, s, "Detected");
        // The stray CRs are dropped from the value but stay in the file's line, as the Port check
        // after the change shows.
        QCOMPARE(s.Port, QStringLiteral("1"));
        QVERIFY(!s.ResetOnConnect);
        QCOMPARE(s.SaveMeasEvery, -1);
        // 18 characters with leading zeros still read 50.
        QCOMPARE(s.GraphAddEvery, 50);
        QCOMPARE(s.MeasDelay, 300);
        QVERIFY(s.CheckPOW);
        QCOMPARE(s.ResMIN, 0.25);
        QCOMPARE(s.DisplaysFontSize, 20);
        // Read as UTF-8, the invalid byte becomes the replacement character U+FFFD.
        QCOMPARE(s.Caption[1], QString::fromUtf8("Spannung \xef\xbf\xbdV"));
        // Blanks around the key name are ignored, but the blank after "=" stays part of a string
        // value.
        QCOMPARE(s.Command[1], QStringLiteral(" meas:volt?"));   // a string stays as written

        QVERIFY(SettingsStore::save(config, s).ok);
        // A leading "\n" lets the file's first line match the "\n" + line + "\n" pattern like
        // every other line.
        const QByteArray saved = "\n" + ReadFileBytes(path);
        // Every line of the file is still there, byte for byte, once.
        for (const QByteArray &line : file.split('\n')) {
            if (!line.isEmpty())
                QVERIFY2(saved.count("\n" + line + "\n") == 1, line.constData());
        }
        // Counts lines whose text before the first "=", trimmed, is the key, so a duplicate with
        // other spacing is still found.
        auto linesOf = [](const QByteArray &bytes, const char *key) {
            int n = 0;
            for (const QByteArray &line : bytes.split('\n'))
                n += line.contains('=') && line.left(line.indexOf('=')).trimmed() == key ? 1 : 0;
            return n;
        };
        for (const char *key : {"Port", "ResetOnConnect", "SaveMeasEvery", "GraphAddEvery", "MeasDelay", "CheckPOW",
                                "ResMIN", "DisplaysFontSize", "Caption1", "Command1"})
            QVERIFY2(linesOf(saved, key) == 1, key);

        // Changed values take the place of the old ones, between the blanks.
        s.MeasDelay = 400;
        s.CheckPOW = false;
        s.SaveMeasEvery = 5;
        s.Port = "2";
        // After these changes the save replaces only each value's text: the blanks around "=", a
        // trailing blank and stray CRs of the old line stay, as the checks below show.
        QVERIFY(SettingsStore::save(config, s).ok);
        const QByteArray changed = "\n" + ReadFileBytes(path);
        QVERIFY(changed.contains("\nMeasDelay = 400\n"));
        QVERIFY(changed.contains("\nCheckPOW = 0 \n"));
        QVERIFY(changed.contains("\nSaveMeasEvery\t=\t5\n"));
        QVERIFY(changed.contains("\nPort=2\r\r\n"));
        // Caption1 was not changed, so its line keeps the raw byte rather than the replacement
        // character that was loaded.
        QVERIFY(changed.contains("\nCaption1=Spannung \xb5V\n"));
        QCOMPARE(linesOf(changed, "MeasDelay"), 1);
        // Reading into a fresh object proves the new values read back through the kept spacing.
        SettingsFile back;
        SettingsStore::load(config, back, "Detected");
        QCOMPARE(back.MeasDelay, 400);
        QVERIFY(!back.CheckPOW);
        QCOMPARE(back.SaveMeasEvery, 5);
        QCOMPARE(back.Port, QStringLiteral("2"));
    }

    // A new file: the sections in the writer's order, the program's sections
    // between [Output] and [Macro]; every value reads back.
    void newFileRoundTrip()
    {
        QTemporaryDir dir;
        const QString config = dir.path() + "/";
        SettingsFile s;
        s.Address = "10.1.2.3";
        // Separators, a backslash, a leading blank, an empty value and "=" inside InitString
        // values must all read back unchanged.
        s.InitString = {"a;b", "c,d", "e\\n", " f", "", "g=h"};
        s.ResetOnConnect = false;
        s.RestartProgramAtEnd = true;
        s.FastMode = true;
        s.CurrentFilter = true;
        s.ConnectAutomatically = true;
        s.GetWebStatus = true;
        s.WebPort = "8080";
        s.PUD2Title = false;
        s.DoDiscoveryAfterShow = true;
        s.SaveMeasEvery = -1;
        s.GraphAddEvery = 50;
        s.OutputCheck = s.CheckRES = s.CheckPOW = s.CheckVOLT = s.CheckAMP = true;
        // 4999 lies inside the MeasDelay clamp, so it reads back unchanged.
        s.MeasDelay = 4999;
        s.ResMIN = 0.0625;   // 62.5 thousandths: 62 (halves to even)
        s.ResMAX = 0.1875;   // 187.5: 188
        // 12.3456 is 12345.6 thousandths, written as 12346.
        s.PowMIN = 12.3456;
        s.WideWindow = true;
        // 150.5 is a whole 150500 thousandths, so it reads back exactly.
        s.DefaultWatt = 150.5;
        s.MonospaceFont = "";
        s.DisplaysFontSize = 48;
        s.Caption[12] = "Last";
        s.Command[12] = "outp off; *opc?";
        // The callback adds the program's own sections to the document before it is written, here
        // Timing and Curve.
        const auto saved = SettingsStore::save(config, s, [](IniDocument &doc) {
            doc.setValue("Timing", "On001", "5");
            doc.setValue("Curve", "Duration001", "10");
        });
        QVERIFY2(saved.ok, qPrintable(saved.error));
        const IniDocument doc = IniDocument::parse(ReadFileBytes(SettingsStore::filePath(config)));
        // In a new file Program comes before Output, and the callback's sections fall between
        // Output and Macro.
        QCOMPARE(doc.sectionNames(), (QStringList{"Device", "Program", "Output", "Timing", "Curve", "Macro"}));
        QCOMPARE(*doc.value("Output", "ResMIN"), QStringLiteral("62"));
        QCOMPARE(*doc.value("Output", "ResMAX"), QStringLiteral("188"));
        QCOMPARE(*doc.value("Output", "PowMIN"), QStringLiteral("12346"));

        SettingsFile back;
        SettingsStore::load(config, back, "Detected");
        QCOMPARE(back.Address, s.Address);
        QCOMPARE(back.InitString, s.InitString);
        QCOMPARE(back.ResetOnConnect, false);
        QVERIFY(back.RestartProgramAtEnd && back.FastMode && back.CurrentFilter && back.ConnectAutomatically
                && back.GetWebStatus && back.DoDiscoveryAfterShow && back.WideWindow);
        QCOMPARE(back.WebPort, QStringLiteral("8080"));
        QVERIFY(!back.PUD2Title);
        QCOMPARE(back.SaveMeasEvery, -1);
        QCOMPARE(back.GraphAddEvery, 50);
        QVERIFY(back.OutputCheck && back.CheckRES && back.CheckPOW && back.CheckVOLT && back.CheckAMP);
        QCOMPARE(back.MeasDelay, 4999);
        // Only thousandths are stored, so 0.0625 comes back as 0.062 and 0.1875 as 0.188.
        QCOMPARE(back.ResMIN, 0.062);
        QCOMPARE(back.ResMAX, 0.188);
        QCOMPARE(back.DefaultWatt, 150.5);
        QCOMPARE(back.MonospaceFont, QString());   // an empty family is kept, not re-detected
        QCOMPARE(back.DisplaysFontSize, 48);
        QCOMPARE(back.Caption[12], QStringLiteral("Last"));
        QCOMPARE(back.Command[12], QStringLiteral("outp off; *opc?"));
    }

    // Files written before and after any change of the settings code: a
    // rich file edited by hand (CR LF, blanks, comments, unknown keys and
    // sections, keys missing, broken values) and a new file, both compared
    // byte for byte with the text the writer has always produced.
    void writtenFilesByteForByte()
    {
        // Every line ends in CR LF; some values are rejected by the loader (ResMIN=0.4,
        // MeasDelay=9000) and some read as something other than their text
        // (StopSequenceAtDisconnect=yes, FastMode=1abc, GraphAddEvery=0050).
        const QByteArray rich = "; written by hand\r\n"
                                "[Program]\r\n"
                                "LessDigits = 0\r\n"
                                "MonospaceFont=Liberation Mono\r\n"
                                "DefaultWatt=250500\r\n"
                                "Mine=1\r\n"
                                "[Device]\r\n"
                                "InitString3=*cls; syst:beep 1,2\r\n"
                                "Port = 9100 \r\n"
                                "ConfigAccessCode=7654321\r\n"
                                "DoDiscoveryAfterShow=1\r\n"
                                "StopSequenceAtDisconnect=yes\r\n"
                                "SaveMeasEvery\t=\t-1\r\n"
                                "GraphAddEvery=0050\r\n"
                                "WebPort=8080\r\n"
                                "FastMode=1abc\r\n"
                                "[Output]\r\n"
                                "MeasDelay=9000\r\n"
                                "ResMIN=0.4\r\n"
                                "CheckAMP=1\r\n"
                                "SetAMP= -1500 \r\n"
                                "[Macro]\r\n"
                                "Command3=\r\n"
                                "Caption7=Seven\r\n"
                                "Command7=meas:curr?;volt 1,5\r\n"
                                "[Vendor]\r\n"
                                "Calibrated=2024-01-02\r\n";
        // A line whose text already reads as the field's value stays as written ("yes", "1abc",
        // "0050", " -1500 "), while MeasDelay becomes the clamped 5000, ResMIN the default 400 and
        // the empty Command3 the macro default; missing keys follow in each section in the
        // writer's order, ending in CR LF.
        const QByteArray richSaved = "; written by hand\r\n"
                                     "[Program]\r\n"
                                     "LessDigits = 0\r\n"
                                     "MonospaceFont=Liberation Mono\r\n"
                                     "DefaultWatt=250500\r\n"
                                     "Mine=1\r\n"
                                     "TaskbarVAW=0\r\n"
                                     "OnOutClearStat=0\r\n"
                                     "DirForSN=1\r\n"
                                     "DisableColorBySN=0\r\n"
                                     "EnableSearchPSU=1\r\n"
                                     "EnableComm=1\r\n"
                                     "EnableAllowFirewall=1\r\n"
                                     "WideWindow=0\r\n"
                                     "DisplaysFontSize=32\r\n"
                                     "DefNegWatt=1000\r\n"
                                     "DefNegAmp=1000\r\n"
                                     "[Device]\r\n"
                                     "InitString3=*cls; syst:beep 1,2\r\n"
                                     "Port = 9100 \r\n"
                                     "ConfigAccessCode=7654321\r\n"
                                     "DoDiscoveryAfterShow=1\r\n"
                                     "StopSequenceAtDisconnect=yes\r\n"
                                     "SaveMeasEvery\t=\t-1\r\n"
                                     "GraphAddEvery=0050\r\n"
                                     "WebPort=8080\r\n"
                                     "FastMode=1abc\r\n"
                                     "Address=\r\n"
                                     "ResetOnConnect=1\r\n"
                                     "RestartProgramAtEnd=0\r\n"
                                     "CurrentFilter=0\r\n"
                                     "ConnectAutomatically=0\r\n"
                                     "GetWebStatus=0\r\n"
                                     "PUD2Title=1\r\n"
                                     "InitString0=syst:fro:hig\r\n"
                                     "InitString1=\r\n"
                                     "InitString2=\r\n"
                                     "InitString4=\r\n"
                                     "InitString5=\r\n"
                                     "[Output]\r\n"
                                     "MeasDelay=5000\r\n"
                                     "ResMIN=400\r\n"
                                     "CheckAMP=1\r\n"
                                     "SetAMP= -1500 \r\n"
                                     "OutputCheck=0\r\n"
                                     "CheckRES=0\r\n"
                                     "CheckPOW=0\r\n"
                                     "CheckVOLT=0\r\n"
                                     "ResMAX=1200\r\n"
                                     "PowMIN=1300\r\n"
                                     "PowMAX=1400\r\n"
                                     "VoltMIN=1500\r\n"
                                     "VoltMAX=1600\r\n"
                                     "AmpMIN=1700\r\n"
                                     "AmpMAX=1800\r\n"
                                     "SetVolt=1900\r\n"
                                     "[Macro]\r\n"
                                     "Command3=*idn?\r\n"
                                     "Caption7=Seven\r\n"
                                     "Command7=meas:curr?;volt 1,5\r\n"
                                     "Caption1=\r\n"
                                     "Command1=\r\n"
                                     "Caption2=\r\n"
                                     "Command2=\r\n"
                                     "Caption3=Read Identification\r\n"
                                     "Caption4=\r\n"
                                     "Command4=\r\n"
                                     "Caption5=\r\n"
                                     "Command5=\r\n"
                                     "Caption6=\r\n"
                                     "Command6=\r\n"
                                     "Caption8=\r\n"
                                     "Command8=\r\n"
                                     "Caption9=\r\n"
                                     "Command9=\r\n"
                                     "Caption10=\r\n"
                                     "Command10=\r\n"
                                     "Caption11=\r\n"
                                     "Command11=\r\n"
                                     "Caption12=\r\n"
                                     "Command12=\r\n"
                                     "[Vendor]\r\n"
                                     "Calibrated=2024-01-02\r\n";
        QTemporaryDir dir;
        const QString config = dir.path() + "/";
        const QString path = SettingsStore::filePath(config);
        QVERIFY(WriteFileBytes(path, rich));
        SettingsFile s;
        SettingsStore::load(config, s, "DejaVu Sans Mono");
        QVERIFY(SettingsStore::save(config, s).ok);
        QCOMPARE(ReadFileBytes(path), richSaved);

        // A new file: every key in the writer's order, a blank line before
        // each new section, the program's sections between [Output] and
        // [Macro].
        QVERIFY(QFile::remove(path));
        // The object still holds what it loaded from the rich file, so Port " 9100 ", FastMode,
        // LessDigits, DefaultWatt 250.5 and the macros reappear in the new file below.
        s.Address = "127.0.0.7";
        s.InitString[5] = "syst:lock on";
        // Set to show that a new file gets no ConfigAccessCode line either.
        s.ConfigAccessCode = "1234567";
        s.SaveMeasEvery = 0;
        s.MeasDelay = 10;
        // 62.5 thousandths rounds to the even 62.
        s.ResMAX = 0.0625;
        // -2147483649 thousandths is below the int range and is written as the int minimum.
        s.SetVolt = -2147483.649;
        // 0.5 thousandths rounds to the even 0.
        s.DefNegAmp = 0.0005;
        // A negative font size is written as it stands.
        s.DisplaysFontSize = -3;
        s.Caption[12] = "Twelve";
        QVERIFY(SettingsStore::save(config, s, [](IniDocument &doc) { doc.setValue("Timing", "On001", "5"); }).ok);
        QByteArray macros;
        for (int i = 1; i <= 12; ++i)
            macros += "Caption" + QByteArray::number(i) + "="
                      + (i == 3    ? "Read Identification"
                         : i == 7  ? "Seven"
                         : i == 12 ? "Twelve"
                                   : "")
                      + "\nCommand" + QByteArray::number(i) + "="
                      + (i == 3   ? "*idn?"
                         : i == 7 ? "meas:curr?;volt 1,5"
                                  : "")
                      + "\n";
        // A new file uses LF, puts a blank line before each section but the first, and has
        // StopSequenceAtDisconnect=0 because "yes" was read as false.
        const QByteArray fresh = "[Device]\n"
                                 "Address=127.0.0.7\n"
                                 "Port= 9100 \n"
                                 "ResetOnConnect=1\n"
                                 "StopSequenceAtDisconnect=0\n"
                                 "RestartProgramAtEnd=0\n"
                                 "FastMode=1\n"
                                 "CurrentFilter=0\n"
                                 "ConnectAutomatically=0\n"
                                 "GetWebStatus=0\n"
                                 "WebPort=8080\n"
                                 "PUD2Title=1\n"
                                 "DoDiscoveryAfterShow=1\n"
                                 "SaveMeasEvery=0\n"
                                 "GraphAddEvery=50\n"
                                 "InitString0=syst:fro:hig\n"
                                 "InitString1=\n"
                                 "InitString2=\n"
                                 "InitString3=*cls; syst:beep 1,2\n"
                                 "InitString4=\n"
                                 "InitString5=syst:lock on\n"
                                 "\n[Program]\n"
                                 "TaskbarVAW=0\n"
                                 "OnOutClearStat=0\n"
                                 "LessDigits=0\n"
                                 "DirForSN=1\n"
                                 "DisableColorBySN=0\n"
                                 "EnableSearchPSU=1\n"
                                 "EnableComm=1\n"
                                 "EnableAllowFirewall=1\n"
                                 "WideWindow=0\n"
                                 "MonospaceFont=Liberation Mono\n"
                                 "DisplaysFontSize=-3\n"
                                 "DefaultWatt=250500\n"
                                 "DefNegWatt=1000\n"
                                 "DefNegAmp=0\n"
                                 "\n[Output]\n"
                                 "OutputCheck=0\n"
                                 "CheckRES=0\n"
                                 "CheckPOW=0\n"
                                 "CheckVOLT=0\n"
                                 "CheckAMP=1\n"
                                 "MeasDelay=10\n"
                                 "ResMIN=400\n"
                                 "ResMAX=62\n"
                                 "PowMIN=1300\n"
                                 "PowMAX=1400\n"
                                 "VoltMIN=1500\n"
                                 "VoltMAX=1600\n"
                                 "AmpMIN=1700\n"
                                 "AmpMAX=1800\n"
                                 "SetVolt=-2147483648\n"
                                 "SetAMP=-1500\n"
                                 "\n[Timing]\n"
                                 "On001=5\n"
                                 "\n[Macro]\n"
                                 + macros;
        QCOMPARE(ReadFileBytes(path), fresh);
    }

    void thousandthsWritten_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("written");
        QTest::newRow("0.0625") << 0.0625 << 62;
        QTest::newRow("0.1875") << 0.1875 << 188;
        // -0.5 thousandths rounds to the even 0, and -1.5 rounds to -2.
        QTest::newRow("-0.0005") << -0.0005 << 0;
        QTest::newRow("-0.0015") << -0.0015 << -2;
        // 1.9 times 1000 may miss 1900 slightly in binary, and rounding still gives 1900.
        QTest::newRow("1.9") << 1.9 << 1900;
        // NaN gives 0, and values beyond int saturate at its bounds.
        QTest::newRow("nan") << std::nan("") << 0;
        QTest::newRow("huge") << 1e12 << std::numeric_limits<int>::max();
        QTest::newRow("-inf") << -HUGE_VAL << std::numeric_limits<int>::min();
    }
    void thousandthsWritten()
    {
        QFETCH(double, value);
        QFETCH(int, written);
        QCOMPARE(SettingsFormat::toThousandths(value), written);
        IniDocument doc;
        SettingsFormat::writeThousandths(doc, "A", "k", value);
        // 12345 is no expected value, so a read that missed the key would fail.
        QCOMPARE(SettingsFormat::readInteger(doc, "A", "k", 12345), written);
    }

    // Numbered keys: three digits, the index held within 0 .. 999.
    void indexedKeys_data()
    {
        // Indices below 0 become 000 and those above 999 become 999, zero-padded to three digits
        // after the prefix.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("key");
        QTest::newRow("0") << 0 << "On000";
        QTest::newRow("1") << 1 << "On001";
        QTest::newRow("42") << 42 << "On042";
        QTest::newRow("999") << 999 << "On999";
        QTest::newRow("1000") << 1000 << "On999";
        QTest::newRow("65537") << 65537 << "On999";
        QTest::newRow("-1") << -1 << "On000";
        QTest::newRow("int min") << std::numeric_limits<int>::min() << "On000";
    }
    void indexedKeys()
    {
        QFETCH(int, index);
        QFETCH(QString, key);
        QCOMPARE(SettingsFormat::indexedKey("On", index), key);
    }

    // Only Caption3 and Command3 both empty fill macro 3.
    void macroThreeDefault()
    {
        SettingsFile s;
        // Caption1 is given empty and stays empty: only macro 3 has a default.
        s.load(IniDocument::parse("[Macro]\nCaption3=Mine\nCommand3=\nCaption1=\n"), "");
        QCOMPARE(s.Caption[3], QStringLiteral("Mine"));
        QCOMPARE(s.Command[3], QString());
        QCOMPARE(s.Caption[1], QString());
        // The same object is loaded again; every field comes from the new document, as
        // defaultsWithoutFile shows for Port.
        s.load(IniDocument::parse("[Macro]\nCaption3=\nCommand3=output 1\n"), "");
        QCOMPARE(s.Caption[3], QString());
        QCOMPARE(s.Command[3], QStringLiteral("output 1"));
        s.load(IniDocument::parse("[Macro]\nCaption3=\nCommand3=\n"), "");
        QCOMPARE(s.Caption[3], QStringLiteral("Read Identification"));
        QCOMPARE(s.Command[3], QStringLiteral("*idn?"));
    }

    // The units' access code is read (placeholder without a line) and never
    // written: a save keeps the user's line as it is and adds none.
    void accessCodeIsReadOnly()
    {
        QTemporaryDir dir;
        const QString config = dir.path() + "/";
        SettingsFile s;
        // With no file the access code gets the "0000000" placeholder.
        SettingsStore::load(config, s, "X");
        QCOMPARE(s.ConfigAccessCode, QStringLiteral("0000000"));
        QVERIFY(SettingsStore::save(config, s).ok);
        // Saving a new file writes no access code line.
        QVERIFY(!ReadFileBytes(SettingsStore::filePath(config)).contains("ConfigAccessCode"));

        // The user's own line, with a blank after "=", must come through the save below unchanged.
        const QByteArray mine = "[Device]\r\nConfigAccessCode= 7654321\r\nPort=8462\r\n";
        QVERIFY(WriteFileBytes(SettingsStore::filePath(config), mine));
        SettingsStore::load(config, s, "X");
        QCOMPARE(s.ConfigAccessCode, QStringLiteral(" 7654321"));   // kept raw; the sender checks it
        // Changing the field in memory must not reach the file.
        s.ConfigAccessCode = QStringLiteral("1111111");
        QVERIFY(SettingsStore::save(config, s).ok);
        const QByteArray saved = ReadFileBytes(SettingsStore::filePath(config));
        QVERIFY(saved.contains("ConfigAccessCode= 7654321\r\n"));
        QVERIFY(!saved.contains("1111111"));
    }

    // A file that exists but cannot be read is never written over; a failed
    // write is reported and never called saved.
    void refusalsAndFailures()
    {
        QTemporaryDir dir;
        // The settings "file" is a folder: it cannot be read.
        const QString config = dir.path() + "/cfg/";
        // A folder made under the settings file's name exists but cannot be read as a file.
        QVERIFY(QDir().mkpath(config + "UlvoPSUvex.ini"));
        SettingsFile s;
        const auto loaded = SettingsStore::load(config, s, "X");
        QVERIFY(loaded.exists);
        QVERIFY(!loaded.readable);
        QVERIFY(!loaded.error.isEmpty());
        // The load falls back to the defaults and reports an error, and no loaded text.
        QCOMPARE(s.Port, QStringLiteral("8462"));
        QCOMPARE(SettingsStore::loadedText(SettingsStore::filePath(config), loaded), QString());
        // Saving over a file that exists but could not be read is refused with an error and an
        // empty status, and the folder stays as it was.
        const auto refused = SettingsStore::save(config, s);
        QVERIFY(!refused.ok);
        QVERIFY(refused.status.isEmpty());
        QVERIFY(refused.error.contains("could not be read"));
        QVERIFY(!refused.error.contains("Saved configuration"));
        QVERIFY(QFileInfo(config + "UlvoPSUvex.ini").isDir());

        // The configuration folder cannot be made (a file stands in its way).
        QVERIFY(WriteFileBytes(dir.filePath("plain"), "x"));
        // The regular file "plain" stands where a folder is needed, so the save cannot make
        // plain/cfg/; the error starts with "Configuration not saved: " and ends with the file
        // name.
        const auto failed = SettingsStore::save(dir.filePath("plain/cfg/"), s);
        QVERIFY(!failed.ok);
        QVERIFY(failed.status.isEmpty());
        QVERIFY(failed.error.startsWith("Configuration not saved: "));
        QVERIFY(failed.error.endsWith("UlvoPSUvex.ini"));
    }

    void fontDetection_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("chosen");
        // Only whole family names count, compared without regard to case, and the spelling
        // returned is the detector's own; with no match the result is empty.
        QTest::newRow("none") << QStringList{"Sans", "Serif"} << QString();
        QTest::newRow("last candidate wins") << QStringList{"DejaVu Sans Mono", "Noto Mono"} << "DejaVu Sans Mono";
        QTest::newRow("case") << QStringList{"liberation mono"} << "Liberation Mono";
        QTest::newRow("first in the list counts") << QStringList{"Noto Sans Mono", "Zzz"} << "Noto Sans Mono";
        QTest::newRow("partial name is not the family") << QStringList{"DejaVu Sans Mono Bold"} << QString();
    }
    void fontDetection()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, chosen);
        QCOMPARE(SettingsFonts::detectMonospaceFont(installed), chosen);
    }

    void fontSizeLoop_data()
    {
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("label");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("tail");
        // Pixel height of a size: 1.5 x size (negative, as some fonts report).
        QTest::newRow("fits") << 32 << 60 << 32 << "";
        // From 32 the loop tries 31 and then 30, appending each size tried to the text after a
        // blank, and returns 30.
        QTest::newRow("lowered twice") << 32 << 47 << 30 << " 31 30";
        // The floor is 1: from 4 the text records 3, 2 and 1, and 1 is returned even though it
        // does not fit.
        QTest::newRow("never fits: stops at 1") << 4 << 1 << 1 << " 3 2 1";
        // A wanted size of 0 or below starts at 1 and adds nothing to the text.
        QTest::newRow("size 0 starts at 1") << 0 << 1 << 1 << "";
        QTest::newRow("negative size") << -5 << 100 << 1 << "";
    }
    void fontSizeLoop()
    {
        QFETCH(int, wanted);
        QFETCH(int, label);
        QFETCH(int, size);
        QFETCH(QString, tail);
        QString out;
        // The metric gives -(pt * 3 / 2) in integer arithmetic, so 32 gives -48 and 31 gives -46.
        const int fitted = SettingsFonts::fitDisplayFontSize(
            wanted, label, [](int pt) { return -(pt * 3 / 2); }, &out);
        QCOMPARE(fitted, size);
        QCOMPARE(out, tail);
    }

    void fontLine()
    {
        // The text is the size, a blank, "Found Monospace Font: " and the family.
        QCOMPARE(SettingsFonts::detectionText(32, "DejaVu Sans Mono"),
                 QStringLiteral("32 Found Monospace Font: DejaVu Sans Mono"));
        // A size beyond any display starts from the largest one looked at.
        int calls = 0;
        // The metric returns the size itself, so large sizes fail against a label of 10; the call
        // count shows the loop starts at MaxDisplayFontSize at most rather than stepping down from
        // two billion.
        SettingsFonts::fitDisplayFontSize(2000000000, 10, [&](int pt) {
            ++calls;
            return pt;
        });
        QVERIFY(calls <= SettingsFonts::MaxDisplayFontSize);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; the font code here is fed name lists
// and metric callbacks, so no GUI is needed.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
