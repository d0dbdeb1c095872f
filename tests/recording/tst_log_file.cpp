// The log file: date-time texts, the header and data lines of a known
// interval, and the line writer against a temporary folder (created file,
// appended file, refused lines, failures that keep the accumulators).
#include "recording/graph_renderer.h"
#include "recording/log_file.h"
#include "recording/measurement_file.h"

#include "recording_support.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

class TstLogFile : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this slot before every test function, so each test starts from the state
    // ResetSharedState sets and not from what an earlier test left behind.
    void init() { ResetSharedState(); }
    void dateTimeText_data();
    void dateTimeText();
    void stamp();
    void timeOfDay();
    void dataLineOfKnownInterval();
    void dataLineEdges_data();
    void dataLineEdges();
    void header();
    void lineRule_data();
    void lineRule();
    void closingLine_data();
    void closingLine();
    void createThenAppend();
    void existingFileGetsNoHeader();
    void failureKeepsAccumulators_data();
    void failureKeepsAccumulators();
};

void TstLogFile::dateTimeText_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<QString>("text");
    // Day and month carry no leading zero and the year has two digits, while hours, minutes and
    // seconds are zero-padded: 5 March 2024 14:07:09 gives "5-3-24 14:07:09".
    QTest::newRow("example") << MakeDateTime(2024, 3, 5, 14, 7, 9) << "5-3-24 14:07:09";
    // Exactly midnight prints the date alone, but one millisecond-free second later the time is
    // printed again, as the next row shows.
    QTest::newRow("midnight: no time") << MakeDateTime(2024, 3, 5) << "5-3-24";
    QTest::newRow("one second past midnight") << MakeDateTime(2024, 12, 31, 0, 0, 1) << "31-12-24 00:00:01";
    QTest::newRow("year 2000") << MakeDateTime(2000, 1, 1, 23, 59, 59) << "1-1-00 23:59:59";
    // The 999 ms are dropped rather than rounded, so the text stays at 14:07:09 instead of moving
    // to 14:07:10.
    QTest::newRow("milliseconds cut") << MakeDateTime(2024, 3, 5, 14, 7, 9, 999) << "5-3-24 14:07:09";
}

void TstLogFile::dateTimeText()
{
    QFETCH(double, t);
    QFETCH(QString, text);
    QCOMPARE(FileDateTimeText(t), text);
}

void TstLogFile::stamp()
{
    // The stamp pads every part to full width with a four-digit year, and LogFileName puts it
    // under "data/" of the given folder (which already ends with a slash) with ".txt" appended.
    QCOMPARE(LogFileStamp(MakeDateTime(2024, 3, 5, 14, 7, 9)), QStringLiteral("2024-03-05_14-07-09"));
    QCOMPARE(LogFileName(QStringLiteral("/d/"), MakeDateTime(2024, 3, 5, 14, 7, 9)),
             QStringLiteral("/d/data/2024-03-05_14-07-09.txt"));
}

// The time of day that the log, the measurement files and the graph share:
// before 30-12-1899 as well, and at the far ends of the doubles.
void TstLogFile::timeOfDay()
{
    // One millisecond as a fraction of a day, the unit of the date-time doubles these functions
    // take.
    const double ms = 1.0 / 86400000.0;
    QCOMPARE(DateTimeMs(2.5 * ms), 2.0);   // halves to even
    // A NaN time gives 0 ms rather than an undefined conversion.
    QCOMPARE(DateTimeMs(std::numeric_limits<double>::quiet_NaN()), 0.0);
    // MsOfDay wraps negative inputs into 0..86399999, so one millisecond before midnight is the
    // last millisecond of the previous day, not -1.
    QCOMPARE(MsOfDay(-1.0), std::int64_t(86399999));
    QCOMPARE(MsOfDay(86400000.0), std::int64_t(0));
    // Three whole days back plus 5 ms leaves 5: whole days are removed in both directions.
    QCOMPARE(MsOfDay(-86400000.0 * 3 + 5), std::int64_t(5));
    QCOMPARE(MsOfDay(std::numeric_limits<double>::infinity()), std::int64_t(0));
    // One millisecond before the day-zero midnight steps the date back a day to 29-12-1899 instead
    // of truncating towards zero; the three formats agree on it.
    QCOMPARE(GraphTimeText(-ms), QStringLiteral("23:59:59.999"));
    QCOMPARE(FileDateTimeText(-ms), QStringLiteral("29-12-99 23:59:59"));
    QCOMPARE(MeasurementFileStamp(-ms), QStringLiteral("1899-12-29_23-59-59_999"));
    // t x 86400000 is no longer a finite number: midnight.
    const double last = std::numeric_limits<double>::max();
    QCOMPARE(GraphTimeText(last), QStringLiteral("00:00:00.000"));
    QVERIFY(MeasurementFileStamp(last).endsWith(QStringLiteral("_000")));
    QCOMPARE(GraphTimeText(-last), QStringLiteral("00:00:00.000"));
}

