// The stored-program group "Se&quencer" of the real main window, end to end
// against the fake unit: the catalogue in the list, the exact lines of Run,
// Pause/Continue, Stop, Trigger and a program choice, the buttons and the
// lime frame following the state the unit confirms, the step in Run's hint,
// and a read-back that names no state.
//
// With VARDIX_SCREENSHOT=<file.png> the group is saved while the fake unit
// runs a program at step 12.
#include "core/router.h"
#include "core/shared_state.h"
#include "fakeunit.h"
#include "link/comm_window.h"
#include "link/session_thread.h"
#include "panel/front_device_programs.h"
#include "panel/front_window.h"
#include "recording/graph_window.h"
#include "testsupport.h"

#include "ui_PsuFrontpF.h"
#include "ui_psucomf.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace {

const QString Remote = QStringLiteral("syst:rem:cv:status rem;syst:rem:cc:status rem");
const QString Sequenced = QStringLiteral("syst:rem:cv:status seq;syst:rem:cc:status seq");

// The frame 2 pixels around a button of the row (top and height from Run).
QRect frameAround(const QPushButton *b, const QPushButton *run)
{
    return QRect(b->x() - 2, run->y() - 2, b->width() + 4, run->height() + 4);
}

}   // namespace

class TestDeviceProgramGroup : public QObject
{
    Q_OBJECT

    TPsuFrontpF *front = nullptr;
    Tpsucomf *comm = nullptr;
    TNgrafF *graph = nullptr;
    FakeUnit *unit = nullptr;

    Ui::TPsuFrontpF *ui() const { return &front->form(); }

    // Waits for the unit's command lines (polls left out) to end with the
    // read-back of the state, and for the state to reach the window.
    QStringList actionLines(int n)
    {
        WaitUntil([&] { return UnitCommands(*unit).size() >= n; });
        QTest::qWait(150);   // the state comes back, nothing more follows
        return UnitCommands(*unit);
    }

