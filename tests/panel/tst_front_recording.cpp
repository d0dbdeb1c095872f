// The recording and graph-control areas in the real windows, without a
// session: the log file's header and lines for a known interval (automatic,
// forced, repeated seconds), a file error with its box and the interval kept,
// the output indicator's codes, the samples written at a disconnection
// whatever the thresholds, the large displays and menu items that choose the
// graph's traces and scales, and clearing the graph.
#include "core/delay.h"
#include "core/router.h"
#include "core/shared_state.h"
#include "link/comm_window.h"
#include "panel/front_displays.h"
#include "panel/front_graph_controls.h"
#include "panel/front_recording.h"
#include "panel/front_window.h"
#include "recording/graph_view.h"
#include "recording/graph_window.h"
#include "recording/log_file.h"
#include "recording/measurement_file.h"
#include "recording/sample_buffer.h"
#include "testsupport.h"

#include "ui_PsuFrontpF.h"
#include "ui_psucomf.h"

#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

void SetRunSeconds(int s)
{
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.SessionValues.RunSeconds = s; });
}

TDateTime DateTimeOf(int y, int mo, int d, int h, int mi, int s)
{
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(y, mo, d))) + (h * 3600 + mi * 60 + s) / 86400.0;
}

const QRegularExpression DateTimeField(QStringLiteral("^\\d{1,2}-\\d{1,2}-\\d\\d( \\d\\d:\\d\\d:\\d\\d)?$"));

}   // namespace

class TestFrontRecording : public QObject
{
    Q_OBJECT

    TPsuFrontpF *front = nullptr;
    Tpsucomf *comm = nullptr;
    TNgrafF *graph = nullptr;
    QTemporaryDir *data = nullptr;
    QString dataDir;

    void create()
    {
        destroy();
        CreateWindows(front, comm, graph);
        Folders.DataDir = dataDir;
        Windows->StartPicturePending = false;
        front->show();
        QVERIFY(QTest::qWaitForWindowExposed(front));
        QCoreApplication::processEvents();
    }

    void destroy() { DeleteWindows(front, comm, graph); }

    QString commLog() const { return comm->ui->LogMemo->toPlainText(); }
    FrontRecording *rec() const { return front->Recording; }

    // The header the log file starts with, as the known set-up below has it.
    static QByteArray KnownLogHeader()
    {
        return "# File: \t/programs/bench.time\n"
               "# Title: \tBench 7\n"
               "# IP Address: \t192.168.0.75\n"
               "# PSU IDN: \tDUVAV DIDIVUZARIZ,MDL15-100,1234,P0201\n"
               "# PSU PUD: \tBench 1\n"
               "# date time\tmax V\tmean V\tmin V\tmax A\tmean A\tmin A\tflag\n";
    }

    void knownLogSetUp()
    {
        ProgramState->LogFileTime = DateTimeOf(2024, 3, 5, 14, 7, 9);
        ProgramState->ProgramFile = QStringLiteral("/programs/bench.time");
        Windows->TitleText = QStringLiteral("Bench 7");
        comm->SetHostText(QStringLiteral("192.168.0.75"));
        WithSessionLock([](SessionGuardedRecord &locked) {
            locked.IdnText = QStringLiteral("DUVAV DIDIVUZARIZ,MDL15-100,1234,P0201");
            locked.PudText = QStringLiteral("Bench 1");
        });
    }

    // Three shown measurements: 10 V 1 A, 12 V 2 A (with texts), 11 V 0.5 A
    // with the digital-output pattern 0x2A.
    void showKnownInterval()
    {
        PublishPoll(10, 1);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        PublishPoll(12, 2);
        front->WMFrontEvent(FE_MEASUREMENT, 92);
        PublishPoll(11, 0.5, 0, 0, 0, 0x2A);
        front->WMFrontEvent(FE_POLL_DONE, 0);
    }

