// Program files: the exact text written, loading rules, refusals, and the
// Load / Save / Save as items with their questions and status texts.
#include "program_test_host.h"

#include "core/ini_document.h"
#include "program/program_engine.h"
#include "program/program_file.h"

#include <QTemporaryDir>
#include <QtTest>

#include "testsupport.h"

namespace {

ProgramRecords sample()
{
    ProgramRecords p;
    // In field order the braces give OnTime, OffTime, Blink, Active and Total in the third to
    // seventh places, matching On001, Off001, Blink001, Active001 and Runtime001 in sampleText.
    p.TimingChannels[0] = TimingChannel{0, 0, 5, 5, 1, true, 3725, 0};
    p.TimingChannels[1] = TimingChannel{0, 0, 0, 10, 2, false, 60, 0};
    // The values are picked so that rounding would show: 3725 s is not a whole minute, 1.234 V
    // needs three decimals, and 0.0625 and 0.1875 are halves of a thousandth.
    p.CurveSteps = {makeStep(0, 1.0, -1.0), makeStep(3725, 1.234, 4.0), makeStep(15, 0.0625, 0.1875)};
    return p;
}

// The exact bytes ProgramFiles::save writes for sample(): [Timing] with five keys per channel in
// the order On, Off, Blink, Runtime, Active, a blank line, then [Curve] with Duration, Volt and
// Ampe per step, volts and amps as whole thousandths.
QByteArray sampleText()
{
    QByteArray t = "[Timing]\n"
                   "On001=5\nOff001=5\nBlink001=1\nRuntime001=3725\nActive001=1\n"
                   "On002=0\nOff002=10\nBlink002=2\nRuntime002=60\nActive002=0\n";
    // Channels 3 to 8 appear with every key 0; the "00" prefix builds the three-digit numbers 003
    // to 008 and only fits a single-digit i.
    for (int i = 3; i <= 8; ++i) {
        const QByteArray n = "00" + QByteArray::number(i);
        t += "On" + n + "=0\nOff" + n + "=0\nBlink" + n + "=0\nRuntime" + n + "=0\nActive" + n + "=0\n";
    }
    // Step 3 shows half-way rounding: 0.0625 V is 62.5 thousandths and is written 62, while 0.1875
    // A is 187.5 and is written 188, each half going to the even neighbour.
    t += "\n[Curve]\n"
         "Duration001=0\nVolt001=1000\nAmpe001=-1000\n"
         "Duration002=3725\nVolt002=1234\nAmpe002=4000\n"
         "Duration003=15\nVolt003=62\nAmpe003=188\n";
    return t;
}

// Answers the hooks of ProgramFileActions from its fields and records every call: open and save
// are the paths the file pickers return, an empty one meaning the user cancelled, yes answers the
// overwrite question, and the lists and counters collect what was shown.
struct Dialogs {
    QString open;
    QString save;
    bool yes = false;
    QStringList questions;
    QStringList statuses;
    QStringList errors;
    QString name;
    int logFiles = 0;
    int curvePage = 0;

    // Each hook captures this, so the Dialogs must outlive the ProgramFileActions given these
    // hooks; every test declares it before the actions.
    ProgramFileActions::Hooks hooks()
    {
        ProgramFileActions::Hooks h;
        h.chooseOpenFile = [this] { return open; };
        h.chooseSaveFile = [this] { return save; };
        h.askOverwrite = [this](const QString &text, const QString &title) {
            // Title and text are joined with "|" so one comparison checks both.
            questions << title + "|" + text;
            return yes;
        };
        h.showStatus = [this](const QString &s) { statuses << s; };
        h.showProgramName = [this](const QString &n) { name = n; };
        h.showCurvePage = [this] { ++curvePage; };
        h.startNewLogFile = [this] { ++logFiles; };
        h.reportError = [this](const QString &e) { errors << e; };
        return h;
    }
};

}   // namespace

class TestProgramFile : public QObject
{
    Q_OBJECT

private slots:
    // The text of a new file is exactly the format: each channel's five keys
    // in turn, then each step's three keys; and it loads back the same.
    void exactTextAndRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("p.time");
        QString error;
        // save reports its failure through error, which is printed if the check fails.
        QVERIFY2(ProgramFiles::save(path, sample(), &error), qPrintable(error));
        QCOMPARE(ReadFileBytes(path), sampleText());

