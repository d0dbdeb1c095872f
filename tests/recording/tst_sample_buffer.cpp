// The sample buffer and its flushes: the save decisions, the buffer's bounds
// and timing, and the recorder with its real writer threads writing into a
// temporary folder (exact files, several flushes, a writer that is held up,
// a full buffer, disconnection, failures, waiting for writers at exit).
#include "recording/log_file.h"
#include "recording/sample_buffer.h"

#include "recording_support.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// A recorder on a clock of its own, with every hook recorded.
struct Rig {
    QTemporaryDir dir;
    std::int64_t tick = 10'000'000;
    std::int64_t tick0 = 10'000'000;
    TDateTime base = MakeDateTime(2024, 3, 5, 14, 7, 9);
    bool connected = true;
    std::int32_t every = 0;
    QStringList logs, statuses, warnings;
    QList<MeasurementWriteResult> results;
    SaveTarget target;
    std::unique_ptr<MeasurementRecorder> rec;

    explicit Rig(std::int64_t appAgeMs = 60'000)
    {
        target.dataDir = dir.path() + QLatin1Char('/');
        target.windowTitle = QStringLiteral("Bench");
        target.idn = QStringLiteral("DUVAV,PSC-ETH 60-10,123456,2.1");
        target.pud = QStringLiteral("user data");
        target.serialText = QStringLiteral("123456");
        target.dirForSN = false;
        target.appStartTime = MakeDateTime(2024, 3, 5, 14, 0, 0, 123);
        MeasurementRecorder::Hooks h;
        h.connected = [this] { return connected; };
        h.saveMeasEvery = [this] { return every; };
        h.target = [this] { return target; };
        h.log = [this](const QString &t) { logs << t; };
        h.status = [this](const QString &t) { statuses << t; };
        h.warn = [this](const QString &t) { warnings << t; };
        h.tick = [this] { return tick; };
        h.now = [this] { return base + static_cast<double>(tick - tick0) / 86400000.0; };
        rec = std::make_unique<MeasurementRecorder>(h, tick - appAgeMs);
        QObject::connect(rec.get(), &MeasurementRecorder::batchDone,
                         [this](const MeasurementWriteResult &r) { results << r; });
    }
    QString fileName() const { return target.dataDir + QStringLiteral("Measured/2024-03-05_14-00-00_123.txt"); }
    // A pipe in the file's place: a writer blocks on it until it is read.
    bool fifoAsTheFile() const
    {
        return QDir().mkpath(target.dataDir + QStringLiteral("Measured"))
               && ::mkfifo(QFile::encodeName(fileName()).constData(), 0644) == 0;
    }
    void add(double volt = 12.0, double amp = 1.0, std::uint32_t status = 0, std::int64_t stepMs = 1000)
    {
        rec->AddMeasurementSample(status, volt, amp);
        tick += stepMs;
    }
    bool settle(int ms = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (rec->writerRunning() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return !rec->writerRunning();
    }
};

const QByteArray Header = "# Title: \tBench\n"
                          "# PSU IDN: \tDUVAV,PSC-ETH 60-10,123456,2.1\n"
                          "# PSU PUD: \tuser data\n"
                          "# date time\tVoltage V\tCurrent A\tFlag DEC\n";

int RowCount(const QByteArray &file)
{
    int n = 0;
    for (const QByteArray &line : file.split('\n'))
        if (!line.isEmpty() && !line.startsWith('#'))
            ++n;
    return n;
}

// Reads a FIFO until its writer closes it, on a thread of its own.
struct FifoReader {
    QByteArray data;
    std::thread thread;
    void start(const QString &path, int delayMs = 0)
    {
        thread = std::thread([this, path, delayMs] {
            if (delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
            if (fd < 0)
                return;
            char buf[65536];
            for (;;) {
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n <= 0)
                    break;
                data.append(buf, n);
            }
            ::close(fd);
        });
    }
    void join()
    {
        if (thread.joinable())
            thread.join();
    }
    ~FifoReader() { join(); }
};

}   // namespace

class TstSampleBuffer : public QObject
{
    Q_OBJECT
private slots:
    void init() { ResetSharedState(); }
    void decide_data();
    void decide();
    void statusText();
    void collectorTiming();
    void collectorBounds();
    void collectorSessionReady();
    void serialFolder_data();
    void serialFolder();
    void fileNames();
    void rows();
    void refusalsKeepSamples();
    void deadlineFlushWritesExactFile();
    void storedEqualsWrittenOverSeveralFlushes();
    void busyWriterFullBufferDropsAndCounts();
    void disconnectWritesRegardlessOfThresholds();
    void disconnectWaitsForRunningWriter();
    void sessionReadyDuringTheWaitDropsNothing();
    void disconnectWhileWriterStaysBusyQueuesTheSamples();
    void sessionReadyDropsLeftoversWithNotice();
    void unwritableFolderIsReported();
    void writerThatCannotStartKeepsSamples();
    void existingFileIsAppended();
    void serialFolderOfTheUnit();
    void waitForWritersAtExit();
};

void TstSampleBuffer::decide_data()
{
    QTest::addColumn<int>("every");
    QTest::addColumn<qint64>("age");
    QTest::addColumn<int>("lastIndex");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("code");

    QTest::newRow("all pass") << 10 << qint64(60000) << 5 << false << false << 1;
    QTest::newRow("files off") << -1 << qint64(60000) << 5 << false << false << -2;
    QTest::newRow("off beats busy and young") << -1 << qint64(0) << 0 << true << false << -2;
    QTest::newRow("51.839 s") << 0 << qint64(51839) << 5 << false << false << -3;
    QTest::newRow("51.84 s") << 0 << qint64(51840) << 5 << false << false << 1;
    QTest::newRow("young beats few") << 0 << qint64(1000) << 0 << false << false << -3;
    QTest::newRow("two samples") << 0 << qint64(60000) << 1 << false << false << -4;
    QTest::newRow("three samples") << 0 << qint64(60000) << 2 << false << false << 1;
    QTest::newRow("few beats busy") << 0 << qint64(60000) << 1 << true << false << -4;
    QTest::newRow("busy") << 0 << qint64(60000) << 2 << true << false << -1;
    QTest::newRow("forced: young, one sample") << 0 << qint64(10) << 0 << false << true << 1;
    QTest::newRow("forced: empty") << 0 << qint64(60000) << -1 << false << true << -4;
    QTest::newRow("forced: busy") << 0 << qint64(60000) << 3600 << true << true << -1;
    QTest::newRow("forced: files off") << -5 << qint64(60000) << 3600 << false << true << -2;
}

void TstSampleBuffer::decide()
{
    QFETCH(int, every);
    QFETCH(qint64, age);
    QFETCH(int, lastIndex);
    QFETCH(bool, busy);
    QFETCH(bool, force);
    QFETCH(int, code);
    QCOMPARE(DecideSave({every, age, lastIndex, busy, force}), code);
}

void TstSampleBuffer::statusText()
{
    QCOMPARE(MeasurementStatusText(-3), QStringLiteral(" Writing data to measurement file -3"));
    QCOMPARE(MeasurementStatusText(1), QStringLiteral(" Writing data to measurement file 1"));
}

void TstSampleBuffer::collectorTiming()
{
    SampleCollector c;
    const MeasurementSample s{20.0, 7, 1.0, 2.0};
    QCOMPARE(c.add(1'000'000, 10, s), SampleCollector::Admit::Stored);
    QCOMPARE(c.add(1'009'999, 10, s), SampleCollector::Admit::NotDue);
    QCOMPARE(c.add(1'010'000, 10, s), SampleCollector::Admit::Stored);
    // 0: every call; the largest interval does not overflow into "due".
    QCOMPARE(c.add(1'010'000, 0, s), SampleCollector::Admit::Stored);
    QCOMPARE(c.add(1'010'000 + 1'000'000'000, std::numeric_limits<std::int32_t>::max(), s),
             SampleCollector::Admit::NotDue);
    QVERIFY(!c.due(1'010'000 + 2'147'483'646'999LL, std::numeric_limits<std::int32_t>::max()));
    QVERIFY(c.due(1'010'000 + 2'147'483'647'000LL, std::numeric_limits<std::int32_t>::max()));
    QCOMPARE(c.size(), 3);
}

void TstSampleBuffer::collectorBounds()
{
    SampleCollector c;
    for (int i = 0; i < SampleCollector::Capacity; ++i) {
        QVERIFY(!c.full());
        QCOMPARE(c.add(1000 + i, 0, MeasurementSample{100.0 + i, 0, double(i), 0}), SampleCollector::Admit::Stored);
    }
    QVERIFY(c.full());
    QCOMPARE(c.lastIndex(), 3600);
    // No place left: dropped and counted, nothing stored past the end.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(c.add(9000 + i, 0, MeasurementSample{1e6, 0, -1, 0}), SampleCollector::Admit::Dropped);
    QCOMPARE(c.lastIndex(), 3600);
    QCOMPARE(c.droppedSinceTake(), 5);
    QCOMPARE(c.at(3600).Volt, 3600.0);

    const std::vector<MeasurementSample> all = c.take();
    QCOMPARE(int(all.size()), 3601);
    QCOMPARE(all.front().Volt, 0.0);
    QCOMPARE(all.back().Volt, 3600.0);
    QVERIFY(c.empty());
    QCOMPARE(c.droppedSinceTake(), 0);
    QCOMPARE(c.droppedTotal(), 5);
    QCOMPARE(c.storedTotal(), 3601);
}

void TstSampleBuffer::collectorSessionReady()
{
    SampleCollector c;
    c.add(5000, 0, MeasurementSample{20.0, 0, 1, 1});
    c.add(5001, 0, MeasurementSample{20.0, 0, 1, 1});
    QCOMPARE(c.sessionReady(100'000), 2);
    QVERIFY(c.empty());
    QCOMPARE(c.flushDeadline(), 166'000);
    QVERIFY(!c.deadlinePassed(166'000));
    QVERIFY(c.deadlinePassed(166'001));
    c.renewDeadline(200'000);
    QCOMPARE(c.flushDeadline(), 500'000);
}

void TstSampleBuffer::serialFolder_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("folder");
    QTest::newRow("number") << "123456"
                            << "123456";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("dot") << "."
                         << "";
    QTest::newRow("dot dot") << ".."
                             << "";
    QTest::newRow("dots") << "...."
                          << "";
    QTest::newRow("climbing") << "../../etc"
                              << "______etc";
    QTest::newRow("slash") << "SN/1"
                           << "SN_1";
    QTest::newRow("absolute") << "/tmp"
                              << "_tmp";
    QTest::newRow("dots inside") << "a..b"
                                 << "a__b";
    QTest::newRow("one dot inside") << "v1.2"
                                    << "v1.2";
    QTest::newRow("control characters") << QString::fromLatin1("a\nb\tc\x7f") + QChar(0) << "a_b_c__";
    QTest::newRow("C1 controls") << QStringLiteral("12\u008534\u009f") << "12_34_";
    QTest::newRow("right-to-left override") << QStringLiteral("12\u202e43") << "1243";
    QTest::newRow("zero-width and isolates") << QStringLiteral("\u200bA\u2066B\u2069\ufeff") << "AB";
    QTest::newRow("line separator") << QStringLiteral("A\u2028B") << "AB";
    QTest::newRow("only format characters") << QStringLiteral("\u202e\u200b") << "";
    QTest::newRow("format around dot dot") << QStringLiteral("\u202e..\u200b") << "";
    QTest::newRow("format inside dot dot") << QStringLiteral(".\u200b./x") << "___x";
    QTest::newRow("unpaired surrogate") << QStringLiteral("A") + QChar(0xD800) + QStringLiteral("B") << "AB";
    QTest::newRow("letters beyond the plane") << QStringLiteral("SN\U0001F600") << QStringLiteral("SN\U0001F600");
    QTest::newRow("255 bytes") << QString(255, u'7') << QString(255, u'7');
    QTest::newRow("cut at 255 bytes") << QString(300, u'7') << QString(255, u'7');
    QTest::newRow("cut between characters") << QString(200, u'\u00e9') << QString(127, u'\u00e9');
    QTest::newRow("cut before a pair") << QString(u'7') + QStringLiteral("\U0001F600").repeated(70)
                                       << QString(u'7') + QStringLiteral("\U0001F600").repeated(63);
}

void TstSampleBuffer::serialFolder()
{
    QFETCH(QString, serial);
    QFETCH(QString, folder);
    QCOMPARE(SerialFolderName(serial), folder);
}

void TstSampleBuffer::fileNames()
{
    const TDateTime start = MakeDateTime(2024, 3, 5, 14, 7, 9, 123);
    QCOMPARE(MeasurementFileStamp(start), QStringLiteral("2024-03-05_14-07-09_123"));
    QCOMPARE(MeasurementFileName(QStringLiteral("/d/"), true, QStringLiteral("77"), start),
             QStringLiteral("/d/Measured/77/2024-03-05_14-07-09_123.txt"));
    QCOMPARE(MeasurementFileName(QStringLiteral("/d/"), false, QStringLiteral("77"), start),
             QStringLiteral("/d/Measured/2024-03-05_14-07-09_123.txt"));
    QCOMPARE(MeasurementFileName(QStringLiteral("/d/"), true, QString(), start),
             QStringLiteral("/d/Measured/2024-03-05_14-07-09_123.txt"));
    QCOMPARE(MeasurementFileName(QStringLiteral("/d/"), true, QStringLiteral(".."), start),
             QStringLiteral("/d/Measured/2024-03-05_14-07-09_123.txt"));
}

void TstSampleBuffer::rows()
{
    std::vector<MeasurementSample> s{
        {MakeDateTime(2024, 3, 5, 14, 7, 9), 3 + 2 * 65536, 12.3456, 1.25},
        {0.0, 1, 5, 5},    // a never-filled place
        {10.0, 1, 5, 5},   // not above 10.0
        {MakeDateTime(2024, 3, 5), 0xFFFFFFFFu, -0.5, -2.0},
    };
    int n = 0;
    QCOMPARE(MeasurementRows(s, &n), QByteArray("5-3-24 14:07:09\t12.346\t1.250\t131075\n"
                                                "5-3-24\t-0.500\t-2.000\t4294967295\n"));
    QCOMPARE(n, 2);
}

// -2, -3, -4 and not connected: nothing leaves the buffer.
void TstSampleBuffer::refusalsKeepSamples()
{
    {
        Rig r;
        r.connected = false;
        r.add();
        QVERIFY(r.rec->samples().empty());
    }
    {
        Rig r;
        r.every = -1;
        r.add();
        QVERIFY(r.rec->samples().empty());
        QCOMPARE(r.rec->SaveMeasurements(), -2);
    }
    {
        Rig young(51'000);
        for (int i = 0; i < 5; ++i)
            young.add(12, 1, 0, 100);   // the clock ends at 51.5 s
        QCOMPARE(young.rec->SaveMeasurements(), -3);
        QCOMPARE(young.rec->samples().size(), 5);
        young.tick += 340;
        QCOMPARE(young.rec->SaveMeasurements(), 1);
        QVERIFY(young.settle());
    }
    {
        Rig r;
        r.add();
        r.add();
        QCOMPARE(r.rec->SaveMeasurements(), -4);
        QCOMPARE(r.rec->samples().size(), 2);
        r.add();
        QCOMPARE(r.rec->SaveMeasurements(), 1);
        QVERIFY(r.rec->samples().empty());
        QVERIFY(r.settle());
    }
}

// 66 s after the session is ready, the buffer goes to the file; the file has
// the header and one row per sample, and success is logged only after the
// writer's report.
void TstSampleBuffer::deadlineFlushWritesExactFile()
{
    Rig r;
    r.every = 1;
    r.rec->SessionReady();
    QByteArray expected = Header;
    for (int i = 0; i <= 66; ++i) {
        const std::uint32_t status = static_cast<std::uint32_t>(i) + 65536u * 2u;
        const TDateTime t = r.base + (r.tick - r.tick0) / 86400000.0;
        expected += FileDateTimeText(t).toUtf8() + '\t' + QByteArray::number(10.0 + i * 0.5, 'f', 3) + '\t'
                    + QByteArray::number(i * 0.001, 'f', 3) + '\t' + QByteArray::number(status) + '\n';
        r.add(10.0 + i * 0.5, i * 0.001, status);
    }
    // The 67th sample (at +66 s) does not pass the deadline, the 68th does.
    QVERIFY(r.statuses.isEmpty());
    const TDateTime t = r.base + (r.tick - r.tick0) / 86400000.0;
    expected += FileDateTimeText(t).toUtf8() + "\t99.000\t9.000\t65535\n";
    r.add(99.0, 9.0, 65535);
    QCOMPARE(r.statuses, QStringList{MeasurementStatusText(1)});
    QVERIFY(r.rec->samples().empty());
    // Not yet logged as written: the writer reports first.
    QVERIFY(!r.logs.join('|').contains(QStringLiteral("Measurements to file: ")));
    QVERIFY(r.settle());
    QCOMPARE(r.logs, QStringList{QStringLiteral("Measurements to file: 67 ") + r.fileName()});
    QCOMPARE(r.results.size(), 1);
    QVERIFY(r.results[0].ok && r.results[0].created);
    QCOMPARE(r.results[0].rows, 68);
    QCOMPARE(ReadFileBytes(r.fileName()), expected);
    QCOMPARE(r.rec->samples().flushDeadline(), r.tick - 1000 + FlushIntervalMs);
}

// Every sample of a long run reaches the file, over several flushes of both
// kinds (deadline and full buffer) and the final one at disconnection.
void TstSampleBuffer::storedEqualsWrittenOverSeveralFlushes()
{
    Rig r;
    r.every = 0;
    r.rec->SessionReady();
    const int total = 12000;
    for (int i = 0; i < total; ++i) {
        r.add(i * 0.01, 1.0, 0, i < 6000 ? 50 : 200);   // fast: the buffer fills; slow: the deadline comes first
        QCoreApplication::processEvents();
        if (r.rec->writerRunning())
            QVERIFY(r.settle());
    }
    QCOMPARE(r.rec->FlushAtDisconnect(), 1);
    r.rec->waitForWriters(5000);
    QCOMPARE(r.rec->samples().storedTotal(), total);
    QCOMPARE(r.rec->samples().droppedTotal(), 0);
    QCOMPARE(r.rec->rowsWritten(), total);
    QVERIFY(r.rec->batchesWritten() >= 4);
    QCOMPARE(r.rec->batchesFailed(), 0);
    const QByteArray file = ReadFileBytes(r.fileName());
    QVERIFY(file.startsWith(Header));
    QCOMPARE(file.count("# Title"), 1);
    QCOMPARE(RowCount(file), total);
    QVERIFY(!r.logs.join('|').contains(QStringLiteral("Error")));
}

// A writer that cannot finish (its file is a FIFO nobody reads yet): the
// next save is refused with -1 and the notice, the buffer fills, further
// samples are dropped and counted (one notice), and once the writer is done
// the full buffer goes out with a summary of what was lost.
void TstSampleBuffer::busyWriterFullBufferDropsAndCounts()
{
    Rig r;
    r.every = 0;
    QVERIFY(r.fifoAsTheFile());

    for (int i = 0; i < 3; ++i)
        r.add(1.0, 1.0, 0, 10);
    QCOMPARE(r.rec->SaveMeasurements(), 1);
    QVERIFY(r.rec->writerRunning());
    for (int i = 0; i < 3; ++i)
        r.add(2.0, 1.0, 0, 10);
    QCOMPARE(r.rec->SaveMeasurements(), -1);
    QVERIFY(r.logs.contains(QStringLiteral("Measurements to file Error: thread conflict...")));
    QCOMPARE(r.rec->samples().size(), 3);

    for (int i = 3; i < 3601; ++i)
        r.add(3.0, 1.0, 0, 10);
    QVERIFY(r.rec->samples().full());
    for (int i = 0; i < 7; ++i)
        r.add(4.0, 1.0, 0, 10);
    QCOMPARE(r.rec->samples().lastIndex(), 3600);
    QCOMPARE(r.rec->samples().droppedSinceTake(), 7);
    QCOMPARE(r.logs.count(QStringLiteral("Measurements to file Error: buffer full, samples are dropped...")), 1);
    // Refused once more when the buffer filled; no retry for every dropped sample.
    QCOMPARE(r.logs.count(QStringLiteral("Measurements to file Error: thread conflict...")), 2);

    // Let the first writer finish into the FIFO; its report hands the full
    // buffer to the next writer at once (into the unit's folder, a file).
    r.target.dirForSN = true;
    const QString second = r.target.dataDir + QStringLiteral("Measured/123456/2024-03-05_14-00-00_123.txt");
    FifoReader reader;
    reader.start(r.fileName());
    QVERIFY(WaitUntil([&] { return r.rec->batchesWritten() == 1; }));
    reader.join();
    QCOMPARE(RowCount(reader.data), 3);
    QVERIFY(reader.data.startsWith("5-3-24"));   // the FIFO existed: appended, no header
    QVERIFY(r.logs.contains(QStringLiteral("Measurements to file Error: 7 samples dropped, the buffer was full")));
    QVERIFY(r.rec->samples().empty());
    QVERIFY(r.settle());
    QCOMPARE(RowCount(ReadFileBytes(second)), 3601);

    r.add(5.0, 1.0, 0, 10);
    QCOMPARE(r.rec->samples().size(), 1);
    QCOMPARE(r.rec->samples().storedTotal(), 3 + 3601 + 1);
    QCOMPARE(r.rec->samples().droppedTotal(), 7);
    QCOMPARE(r.rec->rowsWritten(), 3 + 3601);
}

void TstSampleBuffer::disconnectWritesRegardlessOfThresholds()
{
    {
        Rig r(1000);   // the application is one second old
        r.rec->SessionReady();
        r.add();
        r.add();
        QCOMPARE(r.rec->FlushAtDisconnect(), 1);
        QCOMPARE(r.statuses, QStringList{MeasurementStatusText(1)});
        QVERIFY(r.settle());
        QCOMPARE(RowCount(ReadFileBytes(r.fileName())), 2);
        // The next session's reset finds nothing to drop.
        r.rec->SessionReady();
        QVERIFY(!r.logs.join('|').contains(QStringLiteral("dropped")));
    }
    {
        // Nothing stored: no save and no notice, but the code is shown.
        Rig r;
        QCOMPARE(r.rec->FlushAtDisconnect(), int(SaveTooFew));
        QCOMPARE(r.statuses, QStringList{MeasurementStatusText(-4)});
        QVERIFY(r.logs.isEmpty());
        QVERIFY(!QFile::exists(r.fileName()));
    }
    {
        // Files switched off: the refusal is shown as before.
        Rig r;
        r.rec->SessionReady();
        r.add();
        r.every = -1;
        QCOMPARE(r.rec->FlushAtDisconnect(), -2);
        QCOMPARE(r.statuses, QStringList{MeasurementStatusText(-2)});
    }
}

void TstSampleBuffer::disconnectWaitsForRunningWriter()
{
    Rig r;
    QVERIFY(r.fifoAsTheFile());
    for (int i = 0; i < 3; ++i)
        r.add();
    QCOMPARE(r.rec->SaveMeasurements(), 1);
    r.add();
    FifoReader reader;
    reader.start(r.fileName(), 200);
    // The writer ends while the disconnection waits; then the last sample
    // goes out as well (into the unit's folder, a plain file).
    r.target.dirForSN = true;
    QElapsedTimer t;
    t.start();
    QCOMPARE(r.rec->FlushAtDisconnect(3000), 1);
    QVERIFY(t.elapsed() >= 150);
    reader.join();
    QVERIFY(r.settle());
    QCOMPARE(RowCount(reader.data), 3);
    QCOMPARE(RowCount(ReadFileBytes(r.target.dataDir + QStringLiteral("Measured/123456/2024-03-05_14-00-00_123.txt"))),
             1);
    QVERIFY(r.rec->samples().empty());
    QCOMPARE(r.rec->rowsWritten(), 4);
}

// A disconnection while an earlier writer is still held up: the wait
// processes events, and a new session (another unit) becomes ready inside
// it and records. The disconnected unit's samples were taken out before the
// wait: nothing drops them, they go to their unit's folder, and the new
// session's samples follow into their own file. Every sample ends in a file.
void TstSampleBuffer::sessionReadyDuringTheWaitDropsNothing()
{
    Rig r;
    QVERIFY(r.fifoAsTheFile());
    for (int i = 0; i < 3; ++i)
        r.add(1.0);
    QCOMPARE(r.rec->SaveMeasurements(), 1);   // held up: nobody reads its FIFO yet
    for (int i = 0; i < 4; ++i)
        r.add(2.0);
    r.target.dirForSN = true;   // the disconnected unit: 123456
    FifoReader reader;
    bool readyInside = false;
    QTimer::singleShot(0, [&] {
        // Inside the disconnection's wait: the next unit's session is ready.
        readyInside = true;
        r.target.serialText = QStringLiteral("777");
        r.rec->SessionReady();
        for (int i = 0; i < 3; ++i)
            r.add(5.0);
        reader.start(r.fileName());
    });
    QCOMPARE(r.rec->FlushAtDisconnect(5000), 1);
    QVERIFY(readyInside);
    QCOMPARE(r.statuses.last(), MeasurementStatusText(1));
    QVERIFY2(!r.logs.join('|').contains(QStringLiteral("dropped")), qPrintable(r.logs.join('|')));
    QCOMPARE(r.rec->samples().size(), 3);   // the new session's
    QVERIFY(r.settle());
    reader.join();
    QCOMPARE(RowCount(reader.data), 3);
    const QByteArray first = ReadFileBytes(r.target.dataDir
                                           + QStringLiteral("Measured/123456/2024-03-05_14-00-00_123.txt"));
    QCOMPARE(RowCount(first), 4);
    QCOMPARE(first.count("\t2.000\t1.000\t0\n"), 4);

    // The new unit's disconnection writes its samples into its own folder.
    QCOMPARE(r.rec->FlushAtDisconnect(5000), 1);
    QVERIFY(r.settle());
    const QByteArray second = ReadFileBytes(r.target.dataDir
                                            + QStringLiteral("Measured/777/2024-03-05_14-00-00_123.txt"));
    QCOMPARE(second.count("\t5.000\t1.000\t0\n"), 3);
    QCOMPARE(r.rec->samples().storedTotal(), 10);
    QCOMPARE(r.rec->rowsWritten(), 10);
    QCOMPARE(r.rec->batchesFailed(), 0);
}

// The earlier writer stays held up longer than the disconnection waits:
// the code is -1 with the notice, the samples wait outside the buffer (a
// new session's readiness does not drop them), and the held-up writer's
// report starts theirs.
void TstSampleBuffer::disconnectWhileWriterStaysBusyQueuesTheSamples()
{
    Rig r;
    QVERIFY(r.fifoAsTheFile());
    for (int i = 0; i < 3; ++i)
        r.add(1.0);
    QCOMPARE(r.rec->SaveMeasurements(), 1);
    for (int i = 0; i < 2; ++i)
        r.add(2.0);
    r.target.dirForSN = true;
    QCOMPARE(r.rec->FlushAtDisconnect(100), -1);
    QCOMPARE(r.statuses.last(), MeasurementStatusText(-1));
    QVERIFY(r.logs.contains(QStringLiteral("Measurements to file Error: thread conflict...")));
    QVERIFY(r.rec->samples().empty());
    QCOMPARE(r.rec->queuedBatches(), 1);
    r.rec->SessionReady();
    QVERIFY(!r.logs.join('|').contains(QStringLiteral("dropped")));

    FifoReader reader;
    reader.start(r.fileName());
    QVERIFY(WaitUntil([&] { return r.rec->batchesWritten() == 2; }));
    reader.join();
    QCOMPARE(RowCount(reader.data), 3);
    QCOMPARE(r.rec->queuedBatches(), 0);
    QCOMPARE(RowCount(ReadFileBytes(r.target.dataDir + QStringLiteral("Measured/123456/2024-03-05_14-00-00_123.txt"))),
             2);
    QCOMPARE(r.rec->rowsWritten(), 5);
}

void TstSampleBuffer::sessionReadyDropsLeftoversWithNotice()
{
    Rig r;
    r.add();
    r.add();
    r.every = -1;   // files were switched off meanwhile: the disconnection refused
    QCOMPARE(r.rec->FlushAtDisconnect(), -2);
    r.every = 0;
    r.rec->SessionReady();
    QVERIFY(r.rec->samples().empty());
    QVERIFY(r.logs.contains(QStringLiteral("Measurements to file Error: 2 samples of the previous session dropped")));
}

void TstSampleBuffer::unwritableFolderIsReported()
{
    Rig r;
    QVERIFY(WriteFileBytes(r.target.dataDir + QStringLiteral("Measured"), "not a folder"));
    for (int i = 0; i < 3; ++i)
        r.add();
    QCOMPARE(r.rec->SaveMeasurements(), 1);
    QVERIFY(r.settle());
    QCOMPARE(r.results.size(), 1);
    QVERIFY(!r.results[0].ok);
    QCOMPARE(r.warnings,
             QStringList{QStringLiteral("Error in file operation ReWrite: Not a directory\n") + r.fileName()});
    QCOMPARE(r.logs,
             (QStringList{QStringLiteral("Error while creating directory: ") + r.target.dataDir
                              + QStringLiteral("Measured"),
                          QStringLiteral("Measurements to file Error: 3 samples not written to ") + r.fileName()}));
    QCOMPARE(r.rec->rowsWritten(), 0);
    QCOMPARE(r.rec->batchesFailed(), 1);
}

// No thread for the writer: the samples stay in the buffer, the code says
// so (not "a writer still runs"), and the next save writes them all.
void TstSampleBuffer::writerThatCannotStartKeepsSamples()
{
    Rig r;
    MeasurementRecorder::Hooks h;
    bool refuse = true;
    int attempts = 0;
    QStringList logs;
    h.connected = [] { return true; };
    h.saveMeasEvery = [] { return 0; };
    h.target = [&r] { return r.target; };
    h.log = [&logs](const QString &t) { logs << t; };
    h.tick = [&r] { return r.tick; };
    h.now = [&r] { return r.base + static_cast<double>(r.tick - r.tick0) / 86400000.0; };
    h.newWriter = [&](MeasurementBatch batch, std::function<void()> finished) {
        ++attempts;
        if (refuse)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::make_unique<TSaveLogTH>(std::move(batch), std::move(finished));
    };
    MeasurementRecorder rec(h, r.tick - 60'000);
    for (int i = 0; i < 3; ++i) {
        rec.AddMeasurementSample(0, 12.0 + i, 1.0);
        r.tick += 1000;
    }
    QCOMPARE(rec.SaveMeasurements(), int(SaveNoWriter));
    QCOMPARE(attempts, 1);
    QVERIFY(!rec.writerRunning());
    QCOMPARE(rec.samples().size(), 3);
    QCOMPARE(rec.batchesFailed(), 1);
    QCOMPARE(logs.size(), 1);
    QVERIFY2(logs[0].startsWith(QStringLiteral("Measurements to file Error: 3 samples not written to ") + r.fileName()
                                + QStringLiteral(" (no writer: ")),
             qPrintable(logs[0]));
    QVERIFY(!logs[0].contains(QStringLiteral("thread conflict")));

    refuse = false;
    rec.AddMeasurementSample(0, 15.0, 1.0);
    QCOMPARE(rec.SaveMeasurements(), int(SaveStarted));
    QVERIFY(rec.samples().empty());
    rec.waitForWriters(5000);
    QCOMPARE(rec.batchesWritten(), 1);
    QCOMPARE(rec.rowsWritten(), 4);
    const QByteArray file = ReadFileBytes(r.fileName());
    QCOMPARE(RowCount(file), 4);
    QVERIFY(file.contains("\t12.000\t") && file.contains("\t15.000\t"));
}

void TstSampleBuffer::existingFileIsAppended()
{
    Rig r;
    QVERIFY(QDir().mkpath(r.target.dataDir + QStringLiteral("Measured")));
    QVERIFY(WriteFileBytes(r.fileName(), "earlier\n"));
    for (int i = 0; i < 3; ++i)
        r.add();
    QCOMPARE(r.rec->SaveMeasurements(), 1);
    QVERIFY(r.settle());
    QVERIFY(!r.results[0].created);
    const QByteArray file = ReadFileBytes(r.fileName());
    QVERIFY(file.startsWith("earlier\n5-3-24 14:07:09\t12.000\t1.000\t0\n"));
    QCOMPARE(file.count('#'), 0);
}

void TstSampleBuffer::serialFolderOfTheUnit()
{
    Rig r;
    r.target.dirForSN = true;
    r.target.serialText = QStringLiteral("../../x");
    for (int i = 0; i < 3; ++i)
        r.add();
    QCOMPARE(r.rec->SaveMeasurements(), 1);
    QVERIFY(r.settle());
    const QString name = r.target.dataDir + QStringLiteral("Measured/______x/2024-03-05_14-00-00_123.txt");
    QCOMPARE(r.results[0].fileName, name);
    QCOMPARE(RowCount(ReadFileBytes(name)), 3);
    QCOMPARE(QDir(r.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Measured"});
}

// At exit: events are processed for a while, then a writer still at work is
// waited for; its report is taken and no thread is left.
void TstSampleBuffer::waitForWritersAtExit()
{
    Rig r;
    QVERIFY(r.fifoAsTheFile());
    for (int i = 0; i < 3; ++i)
        r.add();
    QCOMPARE(r.rec->SaveMeasurements(), 1);
    FifoReader reader;
    reader.start(r.fileName(), 300);
    QElapsedTimer t;
    t.start();
    r.rec->waitForWriters(50);
    QVERIFY(t.elapsed() >= 250);
    QVERIFY(!r.rec->writerRunning());
    QCOMPARE(r.logs, QStringList{QStringLiteral("Measurements to file: 2 ") + r.fileName()});
    reader.join();
    QCOMPARE(RowCount(reader.data), 3);
}

QTEST_GUILESS_MAIN(TstSampleBuffer)
#include "tst_sample_buffer.moc"