    // The data lines of a log file (after the six header lines), without
    // their date-time field, which is checked for its form.
    static QStringList LogValues(const QByteArray &file)
    {
        QStringList out;
        const QList<QByteArray> lines = file.split('\n');
        for (int i = 6; i < lines.size(); ++i) {
            if (lines.at(i).isEmpty())
                continue;
            const QString line = QString::fromUtf8(lines.at(i));
            const QString when = line.section(QLatin1Char('\t'), 0, 0);
            if (!DateTimeField.match(when).hasMatch())
                out << QStringLiteral("bad date-time: ") + line;
            else
                out << line.section(QLatin1Char('\t'), 1);
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        Router::setExceptionReporter([](const QString &) {});
    }

    void init()
    {
        ResetSharedState();
        data = new QTemporaryDir;
        QVERIFY(data->isValid());
        dataDir = data->path() + QLatin1Char('/');
        create();
    }

    void cleanup()
    {
        destroy();
        delete data;
        data = nullptr;
    }

    // ---- Log file ----------------------------------------------------------
    void logLinesOfAKnownInterval()
    {
        knownLogSetUp();
        showKnownInterval();
        QCOMPARE(rec()->logInterval().Count, 3);

        // Program clock at 0 since the start: no automatic line.
        rec()->WriteLogLine();
        const QString name = dataDir + QStringLiteral("data/2024-03-05_14-07-09.txt");
        QVERIFY(!QFile::exists(name));

        // The clock reaches 360 s: the header and the line; the main timer
        // calls on every tick of that second, only the first writes.
        SetRunSeconds(360);
        QVERIFY(LogFile::lineDue(360));
        front->SetStatusText(QString());
        rec()->WriteLogLine();
        QCOMPARE(front->StatusText(), QStringLiteral(" Writing data to log file"));
        rec()->WriteLogLine();
        QByteArray file = ReadFileBytes(name);
        QVERIFY2(file.startsWith(KnownLogHeader()), file.constData());
        QCOMPARE(LogValues(file), QStringList{QStringLiteral("12.00\t11.00\t10.00\t2.00\t1.17\t0.50\t2A0000")});
        QCOMPARE(commLog().count(QStringLiteral("Log to file: ") + name), 1);
        QCOMPARE(rec()->logInterval().Count, 0);   // the interval starts again

        // A double-click one second later writes nothing (the raised second
        // is the clock's); a second one in the same second writes a line of
        // an empty interval, appended without a header or a notice.
        SetRunSeconds(361);
        rec()->selprglDblClick();
        QCOMPARE(ReadFileBytes(name), file);
        QTest::mouseDClick(front->form().selprgl, Qt::LeftButton);
        file = ReadFileBytes(name);
        QCOMPARE(LogValues(file),
                 (QStringList{QStringLiteral("12.00\t11.00\t10.00\t2.00\t1.17\t0.50\t2A0000"),
                              QStringLiteral("-100000000000000.00\t-\t100000000000000.00\t-100000000000000.00\t-\t"
                                             "100000000000000.00\t2A0000")}));
        QCOMPARE(file.count("# File"), 1);
        QCOMPARE(commLog().count(QStringLiteral("Log to file: ")), 1);

        // A new program start time begins a new file.
        ProgramState->LogFileTime = DateTimeOf(2024, 3, 5, 15, 0, 0);
        PublishPoll(5, 0);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        SetRunSeconds(720);
        rec()->WriteLogLine();
        const QString second = dataDir + QStringLiteral("data/2024-03-05_15-00-00.txt");
        QCOMPARE(LogValues(ReadFileBytes(second)),
                 QStringList{QStringLiteral("5.00\t5.00\t5.00\t0.00\t0.00\t0.00\t0")});
        QCOMPARE(commLog().count(QStringLiteral("Log to file: ") + second), 1);
    }

    void logFileErrorShowsTheBoxAndKeepsTheInterval()
    {
        knownLogSetUp();
        // "data" is a file: the folder cannot be made, the file not created.
        QVERIFY(WriteFileBytes(dataDir + QStringLiteral("data"), "not a folder"));
        showKnownInterval();
        SetRunSeconds(360);
        QString text, title;
        AnswerNextBox(QMessageBox::Ok, &text, &title);
        rec()->WriteLogLine();
        const QString name = dataDir + QStringLiteral("data/2024-03-05_14-07-09.txt");
        QVERIFY2(text.startsWith(QStringLiteral("Error in file operation ReWrite: ")), qPrintable(text));
        QVERIFY2(text.endsWith(QLatin1Char('\n') + name), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("nan")));
        QCOMPARE(title, Windows->ApplicationTitle);
        QCOMPARE(rec()->logInterval().Count, 3);   // kept for the next line
        QVERIFY(!commLog().contains(QStringLiteral("Log to file: ")));

        // The same second is not tried again (no second box).
        rec()->WriteLogLine();
        QVERIFY(!QApplication::activeModalWidget());

        // The folder can be made again: the next line covers both intervals.
        QVERIFY(QFile::remove(dataDir + QStringLiteral("data")));
        PublishPoll(13, 2.9);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        SetRunSeconds(720);
        rec()->WriteLogLine();
        QCOMPARE(LogValues(ReadFileBytes(name)),
                 QStringList{QStringLiteral("13.00\t11.50\t10.00\t2.90\t1.60\t0.50\t0")});
        QCOMPARE(rec()->logInterval().Count, 0);
    }

