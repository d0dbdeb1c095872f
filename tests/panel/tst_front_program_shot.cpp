// Pictures of the "U/I curve" page: a curve of several steps loaded, and the
// same curve while the program runs (the current row green, the rows before
// it grey). With VARDIX_SCREENSHOT_DIR=<folder> they are saved there as
// curve-loaded.png and curve-running.png; under a real X server (xvfb-run,
// QT_QPA_PLATFORM=xcb) they are taken from the screen.
#include "core/shared_state.h"
#include "link/comm_window.h"
#include "panel/front_program.h"
#include "panel/front_window.h"
#include "program/program_engine.h"
#include "program/program_grid_models.h"
#include "recording/graph_window.h"
#include "testsupport.h"

#include "ui_PsuFrontpF.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

class TestFrontProgramShot : public QObject
{
    Q_OBJECT

    TPsuFrontpF *front = nullptr;
    Tpsucomf *comm = nullptr;
    TNgrafF *graph = nullptr;

    void save(const char *name)
    {
        QTest::qWait(150);
        const QPixmap shot = ScreenShot(front);
        QVERIFY(!shot.isNull());
        QVERIFY(SaveScreenShot(shot, name));
    }

private slots:
    void pictures()
    {
        ResetSharedState();
        CreateWindows(front, comm, graph);
        front->move(0, 0);
        front->show();
        QVERIFY(QTest::qWaitForWindowExposed(front));

        // A charging curve of ten steps.
        ProgramRecords p;
        const double volts[] = {3.0, 3.3, 3.6, 3.9, 4.1, 4.2, 4.2, 4.2, 0.0, 3.7};
        const double amps[] = {0.5, 1.0, 1.5, 1.5, 1.2, 0.8, 0.4, 0.1, 0.0, 0.25};
        const int durations[] = {30, 60, 300, 600, 900, 1200, 1800, 3725, 5, 86400};
        for (int i = 0; i < 10; ++i) {
            CurveStep s;
            s.Duration = durations[i];
            s.Volt = volts[i];
            s.Amp = amps[i];
            p.CurveSteps.push_back(s);
        }
        for (auto &c : p.TimingChannels)
            c.OnTime = c.OffTime = c.Blink = c.Total = -1;
        front->Program->ReplaceProgram(p);
        front->Program->ProgramTick();
        front->form().tabInfo->setCurrentWidget(front->form().Tabcurve);
        front->SetStatusText(QStringLiteral(" Loaded profile: charge.time"));
        QTableView *grid = front->form().vacurvesg;
        grid->setCurrentIndex(grid->model()->index(3, 3));
        QCOMPARE(front->form().vacurla->text(), QStringLiteral("  3.90"));
        save("curve-loaded.png");

        // Running, 1000 s into the curve: step 5 is active.
        front->form().statstopmenu->trigger();
        WithSessionLock([&](SessionGuardedRecord &locked) { locked.SessionValues.RunSeconds = 1000; });
        front->WMFrontEvent(FE_MEASUREMENT, 190);
        QCOMPARE(front->Program->Engine().currentStep(), 5);
        QCOMPARE(grid->currentIndex().row(), 4);
        QCOMPARE(grid->model()->index(4, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(0x00, 0x80, 0x00));
        QCOMPARE(grid->model()->index(1, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(0x80, 0x80, 0x80));
        QCOMPARE(front->form().statstopmenu->text(), QStringLiteral("S&TOP"));
        save("curve-running.png");

        front->form().statstopmenu->trigger();
        DeleteWindows(front, comm, graph);
    }
};

QTEST_MAIN(TestFrontProgramShot)
#include "tst_front_program_shot.moc"