void TstLogFile::dataLineOfKnownInterval()
{
    LogInterval iv;
    // Each add feeds one sample of volts, amps and a pattern into the running extremes, sums and
    // count.
    iv.add(12.0, 1.5, 0x03);
    iv.add(12.5, 0.5, 0x03);
    iv.add(11.0, 1.0, 0xA5);
    QCOMPARE(iv.Count, 3);
    // Flags keeps only the latest pattern, moved up 16 bits: 0xA5 replaces the earlier 0x03 and
    // gives 0xA50000, not an OR of all three.
    QCOMPARE(iv.Flags, 0xA50000);
    // Fields are max, mean and min for volts, then amps, each with two decimals. Mean V is (12 +
    // 12.5 + 11) / 3 = 11.833, shown as 11.83. Mean A is (1.5 + 0.5 + 1.0) / 3 = 1.00. The flags
    // are printed in hex without "0x".
    QCOMPARE(LogDataLine(MakeDateTime(2024, 3, 5, 14, 7, 9), iv),
             QStringLiteral("5-3-24 14:07:09\t12.50\t11.83\t11.00\t1.50\t1.00\t0.50\tA50000\n"));
}

void TstLogFile::dataLineEdges_data()
{
    QTest::addColumn<QList<double>>("volts");
    QTest::addColumn<QList<double>>("amps");
    QTest::addColumn<QString>("fields");   // the line without the date-time and flags

    // With no samples, the extremes are still their start values ±1e14 and the mean field is a
    // fixed "-", so a zero count is never divided by.
    QTest::newRow("no measurement: start values, fixed mean text")
        << QList<double>{} << QList<double>{}
        << "-100000000000000.00\t-\t100000000000000.00\t-100000000000000.00\t-\t100000000000000.00";
    QTest::newRow("all currents zero") << QList<double>{5.0, 5.0} << QList<double>{0.0, 0.0}
                                       << "5.00\t5.00\t5.00\t0.00\t0.00\t0.00";
    // A single sink sample is max, mean and min at once; -2.345 appears as -2.35 with two
    // decimals.
    QTest::newRow("negative sink current")
        << QList<double>{24.0} << QList<double>{-2.345} << "24.00\t24.00\t24.00\t-2.35\t-2.35\t-2.35";
}

void TstLogFile::dataLineEdges()
{
    QFETCH(QList<double>, volts);
    QFETCH(QList<double>, amps);
    QFETCH(QString, fields);
    LogInterval iv;
    // Each row must give as many amps as volts. The pattern is 0, so the flag field is a bare "0".
    for (int i = 0; i < volts.size(); ++i)
        iv.add(volts[i], amps[i], 0);
    const QString line = LogDataLine(MakeDateTime(2024, 3, 5, 1, 2, 3), iv);
    QCOMPARE(line, QStringLiteral("5-3-24 01:02:03\t") + fields + QStringLiteral("\t0\n"));
    // Checked separately because the empty row would otherwise be where a 0/0 mean could print as
    // nan.
    QVERIFY(!line.contains(QStringLiteral("nan")));
}

void TstLogFile::header()
{
    // The aggregate's order is file, title, IP address, IDN and PUD, which is also the order of
    // the header lines.
    LogHeaderInfo info{QStringLiteral("/home/u/Default.time"), QStringLiteral("Bench 2"), QStringLiteral("127.0.0.1"),
                       QStringLiteral("DUVAV,PSC-ETH 60-10,1234,1.0"), QStringLiteral("lab")};
    QCOMPARE(LogHeaderText(info), QStringLiteral("# File: \t/home/u/Default.time\n"
                                                 "# Title: \tBench 2\n"
                                                 "# IP Address: \t127.0.0.1\n"
                                                 "# PSU IDN: \tDUVAV,PSC-ETH 60-10,1234,1.0\n"
                                                 "# PSU PUD: \tlab\n"
                                                 "# date time\tmax V\tmean V\tmin V\tmax A\tmean A\tmin A\tflag\n"));
}