    void sentinelsAndBusyDisplaysAreNotCounted()
    {
        PublishPoll(ErrSentinel, 1);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        Session.DisplayBusy = true;
        PublishPoll(3, 1);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        Session.DisplayBusy = false;
        QCOMPARE(rec()->logInterval().Count, 0);
        // Every other page counts as well.
        front->form().tabInfo->setCurrentWidget(front->form().Tabstatistic);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        QCOMPARE(rec()->logInterval().Count, 1);
    }

    // ---- Measurement files ---------------------------------------------------
    void outputIndicatorCodes()
    {
        // A program that started moments ago: too early, whatever is stored.
        Settings.SaveMeasEvery = 0;
        front->WMFrontEvent(FE_CONNECTED, 0);
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(front->form().outindpan, Qt::LeftButton);
        QCOMPARE(front->StatusText(), QStringLiteral(" Writing data to measurement file -3"));
        QVERIFY(t.elapsed() >= 100);   // the status shows for a moment
        // Switched off.
        Settings.SaveMeasEvery = -1;
        QTest::mouseClick(front->form().outindpan, Qt::LeftButton);
        QCOMPARE(front->StatusText(), QStringLiteral(" Writing data to measurement file -2"));
        PublishPoll(4, 1);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        QVERIFY(rec()->recorder()->samples().empty());   // nothing stored while switched off
    }

