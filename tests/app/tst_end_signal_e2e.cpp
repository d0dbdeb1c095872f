// The program ended by a signal, as a desktop session, `systemctl`, `kill`
// or a closed terminal ends it: the real program runs as a process of its
// own (-a 127.0.0.1 -p <port> -c) against the fake unit, connected, with a
// sample every second (SaveMeasEvery=1); then SIGTERM, SIGHUP or SIGINT. The
// unit receives the session's end sequence, the measurement file holds the
// rows up to the signal, the log file the interval, and the program leaves
// with exit code 0 without asking anything, also when a file cannot be
// written (the error is noted on the standard error, no box waits).
// Runs only inside a private network namespace.
#include "core/folders.h"
#include "core/shared_state.h"
#include "fake_discovery.h"
#include "fakeunit.h"
#include "recording/log_file.h"
#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/types.h>

namespace {

// "5-3-24 14:07:09" as a local date-time (invalid when it is not one).
QDateTime RowTime(const QByteArray &row)
{
    const QString field = QString::fromUtf8(row).section(QLatin1Char('\t'), 0, 0);
    const QDateTime t = QDateTime::fromString(field, QStringLiteral("d-M-yy hh:mm:ss"));
    return t.isValid() ? t.addYears(100) : t;   // two-digit years are read as 19yy
}

// The files directly in a folder.
QStringList FilesIn(const QString &folder)
{
    QStringList out;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
        out << QDir(folder).filePath(name);
    return out;
}

}   // namespace

class TestEndSignalE2e : public QObject
{
    Q_OBJECT

    // One unit for every case, its thread started before any process: a
    // thread started after a QProcess has forked ends a ThreadSanitizer run.
    std::unique_ptr<FakeUnit> unit;

private slots:
    void initTestCase()
    {
        if (!OnlyLoopbackNetwork())
            QSKIP("needs a private network namespace (see README: the test command)");
        FakeUnitConfig cfg = FakeUnit::preset(QStringLiteral("plain"));
        cfg.volt = QStringLiteral("12.5");
        cfg.amp = QStringLiteral("1.25");
        unit = std::make_unique<FakeUnit>(cfg);
        QVERIFY(unit->start());
    }

    void cleanupTestCase() { unit.reset(); }

    void signalEndsTheSession_data()
    {
        QTest::addColumn<int>("signo");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("unwritable");   // "Measured" is a file: the writer fails
        QTest::newRow("SIGTERM") << int(SIGTERM) << "SIGTERM" << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << "SIGHUP" << false;
        QTest::newRow("SIGINT") << int(SIGINT) << "SIGINT" << false;
        // Nobody answers a box at such an end: the writer's error is noted
        // instead, and the end goes on.
        QTest::newRow("SIGTERM, measurement folder unwritable") << int(SIGTERM) << "SIGTERM" << true;
    }

