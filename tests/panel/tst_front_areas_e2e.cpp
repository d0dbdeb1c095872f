// End to end: the real main window and communication window, offscreen,
// with a session to the fake unit on 127.0.0.1. What the user does on the
// front panel must reach the unit as these exact lines.
#include "core/router.h"
#include "core/shared_state.h"
#include "core/toolkit.h"
#include "fakeunit.h"
#include "link/comm_window.h"
#include "link/session_thread.h"
#include "panel/front_capabilities.h"
#include "panel/front_displays.h"
#include "panel/front_manual.h"
#include "panel/front_program.h"
#include "panel/front_window.h"
#include "program/program_records.h"
#include "recording/graph_window.h"
#include "testsupport.h"
#include "three_windows.h"

#include "ui_PsuFrontpF.h"
#include "ui_psucomf.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>

namespace {

const QString Watchdog = QStringLiteral("SYST:COM:WAT SET,5000;");

}   // namespace

// Slots run in declaration order and share one unit, session and window state, so several depend
// on earlier ones: typedVoltageHalvesToEven uses the session that typedVoltageAboveMaximum opened,
// and nonFiniteEntrySendsNothing expects the 12.20 V it left behind.
class TestFrontAreasE2e : public QObject, public ThreeWindows
{
    Q_OBJECT

    FakeUnit *unit = nullptr;

    // A fresh unit of the model and a session to it, ready and polled.
    void connectTo(FakeUnitConfig cfg)
    {
        // The old session ends before its unit is deleted, so the session thread never talks to a
        // unit that is already gone; on the first call unit is null and the delete does nothing.
        disconnectUnit();
        delete unit;
        unit = new FakeUnit(cfg);
        // A failing QVERIFY here returns only from this helper, but the failure is still recorded
        // for the running test.
        QVERIFY(unit->start());
        QVERIFY(ConnectAndWait(*unit, comm));
        // The sink set-points of -CP- units go out after a short countdown.
        QTest::qWait(150);
        // Clearing after the wait drops the connect traffic, including the delayed sink
        // set-points, so tests count only their own lines.
        unit->clearLines();
    }

    void disconnectUnit()
    {
        // Returns at once when comm or CommThread is null, so it can be called before any session
        // was opened.
        if (!comm || !CommThread)
            return;
        Router::sendComm(CC_DISCONNECT);
        QTRY_VERIFY_WITH_TIMEOUT(!Unit.SessionOnline, 10000);
        QTest::qWait(100);
    }

    // Waits for n command lines (polls left out).
    QStringList waitCommands(int n, int ms = 5000)
    {
        // If the time runs out, the list is returned as it stands and the caller's comparison
        // reports the shortfall.
        WaitUntil([&] { return UnitCommands(*unit).size() >= n; }, ms);
        QTest::qWait(60);   // nothing more may follow
        return UnitCommands(*unit);
    }

    // Shift is passed as mods where a value must be set at once, as the starting point of
    // slowChangeSendsFiftySteps.
    void enter(QLineEdit *e, const QString &text, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        e->setFocus();
        e->setText(text);
        QTest::keyClick(e, Qt::Key_Return, mods);
    }

    // 60 V, 10 A and 600 W maxima; digitalOutputsRelaysSink runs on this unit and expects its
    // digital output, relay and sink groups to be usable.
    static FakeUnitConfig plain60()
    {
        FakeUnitConfig c = FakeUnit::preset(QStringLiteral("plain"));
        c.maxVolt = QStringLiteral("60.000");
        c.maxAmp = QStringLiteral("10.000");
        c.maxPow = QStringLiteral("600.000");
        c.interfaces = QStringLiteral("DIGIO;ISOCONTACTS;NONE;NONE");
        c.sink = 1;
        return c;
    }

private slots:
    void initTestCase()
    {
        // The windows are opened once and shared by every slot; later slots only connect units to
        // them.
        QVERIFY(openWindows());
        QVERIFY(Windows->MainShown);
        // A first start without a settings file: the computer-side
        // program's first (design) step has set 0 V and 0 A.
        QCOMPARE(front->form().amped->text(), QStringLiteral("0.00"));
    }

    // Order matters: the session ends while the unit still answers, then the windows go, and the
    // unit last.
    void cleanupTestCase()
    {
        disconnectUnit();
        DeleteWindows(front, comm, graph);
        delete unit;
    }