    void outputIndicatorWritesTheSamples()
    {
        // A program started a minute ago.
        Folders.AppStartTick = TickMs() - 60000;
        create();
        Settings.SaveMeasEvery = 0;
        Settings.DirForSN = true;
        Windows->WindowTitle = QStringLiteral("Vexal Controller - rack 2");
        WithSessionLock([&](SessionGuardedRecord &locked) {
            locked.SerialText = QStringLiteral("1234");
            locked.IdnText = QStringLiteral("DUVAV DIDIVUZARIZ,MDL15-100,1234,P0201");
            locked.PudText = QStringLiteral("Bench 1");
        });
        // Not connected: nothing is stored.
        PublishPoll(5, 1, 0x2000, 2);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        QVERIFY(rec()->recorder()->samples().empty());

        front->WMFrontEvent(FE_CONNECTED, 0);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        PublishPoll(6.125, 1.5, 0x2000, 2);
        front->WMFrontEvent(FE_MEASUREMENT, 92);
        QTest::mouseClick(front->form().outindpan, Qt::LeftButton);
        QCOMPARE(front->StatusText(), QStringLiteral(" Writing data to measurement file -4"));
        QCOMPARE(rec()->recorder()->samples().size(), 2);   // kept for the next attempt

        PublishPoll(7, -0.25, 1, 0);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        QTest::mouseClick(front->form().outindpan, Qt::LeftButton);
        QCOMPARE(front->StatusText(), QStringLiteral(" Writing data to measurement file 1"));
        rec()->WaitForWriters(5000);
        const QString name = dataDir + QStringLiteral("Measured/1234/") + MeasurementFileStamp(Folders.AppStartTime)
                             + QStringLiteral(".txt");
        const QList<QByteArray> lines = ReadFileBytes(name).split('\n');
        QCOMPARE(lines.size(), 4 + 3 + 1);
        QCOMPARE(lines.at(0), QByteArray("# Title: \tVexal Controller - rack 2"));
        QCOMPARE(lines.at(1), QByteArray("# PSU IDN: \tDUVAV DIDIVUZARIZ,MDL15-100,1234,P0201"));
        QCOMPARE(lines.at(2), QByteArray("# PSU PUD: \tBench 1"));
        QCOMPARE(lines.at(3), QByteArray("# date time\tVoltage V\tCurrent A\tFlag DEC"));
        const QStringList rows = {QStringLiteral("5.000\t1.000\t139264"), QStringLiteral("6.125\t1.500\t139264"),
                                  QStringLiteral("7.000\t-0.250\t1")};
        for (int i = 0; i < 3; ++i) {
            const QString row = QString::fromUtf8(lines.at(4 + i));
            QVERIFY2(DateTimeField.match(row.section(QLatin1Char('\t'), 0, 0)).hasMatch(), qPrintable(row));
            QCOMPARE(row.section(QLatin1Char('\t'), 1), rows.at(i));
        }
        QVERIFY(commLog().contains(QStringLiteral("Measurements to file: 2 ") + name));
        QVERIFY(rec()->recorder()->samples().empty());
    }

    void disconnectionWritesWhatIsStored()
    {
        // Just started and only two samples: a click would be refused (-3),
        // the disconnection writes them all the same.
        Settings.SaveMeasEvery = 0;
        Settings.DirForSN = false;
        front->WMFrontEvent(FE_CONNECTED, 0);
        PublishPoll(1, 2, 0, 0);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        front->WMFrontEvent(FE_POLL_DONE, 0);
        front->WMFrontEvent(FE_DISCONNECTED, 0);
        QCOMPARE(front->StatusText(), QStringLiteral(" Writing data to measurement file 1"));
        rec()->WaitForWriters(5000);
        const QString name = dataDir + QStringLiteral("Measured/") + MeasurementFileStamp(Folders.AppStartTime)
                             + QStringLiteral(".txt");
        QCOMPARE(ReadFileBytes(name).count("\t1.000\t2.000\t0\n"), 2);
        QCOMPARE(rec()->recorder()->rowsWritten(), 2);
        // A new session's readiness finds nothing left to drop.
        front->WMFrontEvent(FE_SESSION_READY, 0);
        QVERIFY(!commLog().contains(QStringLiteral("dropped")));
    }

    // Every disconnection shows its code in the status bar, a refused one
    // too; what is stored stays when the files are switched off.
    void disconnectionShowsTheCode_data()
    {
        QTest::addColumn<int>("every");
        QTest::addColumn<int>("polls");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("left");
        QTest::newRow("nothing stored") << 0 << 0 << -4 << 0;
        QTest::newRow("files off") << -1 << 2 << -2 << 2;
        QTest::newRow("one sample") << 0 << 1 << 1 << 0;
    }

