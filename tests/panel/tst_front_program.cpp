// The computer-side program in the real main window, without a unit: the
// grids on their pages, the labels that follow a selection, the editing
// buttons, the Control menu's items with what they send to the
// communication window (a stand-in here), the Shift double-click, and the
// program files through the File menu and the real file dialogs.
#include "core/shared_state.h"
#include "core/text_formats.h"
#include "link/comm_window.h"
#include "panel/front_main_timer.h"
#include "panel/front_program.h"
#include "panel/front_program_files.h"
#include "panel/front_window.h"
#include "program/program_engine.h"
#include "program/program_file.h"
#include "program/program_grid_models.h"
#include "recording/graph_window.h"
#include "testsupport.h"

#include "ui_PsuFrontpF.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

namespace {

// Picks the file in the dialog once it shows (empty: cancels it).
void chooseInDialog(QFileDialog *dialog, const QString &path)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, dialog, path] {
        if (!dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // Typed into the name field, as a user would (selectFile leaves a
        // field that has the focus as it is).
        dialog->setDirectory(QFileInfo(path).path());
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(QFileInfo(path).fileName());
        static_cast<QDialog *>(dialog)->accept();
        if (dialog->isVisible())   // refused the name: end the test's wait
            dialog->reject();
    });
    timer->start();
}

ProgramRecords curve(const std::vector<std::array<double, 3>> &steps)
{
    ProgramRecords p;
    for (auto &c : p.TimingChannels) {
        c.OnTime = c.OffTime = c.Blink = c.Total = -1;
    }
    for (const auto &s : steps) {
        CurveStep st;
        st.Duration = static_cast<std::int32_t>(s[0]);
        st.Volt = s[1];
        st.Amp = s[2];
        p.CurveSteps.push_back(st);
    }
    return p;
}

}   // namespace

class TestFrontProgram : public QObject
{
    Q_OBJECT

    TPsuFrontpF *front = nullptr;
    Tpsucomf *comm = nullptr;
    TNgrafF *graph = nullptr;
    MessageRecorder commSpy;
    Handle commOwnHandle = 0;

    ProgramEngine &engine() { return front->Program->Engine(); }

    void load(const ProgramRecords &p)
    {
        front->Program->ReplaceProgram(p);
        front->Program->ProgramTick();
    }

private slots:
    void initTestCase()
    {
        commSpy.registerAlone();
        Router::setExceptionReporter([](const QString &) {});
    }

