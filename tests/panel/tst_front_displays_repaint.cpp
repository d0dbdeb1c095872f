// The displays repaint only what a poll changed: polls with unchanged values
// paint none of the displays' widgets, and what the displays keep of what
// they set is not stale after the paths that change the widgets otherwise
// (the end of a session, cleared statistics, a value that comes back, a
// colour that changes under the same text). The texts and decisions that
// the displays keep with what they were made from follow each of those
// inputs alone; the connection state read on every poll follows every path
// that sets it.
#include "core/router.h"
#include "core/shared_state.h"
#include "core/text_formats.h"
#include "core/toolkit.h"
#include "panel/front_displays.h"
#include "panel/front_main_timer.h"
#include "panel/front_recording.h"
#include "panel/front_window.h"
#include "panel/panel_logic.h"
#include "recording/sample_buffer.h"
#include "testsupport.h"

#include "ui_PsuFrontpF.h"

#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using namespace Panel;

namespace {

// Counts the paint events of a set of widgets.
class PaintCounter : public QObject
{
public:
    QHash<const QObject *, int> paints;
    QHash<const QObject *, QString> names;

    void watch(QWidget *w)
    {
        names.insert(w, w->objectName());
        paints.insert(w, 0);
    }
    int total() const
    {
        int n = 0;
        for (int v : paints)
            n += v;
        return n;
    }
    QString painted() const
    {
        QStringList out;
        for (auto it = paints.cbegin(); it != paints.cend(); ++it)
            if (it.value() > 0)
                out << names.value(it.key()) + QLatin1Char('=') + QString::number(it.value());
        out.sort();
        return out.join(QLatin1Char(' '));
    }
    void reset()
    {
        for (auto it = paints.begin(); it != paints.end(); ++it)
            it.value() = 0;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto it = paints.find(watched);
            if (it != paints.end())
                ++it.value();
        }
        return false;
    }
};

QColor fontColour(const QWidget *w)
{
    return w->palette().color(QPalette::WindowText);
}

}   // namespace

class TestFrontDisplaysRepaint : public QObject
{
    Q_OBJECT

    TPsuFrontpF *front = nullptr;
    Tpsucomf *comm = nullptr;
    TNgrafF *graph = nullptr;
    MessageRecorder commSpy;
    Handle commOwnHandle = 0;

    Ui::TPsuFrontpF &ui() { return front->form(); }

    void create()
    {
        destroy();
        ResetSharedState();
        Folders.DataDir = QDir::tempPath() + QStringLiteral("/vardix-data/");
        CreateWindows(front, comm, graph);
        commOwnHandle = hComm;
        hComm = commSpy.handle();
        commSpy.clear();
        front->show();
        QVERIFY(QTest::qWaitForWindowExposed(front));
        QCoreApplication::processEvents();
    }

    void destroy()
    {
        if (comm)
            hComm = commOwnHandle;
        DeleteWindows(front, comm, graph);
    }

