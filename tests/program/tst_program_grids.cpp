// The grids of the program editor: cell texts and conversions, editing
// rules, a cell left alone keeping its record's exact value, row colours,
// rows inserted and deleted, batched updates, and the views' editors.
#include "program_test_host.h"

#include "program/program_grid_models.h"
#include "program/program_grid_views.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

namespace {

// Builds records with the given curve steps; the timing channels keep what ProgramRecords starts
// them with.
ProgramRecords curve(std::initializer_list<CurveStep> steps)
{
    ProgramRecords p;
    p.CurveSteps = steps;
    return p;
}

// The display texts of every column of row r, so a whole row can be compared at once.
QStringList row(const QAbstractItemModel &m, int r)
{
    QStringList out;
    for (int c = 0; c < m.columnCount(); ++c)
        out << m.index(r, c).data().toString();
    return out;
}

}   // namespace

class TestProgramGrids : public QObject
{
    Q_OBJECT

private slots:
    void timingTexts()
    {
        RecordingHost host;
        // Running, so the grid shows the live status and no cell is editable until running is
        // cleared.
        host.running = true;
        ProgramEngine engine(host);
        TimingGridModel model(engine);
        // Checks the model's indexes, rows and signals for consistency throughout, reporting
        // through QtTest.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ProgramRecords p = curve({makeStep(1000, 1, 1)});
        p.TimingChannels[0] = TimingChannel{0, 0, 5, 5, 1, true, 3725, 0};
        p.TimingChannels[1] = TimingChannel{0, 0, 90, 30, 2, false, 60, 0};
        QVERIFY(engine.replaceProgram(p));
        // Ticks at clock 0 and 2: channel 1 has been on for 2 of its 5 seconds, so its status
        // reads "ON  0m 3s".
        host.clock = 0;
        engine.tick();
        host.clock = 2;
        engine.tick();
        QCOMPARE(model.rowCount(), 8);
        QCOMPARE(model.columnCount(), 7);
        // Active true shows "ON" and Blink 1 "Blink"; Total 3725 shows as "1h 2m", the seconds
        // dropped.
        QCOMPARE(row(model, 0), (QStringList{" 1", "ON  0m 3s", "0m 5s", "0m 5s", "Blink", "ON", "1h 2m"}));
        // An inactive channel shows "Disabled"; 90 s reads "1m 30s" and Blink 2 reads "Light".
        QCOMPARE(row(model, 1), (QStringList{" 2", "Disabled", "1m 30s", "0m 30s", "Light", "off", "1m 0s"}));
        // Channel 8 was never set: status "Done...", its times "0s".
        QCOMPARE(row(model, 7), (QStringList{" 8", "Done...", "0s", "0s", "Light", "off", "0s"}));
        QStringList titles;
        for (int c = 0; c < 7; ++c)
            titles << model.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"Chan.", "Status", "ON", "OFF", "Blink", "Active", "Total"}));
        // Times are right-aligned, Active is centred and Status is left-aligned.
        QCOMPARE(model.index(0, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, int(Qt::AlignRight));
        QCOMPARE(model.index(0, 5).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
                 int(Qt::AlignHCenter));
        QCOMPARE(model.index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, int(Qt::AlignLeft));

        // Label totaltimel of a selected cell; the Status column moves to ON.
        QCOMPARE(*model.selectionInfo(1, 6), QStringLiteral(" 0w 0d 1h 2m 5s"));
        QCOMPARE(*model.selectionInfo(2, 4), QStringLiteral("2"));
        QCOMPARE(*model.selectionInfo(2, 5), QStringLiteral("off"));
        // The channel number column gives no label.
        QVERIFY(!model.selectionInfo(1, 0));
        QCOMPARE(TimingGridModel::selectColumn(1), 2);
        QCOMPARE(TimingGridModel::selectColumn(4), 4);

        // While running nothing is editable; stopped, columns 2 .. 6 are.
        QVERIFY(!(model.flags(model.index(0, 2)) & Qt::ItemIsEditable));
        host.running = false;
        QVERIFY(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
        QVERIFY(model.flags(model.index(0, 6)) & Qt::ItemIsEditable);
        // Status and the channel number are never editable.
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    }

    // A cell committed unchanged keeps its record's value; a changed cell
    // takes the parsed value and shows it formatted.
    void timingEditsKeepRecords()
    {
        RecordingHost host;
        ProgramEngine engine(host);
        TimingGridModel model(engine);
        ProgramRecords p = curve({makeStep(10, 1, 1)});
        // ON time and total are both 3725 s and Blink is 2, values whose shown texts lose detail.
        p.TimingChannels[0] = TimingChannel{0, 0, 3725, 5, 2, true, 3725, 0};
        QVERIFY(engine.replaceProgram(p));
        // Running for a while, then stopped: the Total column shows what is
        // left, the record keeps its total.
        host.running = true;
        // Ticks at clock 0 to 5 while running, then one tick stopped.
        for (int t = 0; t <= 5; ++t) {
            host.clock = t;
            engine.tick();
        }
        host.running = false;
        engine.tick();
        // The 3720 s left still read "1h 2m".
        QCOMPARE(model.index(0, 6).data().toString(), QStringLiteral("1h 2m"));
        // Committing a cell's shown text leaves the record alone and returns false, so 3725 is not
        // cut to 3720 and Blink 2, shown as "Light", keeps its value.
        QVERIFY(!model.setData(model.index(0, 2), "1h 2m"));
        QVERIFY(!model.setData(model.index(0, 4), "Light"));
        QVERIFY(!model.setData(model.index(0, 6), model.index(0, 6).data()));
        QCOMPARE(engine.channel(1).OnTime, 3725);
        QCOMPARE(engine.channel(1).Blink, 2);
        QCOMPARE(engine.channel(1).Total, 3725);

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // A text differing from the shown one is parsed: "3725" is accepted and stored.
        QVERIFY(model.setData(model.index(0, 2), "3725"));
        QCOMPARE(engine.channel(1).OnTime, 3725);
        // Unparseable time text stores -3, which the grid shows as "0s".
        QVERIFY(model.setData(model.index(0, 3), "nonsense"));
        QCOMPARE(engine.channel(1).OffTime, -3);
        QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("0s"));
        // "Blink" stores 1 and "off" clears Active.
        QVERIFY(model.setData(model.index(0, 4), "Blink"));
        QCOMPARE(engine.channel(1).Blink, 1);
        QVERIFY(model.setData(model.index(0, 5), "off"));
        QVERIFY(!engine.channel(1).Active);
        // One dataChanged per accepted edit: four.
        QCOMPARE(changed.size(), 4);
    }

    void curveTexts()
    {
        RecordingHost host;
        ProgramEngine engine(host);
        CurveGridModel model(engine);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Step 3 holds the values a read gives a missing step: -1 and -0.001.
        QVERIFY(engine.replaceProgram(curve(
            {makeStep(10, 1.234, -0.5), makeStep(3725, 12, 3), makeStep(-1, -0.001, -0.001), makeStep(40, 0, 0)})));
        QCOMPARE(model.rowCount(), 4);
        // Before a run the Runtime column is empty; V and A show two decimals, so 1.234 reads
        // "1.23".
        QCOMPARE(row(model, 0), (QStringList{" 1", "", "0m 10s", "1.23", "-0.50"}));
        QCOMPARE(row(model, 1), (QStringList{" 2", "", "1h 2m", "12.00", "3.00"}));
        // A duration of -1 shows "0s" and -0.001 shows "-0.00".
        QCOMPARE(row(model, 2), (QStringList{" 3", "", "0s", "-0.00", "-0.00"}));
        QStringList titles;
        for (int c = 0; c < 5; ++c)
            titles << model.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"Step", "Runtime", "Duration", " V", " A"}));
        // The V header is centred while its cells are right-aligned.
        QCOMPARE(model.headerData(3, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
                 int(Qt::AlignHCenter));
        QCOMPARE(model.index(0, 4).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, int(Qt::AlignRight));

        // Labels of a selected cell.
        QCOMPARE(*model.selectionInfo(1, 3), QStringLiteral("  1.23"));
        QCOMPARE(*model.selectionInfo(2, 2), QStringLiteral("1h 2m"));
        QVERIFY(!model.selectionInfo(1, 1));
        QCOMPARE(model.selectionEndTime(2), QStringLiteral("1h 2m"));

        // The engine runs: runtime texts and row colours follow.
        engine.restart();
        host.clock = 12;
        engine.tick();
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Done"));
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("1h 2m"));
        QCOMPARE(model.index(3, 1).data().toString(), QStringLiteral("Waiting"));
        // Finished rows are grey and the running row green; the row holding -1 and the Step column
        // have no colour.
        QCOMPARE(model.index(0, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(0x80, 0x80, 0x80));
        QCOMPARE(model.index(1, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(0x00, 0x80, 0x00));
        QVERIFY(!model.index(2, 3).data(Qt::ForegroundRole).isValid());
        QVERIFY(!model.index(1, 0).data(Qt::ForegroundRole).isValid());
        // Running: nothing is editable.
        QVERIFY(!(model.flags(model.index(1, 3)) & Qt::ItemIsEditable));
    }

    void restEndTime()
    {
        RecordingHost host;
        ProgramEngine engine(host);
        CurveGridModel model(engine);
        QVERIFY(engine.replaceProgram(
            curve({makeStep(10, 1, 1), makeStep(20, 1, 1), makeStep(30, 1, 1), makeStep(40, 1, 1)})));
        // Steps of 10, 20, 30 and 40 s end at 100 s, which reads "1m 40s".
        QCOMPARE(model.selectionEndTime(4), QStringLiteral("1m 40s"));
    }

    void curveEditsKeepRecords()
    {
        RecordingHost host;
        ProgramEngine engine(host);
        CurveGridModel model(engine);
        QVERIFY(engine.replaceProgram(curve({makeStep(3725, 1.234, 0.0005)})));
        // Each cell's shown text committed back is refused: 3725 s, 1.234 V and 0.0005 A, shown
        // "1h 2m", "1.23" and "0.00", stay exact.
        QVERIFY(!model.setData(model.index(0, 2), "1h 2m"));
        QVERIFY(!model.setData(model.index(0, 3), "1.23"));
        QVERIFY(!model.setData(model.index(0, 4), "0.00"));
        QCOMPARE(engine.step(1).Duration, 3725);
        QCOMPARE(engine.step(1).Volt, 1.234);
        QCOMPARE(engine.step(1).Amp, 0.0005);

        // Blanks are trimmed: the record takes 2.345 and the cell shows "2.35".
        QVERIFY(model.setData(model.index(0, 3), " 2.345 "));
        QCOMPARE(engine.step(1).Volt, 2.345);
        QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("2.35"));
        // Unreadable A text stores 0.
        QVERIFY(model.setData(model.index(0, 4), "abc"));
        QCOMPARE(engine.step(1).Amp, 0.0);
        // "2m" is read as 120 s, and the host's total time text follows.
        QVERIFY(model.setData(model.index(0, 2), "2m"));
        QCOMPARE(engine.step(1).Duration, 120);
        QCOMPARE(host.totalTime, QStringLiteral("2m 0s"));
        // Runtime is never editable.
        QVERIFY(!model.setData(model.index(0, 1), "Done"));
    }

    // Insert, Append and Delete: rows renumbered, an empty row where it was
    // inserted, nothing while the program runs.
    void rows()
    {
        RecordingHost host;
        ProgramEngine engine(host);
        CurveGridModel model(engine);   // (the step column is renumbered: no model tester here)
        QVERIFY(engine.replaceProgram(
            curve({makeStep(1, 1, 1), makeStep(2, 2, 2), makeStep(3, 3, 3), makeStep(4, 4, 4), makeStep(5, 5, 5)})));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        // insertAbove takes a 1-based step: the empty row lands at index 2, the old step 3 moves
        // to index 3, and one rowsInserted is sent.
        QVERIFY(model.insertAbove(3));
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(model.rowCount(), 6);
        QStringList steps;
        for (int r = 0; r < 6; ++r)
            steps << model.index(r, 0).data().toString();
        QCOMPARE(steps, (QStringList{" 1", " 2", " 3", " 4", " 5", " 6"}));
        QCOMPARE(row(model, 2), (QStringList{" 3", "", "", "", ""}));
        QCOMPARE(row(model, 3), (QStringList{" 4", "", "0m 3s", "3.00", "3.00"}));

        // An edit fills one empty cell; the others stay empty.
        QVERIFY(model.setData(model.index(2, 3), "7"));
        QCOMPARE(row(model, 2), (QStringList{" 3", "", "", "7.00", ""}));

        // Append adds step 7 at the end.
        QVERIFY(model.append());
        QCOMPARE(model.rowCount(), 7);
        QCOMPARE(model.index(6, 0).data().toString(), QStringLiteral(" 7"));
        // Removing step 1 moves the old step 2 to the top.
        QVERIFY(model.remove(1));
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral(" 1"));
        QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("2.00"));

        // While running, insert, append and remove all refuse and the six rows stay.
        host.running = true;
        QVERIFY(!model.insertAbove(1));
        QVERIFY(!model.append());
        QVERIFY(!model.remove(1));
        QCOMPARE(model.rowCount(), 6);
    }

    // A tick of a 999-step curve with eight channels sends one change for
    // the curve and one for each of the two timing columns a tick changes; a
    // restart marks every row in one change.
    void batchedUpdates()
    {
        RecordingHost host;
        ProgramEngine engine(host);
        CurveGridModel curveModel(engine);
        TimingGridModel timingModel(engine);
        ProgramRecords p;
        // 999 steps of 2 s, and eight active channels with a total far beyond the 50 ticks below.
        for (int k = 1; k <= ProgramRecords::MaxSteps; ++k)
            p.CurveSteps.push_back(makeStep(2, k * 0.01, 1));
        for (TimingChannel &c : p.TimingChannels)
            c = TimingChannel{0, 0, 1, 1, 1, true, 100000, 0};
        QVERIFY(engine.replaceProgram(p));
        QSignalSpy curveChanges(&curveModel, &QAbstractItemModel::dataChanged);
        QSignalSpy timingChanges(&timingModel, &QAbstractItemModel::dataChanged);
        // restart sends one curve change covering rows 0 to 998.
        engine.restart();
        QCOMPARE(curveChanges.size(), 1);
        QCOMPARE(curveChanges.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(curveChanges.first().at(1).toModelIndex().row(), 998);
        QCOMPARE(timingChanges.size(), 2);   // the Status and the Total column
        // Each tick sends one curve change spanning at most three adjacent rows, and two timing
        // changes, the first limited to the Status column.
        for (int t = 1; t <= 50; ++t) {
            curveChanges.clear();
            timingChanges.clear();
            host.clock = t;
            engine.tick();
            QCOMPARE(curveChanges.size(), 1);
            QCOMPARE(timingChanges.size(), 2);
            QCOMPARE(timingChanges.first().at(0).toModelIndex().column(), 1);
            QCOMPARE(timingChanges.first().at(1).toModelIndex().column(), 1);
            const int lo = curveChanges.first().at(0).toModelIndex().row();
            const int hi = curveChanges.first().at(1).toModelIndex().row();
            QVERIFY2(hi - lo <= 2, qPrintable(QStringLiteral("%1..%2").arg(lo).arg(hi)));
        }
    }

    void editors()
    {
        RecordingHost host;
        ProgramEngine engine(host);
        TimingGridModel timingModel(engine);
        CurveGridModel curveModel(engine);
        QTableView timingView;
        QTableView curveView;
        // The configure functions set the column widths, tooltip and delegates checked below.
        configureTimingView(&timingView, &timingModel);
        configureCurveView(&curveView, &curveModel);
        QCOMPARE(timingView.columnWidth(1), 106);
        QCOMPARE(curveView.columnWidth(2), 72);
        QCOMPARE(curveView.toolTip(), QStringLiteral(" [Shift] + Double Click on Runtime to set Voltage and Current "));

        // Blink column: a pick list; its choice goes into the record.
        QStyleOptionViewItem option;
        // The Blink cell's editor is a two-item combo; channel 1's Blink shows "Light", and
        // choosing item 1 stores Blink 1.
        QWidget *editor = timingView.itemDelegate()->createEditor(&timingView, option, timingModel.index(0, 4));
        auto *combo = qobject_cast<QComboBox *>(editor);
        QVERIFY(combo);
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(1), QStringLiteral("Blink"));
        QCOMPARE(combo->maxVisibleItems(), 11);
        timingView.itemDelegate()->setEditorData(combo, timingModel.index(0, 4));
        QCOMPARE(combo->currentText(), QStringLiteral("Light"));
        combo->setCurrentIndex(1);
        timingView.itemDelegate()->setModelData(combo, &timingModel, timingModel.index(0, 4));
        QCOMPARE(engine.channel(1).Blink, 1);
        delete editor;

        // V column: typed characters pass the number filter.
        curveView.show();
        QVERIFY(QTest::qWaitForWindowExposed(&curveView));
        editor = curveView.itemDelegate()->createEditor(curveView.viewport(), option, curveModel.index(0, 3));
        auto *line = qobject_cast<QLineEdit *>(editor);
        QVERIFY(line);
        line->clear();
        // The filter turns the comma into a point and drops the letter: "1,5x" becomes "1.5".
        QTest::keyClicks(line, "1,5x");
        QCOMPARE(line->text(), QStringLiteral("1.5"));
        delete editor;
    }

    // A picture of the curve grid while a program runs (for looking at):
    // VARDIX_SCREENSHOT=/tmp/curve.png.
    void screenshot()
    {
        // A picture is saved only when VARDIX_SCREENSHOT names a file; otherwise the view is still
        // shown and painted.
        const QString path = qEnvironmentVariable("VARDIX_SCREENSHOT");
        RecordingHost host;
        ProgramEngine engine(host);
        CurveGridModel model(engine);
        QTableView view;
        configureCurveView(&view, &model);
        QVERIFY(engine.replaceProgram(curve({makeStep(0, 1, -1), makeStep(20, 4, 4), makeStep(15, 2.5, 1.25),
                                             makeStep(30, 12, 0.5), makeStep(3725, 24, 2), makeStep(10, 0, 0)})));
        engine.restart();
        // Steps end at 0, 20 and 35 s, so clock 27 falls in step 3 and the host's selected row is
        // 3.
        host.clock = 27;
        engine.tick();
        QCOMPARE(host.selectedRow, 3);
        // selectedRow is 1-based; the model index is 0-based.
        view.setCurrentIndex(model.index(host.selectedRow - 1, 1));   // what the window does
        view.resize(380, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (!path.isEmpty())
            QVERIFY(view.grab().save(path));
    }
};

// The grid views need widgets, so this main creates a full application.
QTEST_MAIN(TestProgramGrids)
#include "tst_program_grids.moc"