    void init()
    {
        // Runs before each slot: slow change off, so an entry sends one set-point line unless a
        // test turns it on.
        front->form().animateMN->setChecked(false);
        // unit is null until the first connectTo.
        if (unit)
            unit->clearLines();
    }

    void typedVoltageAboveMaximum()
    {
        connectTo(plain60());
        // A bar range of 600 for the 60 V maximum; typing 70 is clamped to 60.000 on the wire and
        // 60.00 in the edit.
        QCOMPARE(front->form().voltsb->maximum(), 600);
        enter(front->form().volted, QStringLiteral("70"));
        QCOMPARE(waitCommands(2), (QStringList{Watchdog + "sour:volt 60.000;sour:curr 0.000;output 0", "syst:err?"}));
        QCOMPARE(front->form().volted->text(), QString("60.00"));
    }

    void typedVoltageHalvesToEven()
    {
        enter(front->form().volted, QStringLiteral("12.25"));
        // 12.25 lies halfway between 12.2 and 12.3 and goes to the even 12.2, shown as 12.20.
        QCOMPARE(waitCommands(2), (QStringList{Watchdog + "sour:volt 12.200;sour:curr 0.000;output 0", "syst:err?"}));
        QCOMPARE(front->form().volted->text(), QString("12.20"));
    }

    void nonFiniteEntrySendsNothing()
    {
        unit->clearLines();
        enter(front->form().volted, QStringLiteral("inf"));
        enter(front->form().amped, QStringLiteral("nan"));
        // Only 300 ms are given, since no line is expected; the edit keeps the 12.20 from the
        // previous slot.
        QCOMPARE(waitCommands(1, 300), QStringList());
        QCOMPARE(front->form().volted->text(), QString("12.20"));
    }

    void shiftF9SwitchesTheOutput()
    {
        unit->clearLines();
        QTest::keyClick(front, Qt::Key_F9, Qt::ShiftModifier);
        // Shift+F9 toggles the output: the same set-point line now ends in output 1.
        QCOMPARE(waitCommands(2), (QStringList{Watchdog + "sour:volt 12.200;sour:curr 0.000;output 1", "syst:err?"}));
        QTRY_VERIFY(unit->outputOn());
        // The unit reports the output on: the indicator follows.
        QTRY_COMPARE(front->form().outindpan->colour(), 0x00FF00);
        QCOMPARE(front->form().OutputMN->text(), QString("&OUTPUT !"));
        unit->clearLines();
        QTest::keyClick(front, Qt::Key_F9, Qt::ShiftModifier);
        QCOMPARE(waitCommands(2), (QStringList{Watchdog + "sour:volt 12.200;sour:curr 0.000;output 0", "syst:err?"}));
        QTRY_VERIFY(!unit->outputOn());
        QTRY_COMPARE(front->form().outindpan->colour(), clDefault);
    }