    // One poll as the session reports it: with the display texts
    // (FE_MEASUREMENT) or without (FE_POLL_DONE); the repaints it asks for
    // are done on return.
    void poll(double volt, double amp, std::int32_t regA, bool withTexts)
    {
        WithSessionLock([&](SessionGuardedRecord &locked) {
            locked.SessionValues.MeasVolt = volt;
            locked.SessionValues.MeasAmp = amp;
            locked.SessionValues.AmpFilt = amp;
            locked.SessionValues.StatRegA = regA;
        });
        if (withTexts)
            front->WMFrontEvent(FE_MEASUREMENT, 100);
        else
            front->WMFrontEvent(FE_POLL_DONE, 0);
        for (int k = 0; k < 3; ++k) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // A poll with the registers and the unit's watchdog count.
    void pollRegisters(std::int32_t regA, std::int32_t regB, std::int32_t watchdog, bool withTexts, int cycleMs)
    {
        WithSessionLock([&](SessionGuardedRecord &locked) {
            locked.SessionValues.MeasVolt = 10.0;
            locked.SessionValues.MeasAmp = 1.0;
            locked.SessionValues.AmpFilt = 1.0;
            locked.SessionValues.StatRegA = regA;
            locked.SessionValues.StatRegB = regB;
            locked.SessionValues.WatchdogLeft = watchdog;
        });
        front->WMFrontEvent(withTexts ? FE_MEASUREMENT : FE_POLL_DONE, withTexts ? cycleMs : 0);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    void watchDisplays(PaintCounter &counter)
    {
        Ui::TPsuFrontpF &f = ui();
        for (QWidget *w :
             std::initializer_list<QWidget *>{f.statv,      f.stata,       f.statp,    f.statr,
                                              f.panelv,     f.panela,      f.voltbarp, f.ampbarp,
                                              f.wattbarp,   f.volted,      f.amped,    f.watted,
                                              f.psustatusl, f.statuslabel, f.seqstl,   f.outindpan,
                                              f.outpan,     f.spointsl,    f.sruntime, f.StatSG->viewport(),
                                              f.outsgb})
            counter.watch(w);
        qApp->installEventFilter(&counter);
    }

private slots:
    void initTestCase()
    {
        commSpy.registerAlone();
        Router::setExceptionReporter([](const QString &) {});
    }

    void cleanupTestCase()
    {
        destroy();
        commSpy.registration.release();
    }

    void init() { create(); }

    // Polls with the same values, the display texts every few polls as in
    // fast polling, paint nothing after the first: also while the unit
    // reports an error or a fault, which the resistance display shows in
    // place of its value, and with the statistics page in front.
    void unchangedPollsPaintNothing_data()
    {
        QTest::addColumn<std::int32_t>("regA");
        QTest::addColumn<std::int32_t>("deviceError");
        QTest::addColumn<bool>("statisticsPage");
        QTest::addColumn<QString>("resText");
        QTest::addColumn<QColor>("resColour");
        // With the output off there is no resistance: its display is grey.
        const QColor display = ToQColor(Panel::DisplayColour);
        QTest::newRow("plain") << std::int32_t(0) << std::int32_t(0) << false << QString() << ToQColor(Panel::Grey);
        QTest::newRow("output on, limits")
            << std::int32_t(RegAOutputOn | 0x02 | 0x08) << std::int32_t(0) << false << QString() << display;
        QTest::newRow("device error") << std::int32_t(0) << std::int32_t(-222) << false << DeviceErrorText(-222)
                                      << ToQColor(Panel::Yellow);
        QTest::newRow("fault") << std::int32_t(0x100) << std::int32_t(0) << false << QStringLiteral("OverTemp")
                               << ToQColor(Panel::Red);
        QTest::newRow("device error, statistics page") << std::int32_t(RegAOutputOn) << std::int32_t(-113) << true
                                                       << DeviceErrorText(-113) << ToQColor(Panel::Yellow);
    }

    void unchangedPollsPaintNothing()
    {
        QFETCH(std::int32_t, regA);
        QFETCH(std::int32_t, deviceError);
        QFETCH(bool, statisticsPage);
        QFETCH(QString, resText);
        QFETCH(QColor, resColour);
        if (statisticsPage)
            ui().tabInfo->setCurrentWidget(ui().Tabstatistic);
        Unit.DeviceError = deviceError;
        PaintCounter counter;
        watchDisplays(counter);
        poll(12.5, 1.25, regA, true);
        // The count of points and the run time would change with every poll;
        // paused, the statistics show their count once more (within 50 ms).
        front->Displays->StatPaused = true;
        QTRY_VERIFY_WITH_TIMEOUT((poll(12.5, 1.25, regA, false),
                                  ui().spointsl->text().endsWith(QLatin1String("Paused!"))),
                                 10000);
        QVERIFY2(counter.total() > 0, "the first poll paints the displays");
        QCOMPARE(ui().statv->text(), FormatDisplays(12.5, 1.25, 12.5 * 1.25, Stats->StatRLast,
                                                    ui().ShortDisplayMN->isChecked(), Unit.MaxVolt, Unit.MaxAmp)
                                         .volt);
        if (!resText.isEmpty())
            QCOMPARE(ui().statr->text(), resText);
        QCOMPARE(fontColour(ui().statr), resColour);

        counter.reset();
        for (int k = 0; k < 20; ++k)
            poll(12.5, 1.25, regA, k % 4 == 0);
        QVERIFY2(counter.total() == 0, qPrintable(counter.painted()));

        // A change paints what shows it.
        poll(13.5, 1.25, regA, true);
        QVERIFY(counter.paints.value(ui().statv) > 0);
        qApp->removeEventFilter(&counter);
    }

    // What a poll shows does not depend on what the displays set before: a
    // value that comes back, an error that comes and goes (the colour
    // changes while the text stays until the next display texts), a fault
    // after an error.
    void showsTheLastPollAfterChanges()
    {
        QLabel *statv = ui().statv, *statr = ui().statr;
        const std::int32_t on = RegAOutputOn;
        Unit.MaxPow = 100;
        auto voltText = [this](double v) {
            return FormatDisplays(v, 1.0, v, Stats->StatRLast, ui().ShortDisplayMN->isChecked(), Unit.MaxVolt,
                                  Unit.MaxAmp)
                .volt;
        };
        poll(10.0, 1.0, on, true);
        const QString first = statv->text();
        QCOMPARE(first, voltText(10.0));
        poll(20.0, 1.0, on, true);
        QCOMPARE(statv->text(), voltText(20.0));
        QVERIFY(statv->text() != first);
        poll(10.0, 1.0, on, true);
        QCOMPARE(statv->text(), first);
        const QString resValue = statr->text();

        Unit.DeviceError = -222;
        poll(10.0, 1.0, on, false);
        QCOMPARE(statr->text(), DeviceErrorText(-222));
        QCOMPARE(fontColour(statr), ToQColor(Panel::Yellow));
        Unit.DeviceError = 0;
        poll(10.0, 1.0, on, false);
        QCOMPARE(statr->text(), DeviceErrorText(-222));   // the text waits for the display texts
        QCOMPARE(fontColour(statr), ToQColor(Panel::DisplayColour));
        poll(10.0, 1.0, on, true);
        QCOMPARE(statr->text(), resValue);
        QCOMPARE(fontColour(statr), ToQColor(Panel::DisplayColour));

        // Register A's colours go and come back.
        poll(10.0, 1.0, on | 0x08, false);
        QCOMPARE(fontColour(statv), ToQColor(Panel::Red));
        poll(10.0, 1.0, on, false);
        QCOMPARE(fontColour(statv), ToQColor(Panel::DisplayColour));
        poll(10.0, 1.0, on | 0x08, false);
        QCOMPARE(fontColour(statv), ToQColor(Panel::Red));

        Unit.DeviceError = -222;
        poll(10.0, 1.0, on | 0x100, true);
        QCOMPARE(statr->text(), DeviceErrorText(-222));
        QCOMPARE(fontColour(statr), ToQColor(Panel::Yellow));
        Unit.DeviceError = 0;
        poll(10.0, 1.0, on | 0x100, false);
        QCOMPARE(statr->text(), QStringLiteral("OverTemp"));
        QCOMPARE(fontColour(statr), ToQColor(Panel::Red));
        poll(10.0, 1.0, on, true);
        QCOMPARE(statr->text(), resValue);
        QCOMPARE(fontColour(statr), ToQColor(Panel::DisplayColour));
    }

    // The end of a session shows the output off; the next session's first
    // poll with the same register shows it on again.
    void outputIndicatorAfterTheSessionEnds()
    {
        TPanel *ind = ui().outindpan;
        poll(1.0, 1.0, RegAOutputOn, false);
        QCOMPARE(ind->colour(), Panel::OutputOnColour);
        QCOMPARE(ui().OutputMN->text(), QStringLiteral("&OUTPUT !"));
        front->WMFrontEvent(FE_SESSION_ENDED, 0);
        QCOMPARE(ind->colour(), clDefault);
        QCOMPARE(ui().OutputMN->text(), QStringLiteral("&output"));
        poll(1.0, 1.0, RegAOutputOn, false);
        QCOMPARE(ind->colour(), Panel::OutputOnColour);
        QCOMPARE(ui().OutputMN->text(), QStringLiteral("&OUTPUT !"));
    }

    // Cleared statistics show the points taken after the clearing only.
    void statisticsAfterClearing()
    {
        ui().tabInfo->setCurrentWidget(ui().Tabstatistic);
        QTableWidget *grid = ui().StatSG;
        poll(1.0, 1.0, RegAOutputOn, true);
        poll(5.0, 1.0, RegAOutputOn, true);
        const QString minBefore = grid->item(1, 1)->text(), maxBefore = grid->item(1, 3)->text();
        QVERIFY(minBefore != maxBefore);
        QCOMPARE(ui().spointsl->text(), QStringLiteral("2"));
        front->Displays->clearstatmnClick();
        poll(3.0, 1.0, RegAOutputOn, true);
        QCOMPARE(ui().spointsl->text(), QStringLiteral("1"));
        QCOMPARE(grid->item(1, 1)->text(), grid->item(1, 3)->text());
        QVERIFY(grid->item(1, 1)->text() != minBefore);
        QVERIFY(grid->item(1, 3)->text() != maxBefore);
    }

    // The status line follows each of its inputs alone, and back: register
    // A, register B, the watchdog count, the cycle time (taken with the
    // display texts, kept by the polls without) and the graph's draw time.
    void statusLineFollowsEachInput_data()
    {
        QTest::addColumn<int>("changed");   // 0 regA, 1 regB, 2 watchdog, 3 cycle, 4 draw time
        QTest::newRow("register A") << 0;
        QTest::newRow("register B") << 1;
        QTest::newRow("watchdog") << 2;
        QTest::newRow("cycle time") << 3;
        QTest::newRow("draw time") << 4;
    }

    void statusLineFollowsEachInput()
    {
        QFETCH(int, changed);
        struct In {
            std::int32_t regA, regB, watchdog, cycleMs;
            double draw;
        };
        const In base{0x0123, 0x0045, 678, 91, 2.5};
        In other = base;
        switch (changed) {
        case 0:
            other.regA = 0x0122;
            break;
        case 1:
            other.regB = 0x0044;
            break;
        case 2:
            other.watchdog = 679;
            break;
        case 3:
            other.cycleMs = 92;
            break;
        default:
            other.draw = 2.75;
            break;
        }
        QLabel *line = ui().psustatusl;
        auto show = [&](const In &in, bool withTexts) {
            Graph.DrawTimeAvg = in.draw;
            pollRegisters(in.regA, in.regB, in.watchdog, withTexts, in.cycleMs);
            return StatusLineText(in.regA, in.regB, in.watchdog, in.cycleMs, in.draw);
        };
        for (int k = 0; k < 3; ++k) {
            const In &in = k == 1 ? other : base;
            // Twice each: with the display texts (the cycle time is taken)
            // and without (it is kept).
            QCOMPARE(line->text(), show(in, true));
            QCOMPARE(line->text(), show(in, false));
        }
        QVERIFY(StatusLineText(base.regA, base.regB, base.watchdog, base.cycleMs, base.draw)
                != StatusLineText(other.regA, other.regB, other.watchdog, other.cycleMs, other.draw));
    }

    // The status label, the fault and the device error follow their inputs:
    // the web page's interlock flag under the same register, a device error
    // that changes to another and back.
    void statusTextsFollowTheirInputs()
    {
        QLabel *label = ui().statuslabel, *statr = ui().statr;
        const std::int32_t regA = RegAOutputOn | 0x40;
        Web.WebIndicators = -1;
        pollRegisters(regA, 0, 5, false, 90);
        QCOMPARE(label->text(), QStringLiteral(" DCF"));
        Web.WebIndicators = 1;
        pollRegisters(regA, 0, 5, false, 90);
        QCOMPARE(label->text(), QStringLiteral("IntERR!  DCF"));
        Web.WebIndicators = 0;
        pollRegisters(regA, 0, 5, false, 90);
        QCOMPARE(label->text(), QStringLiteral(" DCF"));
        pollRegisters(regA | 0x4000, 0, 5, false, 90);
        QCOMPARE(label->text(), QStringLiteral(" DCF Lock"));

        for (std::int32_t code : {-113, -222, -113, 0, -350}) {
            Unit.DeviceError = code;
            pollRegisters(regA, 0, 5, true, 90);
            if (code != 0) {
                QCOMPARE(statr->text(), DeviceErrorText(code));
                QCOMPARE(fontColour(statr), ToQColor(Panel::Yellow));
            } else {
                QVERIFY(!statr->text().startsWith(QLatin1String("ERR")));
            }
        }
        Unit.DeviceError = 0;
    }

    // The load bars follow the unit's maxima under the same measurement.
    void barsFollowTheMaxima()
    {
        Unit.MaxVolt = 20;
        Unit.MaxAmp = 4;
        Unit.MaxPow = 80;
        poll(10.0, 1.0, RegAOutputOn, false);
        const int volt20 = ui().voltbarp->width(), amp4 = ui().ampbarp->width(), pow80 = ui().wattbarp->width();
        QCOMPARE(volt20, VoltBar(10.0, 20).width);
        Unit.MaxVolt = 40;
        poll(10.0, 1.0, RegAOutputOn, false);
        QCOMPARE(ui().voltbarp->width(), VoltBar(10.0, 40).width);
        QVERIFY(ui().voltbarp->width() != volt20);
        QCOMPARE(ui().ampbarp->width(), amp4);
        Unit.MaxAmp = 2;
        poll(10.0, 1.0, RegAOutputOn, false);
        QCOMPARE(ui().ampbarp->width(), AmpBar(1.0, 2).width);
        QVERIFY(ui().ampbarp->width() != amp4);
        Unit.MaxPow = 40;
        poll(10.0, 1.0, RegAOutputOn, false);
        QCOMPARE(ui().wattbarp->width(), PowBar(10.0, 40).width);
        QVERIFY(ui().wattbarp->width() != pow80);
        Unit.MaxVolt = 20;
        poll(10.0, 1.0, RegAOutputOn, false);
        QCOMPARE(ui().voltbarp->width(), volt20);
    }

    // The connection state that the polls and the main timer read follows
    // every path that sets it, and the connect item's Tag with it: the
    // window's start, a session's report of its connection and of its end.
    void connectionStateOnEveryPath()
    {
        MeasurementRecorder *rec = front->Recording->recorder();
        const std::int32_t saveMeasEvery = Settings.SaveMeasEvery;
        Settings.SaveMeasEvery = 0;   // every poll is a sample while connected
        auto check = [this](int tag) {
            QCOMPARE(front->ConnectTag(), tag);
            QCOMPARE(ui().connectmi->property("Tag").toInt(), tag);
            QCOMPARE(front->IsConnected(), tag == 1);
        };
        check(2);
        poll(1.0, 1.0, 0, false);
        QCOMPARE(rec->samples().size(), 0);
        Windows->MainShown = true;
        for (int round = 0; round < 2; ++round) {
            front->WMFrontEvent(FE_CONNECTED, 0);
            check(1);
            poll(1.0, 1.0, 0, false);
            poll(2.0, 1.0, 0, false);
            QCOMPARE(rec->samples().size(), 2);
            Wanted.ProgramRunning = false;
            front->MainTimer->HlavnyCasovacTimer();
            QCOMPARE(ui().runpan->caption(), QStringLiteral("Stopped!"));

            front->WMFrontEvent(FE_DISCONNECTED, 0);
            check(2);
            QTRY_COMPARE_WITH_TIMEOUT(rec->samples().size(), 0, 10000);
            poll(3.0, 1.0, 0, false);
            QCOMPARE(rec->samples().size(), 0);
            Wanted.ProgramRunning = true;
            front->MainTimer->HlavnyCasovacTimer();
            QCOMPARE(ui().runpan->caption(), QStringLiteral("FAILED"));
            Wanted.ProgramRunning = false;
        }
        Settings.SaveMeasEvery = saveMeasEvery;
        rec->waitForWriters(10000);
    }
};

QTEST_MAIN(TestFrontDisplaysRepaint)
#include "tst_front_displays_repaint.moc"