// Which calls write: the clock, the second of the last line and a forced line.
void TstLogFile::lineRule_data()
{
    QTest::addColumn<qint64>("last");
    QTest::addColumn<qint64>("run");
    QTest::addColumn<bool>("forced");
    QTest::addColumn<bool>("writes");
    QTest::addColumn<qint64>("lastAfter");

    // The rows show the rule. A plain call writes only when run differs from lastLogSecond. A
    // forced call in a new second only records that second, and a second forced call in the same
    // second writes. A run that goes back to 0 counts as a new second and writes.
    QTest::newRow("clock at 0 since start") << qint64(0) << qint64(0) << false << false << qint64(0);
    QTest::newRow("double-click at 0") << qint64(0) << qint64(0) << true << true << qint64(0);
    QTest::newRow("360 s") << qint64(0) << qint64(360) << false << true << qint64(360);
    QTest::newRow("second tick of the same second") << qint64(360) << qint64(360) << false << false << qint64(360);
    QTest::newRow("double-click one second after a line") << qint64(360) << qint64(361) << true << false << qint64(361);
    QTest::newRow("second double-click in that second") << qint64(361) << qint64(361) << true << true << qint64(361);
    QTest::newRow("restart to 0 after a line at 360") << qint64(360) << qint64(0) << false << true << qint64(0);
}

void TstLogFile::lineRule()
{
    QFETCH(qint64, last);
    QFETCH(qint64, run);
    QFETCH(bool, forced);
    QFETCH(bool, writes);
    QFETCH(qint64, lastAfter);
    QTemporaryDir dir;
    LogFile log;
    // The second of the previous line is set directly, so each row starts from its own history.
    log.lastLogSecond = last;
    LogFile::Context ctx;
    ctx.dataDir = dir.path() + QLatin1Char('/');
    ctx.logFileTime = MakeDateTime(2024, 3, 5, 14, 7, 9);
    ctx.now = MakeDateTime(2024, 3, 5, 14, 13, 9);
    const LogLineOutcome out = forced ? log.forceLine(run, ctx) : log.writeLine(run, ctx);
    // Any outcome other than Skipped counts as a write; in a fresh temporary folder it is Created.
    QCOMPARE(out.kind != LogLineOutcome::Skipped, writes);
    QCOMPARE(log.lastLogSecond, lastAfter);
    // The file is named from logFileTime (14:07:09), not from the time of the line (14:13:09).
    QCOMPARE(QFile::exists(ctx.dataDir + QStringLiteral("data/2024-03-05_14-07-09.txt")), writes);
    // Lines fall due at second 0 and at 720, but not at 361.
    QVERIFY(LogFile::lineDue(0) && LogFile::lineDue(720) && !LogFile::lineDue(361));
}

// The program's end writes the interval whatever the second, but only an
// interval that holds a measurement.
void TstLogFile::closingLine_data()
{
    QTest::addColumn<qint64>("last");
    QTest::addColumn<qint64>("run");
    QTest::addColumn<int>("measurements");
    QTest::addColumn<bool>("writes");
    QTest::addColumn<qint64>("lastAfter");

    // A closing line ignores the second rule: with samples present it writes even in the second of
    // the last line, and it moves lastLogSecond to run.
    QTest::newRow("clock at 0 since start") << qint64(0) << qint64(0) << 2 << true << qint64(0);
    QTest::newRow("the second of the last line") << qint64(360) << qint64(360) << 2 << true << qint64(360);
    QTest::newRow("between lines") << qint64(360) << qint64(500) << 1 << true << qint64(500);
    QTest::newRow("nothing measured") << qint64(360) << qint64(500) << 0 << false << qint64(360);
}

