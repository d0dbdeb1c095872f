// End to end: the real windows against the fake unit on 127.0.0.1, its
// values ramping. A sample a second (SaveMeasEvery=1) goes to the
// measurement file in the unit's serial folder, flushed by the output
// indicator twice and by the disconnection: the exact header, one row per
// stored sample with the unit's values and status word, nothing dropped.
// The docked graph follows the unit. And, as seen on a first start: started
// with -a 127.0.0.1 -c and no unit listening, the status bar does not claim
// a measurement file was written.
#include "app/startup.h"
#include "core/command_line.h"
#include "core/delay.h"
#include "core/router.h"
#include "core/shared_state.h"
#include "core/toolkit.h"
#include "fakeunit.h"
#include "link/comm_window.h"
#include "link/session_thread.h"
#include "panel/front_recording.h"
#include "panel/front_window.h"
#include "recording/graph_view.h"
#include "recording/graph_window.h"
#include "recording/measurement_file.h"
#include "recording/sample_buffer.h"
#include "testsupport.h"
#include "three_windows.h"

#include "ui_PsuFrontpF.h"
#include "ui_psucomf.h"

#include <QAction>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The ramp: step k gives 10 V + (k mod 80) x 0.125 V and 1 A + (k mod 40) x
// 0.025 A, so that a row's current follows from its voltage.
QString RampVolt(int k)
{
    return QString::number(10.0 + (k % 80) * 0.125, 'f', 3);
}
QString RampAmp(int k)
{
    return QString::number(1.0 + (k % 40) * 0.025, 'f', 3);
}

}   // namespace