        const auto loaded = ProgramFiles::load(path);
        QVERIFY2(loaded.ok, qPrintable(loaded.error));
        const ProgramRecords &p = loaded.program;
        QCOMPARE(p.TimingChannels[0].OnTime, 5);
        QCOMPARE(p.TimingChannels[0].Total, 3725);   // not shortened to 3720
        QCOMPARE(p.TimingChannels[0].Blink, 1);
        QVERIFY(p.TimingChannels[0].Active);
        QCOMPARE(p.TimingChannels[1].Blink, 2);   // Blink 2 stays 2
        QVERIFY(!p.TimingChannels[1].Active);
        QCOMPARE(p.CurveSteps.size(), size_t(3));
        QCOMPARE(p.CurveSteps[1].Duration, 3725);
        QCOMPARE(p.CurveSteps[1].Volt, 1.234);   // not 1.23
        // 0.0625 was written as 62, so the loaded volt is 0.062: a round trip keeps only whole
        // thousandths.
        QCOMPARE(p.CurveSteps[2].Volt, 0.062);
        QCOMPARE(p.CurveSteps[0].Amp, -1.0);

        // Saved again, the file does not change.
        QVERIFY(ProgramFiles::save(path, p, &error));
        // Every loaded value is already a whole thousandth, so the second save produces the first
        // save's bytes again.
        QCOMPARE(ReadFileBytes(path), sampleText());
    }

    // Each row gives a text, the step count the read must produce, and those steps' durations
    // joined by spaces; an empty durations string skips that comparison.
    void loadRules_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("durations");
        // The count follows the highest numbered Duration key, 5 here, and the gap at step 4
        // becomes a step whose duration is -1.
        QTest::newRow("step 4 missing") << QByteArray("[Curve]\nDuration001=1\nDuration002=2\nDuration003=3\n"
                                                      "Duration005=5\n")
                                        << 5 << "1 2 3 -1 5";
        QTest::newRow("only step 1") << QByteArray("[Curve]\nDuration001=7\n") << 1 << "7";
        // With no Duration key at all the read still yields two steps, both with duration -1.
        QTest::newRow("no curve keys") << QByteArray("[Timing]\nOn001=1\n") << 2 << "-1 -1";
        // Steps 2 and 3 have a negative and an unreadable duration and are not counted, leaving
        // one step.
        QTest::newRow("negative and junk durations") << QByteArray("[Curve]\nDuration001=5\nDuration002=-4\n"
                                                                   "Duration003=x\n")
                                                     << 1 << "5";
        QTest::newRow("crlf") << QByteArray("[Curve]\r\nDuration001=5\r\nDuration002=6\r\n") << 2 << "5 6";
        // Duration999 alone makes 999 steps; the durations are not listed, so only the count is
        // checked.
        QTest::newRow("step 999") << QByteArray("[Curve]\nDuration999=0\n") << 999 << "";
        // Blanks and tabs around the key, the "=" and the number are dropped, and the leading
        // zeros of 0030 read as 30.
        QTest::newRow("blanks around = and numbers")
            << QByteArray("[Curve]\nDuration001 = 10\n Duration002\t=\t20 \nDuration003= 0030\n") << 3 << "10 20 30";
        // A CR ending the last line, or extra CRs before an LF, does not become part of the value.
        QTest::newRow("last line ends in cr") << QByteArray("[Curve]\nDuration001=4\nDuration002=9\r") << 2 << "4 9";
        QTest::newRow("stray crs") << QByteArray("[Curve]\r\nDuration001=4\r\r\nDuration002=9\r\r\n") << 2 << "4 9";
    }
    void loadRules()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, steps);
        QFETCH(QString, durations);
        // Parses the bytes in memory and reads the records from that document, with no file
        // involved.
        const ProgramRecords p = ProgramFormat::read(IniDocument::parse(text));
        QCOMPARE(int(p.CurveSteps.size()), steps);
        if (!durations.isEmpty()) {
            QStringList seen;
            for (const CurveStep &s : p.CurveSteps)
                seen << QString::number(s.Duration);
            QCOMPARE(seen.join(' '), durations);
        }
        // Missing keys take the defaults.
        for (const CurveStep &s : p.CurveSteps) {
            // A duration of -1 marks a step made up for a missing key; its volt and amp must then
            // hold -0.001.
            if (s.Duration == -1) {
                QCOMPARE(s.Volt, -0.001);
                QCOMPARE(s.Amp, -0.001);
            }
        }
        // No row mentions channel 8, so it shows the defaults a read gives missing timing keys: -1
        // and inactive.
        QCOMPARE(p.TimingChannels[7].OnTime, -1);
        QCOMPARE(p.TimingChannels[7].Total, -1);
        QCOMPARE(p.TimingChannels[7].Blink, -1);
        QVERIFY(!p.TimingChannels[7].Active);
    }

    // A program file edited by hand: blanks around "=" and around the
    // numbers, and a last line ending in a CR. It loads as written; a save of
    // what was read writes each key once and reads back the same program.
    void handEditedFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("hand.time");
        // The text has blanks and a tab around "=", a trailing blank after a number, no Blink001
        // key, and a last line ended by a lone CR.
        QVERIFY(WriteFileBytes(path, "[Timing]\n"
                                     "On001 = 5\n"
                                     "Off001 = 7 \n"
                                     "Active001 = 1\n"
                                     "Runtime001\t=\t60\n"
                                     "[Curve]\n"
                                     "Duration001 = 10\n"
                                     "Volt001 = 1500\n"
                                     "Ampe001 = -250\n"
                                     "Duration002=20\r"));
        const auto loaded = ProgramFiles::load(path);
        QVERIFY2(loaded.ok, qPrintable(loaded.error));
        const ProgramRecords &p = loaded.program;
        QCOMPARE(p.TimingChannels[0].OnTime, 5);
        QCOMPARE(p.TimingChannels[0].OffTime, 7);
        QVERIFY(p.TimingChannels[0].Active);
        QCOMPARE(p.TimingChannels[0].Total, 60);
        QCOMPARE(p.CurveSteps.size(), size_t(2));
        QCOMPARE(p.CurveSteps[0].Duration, 10);
        // Volt001=1500 and Ampe001=-250 are thousandths, read as 1.5 V and -0.25 A.
        QCOMPARE(p.CurveSteps[0].Volt, 1.5);
        QCOMPARE(p.CurveSteps[0].Amp, -0.25);
        QCOMPARE(p.CurveSteps[1].Duration, 20);

        QString error;
        QVERIFY2(ProgramFiles::save(path, p, &error), qPrintable(error));
        const QByteArray saved = ReadFileBytes(path);
        // Each key must start exactly one line: the save rewrites the hand-written line in place
        // instead of adding an unspaced copy.
        for (const char *key : {"On001", "Off001", "Active001", "Runtime001", "Duration001", "Duration002"})
            QVERIFY2(saved.count("\n" + QByteArray(key)) == 1, key);
        QVERIFY(saved.contains("\nOn001 = 5\n"));   // an unchanged line stays as the user wrote it
        const auto again = ProgramFiles::load(path);
        QVERIFY(again.ok);
        QCOMPARE(again.program.TimingChannels[0].OffTime, 7);
        QCOMPARE(again.program.CurveSteps.size(), size_t(2));
        QCOMPARE(again.program.CurveSteps[1].Duration, 20);
        QCOMPARE(again.program.CurveSteps[0].Amp, -0.25);
    }

    // A file that is no program is refused, never loaded as an empty one.
    void refusals()
    {
        QTemporaryDir dir;
        // Four paths, none a program: an INI file with only a [Device] section, an empty file, a
        // folder with a program name, and a file that does not exist.
        QVERIFY(WriteFileBytes(dir.filePath("settings.ini"), "[Device]\nPort=5025\n"));
        QVERIFY(WriteFileBytes(dir.filePath("empty.time"), ""));
        QVERIFY(QDir().mkpath(dir.filePath("folder.time")));
        for (const char *name : {"settings.ini", "empty.time", "folder.time", "missing.time"}) {
            const auto r = ProgramFiles::load(dir.filePath(name));
            QVERIFY2(!r.ok, name);
            // The refusal starts with "Program not loaded" and ends with the file name, so the
            // user sees which file was refused.
            QVERIFY(r.error.startsWith("Program not loaded"));
            QVERIFY(r.error.endsWith(name));
        }
        // Saving over a file that cannot be read is refused.
        QString error;
        // folder.time is a folder, so it cannot be read as an existing file and the save stops
        // before writing.
        QVERIFY(!ProgramFiles::save(dir.filePath("folder.time"), sample(), &error));
        QVERIFY(error.contains("could not be read"));
    }

    // Other sections stay; [Curve] is written again, so steps beyond the
    // program disappear; unknown [Timing] keys stay.
    void saveIntoExistingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("p.time");
        // The file holds a leading comment, a [Notes] value containing ";", an unknown Mine key in
        // [Timing], and a sixth curve step the program does not have.
        QVERIFY(WriteFileBytes(path, "; my program\n[Notes]\ntext=keep; me\n[Timing]\nOn001=9\nMine=1\n"
                                     "[Curve]\nDuration001=1\nDuration006=6\nVolt006=1\n"));
        QString error;
        ProgramRecords p = sample();
        // One curve step only, so step 6 of the file has no counterpart in the program.
        p.CurveSteps.resize(1);
        QVERIFY(ProgramFiles::save(path, p, &error));
        const IniDocument doc = IniDocument::parse(ReadFileBytes(path));
        // The comment, the [Notes] value with its ";" and Mine=1 stay where they were; On001 is
        // updated in its own line and keys the file lacked, such as Off001, follow the existing
        // ones.
        QVERIFY(ReadFileBytes(path).startsWith(
            "; my program\n[Notes]\ntext=keep; me\n[Timing]\nOn001=5\nMine=1\nOff001=5\n"));
        // [Curve] now holds step 1's three keys only; Duration006 and Volt006 are gone.
        QCOMPARE(doc.keys("Curve"), (QStringList{"Duration001", "Volt001", "Ampe001"}));
        QCOMPARE(ProgramFiles::load(path).program.CurveSteps.size(), size_t(1));
    }

    void extension_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("path");
        // A name without extension gets ".time"; ".time" in any case stays; other extensions, even
        // ".timex", keep their text and get ".time" after it; a dot in a folder name does not
        // count.
        QTest::newRow("none") << "/d/test"
                              << "/d/test.time";
        QTest::newRow("time") << "/d/test.time"
                              << "/d/test.time";
        QTest::newRow("Time") << "/d/test.Time"
                              << "/d/test.Time";
        QTest::newRow("txt") << "/d/test.txt"
                             << "/d/test.txt.time";
        QTest::newRow("dot in folder") << "/d.time/test"
                                       << "/d.time/test.time";
        QTest::newRow("timex") << "/d/test.timex"
                               << "/d/test.timex.time";
    }
    void extension()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, path);
        QCOMPARE(ProgramFiles::withTimeExtension(chosen), path);
    }

    void texts()
    {
        // FilterText is the pipe-separated form; dialogFilter turns each name and pattern pair
        // into "name (pattern)" joined by ";;", with *.* becoming *.
        QCOMPARE(QString(ProgramFiles::FilterText), QStringLiteral("timing|*.time|all files|*.*"));
        QCOMPARE(ProgramFiles::dialogFilter(), QStringLiteral("timing (*.time);;all files (*)"));
        // The default file is the data folder, given with its trailing slash, followed by
        // Default.time.
        QCOMPARE(ProgramFiles::defaultProgramFile("/data/"), QStringLiteral("/data/Default.time"));
        QCOMPARE(ProgramFileActions::overwriteQuestion("/d/t.time"),
                 QStringLiteral("Do you want to overwrite existing file?\n\n/d/t.time"));
    }

    // The first save writes DataDir + Default.time; Save as takes a new name
    // only after Yes; after No, Save writes the earlier file.
    void saveAndSaveAs()
    {
        QTemporaryDir dir;
        // The data folder path ends in a slash and is joined directly with file names.
        const QString data = dir.filePath("data/");
        RecordingHost host;
        ProgramEngine engine(host);
        QVERIFY(engine.replaceProgram(sample()));
        Dialogs d;
        ProgramFileActions files(engine, data, d.hooks());
        // Before any load or save the program file is Default.time in the data folder.
        QCOMPARE(files.programFile(), data + "Default.time");

        QVERIFY(files.save());
        QCOMPARE(ReadFileBytes(data + "Default.time"), sampleText());
        // Status texts begin with a space and name only the file, not its folder.
        QCOMPARE(d.statuses.last(), QStringLiteral(" Saved profile: Default.time"));
        // A plain Save does not start a new log file.
        QCOMPARE(d.logFiles, 0);

        // The picker returns a name without extension; Save as adds ".time".
        d.save = dir.filePath("test");
        QVERIFY(files.saveAs());
        const QString test = dir.filePath("test.time");
        QCOMPARE(files.programFile(), test);
        QCOMPARE(d.name, QStringLiteral("test.time"));
        // Save as shows " Aborted " and then the saved status once the file is written, so a
        // cancel or a failure leaves " Aborted " as the last status.
        QCOMPARE(d.statuses.mid(d.statuses.size() - 2), (QStringList{" Aborted ", " Saved profile: test.time"}));
        // Taking a new name starts a new log file; test.time did not exist yet, so no question was
        // asked.
        QCOMPARE(d.logFiles, 1);
        QVERIFY(d.questions.isEmpty());

        // Back to Default.time, then Save as test again: the question, No.
        files.setProgramFile(data + "Default.time");
        d.name.clear();
        // test.time now exists with distinct content, so any overwrite would show.
        QVERIFY(WriteFileBytes(test, "[Curve]\nDuration001=99\n"));
        QVERIFY(!files.saveAs());
        // One question, titled "Warning - file exists!", whose text is overwriteQuestion of the
        // full path.
        QCOMPARE(d.questions, QStringList{"Warning - file exists!|Do you want to overwrite existing file?\n\n" + test});
        QCOMPARE(d.statuses.last(), QStringLiteral(" Aborted "));
        // After No the program file, the shown name and the log count are unchanged, and test.time
        // keeps its bytes.
        QCOMPARE(files.programFile(), data + "Default.time");
        QCOMPARE(ReadFileBytes(test), QByteArray("[Curve]\nDuration001=99\n"));
        QVERIFY(d.name.isEmpty());
        QCOMPARE(d.logFiles, 1);

        // The next Save writes Default.time, not test.time.
        engine.setCurveCell(1, 2, "8");
        QVERIFY(files.save());
        QCOMPARE(ReadFileBytes(test), QByteArray("[Curve]\nDuration001=99\n"));
        QCOMPARE(ProgramFiles::load(data + "Default.time").program.CurveSteps[0].Duration, 8);

        // Yes overwrites and takes the name.
        d.yes = true;
        // With Yes the existing test.time is overwritten and becomes the program file.
        QVERIFY(files.saveAs());
        QCOMPARE(files.programFile(), test);
        QCOMPARE(ProgramFiles::load(test).program.CurveSteps[0].Duration, 8);

        // Cancelled: " Aborted ", nothing else.
        d.save.clear();
        QVERIFY(!files.saveAs());
        QCOMPARE(d.statuses.last(), QStringLiteral(" Aborted "));
        QVERIFY(d.errors.isEmpty());
    }

    void saveFailures()
    {
        QTemporaryDir dir;
        RecordingHost host;
        ProgramEngine engine(host);
        QVERIFY(engine.replaceProgram(sample()));
        Dialogs d;
        // The data folder is the temporary folder with a trailing slash.
        ProgramFileActions files(engine, dir.path() + "/", d.hooks());

        // A row whose V and A are not filled in stops the save.
        QVERIFY(engine.appendStep());
        QVERIFY(!files.save());
        QCOMPARE(d.errors.size(), 1);
        QVERIFY(d.errors.last().contains("not a valid floating point value"));
        QVERIFY(d.statuses.isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath("Default.time")));
        d.save = dir.filePath("x");
        // Save as refuses the same program, leaves " Aborted " and writes no x.time.
        QVERIFY(!files.saveAs());
        QCOMPARE(d.statuses.last(), QStringLiteral(" Aborted "));
        QVERIFY(!QFileInfo::exists(dir.filePath("x.time")));
        // Removing step 4 makes the program valid again for the cases below.
        QVERIFY(engine.deleteStep(4));

        // A folder that does not exist: reported, status unchanged, the name
        // not taken.
        files.setProgramFile(dir.filePath("no/such/p.time"));
        QVERIFY(!files.save());
        QVERIFY(d.errors.last().startsWith("Program not saved: "));
        // The last status is still the " Aborted " from the Save as above; the failed Save adds
        // none.
        QCOMPARE(d.statuses.last(), QStringLiteral(" Aborted "));
        d.save = dir.filePath("nowhere/q");
        QVERIFY(!files.saveAs());
        // The failed Save as keeps the earlier program file.
        QCOMPARE(files.programFile(), dir.filePath("no/such/p.time"));
    }

    void loadProgram()
    {
        QTemporaryDir dir;
        RecordingHost host;
        // The output is on before the load, so the effect of the tick after loading can be seen.
        host.outputToggle = true;
        ProgramEngine engine(host);
        Dialogs d;
        ProgramFileActions files(engine, dir.filePath("data/"), d.hooks());
        const QString before = files.programFile();

        // open is empty, so the picker counts as cancelled: load returns false and reports no
        // error.
        QVERIFY(!files.load());   // cancelled
        QVERIFY(d.errors.isEmpty());

        QVERIFY(WriteFileBytes(dir.filePath("s.ini"), "[Device]\nPort=1\n"));
        d.open = dir.filePath("s.ini");
        // The settings file is refused: one error, the program file and the engine's step count
        // unchanged, no status.
        QVERIFY(!files.load());
        QCOMPARE(d.errors.size(), 1);
        QCOMPARE(files.programFile(), before);
        QCOMPARE(engine.stepCount(), ProgramEngine::DesignSteps);
        QVERIFY(d.statuses.isEmpty());

        QVERIFY(WriteFileBytes(dir.filePath("p.time"), sampleText()));
        d.open = dir.filePath("p.time");
        // A good load sets the program file and name, shows the loaded status, starts one new log
        // file, switches once to the curve page, creates the data folder and puts the three steps
        // into the engine.
        QVERIFY(files.load());
        QCOMPARE(files.programFile(), dir.filePath("p.time"));
        QCOMPARE(d.name, QStringLiteral("p.time"));
        QCOMPARE(d.statuses.last(), QStringLiteral(" Loaded profile: p.time"));
        QCOMPARE(d.logFiles, 1);
        QCOMPARE(d.curvePage, 1);
        QVERIFY(QFileInfo(dir.filePath("data")).isDir());
        QCOMPARE(engine.stepCount(), 3);
        QCOMPARE(engine.channel(1).Total, 3725);
        // The tick ran: stopped with the output on, the output goes off.
        QVERIFY(!host.outputToggle);
        // The total time text drops the seconds once hours appear.
        QCOMPARE(host.totalTime, QStringLiteral("1h 2m"));
    }

    // Saved mid-run, the totals are the records' totals, not what is left.
    void savedMidRun()
    {
        QTemporaryDir dir;
        RecordingHost host;
        ProgramEngine engine(host);
        QVERIFY(engine.replaceProgram(sample()));
        // restart and ten ticks at clocks 1 to 10 leave channel 1 with 10 seconds counted.
        engine.restart();
        for (int t = 1; t <= 10; ++t) {
            host.clock = t;
            engine.tick();
        }
        QCOMPARE(engine.channel(1).Counted, 10);
        QString error;
        // records() gives the stored values, so Runtime001 and Duration002 are still 3725 rather
        // than what remains.
        QVERIFY(ProgramFiles::save(dir.filePath("r.time"), engine.records(), &error));
        const IniDocument doc = IniDocument::parse(ReadFileBytes(dir.filePath("r.time")));
        QCOMPARE(*doc.value("Timing", "Runtime001"), QStringLiteral("3725"));
        QCOMPARE(*doc.value("Curve", "Duration002"), QStringLiteral("3725"));
    }
};

// These tests need no widgets, so the main creates no GUI application.
QTEST_GUILESS_MAIN(TestProgramFile)
#include "tst_program_file.moc"