void TstLogFile::closingLine()
{
    QFETCH(qint64, last);
    QFETCH(qint64, run);
    QFETCH(int, measurements);
    QFETCH(bool, writes);
    QFETCH(qint64, lastAfter);
    QTemporaryDir dir;
    LogFile log;
    log.lastLogSecond = last;
    for (int i = 0; i < measurements; ++i)
        log.interval.add(12.0 + i, 0.5 * (i + 1), 3);
    LogFile::Context ctx;
    ctx.dataDir = dir.path() + QLatin1Char('/');
    ctx.logFileTime = MakeDateTime(2024, 3, 5, 14, 7, 9);
    ctx.now = MakeDateTime(2024, 3, 5, 14, 13, 9);
    const LogLineOutcome out = log.closingLine(run, ctx);
    // The folder is fresh, so any write creates the file, and the header comes before the line.
    QCOMPARE(out.kind, writes ? LogLineOutcome::Created : LogLineOutcome::Skipped);
    QCOMPARE(log.lastLogSecond, lastAfter);
    const QByteArray file = ReadFileBytes(ctx.dataDir + QStringLiteral("data/2024-03-05_14-07-09.txt"));
    if (!writes) {
        // With nothing measured no file is written, and the test expects reading the absent path
        // to give no bytes.
        QVERIFY(file.isEmpty());
        return;
    }
    const QByteArray line = measurements == 2 ? "5-3-24 14:13:09\t13.00\t12.50\t12.00\t1.00\t0.75\t0.50\t30000\n"
                                              : "5-3-24 14:13:09\t12.00\t12.00\t12.00\t0.50\t0.50\t0.50\t30000\n";
    QVERIFY2(file.endsWith("min A\tflag\n" + line), file.constData());
    // A successful write empties the interval for the next one.
    QCOMPARE(log.interval.Count, 0);
}

void TstLogFile::createThenAppend()
{
    QTemporaryDir dir;
    LogFile log;
    LogFile::Context ctx;
    ctx.dataDir = dir.path() + QLatin1Char('/');
    ctx.logFileTime = MakeDateTime(2024, 3, 5, 14, 7, 9);
    // An empty title still produces its header line, as "# Title: \t" with nothing after the tab.
    ctx.header = {QStringLiteral("/p/Default.time"), QString(), QStringLiteral("127.0.0.1"), QStringLiteral("IDN"),
                  QStringLiteral("PUD")};

    log.interval.add(10.0, 1.0, 1);
    log.interval.add(20.0, 3.0, 1);
    ctx.now = MakeDateTime(2024, 3, 5, 14, 13, 9);
    LogLineOutcome out = log.writeLine(360, ctx);
    QCOMPARE(out.kind, LogLineOutcome::Created);
    QCOMPARE(LogCreatedNotice(out.fileName),
             QStringLiteral("Log to file: ") + ctx.dataDir + QStringLiteral("data/2024-03-05_14-07-09.txt"));
    // Reset after the successful write, the flags kept.
    QCOMPARE(log.interval.Count, 0);
    // After the reset, the extremes return to their start values ±1e14 so that the next sample
    // replaces them. Flags stays at the last pattern, 1 << 16.
    QCOMPARE(log.interval.VMax, -1e14);
    QCOMPARE(log.interval.AMin, 1e14);
    QCOMPARE(log.interval.Flags, 0x10000);

    log.interval.add(30.0, 0.25, 2);
    ctx.now = MakeDateTime(2024, 3, 5, 14, 19, 9);
    // Second 720 is due and differs from 360, and the file now exists, so the line is appended
    // without a second header.
    out = log.writeLine(720, ctx);
    QCOMPARE(out.kind, LogLineOutcome::Appended);

    // First line: (10 + 20) / 2 = 15.00 V and (1 + 3) / 2 = 2.00 A; the second line holds only the
    // 30 V, 0.25 A sample with pattern 2.
    QCOMPARE(ReadFileBytes(out.fileName),
             QByteArray("# File: \t/p/Default.time\n"
                        "# Title: \t\n"
                        "# IP Address: \t127.0.0.1\n"
                        "# PSU IDN: \tIDN\n"
                        "# PSU PUD: \tPUD\n"
                        "# date time\tmax V\tmean V\tmin V\tmax A\tmean A\tmin A\tflag\n"
                        "5-3-24 14:13:09\t20.00\t15.00\t10.00\t3.00\t2.00\t1.00\t10000\n"
                        "5-3-24 14:19:09\t30.00\t30.00\t30.00\t0.25\t0.25\t0.25\t20000\n"));
}