class TestFrontRecordingE2e : public QObject, public ThreeWindows
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Router::setExceptionReporter([](const QString &) {});
    }

    void cleanup() { QVERIFY(closeWindows()); }

    void measurementFileFollowsTheUnit()
    {
        FakeUnitConfig cfg = FakeUnit::preset(QStringLiteral("plain"));
        cfg.regA = QStringLiteral("8192");   // output on
        cfg.regB = QStringLiteral("2");
        FakeUnit unit(cfg);
        QVERIFY(unit.start());

        QTemporaryDir data;
        ResetSharedState();
        Folders.AppStartTick = TickMs() - 60000;   // a program that started a minute ago
        CreateWindows(front, comm, graph);
        Folders.DataDir = data.path() + QLatin1Char('/');
        Settings.SaveMeasEvery = 1;
        Settings.DirForSN = true;
        Windows->StartPicturePending = false;
        front->show();
        QVERIFY(QTest::qWaitForWindowExposed(front));
        MeasurementRecorder *rec = front->Recording->recorder();

        // Every value the unit has served, by voltage text.
        QHash<QString, QString> served;
        int step = 0;
        auto next = [&] {
            ++step;
            served.insert(RampVolt(step), RampAmp(step));
            unit.modify([&](FakeUnitConfig &c) {
                c.volt = RampVolt(step);
                c.amp = RampAmp(step);
            });
        };
        served.insert(cfg.volt, cfg.amp);
        next();
        QTimer ramp;
        QObject::connect(&ramp, &QTimer::timeout, next);
        ramp.start(150);

        QVERIFY(ConnectAndWait(unit, comm, ConnectBy::MainMenu, front));
        QTRY_COMPARE_WITH_TIMEOUT(front->ConnectTag(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(graph->isVisible(), 5000);   // a ready session shows the graph

        // Two flushes by the output indicator, the last by the disconnection.
        for (int flush = 1; flush <= 2; ++flush) {
            QVERIFY(WaitUntil([&] { return rec->samples().size() >= 3; }, 15000));
            QTest::mouseClick(front->form().outindpan, Qt::LeftButton);
            QCOMPARE(front->StatusText(), QStringLiteral(" Writing data to measurement file 1"));
            QVERIFY(WaitUntil([&] { return rec->batchesWritten() == flush; }, 10000));
        }
        QVERIFY(WaitUntil([&] { return rec->samples().size() >= 2; }, 15000));
        front->form().connectmi->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(front->ConnectTag(), 2, 10000);
        QVERIFY(TClntTcpTh::waitForAllSessions(10000));
        front->Recording->WaitForWriters(5000);
        ramp.stop();
        QCOMPARE(front->StatusText(), QStringLiteral(" Writing data to measurement file 1"));

        QCOMPARE(rec->batchesWritten(), 3);
        QCOMPARE(rec->batchesFailed(), 0);
        QCOMPARE(rec->samples().droppedTotal(), 0);
        QCOMPARE(rec->rowsWritten(), rec->samples().storedTotal());
        QVERIFY(rec->samples().storedTotal() >= 8);

        // The file: the unit's serial folder, the program's start time.
        const QString name = Folders.DataDir + QStringLiteral("Measured/1234/")
                             + MeasurementFileStamp(Folders.AppStartTime) + QStringLiteral(".txt");
        const QByteArray file = ReadFileBytes(name);
        QVERIFY2(!file.isEmpty(), qPrintable(name));
        QVERIFY(file.endsWith('\n'));
        const QList<QByteArray> lines = file.left(file.size() - 1).split('\n');
        const QString pud = WithSessionLock([](const auto &locked) { return locked.PudText; });
        QCOMPARE(lines.at(0), QByteArray("# Title: \t") + Windows->WindowTitle.toUtf8());
        QCOMPARE(lines.at(1), QByteArray("# PSU IDN: \t") + cfg.idn.toUtf8());
        QCOMPARE(lines.at(2), QByteArray("# PSU PUD: \t") + pud.toUtf8());
        QCOMPARE(lines.at(3), QByteArray("# date time\tVoltage V\tCurrent A\tFlag DEC"));
        QCOMPARE(qint64(lines.size() - 4), rec->samples().storedTotal());
        const QRegularExpression when(QStringLiteral("^\\d{1,2}-\\d{1,2}-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
        QSet<QString> volts;
        QString previousTime;
        for (int i = 4; i < lines.size(); ++i) {
            const QStringList f = QString::fromUtf8(lines.at(i)).split(QLatin1Char('\t'));
            QCOMPARE(f.size(), 4);
            QVERIFY2(when.match(f.at(0)).hasMatch(), qPrintable(f.at(0)));
            QVERIFY2(f.at(0) != previousTime, "one sample a second");
            previousTime = f.at(0);
            QVERIFY2(served.contains(f.at(1)), qPrintable(f.at(1)));
            QCOMPARE(f.at(2), served.value(f.at(1)));
            QCOMPARE(f.at(3), QStringLiteral("139264"));   // 8192 + 2 x 65536
            volts.insert(f.at(1));
        }
        QVERIFY2(volts.size() >= 5, "the ramp shows in the file");
        const QString log = comm->ui->LogMemo->toPlainText();
        QCOMPARE(log.count(QStringLiteral("Measurements to file: ")), 3);
        QCOMPARE(log.count(QLatin1Char(' ') + name), 3);

        // The graph followed the unit.
        QVERIFY(graph->view()->picturesDrawn() > 20);
        QVERIFY(graph->view()->renderer().scaleMax[0] > graph->view()->renderer().scaleMin[0] + 0.5);
    }

    // Seen on a first start: -a 127.0.0.1 -c with nothing listening on the
    // unit's port; the disconnection has nothing to write and says nothing
    // about a measurement file.
    void noUnitListeningWritesNothing()
    {
        QTemporaryDir data;
        ResetSharedState();
        CreateWindows(front, comm, graph);
        Folders.DataDir = data.path() + QLatin1Char('/');
        front->show();
        QVERIFY(QTest::qWaitForWindowExposed(front));
        front->SetStatusText(QString());
        front->form().timerinf->setText(QString());
        const CommandLine cl({QStringLiteral("-a"), QStringLiteral("127.0.0.1"), QStringLiteral("-c")});
        ApplyStartOptions(StartOptions::parse(cl));
        // The attempt starts and ends.
        // The attempt is refused, and the main window shows the disconnection.
        QVERIFY(
            WaitUntil([&] { return comm->ui->LogMemo->toPlainText().contains(QStringLiteral("Connection refused")); },
                      10000));
        QVERIFY(TClntTcpTh::waitForAllSessions(15000));
        QTRY_COMPARE(front->form().timerinf->text(), QStringLiteral("Not Connected"));
        QCOMPARE(front->ConnectTag(), 2);
        // Nothing was stored: the refusal's code, no notice, no folder.
        QCOMPARE(front->StatusText(), QStringLiteral(" Writing data to measurement file -4"));
        QVERIFY(!comm->ui->LogMemo->toPlainText().contains(QStringLiteral("Measurements to file")));
        QVERIFY(!QDir(Folders.DataDir + QStringLiteral("Measured")).exists());
    }
};

QTEST_MAIN(TestFrontRecordingE2e)
#include "tst_front_recording_e2e.moc"