    void disconnectionShowsTheCode()
    {
        QFETCH(int, every);
        QFETCH(int, polls);
        QFETCH(int, code);
        QFETCH(int, left);
        Settings.SaveMeasEvery = 0;
        front->WMFrontEvent(FE_CONNECTED, 0);
        PublishPoll(3, 0.5);
        for (int i = 0; i < polls; ++i)
            front->WMFrontEvent(FE_POLL_DONE, 0);
        Settings.SaveMeasEvery = every;
        front->SetStatusText(QStringLiteral(" mark"));
        front->WMFrontEvent(FE_DISCONNECTED, 0);
        QCOMPARE(front->StatusText(), MeasurementStatusText(code));
        QCOMPARE(rec()->recorder()->samples().size(), left);
        rec()->WaitForWriters(5000);
        QCOMPARE(rec()->recorder()->rowsWritten(), code == 1 ? polls : 0);
    }

    // The shown current reaches both files: the filtered one while the
    // current filter is on (the measured one differs), else the measured one.
    void shownCurrentReachesBothFiles_data()
    {
        QTest::addColumn<bool>("filter");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("filter on") << true << "10.00\t10.00\t10.00\t1.25\t1.00\t0.75\t0"
                                   << QStringList{"10.000\t0.750\t0", "10.000\t1.250\t0", "10.000\t1.000\t0"};
        QTest::newRow("filter off") << false << "10.00\t10.00\t10.00\t4.00\t3.00\t2.00\t0"
                                    << QStringList{"10.000\t2.000\t0", "10.000\t4.000\t0", "10.000\t3.000\t0"};
    }

    void shownCurrentReachesBothFiles()
    {
        QFETCH(bool, filter);
        QFETCH(QString, logLine);
        QFETCH(QStringList, rows);
        knownLogSetUp();
        Settings.SaveMeasEvery = 0;
        Settings.DirForSN = false;
        // The user ticks the menu item (it checks itself).
        QCOMPARE(front->form().cur_filter_mn->isChecked(), false);
        if (filter)
            front->form().cur_filter_mn->trigger();
        QCOMPARE(Session.CurrentFilter.load(), filter);
        front->WMFrontEvent(FE_CONNECTED, 0);
        const double measured[] = {2.0, 4.0, 3.0};
        const double filtered[] = {0.75, 1.25, 1.0};
        for (int i = 0; i < 3; ++i) {
            PublishPoll(10, measured[i]);
            PublishFilteredCurrent(filtered[i]);
            front->WMFrontEvent(i == 1 ? FE_MEASUREMENT : FE_POLL_DONE, 92);
        }
        SetRunSeconds(360);
        rec()->WriteLogLine();
        QCOMPARE(LogValues(ReadFileBytes(dataDir + QStringLiteral("data/2024-03-05_14-07-09.txt"))),
                 QStringList{logLine});

        front->WMFrontEvent(FE_DISCONNECTED, 0);
        rec()->WaitForWriters(5000);
        const QString name = dataDir + QStringLiteral("Measured/") + MeasurementFileStamp(Folders.AppStartTime)
                             + QStringLiteral(".txt");
        const QList<QByteArray> lines = ReadFileBytes(name).split('\n');
        QCOMPARE(lines.size(), 4 + 3 + 1);
        QStringList got;
        for (int i = 4; i < 7; ++i)
            got << QString::fromUtf8(lines.at(i)).section(QLatin1Char('\t'), 1);
        QCOMPARE(got, rows);
    }