    void signalEndsTheSession()
    {
        QFETCH(int, signo);
        QFETCH(QString, name);
        QFETCH(bool, unwritable);

        // The program's home: a settings file with a sample every second.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray ownHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        InitDirectories();
        const QString configDir = Folders.ConfigDir;
        const QString dataDir = Folders.DataDir;
        qputenv("HOME", ownHome);
        InitDirectories();
        QVERIFY(QDir().mkpath(configDir));
        QVERIFY(WriteFileBytes(configDir + IniFileName, "[Device]\nSaveMeasEvery=1\n"));
        if (unwritable) {
            QVERIFY(QDir().mkpath(dataDir));
            QVERIFY(WriteFileBytes(dataDir + QStringLiteral("Measured"), "not a folder"));
        }

        FakeUnit &unit = *this->unit;
        QTRY_VERIFY(!unit.clientConnected());
        unit.clearLines();
        const int pollsAtStart = unit.pollCount();

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VARDIX_BINARY), {QStringLiteral("-a"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                                QString::number(unit.port()), QStringLiteral("-c")});
        QVERIFY(p.waitForStarted(10000));
        auto cleanUp = qScopeGuard([&p] {
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished(5000);
            }
        });

        // Connected and polled: then four seconds of samples, as a user
        // would leave it running.
        QTRY_VERIFY_WITH_TIMEOUT(unit.pollCount() >= pollsAtStart + 3, 30000);
        const QDateTime firstPoll = QDateTime::currentDateTime();
        const int pollsBefore = unit.pollCount();
        QTest::qWait(4500);
        QVERIFY2(unit.pollCount() > pollsBefore, "the program polls");
        QVERIFY2(unit.clientConnected(), "the session runs when the signal comes");

        const QDateTime signalled = QDateTime::currentDateTime();
        QCOMPARE(::kill(static_cast<pid_t>(p.processId()), signo), 0);
        QVERIFY2(p.waitForFinished(60000), "the program ends after the signal");
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(p.exitStatus() == QProcess::NormalExit, err.constData());
        QVERIFY2(p.exitCode() == 0, err.constData());
        QVERIFY2(err.contains("vardix: " + name.toLatin1() + ": ending the session"), err.constData());

        // The unit: its end sequence after the last poll (a stored program
        // is stopped: the settings' default).
        QCOMPARE(AfterLastPoll(unit.lines()),
                 (QStringList{"prog:sel:sta stop", "SYST:COM:WAT STOP",
                              "output 0;syst:rem:cv:status loc;syst:rem:cc:status loc;syst:err?"}));
        QTRY_VERIFY(!unit.clientConnected());

        // The log file: one line of the interval, the unit's values.
        const QStringList logs = FilesIn(dataDir + QStringLiteral("data"));
        QCOMPARE(logs.size(), 1);
        const QList<QByteArray> logLines = ReadFileBytes(logs.first()).split('\n');
        QCOMPARE(logLines.size(), 6 + 1 + 1);
        QCOMPARE(logLines.at(5), QByteArray("# date time\tmax V\tmean V\tmin V\tmax A\tmean A\tmin A\tflag"));
        QCOMPARE(logLines.at(6).mid(logLines.at(6).indexOf('\t') + 1),
                 QByteArray("12.50\t12.50\t12.50\t1.25\t1.25\t1.25\t0"));

        if (unwritable) {
            QVERIFY2(err.contains("vardix: Error in file operation ReWrite: "), err.constData());
            QVERIFY(QFileInfo(dataDir + QStringLiteral("Measured")).isFile());
            return;
        }
        QVERIFY2(!err.contains("Error"), err.constData());

        // The measurement file: its header and a row for every second up to
        // the signal.
        const QStringList measured = FilesIn(dataDir + QStringLiteral("Measured/1234"));
        QCOMPARE(measured.size(), 1);
        const QList<QByteArray> lines = ReadFileBytes(measured.first()).split('\n');
        QVERIFY(lines.size() > 5);
        QCOMPARE(lines.at(3), QByteArray("# date time\tVoltage V\tCurrent A\tFlag DEC"));
        QCOMPARE(lines.last(), QByteArray());
        const QList<QByteArray> rows = lines.mid(4, lines.size() - 5);
        for (const QByteArray &row : rows)
            QVERIFY2(row.endsWith("\t12.500\t1.250\t0") && RowTime(row).isValid(), row.constData());
        const qint64 seconds = firstPoll.secsTo(signalled);
        QVERIFY2(rows.size() >= seconds - 1 && rows.size() <= seconds + 3,
                 qPrintable(QStringLiteral("%1 rows in %2 s").arg(rows.size()).arg(seconds)));
        const QDateTime last = RowTime(rows.last());
        QVERIFY2(last.secsTo(signalled) <= 3 && last.secsTo(signalled) >= -1,
                 qPrintable(last.toString() + QStringLiteral(" / ") + signalled.toString()));
    }
};

QTEST_GUILESS_MAIN(TestEndSignalE2e)
#include "tst_end_signal_e2e.moc"