    // An output check that finds the load outside its bounds: the unit's
    // output goes off again on the wire, the toggle is unticked and the
    // output frame turns red.
    void outputLimitFromTheCheck()
    {
        auto *ui = &front->form();
        QVERIFY(!ui->output->isChecked());
        // The check first sets 1.0 V and 0.5 A; VoltMin of 20 V puts the measured voltage below
        // the bounds, so the check must fail.
        Settings.OutputCheck = true;
        Settings.CheckSetVolt = 1.0;
        Settings.CheckSetAmp = 0.5;
        Settings.CheckDelay = 20;
        Settings.CheckVoltOn = true;
        Settings.VoltMin = 20.0;   // the unit measures 12.345 V
        Settings.VoltMax = 30.0;
        // A running computer-side program plays its curve at every
        // measurement: one long step holding the set-points as they are,
        // applied already, so that its ticks send nothing here.
        ProgramRecords hold;
        CurveStep step;
        step.Duration = 3600;
        step.Volt = Wanted.SetpointVolt;
        step.Amp = Wanted.SetpointAmp;
        hold.CurveSteps.push_back(step);
        front->Program->ReplaceProgram(hold);
        // One tick applies the step; the wait lets any lines it causes arrive before they are
        // cleared.
        front->Program->ProgramTick();
        QTest::qWait(200);
        // Marked running so that the check can be seen to stop the program.
        Wanted.ProgramRunning = true;
        unit->clearLines();
        ui->output->click();
        QTRY_COMPARE_WITH_TIMEOUT(ui->freezel->text(), QString("Output LIMIT!"), 5000);
        QVERIFY(ui->freezel->isVisible());
        QVERIFY(!ui->output->isChecked());
        QVERIFY(!Wanted.OutputWanted);
        QVERIFY(!Wanted.ProgramRunning);
        QCOMPARE(ui->outpan->colour(), 0x0000FF);
        const QStringList lines = waitCommands(4);
        // The check is two lines: its own set-points with output 1, then a measurement that
        // switches the output off in the same line.
        QCOMPARE(lines.mid(0, 2),
                 (QStringList{"sour:volt 1.000;sour:curr 0.500;output 1", "meas:volt?;meas:curr?;output 0"}));
        // The toggle going off sends the set-points with the output off.
        QVERIFY(lines.contains(Watchdog + "sour:volt 12.200;sour:curr 0.000;output 0"));
        // After the check, nothing may switch the output back on.
        for (const QString &l : lines.mid(2))
            QVERIFY2(!l.endsWith(QLatin1String("output 1")), qPrintable(l));
        QVERIFY(!unit->outputOn());
        // Restored so that later slots send no check lines; the freeze label and output frame
        // colour are reset too.
        Settings.OutputCheck = false;
        Settings.CheckVoltOn = false;
        Settings.CheckDelay = 0;
        front->WMFrontEvent(FE_FREEZE_LABEL_OFF, 0);
        front->Manual->SetOutputPanelColour(clDefault);
    }

    void slowChangeSendsFiftySteps()
    {
        unit->clearLines();
        // Sets 2 V at once, so the slow change below starts from 2 V.
        enter(front->form().volted, QStringLiteral("2"), Qt::ShiftModifier);
        QCOMPARE(waitCommands(2).first(), Watchdog + "sour:volt 2.000;sour:curr 0.000;output 0");
        unit->clearLines();
        front->form().animateMN->setChecked(true);
        // The bar normally takes no focus, as restored below; it is made focusable only to test
        // the focused case.
        front->form().voltsb->setFocusPolicy(Qt::StrongFocus);
        enter(front->form().volted, QStringLiteral("12"));
        front->form().voltsb->setFocus();   // a focused bar must not stop the change
        // Each set-point is followed by syst:err?, so 50 steps give 100 lines: from 2 V to 12 V in
        // 0.2 V steps, step 1 is 2.2 V, step 25 (index 24) is 2 + 25 × 0.2 = 7.0 V and step 50 is
        // 12.0 V.
        const QStringList lines = waitCommands(100, 20000);
        front->form().voltsb->setFocusPolicy(Qt::NoFocus);
        QStringList setpoints;
        for (const QString &l : lines)
            if (l != QLatin1String("syst:err?"))
                setpoints << l;
        QCOMPARE(setpoints.size(), 50);
        QCOMPARE(lines.size(), 100);
        QCOMPARE(setpoints.first(), Watchdog + "sour:volt 2.200;sour:curr 0.000;output 0");   // from 2 V, not 0 V
        QCOMPARE(setpoints.at(24), Watchdog + "sour:volt 7.000;sour:curr 0.000;output 0");
        QCOMPARE(setpoints.last(), Watchdog + "sour:volt 12.000;sour:curr 0.000;output 0");
        QVERIFY(!Windows->SlowChangeActive);
    }

    void digitalOutputsRelaysSink()
    {
        auto *ui = &front->form();
        // Cleared first, so each click's expected line depends only on that click.
        Wanted.DioOutWanted = 0;
        Wanted.IsoRelays = 0;
        unit->clearLines();
        ui->outsgb->item(2)->click();
        QCOMPARE(waitCommands(2), (QStringList{"SYST:INT:DIO:OUT 1,4", "syst:err?"}));
        unit->clearLines();
        ui->relaygb->item(1)->click();
        // The second relay box sends one line that sets all four relays, only relay 2 to 1.
        QCOMPARE(waitCommands(2), (QStringList{"SYST:INT:ICO:REL 2,1,0;SYST:INT:ICO:REL 2,2,1;SYST:INT:ICO:REL 2,3,0;"
                                               "SYST:INT:ICO:REL 2,4,0;",
                                               "syst:err?"}));
        unit->clearLines();
        QVERIFY(ui->powersinkgb->isEnabled());
        ui->powersinkgb->item(3)->click();
        // The fourth sink box sets output to 1 and the other three sink options to 0.
        QCOMPARE(waitCommands(2),
                 (QStringList{"syst:pow enable,0;syst:pow rsd,0;syst:pow interlock,0;syst:pow output,1;",
                              "syst:err?"}));
    }