    // ---- Graph controls ------------------------------------------------------
    void largeDisplaysToggleTheirTraces_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("trace");
        QTest::newRow("statv") << "statv"
                               << "voltcvisMN" << 0;
        QTest::newRow("stata") << "stata"
                               << "currcvisMN" << 1;
        QTest::newRow("statp") << "statp"
                               << "powcvisMN" << 2;
        QTest::newRow("statr") << "statr"
                               << "rescvisMN" << 3;
    }

    void largeDisplaysToggleTheirTraces()
    {
        QFETCH(QString, display);
        QFETCH(QString, item);
        QFETCH(int, trace);
        auto *label = front->findChild<QWidget *>(display);
        auto *action = front->findChild<QAction *>(item);
        const std::array<SharedAtomic<bool> *, 4> flags{&Graph.ShowVolt, &Graph.ShowAmp, &Graph.ShowPow,
                                                        &Graph.ShowOhm};
        QVERIFY(action->isChecked() && flags[trace]->load());   // the graph window's creation shows all four
        QTest::mouseClick(label, Qt::LeftButton);
        QVERIFY(!action->isChecked());
        QVERIFY(!flags[trace]->load());
        for (int t = 0; t < 4; ++t)
            QCOMPARE(flags[t]->load(), t != trace);
        QTest::mouseClick(label, Qt::LeftButton);
        QVERIFY(action->isChecked() && flags[trace]->load());
        // The menu item itself.
        action->trigger();
        QVERIFY(!flags[trace]->load());
        action->trigger();
        QVERIFY(flags[trace]->load());
    }

    // A click is a press and a release on the same display: the press
    // alone changes nothing, a press dragged off the display (or onto
    // another one) and released there changes nothing, and a double click
    // is two clicks.
    void largeDisplaysToggleOnClickOnly_data() { largeDisplaysToggleTheirTraces_data(); }

    void largeDisplaysToggleOnClickOnly()
    {
        QFETCH(QString, display);
        QFETCH(QString, item);
        QFETCH(int, trace);
        auto *label = front->findChild<QWidget *>(display);
        auto *action = front->findChild<QAction *>(item);
        QWidget *other = display == QLatin1String("statv") ? front->form().statr : front->form().statv;
        const std::array<SharedAtomic<bool> *, 4> flags{&Graph.ShowVolt, &Graph.ShowAmp, &Graph.ShowPow,
                                                        &Graph.ShowOhm};
        const QPoint inside = label->rect().center();
        // Only the display's own trace may differ from shown.
        auto shown = [&](bool on) {
            for (int t = 0; t < 4; ++t)
                if (flags[t]->load() != (t != trace || on))
                    return false;
            return action->isChecked() == on;
        };
        QVERIFY(shown(true));

        // Pressed and dragged off to the right of the display (the release
        // reaches the display that took the press).
        QTest::mousePress(label, Qt::LeftButton, {}, inside);
        QVERIFY2(shown(true), "a press alone");
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(label->width() + 30, inside.y()));
        QVERIFY2(shown(true), "released right of the display");
        // ...and above it.
        QTest::mousePress(label, Qt::LeftButton, {}, inside);
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(inside.x(), -5));
        QVERIFY2(shown(true), "released above the display");
        // Pressed here, released on another display: neither toggles.
        QTest::mousePress(label, Qt::LeftButton, {}, inside);
        QTest::mouseRelease(other, Qt::LeftButton, {}, other->rect().center());
        QVERIFY2(shown(true), "released on another display");
        QVERIFY(Graph.ShowVolt && Graph.ShowOhm);
        // The right button does nothing.
        QTest::mouseClick(label, Qt::RightButton, {}, inside);
        QVERIFY2(shown(true), "right button");

        // Press and release on the display: one click.
        QTest::mousePress(label, Qt::LeftButton, {}, inside);
        QVERIFY2(shown(true), "a press alone");
        QTest::mouseRelease(label, Qt::LeftButton, {}, inside + QPoint(3, 2));
        QVERIFY2(shown(false), "a click");
        // A double click as the window system delivers it (press, release,
        // double click, release): two clicks, back to shown.
        QTest::mousePress(label, Qt::LeftButton, {}, inside);
        QTest::mouseRelease(label, Qt::LeftButton, {}, inside);
        QVERIFY2(shown(true), "the first click of a double click");
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(inside), label->mapToGlobal(QPointF(inside)),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(label, &dbl);
        QTest::mouseRelease(label, Qt::LeftButton, {}, inside);
        QVERIFY2(shown(false), "a double click");
    }

    void hiddenTraceIsNotDrawn()
    {
        front->WMFrontEvent(FE_SHOW_GRAPH, 0);
        QVERIFY(graph->isVisible());
        for (int i = 0; i < 200; ++i)
            GraphHistoryPush(GraphPoint{NowDateTime(), 10.0 + (i % 20), 1.0 + (i % 7) * 0.1, 20.0, 5.0});
        auto voltPixels = [&] {
            const QImage img = graph->view()->image();
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    n += img.pixelColor(x, y) == ToQColor(Colours.ColourVolt);
            return n;
        };
        front->WMFrontEvent(FE_GRAPH_SAMPLE, 0);
        const int shown = voltPixels();
        QVERIFY(shown > 50);
        QTest::mouseClick(front->form().statv, Qt::LeftButton);
        QCOMPARE(voltPixels(), shown);   // the switch draws nothing itself: the next point does
        front->WMFrontEvent(FE_GRAPH_SAMPLE, 0);
        QCOMPARE(voltPixels(), 0);
        front->form().graphtimevisMN->trigger();
        QVERIFY(!Graph.ShowTimeSpan);
    }

    void scaleItems()
    {
        auto *ui = &front->form();
        // The flags take the items' start states when the window is shown.
        QVERIFY(!Graph.FixedScale && Graph.AdaptiveScale);
        QVERIFY(ui->adaptfixmn->isEnabled());
        ui->fixedscalemn->trigger();
        QVERIFY(Graph.FixedScale && Graph.AdaptiveScale && ui->adaptfixmn->isEnabled());
        ui->adaptfixmn->trigger();
        QVERIFY(Graph.FixedScale && !Graph.AdaptiveScale && ui->adaptfixmn->isEnabled());
        ui->adaptfixmn->trigger();
        QVERIFY(Graph.AdaptiveScale);
        // Fixed off: adaptive changes nothing on the graph and stays enabled...
        ui->fixedscalemn->trigger();
        QVERIFY(!Graph.FixedScale && !ui->adaptfixmn->isEnabled());
        // ...until it is unchecked while fixed is off: then it is disabled
        // until fixed is checked again.
        ui->adaptfixmn->setEnabled(true);
        ui->adaptfixmn->trigger();
        QVERIFY(!Graph.AdaptiveScale && !ui->adaptfixmn->isEnabled());
        ui->fixedscalemn->trigger();
        QVERIFY(Graph.FixedScale && ui->adaptfixmn->isEnabled());
    }

    // "Fixed" with "Adaptive": the graph's scales come from the statistics
    // of the shown values, cut toward zero, also where they are negative.
    void adaptiveScaleFromNegativeStatistics()
    {
        front->WMFrontEvent(FE_SHOW_GRAPH, 0);
        // Voltage -1.6 .. 0.3, current -7.9 .. 0.5, power -2.37 .. 1.25.
        const double polls[3][2] = {{-0.5, -2.5}, {-1.6, 0.5}, {0.3, -7.9}};
        for (const auto &p : polls) {
            PublishPoll(p[0], p[1]);
            front->WMFrontEvent(FE_POLL_DONE, 0);
            GraphHistoryPush(GraphPoint{NowDateTime(), p[0], p[1], p[0] * p[1], 1.0});
        }
        QCOMPARE(Stats->StatVMin, -1.6);
        QCOMPARE(Stats->StatAMin, -7.9);
        QCOMPARE(Stats->StatWMin, 0.3 * -7.9);
        QVERIFY(front->form().adaptfixmn->isChecked());
        front->form().fixedscalemn->trigger();
        QVERIFY(Graph.FixedScale && Graph.AdaptiveScale);
        front->WMFrontEvent(FE_GRAPH_SAMPLE, 0);
        const GraphRenderer &r = graph->view()->renderer();
        QCOMPARE(r.scaleMax[0], 1.0);    // 0.3 -> 0 + 1
        QCOMPARE(r.scaleMin[0], -2.0);   // -1.6 -> -1 - 1
        QCOMPARE(r.scaleMax[1], 1.0);    // 0.5 -> 0 + 1
        QCOMPARE(r.scaleMin[1], -8.0);   // -7.9 -> -7 - 1
        QCOMPARE(r.scaleMax[2], 2.0);    // 1.25 -> 1 + 1
        QCOMPARE(r.scaleMin[2], -3.0);   // -2.37 -> -2 - 1
    }

    void clearGraph()
    {
        front->WMFrontEvent(FE_SHOW_GRAPH, 0);
        for (int i = 0; i < 9000; ++i)
            GraphHistoryPush(GraphPoint{40000.0 + i, 1, 2, 3, 4});
        front->WMFrontEvent(FE_GRAPH_SAMPLE, 0);
        Stats->StatCount = 17;
        // Frozen and scrolled back.
        graph->view()->setPaused(true);
        QScrollBar *bar = graph->view()->scrollBar();
        QVERIFY(bar->minimum() < -100);
        bar->setValue(bar->minimum());
        const GraphPoint last = WithGraphLock([](const auto &locked) { return locked.GraphHistory[8192]; });
        front->form().ClerGraphMN->trigger();
        const auto history = std::make_unique<GraphHistoryRecord>();
        WithGraphLock([&history](const GraphHistoryRecord &locked) { *history = locked; });
        QCOMPARE(history->GraphCount, 0);
        QCOMPARE(history->GraphHistory[0].Time, 0.0);
        QCOMPARE(history->GraphHistory[8191].Res, 0.0);
        QCOMPARE(history->GraphHistory[8192].Time, last.Time);   // the last record keeps its contents
        QCOMPARE(bar->value(), 0);
        QCOMPARE(Stats->StatCount, 17);   // the statistics are not touched
        graph->view()->DrawGraph();
        QCOMPARE(graph->view()->renderer().timeSpanText, QStringLiteral("<0.00s>"));
        graph->view()->setPaused(false);
    }

    void graphWindowMessages()
    {
        front->WMFrontEvent(FE_SHOW_GRAPH, 0);
        const qint64 before = graph->view()->picturesDrawn();
        front->Displays->runpanClick();   // posts GR_REDRAW
        QTRY_COMPARE(graph->view()->picturesDrawn(), before + 1);
        Router::postMessage(hGraph, WM_GRAPH, GR_RESIZE, 0);
        QTRY_COMPARE(graph->view()->picturesDrawn(), before + 2);
        Router::postMessage(hGraph, WM_GRAPH, 3, 0);   // other codes are ignored
        QTest::qWait(20);
        QCOMPARE(graph->view()->picturesDrawn(), before + 2);
    }

    void freezingAndTheCursorReachTheMainWindow()
    {
        front->WMFrontEvent(FE_SHOW_GRAPH, 0);
        for (int i = 0; i < 100; ++i)
            GraphHistoryPush(GraphPoint{DateTimeOf(2024, 3, 5, 14, 7, 9), 12, 1.5, 18, 8});
        GraphView *view = graph->view();
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(Graph.GraphPaused);
        QTRY_VERIFY(front->form().freezel->isVisible());
        QCOMPARE(front->form().freezel->text(), QStringLiteral("Graph Paused!"));
        QTest::mouseMove(view, QPoint(10, 30));
        QTRY_COMPARE(front->StatusText(), QStringLiteral(" 12.00V  1.50A  18.00W  8.00Ω  14:07:09.000"));
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!Graph.GraphPaused);
        QTRY_VERIFY(!front->form().freezel->isVisible());
    }
};

QTEST_MAIN(TestFrontRecording)
#include "tst_front_recording.moc"
