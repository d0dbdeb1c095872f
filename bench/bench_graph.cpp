// Cost of one graph picture: the copy of the drawn points under the
// history's lock plus the drawing into the image, at 426 (design), 1920 and
// 3599 px width and 368 px height, in each scale mode, from a full history of
// a noisy signal with the cursor shown. Also the time the lock is held.
//
// Printed per case: median and 99th percentile of the picture and of the
// locked copy, in ms. Target: picture at 1920 px under 1.5 ms.
//
// Then the cost of one picture at 400, 800 and 1600 px with the scale
// labels changing at every picture (maxima that never repeat) and with
// steady labels (fixed scale, the time text settled), for the renderer
// alone and for the graph view shown (the picture, the widget's paint and
// the flush), in ms of the thread's CPU time per picture (median, p99), with
// the share of pictures whose labels differed from the previous picture's.
//
// Last the time the session's push of one point into a full history holds
// the lock (median and 99th percentile, in ms).
//
//   bench_graph [pictures per case] [height]        default 2000, 368
//
// Run with QT_QPA_PLATFORM=offscreen.
#include "recording/graph_renderer.h"
#include "recording/graph_view.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

namespace {

double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

GraphOptions FixedOptions()
{
    GraphOptions o;
    o.scaleMode = GraphScaleMode::Fixed;
    o.font = QFont(QStringLiteral("DejaVu Sans Mono"), 9);
    o.labelOffset = GraphLabelOffset(o.font);
    o.maxVolt = 60;
    o.maxAmp = 10;
    o.maxPow = 600;
    o.negAmpMax = -10;
    o.negPowMax = -600;
    return o;
}

// Picture i of a case: with changing labels, maxima never used before.
void VaryLabels(GraphOptions &o, int i, bool changing)
{
    if (!changing)
        return;
    o.maxVolt = 60 + 0.01 * (i + 1000);
    o.maxAmp = 10 + 0.01 * (i + 1000);
    o.maxPow = 600 + 0.01 * (i + 1000);
    o.negAmpMax = -0.01 * (i + 1000);
    o.negPowMax = -600 - 0.01 * (i + 1000);
}

// The labels of the last picture.
QString LabelsOf(const GraphRenderer &r)
{
    QString s = r.timeSpanText;
    for (int t = 0; t < GraphTraceCount; ++t)
        s += FormatAxisValue(r.scaleMax[static_cast<std::size_t>(t)])
             + FormatAxisValue(r.scaleMin[static_cast<std::size_t>(t)]);
    return s;
}

}   // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int pictures = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    const int height = argc > 2 ? std::max(50, std::atoi(argv[2])) : 368;

    // Pushed oldest first, as the session pushes, after 200 points that the
    // full history pushes out again: index 200 lies at the start of the
    // ring's storage, so the drawn points run across the ring's end.
    auto points = std::make_unique<GraphHistoryArray>();
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 0.05);
    const double now = 45356.5;
    for (int i = 0; i < GraphHistorySize; ++i) {
        const double v = 12.0 + 3.0 * std::sin(i * 0.01) + noise(rng);
        const double a = 1.5 + 0.5 * std::cos(i * 0.013) + noise(rng) * 0.1;
        (*points)[static_cast<std::size_t>(i)] = GraphPoint{now - i * 0.02 / 86400.0, v, a, v * a, v / a};
    }
    auto history = std::make_unique<GraphHistoryRing>();
    for (int i = 0; i < 200; ++i)
        history->push(GraphPoint{});
    for (int i = GraphHistorySize - 1; i >= 0; --i)
        history->push((*points)[static_cast<std::size_t>(i)]);
    const std::int64_t count = 50000;
    QMutex lock;

    std::printf("graph picture, %d pictures per case, height %d, full history, cursor shown\n", pictures, height);
    std::printf("%6s %-9s %12s %12s %12s %12s\n", "width", "mode", "median ms", "p99 ms", "lock med ms", "lock p99 ms");

    const struct {
        GraphScaleMode mode;
        const char *name;
    } modes[] = {{GraphScaleMode::Automatic, "automatic"},
                 {GraphScaleMode::Fixed, "fixed"},
                 {GraphScaleMode::Adaptive, "adaptive"}};
    bool targetMet = true;
    for (const int width : {426, 1920, 3599}) {
        for (const auto &m : modes) {
            GraphOptions o;
            o.scaleMode = m.mode;
            o.font = QFont(QStringLiteral("DejaVu Sans Mono"), 9);
            o.labelOffset = GraphLabelOffset(o.font);
            o.maxVolt = 60;
            o.maxAmp = 10;
            o.maxPow = 600;
            o.statVMax = 15.2;
            o.statVMin = 8.8;
            o.statAMax = 2.1;
            o.statAMin = 0.9;
            o.statWMax = 40;
            o.statWMin = 8;
            o.statRMax = 20;
            o.statRMin = 4;
            o.cursorX = width / 2;

            auto snap = std::make_unique<GraphSnapshot>();
            GraphRenderer renderer;
            QImage image;
            std::vector<double> total, locked;
            total.reserve(pictures);
            locked.reserve(pictures);
            for (int i = -50; i < pictures; ++i) {   // 50 warm-up pictures
                QElapsedTimer t;
                t.start();
                {
                    QMutexLocker l(&lock);
                    snap->take(*history, count, width, -(i % 300));
                }
                const double lockMs = t.nsecsElapsed() / 1e6;
                renderer.render(image, QSize(width, height), *snap, o);
                const double ms = t.nsecsElapsed() / 1e6;
                if (i >= 0) {
                    total.push_back(ms);
                    locked.push_back(lockMs);
                }
            }
            const double med = Percentile(total, 0.5);
            std::printf("%6d %-9s %12.3f %12.3f %12.4f %12.4f\n", width, m.name, med, Percentile(total, 0.99),
                        Percentile(locked, 0.5), Percentile(locked, 0.99));
            if (width == 1920 && med >= 1.5)
                targetMet = false;
        }
    }
    std::printf("target (1920 px median under 1.5 ms): %s\n", targetMet ? "met" : "NOT met");

    // Per picture, in CPU ms of this thread, labels changing or steady.
    std::printf("\nper picture, fixed scale, full history, no cursor: CPU ms of the drawing thread\n");
    std::printf("%6s %-9s %-8s %12s %12s %14s\n", "width", "what", "labels", "median ms", "p99 ms", "label changes");
    constexpr int Warmup = 400;   // the time text settles meanwhile
    for (const int width : {400, 800, 1600}) {
        for (const bool changing : {true, false}) {
            // The renderer alone.
            {
                auto snap = std::make_unique<GraphSnapshot>();
                snap->take(*history, count, width, 0);
                GraphRenderer renderer;
                QImage image;
                GraphOptions o = FixedOptions();
                std::vector<double> cpu;
                cpu.reserve(pictures);
                QString previous;
                int changes = 0;
                for (int i = -Warmup; i < pictures; ++i) {
                    VaryLabels(o, i, changing);
                    const double c0 = ThreadCpuMs();
                    renderer.render(image, QSize(width, height), *snap, o);
                    const double c1 = ThreadCpuMs();
                    const QString labels = LabelsOf(renderer);
                    if (i >= 0) {
                        cpu.push_back(c1 - c0);
                        changes += labels != previous ? 1 : 0;
                    }
                    previous = labels;
                }
                std::printf("%6d %-9s %-8s %12.4f %12.4f %13.0f%%\n", width, "renderer",
                            changing ? "changing" : "steady", Percentile(cpu, 0.5), Percentile(cpu, 0.99),
                            100.0 * changes / pictures);
            }
            // The view shown: the picture, its paint into the window and the flush.
            {
                auto viewHistory = std::make_unique<Guarded<GraphHistoryRecord>>();
                viewHistory->with([&](GraphHistoryRecord &r) {
                    r.GraphHistory = *history;
                    r.GraphCount = count;
                });
                std::atomic<bool> paused{false}, drawing{false};
                std::atomic<double> drawTime{0};
                GraphSource source;
                source.history = viewHistory.get();
                source.paused = &paused;
                source.drawing = &drawing;
                source.drawTimeAvg = &drawTime;
                GraphView view;
                view.setSource(source);
                view.setLabelFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
                int picture = -Warmup;
                view.setOptionsSource([&] {
                    GraphOptions o = FixedOptions();
                    VaryLabels(o, picture, changing);
                    return o;
                });
                view.resize(width, height);
                view.show();
                QCoreApplication::processEvents();
                std::vector<double> cpu;
                cpu.reserve(pictures);
                QString previous;
                int changes = 0;
                for (; picture < pictures; ++picture) {
                    const double c0 = ThreadCpuMs();
                    view.GraphUpdate();
                    view.repaint(view.imageArea());   // what the next pass of the event loop does
                    const double c1 = ThreadCpuMs();
                    const QString labels = LabelsOf(view.renderer());
                    if (picture >= 0) {
                        cpu.push_back(c1 - c0);
                        changes += labels != previous ? 1 : 0;
                    }
                    previous = labels;
                }
                std::printf("%6d %-9s %-8s %12.4f %12.4f %13.0f%%\n", width, "view", changing ? "changing" : "steady",
                            Percentile(cpu, 0.5), Percentile(cpu, 0.99), 100.0 * changes / pictures);
            }
        }
    }

    // The session's push: one point into the full history, under the lock.
    {
        GraphHistoryClear();
        for (int i = 0; i < GraphHistorySize; ++i)
            GraphHistoryPush((*points)[static_cast<std::size_t>(GraphHistorySize - 1 - i)]);
        const int pushes = std::max(pictures, 20000);
        std::vector<double> push;
        push.reserve(static_cast<std::size_t>(pushes));
        for (int i = 0; i < pushes; ++i) {
            QElapsedTimer t;
            t.start();
            GraphHistoryPush((*points)[static_cast<std::size_t>(i % GraphHistorySize)]);
            push.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("\npush of one point into the full history, %d pushes: lock med %.5f ms, p99 %.5f ms\n", pushes,
                    Percentile(push, 0.5), Percentile(push, 0.99));
    }
    return 0;
}