    void outputAfterReconnect_data()
    {
        QTest::addColumn<QString>("regA");
        QTest::addColumn<bool>("on");
        // The rows differ only in the register value the unit reports after reconnecting.
        QTest::newRow("unit off after the session ended") << "0" << false;
        QTest::newRow("unit on by itself") << "8192" << true;
    }

    void outputAfterReconnect()
    {
        QFETCH(QString, regA);
        QFETCH(bool, on);
        connectTo(plain60());
        QTest::keyClick(front, Qt::Key_F9, Qt::ShiftModifier);
        QTRY_VERIFY(unit->outputOn());
        QTRY_COMPARE(front->form().outindpan->colour(), 0x00FF00);
        disconnectUnit();
        // The orderly disconnect switched the unit's output off while the toggle was still ticked.
        QVERIFY(!unit->outputOn());   // the orderly end switched it off
        // Once the session has ended the indicator does not claim "on".
        QTRY_COMPARE(front->form().outindpan->colour(), clDefault);
        QCOMPARE(front->form().OutputMN->text(), QString("&output"));
        unit->modify([&](FakeUnitConfig &c) { c.regA = regA; });
        // The comm window's host and port fields are what CC_CONNECT uses to reach the fake unit.
        comm->ui->hoste->setText(QStringLiteral("127.0.0.1"));
        comm->ui->porte->setText(QString::number(unit->port()));
        Router::sendComm(CC_CONNECT);
        QTRY_VERIFY_WITH_TIMEOUT(Unit.SessionOnline, 10000);
        // After reconnecting, the toggle and OutputWanted take the state the unit reports, not the
        // state before the session ended.
        QTRY_COMPARE_WITH_TIMEOUT(front->form().output->isChecked(), on, 5000);
        QCOMPARE(Wanted.OutputWanted.load(), on);
        unit->clearLines();
        enter(front->form().volted, QStringLiteral("3"), Qt::ShiftModifier);
        // The next set-point line must carry that same output state.
        QCOMPARE(waitCommands(2).first(), Watchdog + "sour:volt 3.000;sour:curr 0.000;output " + (on ? "1" : "0"));
        QTest::keyClick(front, Qt::Key_F9, Qt::ShiftModifier);   // back to off for the next row
        // In the off row the F9 press above ticked the toggle, so it is unticked here to leave the
        // output off for the slots that follow.
        unit->modify([&](FakeUnitConfig &c) { c.regA = QStringLiteral("0"); });
        if (!on)
            front->form().output->setChecked(false);
    }

    void cpUnitSinkLines()
    {
        connectTo(FakeUnit::preset(QStringLiteral("cp")));
        auto *ui = &front->form();
        QVERIFY(!ui->NegGB->isHidden());
        // Bar position 15 is shown as 1.50 A; the negative 5 typed next goes to the sink current
        // and leaves that display unchanged.
        Toolkit::SetPosition(ui->ampssb, 15);
        enter(ui->amped, QStringLiteral("-5"));
        QCOMPARE(waitCommands(2),
                 (QStringList{Watchdog + "sour:curr:neg -5.000;sour:pow:neg -2400;output 0", "syst:err?"}));
        QCOMPARE(ui->amped->text(), QString("1.50"));
        unit->clearLines();
        enter(ui->negwatted, QStringLiteral("100"));
        // The sink current of -5.000 from the previous entry is sent again with the new sink
        // power.
        QCOMPARE(waitCommands(2),
                 (QStringList{Watchdog + "sour:curr:neg -5.000;sour:pow:neg -100;output 0", "syst:err?"}));
        unit->clearLines();
        QVERIFY(!ui->rsdPsCb->isChecked());   // the unit reported no sink options
        ui->rsdPsCb->click();
        QCOMPARE(waitCommands(2), (QStringList{"syst:pow rsd,1;syst:pow interlock,0;syst:pow output,0;", "syst:err?"}));
        unit->clearLines();
        // The source line on this unit also carries the current from the bar and a power
        // set-point, and 70 is clamped to 60.000.
        enter(ui->volted, QStringLiteral("70"));
        QCOMPARE(waitCommands(2).first(), Watchdog + "sour:volt 60.000;sour:curr 1.500;sour:pow 2400;output 0");
    }