    void init()
    {
        ResetSharedState();
        QDir(Folders.DataDir).removeRecursively();
        CreateWindows(front, comm, graph);
        commOwnHandle = hComm;
        hComm = commSpy.handle();   // what the program sends goes to the stand-in
        front->show();
        QVERIFY(QTest::qWaitForWindowExposed(front));
        QCoreApplication::processEvents();
        commSpy.clear();
        // The dialogs as widgets, whatever the desktop offers, so that the
        // test can fill them in.
        front->OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
        front->SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);
    }

    void cleanup()
    {
        hComm = commOwnHandle;
        DeleteWindows(front, comm, graph);
    }

    void cleanupTestCase() { commSpy.registration.release(); }

    // ---- The grids --------------------------------------------------------
    void gridsOnTheirPages()
    {
        auto *ui = &front->form();
        QCOMPARE(ui->vacurvesg->parentWidget(), ui->Tabcurve);
        QCOMPARE(ui->programsgrid->parentWidget(), ui->tabSequence);
        QCOMPARE(ui->tabInfo->currentWidget(), ui->Tabcurve);
        QCOMPARE(ui->vacurvesg->model()->columnCount(), 5);
        const int curveWidths[] = {48, 105, 72, 64, 66};
        const char *curveTitles[] = {"Step", "Runtime", "Duration", " V", " A"};
        for (int c = 0; c < 5; ++c) {
            QCOMPARE(ui->vacurvesg->columnWidth(c), curveWidths[c]);
            QCOMPARE(ui->vacurvesg->model()->headerData(c, Qt::Horizontal).toString(),
                     QString::fromLatin1(curveTitles[c]));
        }
        const int timingWidths[] = {55, 106, 64, 64, 61, 50, 64};
        QCOMPARE(ui->programsgrid->model()->rowCount(), 8);
        for (int c = 0; c < 7; ++c)
            QCOMPARE(ui->programsgrid->columnWidth(c), timingWidths[c]);
        QCOMPARE(ui->vacurvesg->toolTip(),
                 QStringLiteral(" [Shift] + Double Click on Runtime to set Voltage and Current "));
        QCOMPARE(ui->insertva->text(), QStringLiteral("I&nsert"));
        QCOMPARE(ui->appendva->text(), QStringLiteral("&Append"));
        QCOMPARE(ui->deleteva->text(), QStringLiteral("&Delete"));
        QCOMPARE(ui->restimel->toolTip(), QStringLiteral(" time to test end "));
        QCOMPARE(ui->tottimel->toolTip(), QStringLiteral(" total test time "));
        QCOMPARE(ui->statstopmenu->toolTip(), QStringLiteral(" Start (Continue) / Stop (pause) Program "));
        QCOMPARE(ui->restartm->toolTip(), QStringLiteral(" Restart program from First Row "));
        QCOMPARE(ui->readtimingmn->toolTip(), QStringLiteral(" load program from file "));
        // The curve grid fills its page's height; the timing grid sits on
        // the bottom of its (hidden) page.
        QCOMPARE(ui->vacurvesg->geometry().bottom(), ui->Tabcurve->height() - 5);
        QCOMPARE(ui->programsgrid->geometry().bottom(), ui->Tabcurve->height() - 5);
        QVERIFY(ui->programsgrid->y() > ui->totaltimel->geometry().bottom());
        // The five design steps, as the first tick wrote them.
        QCOMPARE(ui->vacurvesg->model()->rowCount(), 5);
        QCOMPARE(ui->vacurvesg->model()->index(0, 1).data().toString(), QStringLiteral("0s"));
        QCOMPARE(ui->vacurvesg->model()->index(1, 1).data().toString(), QStringLiteral("Waiting"));
        QCOMPARE(ui->vacurvesg->model()->index(1, 3).data().toString(), QStringLiteral("0.00"));
    }

    void selectionLabels()
    {
        load(curve({{10, 1, 0.5}, {20, 2, 0.5}, {30, 3.25, 0.5}, {40, 4, 0.5}}));
        QTableView *grid = front->form().vacurvesg;
        grid->setCurrentIndex(grid->model()->index(3, 2));
        QCOMPARE(front->form().restimel->text(), QStringLiteral("1m 40s"));
        QCOMPARE(front->form().vacurla->text(), FormatDurationShort(40));
        grid->setCurrentIndex(grid->model()->index(2, 3));
        QCOMPARE(front->form().vacurla->text(), QStringLiteral("  3.25"));
        QCOMPARE(front->form().restimel->text(), QStringLiteral("1m 0s"));
        // The timing grid's Status column is never the current cell.
        QTableView *timing = front->form().programsgrid;
        timing->setCurrentIndex(timing->model()->index(2, 1));
        QCOMPARE(timing->currentIndex().column(), 2);
        QCOMPARE(timing->currentIndex().row(), 2);
    }

    // Insert, Append and Delete move the rows (and their records); none of
    // them works while the program runs.
    void editingButtons()
    {
        load(curve({{10, 1, 0.5}, {20, 2, 0.5}, {30, 3, 0.5}}));
        QTableView *grid = front->form().vacurvesg;
        grid->setCurrentIndex(grid->model()->index(1, 2));
        front->form().insertva->click();
        QCOMPARE(engine().stepCount(), 4);
        QCOMPARE(engine().step(3).Duration, 20);
        QCOMPARE(grid->model()->index(1, 3).data().toString(), QString());   // the new row is empty
        QCOMPARE(grid->model()->index(3, 0).data().toString(), QStringLiteral(" 4"));
        front->form().appendva->click();
        QCOMPARE(engine().stepCount(), 5);
        grid->setCurrentIndex(grid->model()->index(0, 2));
        front->form().deleteva->click();
        QCOMPARE(engine().stepCount(), 4);
        QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral(" 1"));

        Wanted.ProgramRunning = true;
        front->WMFrontEvent(FE_MEASUREMENT, 100);
        QCOMPARE(front->form().statstopmenu->text(), QStringLiteral("S&TOP"));
        for (QPushButton *b : {front->form().insertva, front->form().appendva, front->form().deleteva})
            QVERIFY(!b->isEnabled());
        QVERIFY(!engine().appendStep());
        QCOMPARE(engine().stepCount(), 4);
        Wanted.ProgramRunning = false;   // the output switched off by hand, say
        front->WMFrontEvent(FE_MEASUREMENT, 100);
        // No program tick now: the main timer's next tick shows the state.
        front->MainTimer->HlavnyCasovacTimer();
        QCOMPARE(front->form().statstopmenu->text(), QStringLiteral("S&TART"));
        QVERIFY(front->form().appendva->isEnabled());
    }

    // ---- The Control menu -----------------------------------------------
    void startStopAndRestart()
    {
        load(curve({{10, 1.5, 0.5}, {20, 2.5, 0.5}}));
        commSpy.clear();
        front->form().tabInfo->setCurrentWidget(front->form().infisheet);
        front->form().statstopmenu->trigger();
        QVERIFY(Wanted.ProgramRunning);
        QVERIFY(!Wanted.ProgramDone);
        QCOMPARE(front->form().tabInfo->currentWidget(), front->form().Tabcurve);
        QVERIFY(front->form().output->isChecked());
        QVERIFY(Wanted.OutputWanted);
        QCOMPARE(Wanted.SetpointVolt.load(), 1.5);
        QCOMPARE(front->form().volted->text(), QStringLiteral("1.50"));
        QCOMPARE(front->form().vacurla->text(), QStringLiteral("  1.50V   0.50A"));
        QCOMPARE(front->form().vacurvesg->currentIndex().row(), 0);
        QCOMPARE(front->form().tottimel->text(), QStringLiteral("0m 30s"));
        // The set-points go out, then (200 ms later) the resend.
        QVERIFY(commSpy.codes(WM_COMM_COMMAND).contains(CC_SEND_SETPOINTS));
        QTRY_VERIFY(commSpy.codes(WM_COMM_COMMAND).contains(CC_RESEND));

        // The clock moves on: step 2.
        WithSessionLock([&](SessionGuardedRecord &locked) { locked.SessionValues.RunSeconds = 12; });
        front->WMFrontEvent(FE_MEASUREMENT, 190);
        QCOMPARE(Wanted.SetpointVolt.load(), 2.5);
        QCOMPARE(front->form().curveposmn->text(), QStringLiteral("Active line: 2"));
        QCOMPARE(front->form().vacurvesg->model()->index(0, 1).data().toString(), QStringLiteral("Done"));

        // STOP pauses: the clock stays, the output goes off.
        front->form().statstopmenu->trigger();
        QVERIFY(!Wanted.ProgramRunning);
        QVERIFY(!front->form().output->isChecked());
        QCOMPARE(front->form().statstopmenu->text(), QStringLiteral("S&TART"));

        // Restart: the clock back to 0 (the session's and the window's copy).
        commSpy.clear();
        front->form().restartm->trigger();
        QCOMPARE(commSpy.codes(WM_COMM_COMMAND).first(), int(CC_CLOCK_RESET));
        QCOMPARE(SessionValuesCopy().RunSeconds, 0);
        QVERIFY(Wanted.ProgramRunning);
        QCOMPARE(Wanted.SetpointVolt.load(), 1.5);
        QCOMPARE(front->form().curveposmn->text(), QStringLiteral("Active line: 1"));
    }

    // A step far beyond the unit's range puts the set-point bars at their
    // ends.
    void hugeStepValueEndsTheBars()
    {
        load(curve({{10, 1e12, 1e12}}));
        front->form().statstopmenu->trigger();
        QVERIFY(Wanted.ProgramRunning);
        QCOMPARE(front->form().voltsb->value(), front->form().voltsb->maximum());
        QCOMPARE(front->form().ampssb->value(), front->form().ampssb->maximum());
        front->form().statstopmenu->trigger();
        QVERIFY(!Wanted.ProgramRunning);
    }

    void setActualPosition_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("Yes") << int(QMessageBox::Yes);
        QTest::newRow("No") << int(QMessageBox::No);
    }

    void setActualPosition()
    {
        QFETCH(int, button);
        load(curve({{0, 1, -1}, {20, 4, 4}, {15, 2, 2}}));
        QTableView *grid = front->form().vacurvesg;
        grid->setCurrentIndex(grid->model()->index(2, 2));
        commSpy.clear();
        QString text, title;
        AnswerNextBox(button, &text, &title);
        front->form().setactualmn->trigger();
        QCOMPARE(text, QStringLiteral("Do you want to set current line as actual position in the program?"));
        QCOMPARE(title, QStringLiteral("Warning - Reset position!"));
        if (button == QMessageBox::No) {
            QVERIFY(!commSpy.codes(WM_COMM_COMMAND).contains(CC_CLOCK_SET));
            return;
        }
        QCOMPARE(commSpy.codes(WM_COMM_COMMAND), QList<int>{CC_CLOCK_SET});
        QCOMPARE(commSpy.params(WM_COMM_COMMAND), QList<qintptr>{20});
        QCOMPARE(front->form().restimel->text(), QStringLiteral("0m 20s"));
        QCOMPARE(front->form().curveposmn->text(), QStringLiteral("Active line: 3"));
        QCOMPARE(grid->model()->index(2, 1).data().toString(), QStringLiteral("Waiting"));
        QVERIFY(!Wanted.ProgramRunning);
    }

    // Shift + double-click on a step's Runtime cell sets its V and A.
    void shiftDoubleClick()
    {
        load(curve({{10, 1.5, 0.5}, {20, 2.5, -1.5}}));
        QTableView *grid = front->form().vacurvesg;
        auto doubleClick = [&](int row, int column) {
            grid->setCurrentIndex(grid->model()->index(row, column));
            const QPoint at = grid->visualRect(grid->currentIndex()).center();
            // As a user's: press, release, then the second press as a double-click.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        };
        Session.ShiftHeld = true;
        doubleClick(0, 1);
        QCOMPARE(front->StatusText(), QStringLiteral(" Not Connected! "));
        front->WMFrontEvent(FE_CONNECTED, 2);
        Session.ShiftHeld = false;
        doubleClick(0, 1);
        QCOMPARE(front->StatusText(), QStringLiteral(" What about [Shift]? "));
        Session.ShiftHeld = true;
        commSpy.clear();
        doubleClick(0, 1);
        QCOMPARE(front->StatusText(), QStringLiteral(" Setting 1.50 V and 0.50 A ..."));
        QCOMPARE(Wanted.SetpointVolt.load(), 1.5);
        QVERIFY(commSpy.codes(WM_COMM_COMMAND).contains(CC_SEND_SETPOINTS));
        commSpy.clear();
        doubleClick(1, 1);
        QCOMPARE(front->StatusText(), QStringLiteral(" Setting 2.50 V and -1.50 A ..."));
        QCOMPARE(Wanted.SetpointNegAmp.load(), -1.5);
        QCOMPARE(commSpy.codes(WM_COMM_COMMAND), QList<int>{CC_SEND_NEG_SETPOINTS});
        Wanted.ProgramRunning = true;
        doubleClick(0, 1);
        QCOMPARE(front->StatusText(), QStringLiteral(" Disabled while program running..."));
        Wanted.ProgramRunning = false;
        Session.ShiftHeld = false;
    }

    // ---- Program files ----------------------------------------------------
    // Saved as a new name and loaded again: the same program; the file's
    // text is exactly the sections' format.
    void programFileRoundTrip()
    {
        const ProgramRecords saved = curve({{3725, 1.234, 0.5}, {20, 2, -1}});
        load(saved);
        const QString path = Folders.DataDir + QStringLiteral("bench.time");
        QVERIFY(QDir().mkpath(Folders.DataDir));
        QCOMPARE(ProgramState->ProgramFile, Folders.DataDir + QStringLiteral("Default.time"));
        const TDateTime before = ProgramState->LogFileTime;
        QTest::qWait(20);
        chooseInDialog(front->SaveDialog1, Folders.DataDir + QStringLiteral("bench"));
        front->form().saveasmn->trigger();
        QCOMPARE(front->StatusText(), QStringLiteral(" Saved profile: bench.time"));
        QCOMPARE(ProgramState->ProgramFile, path);
        QCOMPARE(front->form().selprgl->text(), QStringLiteral("bench.time"));
        QCOMPARE(front->form().selprgmn->text(), QStringLiteral("bench.time"));
        QVERIFY(ProgramState->LogFileTime > before);

        QByteArray expected = "[Timing]\n";
        for (int i = 1; i <= 8; ++i) {
            const QByteArray n = QByteArray::number(i).rightJustified(3, '0');
            expected += "On" + n + "=-1\nOff" + n + "=-1\nBlink" + n + "=-1\nRuntime" + n + "=-1\nActive" + n + "=0\n";
        }
        expected += "\n[Curve]\nDuration001=3725\nVolt001=1234\nAmpe001=500\n"
                    "Duration002=20\nVolt002=2000\nAmpe002=-1000\n";
        QCOMPARE(ReadFileBytes(path), expected);

        // Another program in the grid; loading the file brings back the saved one.
        load(curve({{5, 9, 9}}));
        front->form().tabInfo->setCurrentWidget(front->form().infisheet);
        chooseInDialog(front->OpenDialog1, path);
        front->form().readtimingmn->trigger();
        QCOMPARE(front->StatusText(), QStringLiteral(" Loaded profile: bench.time"));
        QCOMPARE(front->form().tabInfo->currentWidget(), front->form().Tabcurve);
        QCOMPARE(engine().stepCount(), 2);
        for (int k = 1; k <= 2; ++k) {
            const CurveStep &s = engine().step(k);
            const CurveStep &w = saved.CurveSteps[static_cast<size_t>(k - 1)];
            QCOMPARE(s.Duration, w.Duration);
            QCOMPARE(s.Volt, w.Volt);
            QCOMPARE(s.Amp, w.Amp);
        }
        QCOMPARE(front->form().vacurvesg->model()->index(0, 2).data().toString(), QStringLiteral("1h 2m"));
        // Saved again without a question: the same text (3725 s stays).
        front->form().savetimesmn->trigger();
        QCOMPARE(ReadFileBytes(path), expected);
        // A cancelled dialog changes nothing.
        chooseInDialog(front->OpenDialog1, QString());
        front->form().readtimingmn->trigger();
        QCOMPARE(ProgramState->ProgramFile, path);
    }

    // "Save actual program as ..." onto an existing file: after No nothing
    // changes, and the next "Save actual program!" writes the file it wrote
    // before, not the refused one.
    void saveAsRefusedKeepsTheName()
    {
        load(curve({{10, 1, 1}}));
        QVERIFY(QDir().mkpath(Folders.DataDir));
        const QString first = Folders.DataDir + QStringLiteral("first.time");
        const QString other = Folders.DataDir + QStringLiteral("other.Time");
        QVERIFY(WriteFileBytes(other, "[Timing]\nOn001=7\n"));
        chooseInDialog(front->SaveDialog1, first);
        front->form().saveasmn->trigger();
        QCOMPARE(ProgramState->ProgramFile, first);

        QString text, title;
        AnswerNextBox(QMessageBox::No, &text, &title);
        chooseInDialog(front->SaveDialog1, other);
        front->form().saveasmn->trigger();
        QCOMPARE(text, QStringLiteral("Do you want to overwrite existing file?\n\n") + other);
        QCOMPARE(title, QStringLiteral("Warning - file exists!"));
        QCOMPARE(front->StatusText(), QStringLiteral(" Aborted "));
        QCOMPARE(ProgramState->ProgramFile, first);
        QCOMPARE(front->form().selprgl->text(), QStringLiteral("first.time"));

        load(curve({{10, 2, 2}}));
        front->form().savetimesmn->trigger();
        QCOMPARE(ReadFileBytes(other), QByteArray("[Timing]\nOn001=7\n"));
        QVERIFY(ReadFileBytes(first).contains("Volt001=2000\n"));
        QCOMPARE(front->StatusText(), QStringLiteral(" Saved profile: first.time"));
    }

    // A program file with only one of its two sections, loaded through the
    // File menu: what is missing takes the defaults of missing keys (channels
    // with times -1 and inactive; two step rows with duration -1 and V and A
    // -0.001), replacing what the window held.
    void fileWithOneSection_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("timing");
        QTest::newRow("only [Timing]") << QByteArray("[Timing]\nOn002=7\nOff002=8\nBlink002=1\nRuntime002=100\n"
                                                     "Active002=1\n")
                                       << true;
        QTest::newRow("only [Curve]") << QByteArray("[Curve]\r\nDuration001=12\r\nVolt001=3000\r\nAmpe001=1500\r\n"
                                                    "Duration002=7\r\nVolt002=1000\r\nAmpe002=500\r\n")
                                      << false;
    }
    void fileWithOneSection()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, timing);
        // The window holds a program with both parts set.
        ProgramRecords held = curve({{10, 1, 1}, {20, 2, 2}, {30, 3, 3}, {40, 4, 4}});
        for (int i = 0; i < 8; ++i)
            held.TimingChannels[static_cast<size_t>(i)] = TimingChannel{0, 0, 50 + i, 60 + i, 1, true, 500 + i, 0};
        load(held);
        QCOMPARE(engine().stepCount(), 4);
        QVERIFY(QDir().mkpath(Folders.DataDir));
        const QString path = Folders.DataDir + QStringLiteral("half.time");
        QVERIFY(WriteFileBytes(path, text));

        front->form().tabInfo->setCurrentWidget(front->form().infisheet);
        // A message box (a refusal) is closed and reported instead of
        // waiting for a click.
        QString refusal;
        QTimer boxes;
        boxes.setInterval(10);
        connect(&boxes, &QTimer::timeout, this, [&refusal] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                refusal = box->text();
                box->done(QMessageBox::Ok);
            }
        });
        boxes.start();
        chooseInDialog(front->OpenDialog1, path);
        front->form().readtimingmn->trigger();
        boxes.stop();
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        QCOMPARE(front->StatusText(), QStringLiteral(" Loaded profile: half.time"));
        QCOMPARE(ProgramState->ProgramFile, path);
        QCOMPARE(front->form().selprgl->text(), QStringLiteral("half.time"));
        QCOMPARE(front->form().tabInfo->currentWidget(), front->form().Tabcurve);
        QAbstractItemModel *timingGrid = front->form().programsgrid->model();
        QAbstractItemModel *curveGrid = front->form().vacurvesg->model();

        for (int i = 1; i <= 8; ++i) {
            const TimingChannel &c = engine().channel(i);
            const bool fromFile = timing && i == 2;
            QCOMPARE(c.OnTime, fromFile ? 7 : -1);
            QCOMPARE(c.OffTime, fromFile ? 8 : -1);
            QCOMPARE(c.Blink, fromFile ? 1 : -1);
            QCOMPARE(c.Total, fromFile ? 100 : -1);
            QCOMPARE(c.Active, fromFile);
            QCOMPARE(timingGrid->index(i - 1, 2).data().toString(), FormatDurationShort(fromFile ? 7 : -1));
            QCOMPARE(timingGrid->index(i - 1, 4).data().toString(),
                     fromFile ? QStringLiteral("Blink") : QStringLiteral("Light"));
            QCOMPARE(timingGrid->index(i - 1, 5).data().toString(),
                     fromFile ? QStringLiteral("ON") : QStringLiteral("off"));
        }
        QCOMPARE(engine().stepCount(), 2);
        QCOMPARE(curveGrid->rowCount(), 2);
        const std::array<double, 3> steps[2] = {timing ? std::array<double, 3>{-1, -0.001, -0.001}
                                                       : std::array<double, 3>{12, 3, 1.5},
                                                timing ? std::array<double, 3>{-1, -0.001, -0.001}
                                                       : std::array<double, 3>{7, 1, 0.5}};
        for (int k = 1; k <= 2; ++k) {
            const auto &w = steps[k - 1];
            QCOMPARE(engine().step(k).Duration, static_cast<std::int32_t>(w[0]));
            QCOMPARE(engine().step(k).Volt, w[1]);
            QCOMPARE(engine().step(k).Amp, w[2]);
            QCOMPARE(curveGrid->index(k - 1, 2).data().toString(),
                     FormatDurationShort(static_cast<std::int32_t>(w[0])));
            QCOMPARE(curveGrid->index(k - 1, 3).data().toString(), QString::number(w[1], 'f', 2));
            QCOMPARE(curveGrid->index(k - 1, 4).data().toString(), QString::number(w[2], 'f', 2));
        }
        // Saved again, the file holds both sections with what was loaded.
        front->form().savetimesmn->trigger();
        const ProgramFiles::LoadResult back = ProgramFiles::load(path);
        QVERIFY(back.ok);
        QCOMPARE(back.program.CurveSteps.size(), size_t(2));
        QCOMPARE(back.program.CurveSteps[0].Duration, timing ? -1 : 12);
        QCOMPARE(back.program.TimingChannels[1].Active, timing);
        QCOMPARE(back.program.TimingChannels[0].OnTime, -1);
    }

    // A file that is not a program is refused: the program, the file name
    // and the file itself stay as they were.
    void notAProgramIsRefused()
    {
        load(curve({{10, 1, 1}, {20, 2, 2}}));
        QVERIFY(QDir().mkpath(Folders.DataDir));
        const QString notes = Folders.DataDir + QStringLiteral("notes.time");
        QVERIFY(WriteFileBytes(notes, "shopping list\n"));
        QString message;
        AnswerNextBox(QMessageBox::Ok, &message);
        chooseInDialog(front->OpenDialog1, notes);
        front->form().readtimingmn->trigger();
        QVERIFY2(message.startsWith(QStringLiteral("Program not loaded")), qPrintable(message));
        QCOMPARE(engine().stepCount(), 2);
        QCOMPARE(ProgramState->ProgramFile, Folders.DataDir + QStringLiteral("Default.time"));
        front->form().savetimesmn->trigger();
        QCOMPARE(ReadFileBytes(notes), QByteArray("shopping list\n"));
        QVERIFY(QFileInfo::exists(Folders.DataDir + QStringLiteral("Default.time")));
    }
};

QTEST_MAIN(TestFrontProgram)
#include "tst_front_program.moc"