void TstLogFile::existingFileGetsNoHeader()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("data")));
    const QString name = dir.path() + QStringLiteral("/data/2024-03-05_14-07-09.txt");
    // A file left from an earlier run already holds the name built from logFileTime.
    QVERIFY(WriteFileBytes(name, "earlier line\n"));
    LogFile log;
    LogFile::Context ctx;
    ctx.dataDir = dir.path() + QLatin1Char('/');
    ctx.logFileTime = MakeDateTime(2024, 3, 5, 14, 7, 9);
    ctx.now = MakeDateTime(2024, 3, 5, 14, 7, 10);
    log.interval.add(1.0, 2.0, 0);
    // A fresh LogFile's forced call at second 0 writes at once, like the "double-click at 0" row.
    // Because the file exists, it is Appended and no header is added before the line.
    QCOMPARE(log.forceLine(0, ctx).kind, LogLineOutcome::Appended);
    QCOMPARE(ReadFileBytes(name), QByteArray("earlier line\n5-3-24 14:07:10\t1.00\t1.00\t1.00\t2.00\t2.00\t2.00\t0\n"));
}

// A folder that cannot be made and a file that cannot be opened: the line is
// lost, the second is not tried again, the accumulators keep growing.
void TstLogFile::failureKeepsAccumulators_data()
{
    QTest::addColumn<bool>("dataIsFile");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("reason");
    // Making "data" a plain file stops the folder from being made, so the creating open fails.
    // Making the log file's own path a folder lets the folder step succeed, so the appending open
    // fails.
    QTest::newRow("data is a file: creation fails") << true << "Error in file operation ReWrite: "
                                                    << "Not a directory";
    QTest::newRow("log file is a folder: append fails") << false << "Error in file operation APPEND: "
                                                        << "Is a directory";
}

void TstLogFile::failureKeepsAccumulators()
{
    QFETCH(bool, dataIsFile);
    QFETCH(QString, prefix);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString name = dir.path() + QStringLiteral("/data/2024-03-05_14-07-09.txt");
    if (dataIsFile)
        QVERIFY(WriteFileBytes(dir.path() + QStringLiteral("/data"), "x"));
    else
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("data/2024-03-05_14-07-09.txt")));

    LogFile log;
    LogFile::Context ctx;
    ctx.dataDir = dir.path() + QLatin1Char('/');
    ctx.logFileTime = MakeDateTime(2024, 3, 5, 14, 7, 9);
    ctx.now = ctx.logFileTime;
    log.interval.add(5.0, 1.0, 0);
    LogLineOutcome out = log.writeLine(360, ctx);
    QCOMPARE(out.kind, LogLineOutcome::Failed);
    // The error text is the operation prefix, the reason, a newline and the full file name.
    QCOMPARE(out.error, prefix + reason + QLatin1Char('\n') + name);
    // The failed second is still recorded, so a later call in that second is skipped and not
    // retried.
    QCOMPARE(log.lastLogSecond, 360);
    QCOMPARE(log.interval.Count, 1);

    // The same second is not tried again; the next interval adds up.
    QCOMPARE(log.writeLine(360, ctx).kind, LogLineOutcome::Skipped);
    log.interval.add(7.0, 3.0, 0);
    out = log.writeLine(720, ctx);
    QCOMPARE(out.kind, LogLineOutcome::Failed);
    // The second sample joins the first: VMax 7 and VMin 5 come from both, and ASum is 1 + 3 = 4.
    QCOMPARE(log.interval.Count, 2);
    QCOMPARE(log.interval.VMax, 7.0);
    QCOMPARE(log.interval.VMin, 5.0);
    QCOMPARE(log.interval.ASum, 4.0);

    // Once the file can be written, the line covers both intervals.
    if (dataIsFile)
        QVERIFY(QFile::remove(dir.path() + QStringLiteral("/data")));
    else
        QVERIFY(QDir(name).removeRecursively());
    // Second 1080 differs from 720. The file path is now free, so the file is Created with the
    // header.
    out = log.writeLine(1080, ctx);
    QCOMPARE(out.kind, LogLineOutcome::Created);
    // The line covers both intervals: mean V (5 + 7) / 2 = 6.00, mean A (1 + 3) / 2 = 2.00. The
    // time is ctx.now, which equals logFileTime here.
    QVERIFY(ReadFileBytes(name).endsWith("5-3-24 14:07:09\t7.00\t6.00\t5.00\t3.00\t2.00\t1.00\t0\n"));
    QCOMPARE(log.interval.Count, 0);
}

// The tests run with a QCoreApplication, since nothing here opens a window.
QTEST_GUILESS_MAIN(TstLogFile)
#include "tst_log_file.moc"