    void pollRepliesDriveTheDisplays_data()
    {
        QTest::addColumn<QString>("volt");
        QTest::addColumn<QString>("amp");
        QTest::addColumn<QString>("regA");
        QTest::addColumn<QString>("regB");
        // Bit-register values are given in decimal as the unit reports them.
        QTest::addColumn<QStringList>("texts");   // statv stata statr statuslabel seqstl
        QTest::addColumn<int>("statrColour");
        QTest::newRow("cv") << "12.345"
                            << "1.500"
                            << "8193"
                            << "0" << QStringList{"12.35V", "1.50A", "8.23Ω", "", "■"} << 0xFF0080;
        QTest::newRow("rsd and overtemp") << "0.5"
                                          << "0.0"
                                          << "4352"
                                          << "8" << QStringList{"0.50V", "0.00A", " RSD", "", "►"} << 0x0000FF;
        QTest::newRow("lock, trigger") << "1"
                                       << "0"
                                       << "16384"
                                       << "24" << QStringList{"1.00V", "0.00A", "0.00Ω", " Lock", "»"} << 0x808080;
        QTest::newRow("not a number") << "abc"
                                      << "0"
                                      << "0"
                                      << "0" << QStringList{} << 0;
    }

    void pollRepliesDriveTheDisplays()
    {
        QFETCH(QString, volt);
        QFETCH(QString, amp);
        QFETCH(QString, regA);
        QFETCH(QString, regB);
        QFETCH(QStringList, texts);
        QFETCH(int, statrColour);
        auto *ui = &front->form();
        // Clearing DeviceError, StatRLast and the statistics gives every row the same starting
        // point.
        ui->ShortDisplayMN->setChecked(true);
        Unit.DeviceError = 0;
        Stats->StatRLast = 0;
        front->Displays->clearstatmnClick();
        const QString before = ui->statv->text();
        unit->modify([&](FakeUnitConfig &c) {
            c.volt = volt;
            c.amp = amp;
            c.regA = regA;
            c.regB = regB;
        });
        if (texts.isEmpty()) {
            // A reply field that is not a number shows nothing.
            const int polls = unit->pollCount();
            // More than five further polls plus 400 ms give a bad reply enough chances to change
            // the display.
            QTRY_VERIFY(unit->pollCount() > polls + 5);
            QTest::qWait(400);
            QCOMPARE(ui->statv->text(), before);
            // Restores a numeric voltage so that polling after this row gets readable replies
            // again.
            unit->modify([](FakeUnitConfig &c) { c.volt = QStringLiteral("1"); });
            return;
        }
        // Row cv: 12.345 V shows as 12.35V, 1.500 A as 1.50A, and statr gives 12.345 / 1.5 = 8.23
        // Ω.
        QTRY_COMPARE_WITH_TIMEOUT(ui->statv->text(), texts[0], 3000);
        QTRY_COMPARE_WITH_TIMEOUT(ui->statr->text(), texts[2], 3000);
        QCOMPARE(ui->stata->text(), texts[1]);
        QCOMPARE(ui->statuslabel->text(), texts[3]);
        QCOMPARE(ui->seqstl->text(), texts[4]);
        const QColor c = ui->statr->palette().color(QPalette::WindowText);
        // The palette colour is packed with red in the low byte, the same layout as the expected
        // values, so 0x0000FF is pure red.
        QCOMPARE(c.red() | (c.green() << 8) | (c.blue() << 16), statrColour);
        // Both registers appear in uppercase hex; for row cv, 8193 and 0 give "2001 0 HEX;".
        QVERIFY(ui->psustatusl->text().startsWith(QString::number(regA.toInt(), 16).toUpper() + " "
                                                  + QString::number(regB.toInt(), 16).toUpper() + " HEX;"));
    }
};

// QTEST_MAIN creates the application and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFrontAreasE2e)
#include "tst_front_areas_e2e.moc"
