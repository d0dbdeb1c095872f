// Cost of the computer-side program's tick on the GUI thread: a 999-step
// curve and eight active timing channels, the clock one second further at
// every tick (a step change every fifth tick).
//
//   QT_QPA_PLATFORM=offscreen build-dev/bench/bench_program [ticks]
//
// Five cases: the engine alone; the engine with both grid models and their
// views attached (the models' change signals and the views' reaction to
// them); and that plus the painting of the changed cells that follows (the
// event loop's paint events, offscreen); then the same tick in the real main
// window (FrontProgram::ProgramTick: the engine with the window's host, its
// edits, bars, labels and output boxes, the grids on their page), without
// and with the painting that follows.
// Prints the median and the 99th percentile per tick. Target: under 1 ms.
#include "core/shared_state.h"
#include "link/comm_window.h"
#include "panel/front_program.h"
#include "panel/front_window.h"
#include "program/program_engine.h"
#include "program/program_grid_models.h"
#include "program/program_grid_views.h"
#include "recording/graph_window.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class BenchHost : public ProgramHost
{
public:
    std::int64_t clock = 0;
    bool running = false;
    std::int32_t dio = 0;
    std::int64_t runSeconds() const override { return clock; }
    bool programRunning() const override { return running; }
    void setProgramRunning(bool r) override { running = r; }
    void setProgramDone(bool) override {}
    std::int32_t dioOutWanted() const override { return dio; }
    void setDioOutWanted(std::int32_t p) override { dio = p; }
    void setBlinkMask(std::int32_t) override {}
    void setOutputWanted(bool) override {}
    bool outputCheck() const override { return false; }
    bool restartAtEnd() const override { return true; }
    void setSetpointVolt(double) override {}
    void setSetpointAmp(double) override {}
    void setSetpointNegAmp(double) override {}
    void resetClock() override { clock = 0; }
};

ProgramRecords bigProgram()
{
    ProgramRecords p;
    for (int k = 1; k <= ProgramRecords::MaxSteps; ++k) {
        CurveStep s;
        s.Duration = 5;
        s.Volt = 0.01 * k;
        s.Amp = (k % 7 == 0) ? -0.5 : 1.0;
        p.CurveSteps.push_back(s);
    }
    for (int i = 0; i < ProgramRecords::ChannelCount; ++i)
        p.TimingChannels[static_cast<size_t>(i)] = TimingChannel{0, 0, i + 1, 3, i % 2, true, 1000000, 0};
    return p;
}

struct Figures {
    double median = 0;
    double p99 = 0;
    double max = 0;
};

Figures figures(const std::vector<double> &v)
{
    Figures f;
    f.median = Percentile(v, 0.5);
    f.p99 = Percentile(v, 0.99);
    f.max = Percentile(v, 1.0);
    return f;
}

enum class Mode { Engine, Models, Repaint, Window, WindowRepaint };

Figures runWindow(bool repaint, int ticks)
{
    ResetSharedState();
    TPsuFrontpF *front = nullptr;
    Tpsucomf *comm = nullptr;
    TNgrafF *graph = nullptr;
    CreateWindows(front, comm, graph);
    front->show();
    QCoreApplication::processEvents();
    front->Program->ReplaceProgram(bigProgram());
    front->Program->restartmClick();
    QCoreApplication::processEvents();
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(ticks));
    QElapsedTimer timer;
    for (int i = 0; i < ticks; ++i) {
        WithSessionLock([&](SessionGuardedRecord &locked) { ++locked.SessionValues.RunSeconds; });
        timer.start();
        front->Program->ProgramTick();
        if (repaint)
            QCoreApplication::processEvents();
        ms.push_back(timer.nsecsElapsed() / 1e6);
        if (!repaint)
            QCoreApplication::processEvents();
    }
    Wanted.ProgramRunning = false;
    DeleteWindows(front, comm, graph);
    return figures(ms);
}

Figures run(Mode mode, int ticks)
{
    if (mode == Mode::Window || mode == Mode::WindowRepaint)
        return runWindow(mode == Mode::WindowRepaint, ticks);
    BenchHost host;
    ProgramEngine engine(host);
    engine.replaceProgram(bigProgram());
    TimingGridModel *timingModel = nullptr;
    CurveGridModel *curveModel = nullptr;
    QTableView timingView, curveView;
    if (mode != Mode::Engine) {
        timingModel = new TimingGridModel(engine, &timingView);
        curveModel = new CurveGridModel(engine, &curveView);
        configureTimingView(&timingView, timingModel);
        configureCurveView(&curveView, curveModel);
        timingView.resize(480, 260);
        curveView.resize(380, 230);
        timingView.show();
        curveView.show();
        QCoreApplication::processEvents();
    }
    engine.restart();
    QCoreApplication::processEvents();
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(ticks));
    QElapsedTimer timer;
    for (int i = 0; i < ticks; ++i) {
        host.clock += 1;
        timer.start();
        engine.tick();
        if (mode == Mode::Repaint) {
            // The active row is kept in sight, as the window does.
            if (curveModel && engine.currentStep() > 0)
                curveView.scrollTo(curveModel->index(engine.currentStep() - 1, 1));
            // The paint events of the changed cells, as the event loop
            // delivers them after the tick.
            QCoreApplication::processEvents();
        }
        ms.push_back(timer.nsecsElapsed() / 1e6);
        if (mode == Mode::Models)
            QCoreApplication::processEvents();   // paint outside the measurement
    }
    if (curveModel)
        std::printf("    (curve model change signals: %llu for %d ticks)\n",
                    static_cast<unsigned long long>(curveModel->changeSignals()), ticks);
    return figures(ms);
}

}   // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int ticks = argc > 1 ? std::max(100, std::atoi(argv[1])) : 6000;
    std::printf("tick of a 999-step curve with 8 active channels, %d ticks, clock +1 s per tick\n", ticks);
    const struct {
        Mode mode;
        const char *name;
    } cases[] = {{Mode::Engine, "engine alone"},
                 {Mode::Models, "engine + grid models and views"},
                 {Mode::Repaint, "engine + models + painting the changes"},
                 {Mode::Window, "main window: ProgramTick"},
                 {Mode::WindowRepaint, "main window: ProgramTick + painting"}};
    for (const auto &c : cases) {
        const Figures f = run(c.mode, ticks);
        std::printf("  %-42s median %.4f ms   p99 %.4f ms   max %.4f ms\n", c.name, f.median, f.p99, f.max);
    }
    return 0;
}