    void click(QPushButton *b)
    {
        unit->clearLines();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    void expectState(int state)
    {
        QTRY_COMPARE(Unit.DeviceSeqState.load(), state);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        ResetSharedState();
        CreateWindows(front, comm, graph);
        front->show();
        QVERIFY(QTest::qWaitForWindowExposed(front));
        FakeUnitConfig c = FakeUnit::preset(QStringLiteral("plain"));
        c.catalog = QStringLiteral("Charge;Discharge;Pulse test");
        c.selName = QStringLiteral("Discharge");
        unit = new FakeUnit(c);
        QVERIFY(unit->start());
    }

    void cleanupTestCase()
    {
        EndSessionAndWait();
        DeleteWindows(front, comm, graph);
        delete unit;
    }

    // The group as the form makes it; FormShow put the frame around Run,
    // and showing the page applies the state (unknown before any session:
    // the frame hides behind Stop).
    void group()
    {
        QCOMPARE(ui()->seqbpan->geometry(), frameAround(ui()->seqrunb, ui()->seqrunb));
        ui()->tabInfo->setCurrentWidget(ui()->Tabmanual);
        QCOMPARE(ui()->seqbpan->geometry(), QRect(ui()->seqstopb->x() + 2, ui()->seqrunb->y() + 2, 4, 4));
        QCOMPARE(ui()->SequencerGB->title(), QStringLiteral("Se&quencer"));
        QCOMPARE(ui()->SequencerGB->parentWidget(), ui()->Tabmanual);
        // A drop-down list: no text of its own.
        QVERIFY(!ui()->SeqCB->isEditable());
        QCOMPARE(ui()->SeqCB->lineEdit(), nullptr);
        QCOMPARE(ui()->SeqCB->maxVisibleItems(), 25);
        QCOMPARE(ui()->SeqCB->toolTip(), QStringLiteral(" selected Sequence "));
        QCOMPARE(ui()->seqrunb->text(), QString::fromUtf8("\u25BA &Run"));
        QCOMPARE(ui()->seqrunb->toolTip(), QStringLiteral("--"));
        QCOMPARE(ui()->seqpauseb->text(), QString::fromUtf8("\u25CB &Pause"));
        QCOMPARE(ui()->seqpauseb->toolTip(), QStringLiteral(" Pause / Continue "));
        QCOMPARE(ui()->seqstopb->text(), QString::fromUtf8("\u25A0 S&top"));
        QCOMPARE(ui()->seqstopb->toolTip(), QStringLiteral(" Stop Sequence "));
        QCOMPARE(ui()->trigb->text(), QStringLiteral("Tri&gger"));
        QCOMPARE(ui()->trigb->toolTip(), QStringLiteral(" send Trigger to PSU (when Sequence waits for TRG) "));
        QVERIFY(!ui()->trigb->isVisible());
        // The three state buttons stand in one row.
        QCOMPARE(ui()->seqpauseb->y(), ui()->seqrunb->y());
        QCOMPARE(ui()->seqstopb->y(), ui()->seqrunb->y());
        QCOMPARE(ui()->seqbpan->colour(), 0x00FF00);
    }

    // The set-up reads the catalogue, the selected name and the state.
    void connectShowsTheCatalogue()
    {
        QVERIFY(ConnectAndWait(*unit, comm));
        QCOMPARE(ui()->SeqCB->count(), 3);
        QCOMPARE(ui()->SeqCB->itemText(2), QStringLiteral("Pulse test"));
        QCOMPARE(ui()->SeqCB->currentText(), QStringLiteral("Discharge"));
        QVERIFY(ui()->SequencerGB->isEnabled());
        expectState(1);
        QCOMPARE(ui()->seqbpan->geometry(), frameAround(ui()->seqstopb, ui()->seqrunb));
        QVERIFY(ui()->seqrunb->isEnabled());
        QVERIFY(!ui()->seqpauseb->isEnabled());
        QVERIFY(!ui()->seqstopb->isEnabled());
    }

    void chooseProgramWhileStopped()
    {
        unit->clearLines();
        ui()->SeqCB->setFocus();
        QTest::keyClick(ui()->SeqCB, Qt::Key_Up);   // the item before, as a user picks it
        QCOMPARE(ui()->SeqCB->currentText(), QStringLiteral("Charge"));
        QTRY_COMPARE(UnitCommands(*unit), QStringList{QStringLiteral("prog:sel:nam Charge")});
        QCOMPARE(SessionLockedCopy().SeqName, QStringLiteral("Charge"));
    }

    // Typed letters only pick a listed name (type-ahead); a text the list
    // lacks changes neither the list nor the selection, so Run runs what
    // the list shows.
    void typedTextPicksOnlyListedNames()
    {
        QComboBox *cb = ui()->SeqCB;
        const int pause = QApplication::keyboardInputInterval() + 100;   // the next letters start a new search
        unit->clearLines();
        cb->setFocus();
        QTest::keyClicks(cb, QStringLiteral("Bogus"));
        QCOMPARE(cb->currentText(), QStringLiteral("Charge"));
        QCOMPARE(cb->count(), 3);
        QCOMPARE(SessionLockedCopy().SeqName, QStringLiteral("Charge"));
        QTest::qWait(pause);
        QTest::keyClicks(cb, QStringLiteral("pu"));
        QCOMPARE(cb->currentText(), QStringLiteral("Pulse test"));
        // Nothing went out for "Bogus": the first line is the pick's.
        QTRY_COMPARE(UnitCommands(*unit), QStringList{QStringLiteral("prog:sel:nam Pulse test")});
        QTRY_COMPARE(unit->config().selName, QStringLiteral("Pulse test"));
        QTest::qWait(pause);
        unit->clearLines();
        QTest::keyClick(cb, Qt::Key_C);
        QCOMPARE(cb->currentText(), QStringLiteral("Charge"));
        QTRY_COMPARE(UnitCommands(*unit), QStringList{QStringLiteral("prog:sel:nam Charge")});
        QTRY_COMPARE(unit->config().selName, QStringLiteral("Charge"));
        QTest::qWait(pause);
        QTest::keyClicks(cb, QStringLiteral("xyz"));
        QCOMPARE(cb->currentText(), QStringLiteral("Charge"));
        QCOMPARE(SessionLockedCopy().SeqName, QStringLiteral("Charge"));
    }

    // Run with the output on: the output goes off first, then the program
    // that the list shows.
    void run()
    {
        unit->clearLines();
        ui()->output->setChecked(true);
        QTRY_VERIFY(unit->outputOn() && UnitCommands(*unit).contains(QStringLiteral("syst:err?")));
        QTest::qWait(100);
        click(ui()->seqrunb);
        QVERIFY(!ui()->output->isChecked());
        QVERIFY(!Wanted.OutputWanted);
        const QStringList lines = actionLines(6);
        QCOMPARE(lines.size(), 6);
        QVERIFY2(lines[0].endsWith(QStringLiteral(";output 0")), qPrintable(lines[0]));
        QCOMPARE(lines.mid(1), (QStringList{"syst:err?", Sequenced, "prog:sel:sta run", "syst:err?", "prog:sel:sta?"}));
        QVERIFY(!unit->outputOn());
        QCOMPARE(unit->config().ranName, ui()->SeqCB->currentText());
        QCOMPARE(unit->config().ranName, QStringLiteral("Charge"));
        expectState(3);
        QVERIFY(!ui()->seqrunb->isEnabled());
        QVERIFY(ui()->seqpauseb->isEnabled());
        QVERIFY(ui()->seqstopb->isEnabled());
        QCOMPARE(ui()->seqbpan->geometry(), frameAround(ui()->seqrunb, ui()->seqrunb));
    }

    void chooseProgramWhileRunningSendsNothing()
    {
        unit->clearLines();
        ui()->SeqCB->setFocus();
        QTest::keyClick(ui()->SeqCB, Qt::Key_Down);
        QTest::qWait(200);
        QCOMPARE(UnitCommands(*unit), QStringList());
        QCOMPARE(ui()->SeqCB->currentText(), QStringLiteral("Charge"));
        QCOMPARE(ui()->SeqCB->count(), 3);
    }

    void pauseAndContinue()
    {
        click(ui()->seqpauseb);
        QCOMPARE(actionLines(3), (QStringList{"prog:sel:sta pause", "syst:err?", "prog:sel:sta?"}));
        expectState(2);
        QCOMPARE(ui()->seqbpan->geometry(), frameAround(ui()->seqpauseb, ui()->seqrunb));
        QVERIFY(ui()->seqrunb->isEnabled());
        QVERIFY(ui()->seqstopb->isEnabled());
        QCOMPARE(ui()->seqpauseb->text(), QString::fromUtf8("\u25CB &Pause"));

        click(ui()->seqpauseb);
        QCOMPARE(actionLines(3), (QStringList{"prog:sel:sta continue", "syst:err?", "prog:sel:sta?"}));
        expectState(3);
        QCOMPARE(ui()->seqbpan->geometry(), frameAround(ui()->seqrunb, ui()->seqrunb));
    }

    // The unit waits for a trigger: the button shows, and sends.
    void trigger()
    {
        unit->modify([](FakeUnitConfig &c) { c.regB = QStringLiteral("24"); });   // running, waiting for a trigger
        QTRY_VERIFY(ui()->trigb->isVisible());
        click(ui()->trigb);
        QTRY_COMPARE(UnitCommands(*unit), QStringList{QStringLiteral("trig:imm")});
        unit->modify([](FakeUnitConfig &c) { c.regB = QStringLiteral("8"); });
        QTRY_VERIFY(!ui()->trigb->isVisible());
    }

    void stepInRunsHint()
    {
        unit->modify([](FakeUnitConfig &c) { c.seqStep = 12; });
        click(ui()->seqpauseb);   // pause: the read-back carries the step
        actionLines(3);
        expectState(2);
        QTRY_COMPARE(ui()->seqrunb->toolTip(), QStringLiteral("Step: 12"));
        QCOMPARE(Unit.DeviceSeqStep.load(), 12);
        click(ui()->seqpauseb);   // continue
        actionLines(3);
        expectState(3);
    }

    void screenshot()
    {
        QTest::qWait(100);
        const QImage shot = ui()->SequencerGB->grab().toImage();
        // The lime frame shows left of Run, not left of Stop.
        const QPoint runEdge(ui()->seqrunb->x() - 1, ui()->seqrunb->y() + ui()->seqrunb->height() / 2);
        const QPoint stopEdge(ui()->seqstopb->x() - 1, runEdge.y());
        QCOMPARE(shot.pixelColor(runEdge), QColor(0, 255, 0));
        QVERIFY(shot.pixelColor(stopEdge) != QColor(0, 255, 0));
        const QByteArray out = qgetenv("VARDIX_SCREENSHOT");
        if (!out.isEmpty()) {
            // The status row (the program mark "►" beside Output) and the Manual page.
            const QRect area(0, ui()->runpan->y() - 6, ui()->centralwidget->width(),
                             ui()->tabInfo->geometry().bottom() + 8 - (ui()->runpan->y() - 6));
            QVERIFY(ui()->centralwidget->grab(area).save(QString::fromLocal8Bit(out)));
        }
    }

    void stop()
    {
        unit->modify([](FakeUnitConfig &c) {
            c.seqStep = -1;
            c.regB = QStringLiteral("0");
        });
        click(ui()->seqstopb);
        QCOMPARE(actionLines(4), (QStringList{"prog:sel:sta stop", Remote, "syst:err?", "prog:sel:sta?"}));
        expectState(1);
        QVERIFY(ui()->seqrunb->isEnabled());
        QVERIFY(!ui()->seqpauseb->isEnabled());
        QVERIFY(!ui()->seqstopb->isEnabled());
        QCOMPARE(ui()->seqbpan->geometry(), frameAround(ui()->seqstopb, ui()->seqrunb));
    }

    // A unit without stored programs disables the group; the next unit with
    // programs enables it again.
    void emptyCatalogueDisablesTheGroup()
    {
        QVERIFY(EndSessionAndWait());
        FakeUnitConfig none = FakeUnit::preset(QStringLiteral("plain"));
        none.catalog = QString();
        none.selName = QString();
        FakeUnit bare(none);
        QVERIFY(bare.start());
        QVERIFY(ConnectAndWait(bare, comm));
        QTRY_VERIFY(!ui()->SequencerGB->isEnabled());
        QCOMPARE(ui()->SeqCB->count(), 0);
        QVERIFY(EndSessionAndWait());
        unit->modify([](FakeUnitConfig &c) { c.seqState = QStringLiteral("STOP"); });
        QVERIFY(ConnectAndWait(*unit, comm));
        QTRY_VERIFY(ui()->SequencerGB->isEnabled());
        QCOMPARE(ui()->SeqCB->count(), 3);
        expectState(1);
    }

    // A read-back that names no state (the unit does not answer it) shows
    // the state as unknown: Run does not look as if the program ran.
    void unansweredReadBackIsNotAConfirmation()
    {
        unit->modify([](FakeUnitConfig &c) { c.seqState = QString(); });
        click(ui()->seqrunb);
        QCOMPARE(actionLines(4), (QStringList{Sequenced, "prog:sel:sta run", "syst:err?", "prog:sel:sta?"}));
        expectState(0);
        // The frame hides behind Stop. The buttons' states equal those of the
        // state before: the frame tells when the window has had the news.
        QTRY_COMPARE(ui()->seqbpan->geometry(), QRect(ui()->seqstopb->x() + 2, ui()->seqrunb->y() + 2, 4, 4));
        QVERIFY(ui()->seqrunb->isEnabled());
        QVERIFY(!ui()->seqpauseb->isEnabled());
        QVERIFY(!ui()->seqstopb->isEnabled());
        QTRY_VERIFY(comm->ui->LogMemo->toPlainText().contains(QStringLiteral("SEQ State>  ")));
    }
};

QTEST_MAIN(TestDeviceProgramGroup)
#include "tst_device_program_group.moc"
