// The graph's curves drawn with their level runs joined are the same
// pixels as drawn point by point: steady traces, steps of every length,
// runs at both ends of the picture, values off the picture, translucent
// trace colours, histories shorter and longer than the picture, every
// scale mode. Each picture is compared with the renderer that draws every
// segment (the reference); a differing picture is written to pictures/.
#include "recording/graph_renderer.h"

#include "recording_support.h"

#include <QDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr int W = 426;
constexpr int H = 368;
const TDateTime Base = MakeDateTime(2024, 3, 5, 14, 7, 9, 500);

QFont LabelFont()
{
    return QFont(QStringLiteral("DejaVu Sans Mono"), 9);
}

// A value of each trace at point i of a history.
using Signal = std::function<double(int trace, int i)>;

double Step(int i, int every, double low, double high)
{
    return (i / every) % 2 ? high : low;
}

}   // namespace

class TstGraphCurves : public QObject
{
    Q_OBJECT
private slots:
    void levelRunsDrawTheSamePixels_data();
    void levelRunsDrawTheSamePixels();
};

void TstGraphCurves::levelRunsDrawTheSamePixels_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("mode");   // GraphScaleMode
    QTest::addColumn<bool>("translucent");
    QTest::addColumn<int>("signal");

    // Signals: 0 steady, 1 steps of 1, 2 steps of 2, 3 steps of 3, 4 steps
    // of 17, 5 quantised noise, 6 runs off the picture (sentinels), 7 a
    // steady trace with one point apart at the newest and oldest ends.
    const int lengths[] = {1, 2, 3, 4, 5, 7, 300, 425, 426, 427, 1500};
    for (int signal = 0; signal <= 7; ++signal) {
        for (const int n : lengths) {
            for (int mode = 0; mode <= 2; ++mode) {
                const bool translucent = (n + mode + signal) % 3 == 0;
                QTest::addRow("signal %d, %d points, mode %d%s", signal, n, mode, translucent ? ", translucent" : "")
                    << n << mode << translucent << signal;
            }
        }
    }
}

void TstGraphCurves::levelRunsDrawTheSamePixels()
{
    QFETCH(int, points);
    QFETCH(int, mode);
    QFETCH(bool, translucent);
    QFETCH(int, signal);

    // Each trace its own levels, so that a point of one trace read for
    // another shows.
    const Signal values = [signal, points](int trace, int i) -> double {
        const double base = 5.0 + 7.0 * trace;
        switch (signal) {
        case 0:
            return base;
        case 1:
            return Step(i, 1, base, base + 1 + trace);
        case 2:
            return Step(i, 2, base, base + 2);
        case 3:
            return Step(i, 3 + trace, base - 1, base + 3);
        case 4:
            return Step(i, 17, base, base * 1.5);
        case 5:
            // Rounded to a few rows: runs of every length between changes.
            return base + std::round(3.0 * std::sin(i * (0.05 + 0.02 * trace)) + std::sin(i * 0.31)) * 0.25;
        case 6:
            return (i / (5 + trace)) % 3 == 0 ? double(ErrSentinel) : base;
        default:
            return (i == 0 || i == points - 1) ? base + 4 : base;
        }
    };
    // Pushed oldest first, as the session does, after enough empty points
    // that the ring's end lies inside the drawn points.
    auto history = std::make_unique<GraphHistoryRing>();
    for (int i = 0; i < GraphHistorySize - std::min(points, W) / 2; ++i)
        history->push(GraphPoint{});
    for (int i = std::min(points, GraphHistorySize) - 1; i >= 0; --i)
        history->push(GraphPoint{Base - i * 0.01 / 86400.0, values(0, i), values(1, i), values(2, i), values(3, i)});
    auto snap = std::make_unique<GraphSnapshot>();
    snap->take(*history, points, W, 0);

    GraphOptions o;
    o.scaleMode = static_cast<GraphScaleMode>(mode);
    o.font = LabelFont();
    o.labelOffset = GraphLabelOffset(o.font);
    o.maxVolt = 30;
    o.maxAmp = 40;
    o.maxPow = 60;
    o.statVMax = 9;
    o.statVMin = 4;
    o.statAMax = 16;
    o.statAMin = 11;
    o.statWMax = 23;
    o.statWMin = 18;
    o.statRMax = 30;
    o.statRMin = 25;
    if (translucent)
        for (QColor &c : o.colours)
            c.setAlpha(128);

    GraphRenderer joined;
    GraphRenderer reference(false);
    QImage got, want;
    QVERIFY(joined.render(got, QSize(W, H), *snap, o));
    QVERIFY(reference.render(want, QSize(W, H), *snap, o));
    if (got != want) {
        QDir().mkpath(QStringLiteral("pictures"));
        const QString name =
            QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^a-z0-9]+"), "_");
        got.save(QStringLiteral("pictures/curves_") + name + QStringLiteral("_got.png"));
        want.save(QStringLiteral("pictures/curves_") + name + QStringLiteral("_want.png"));
        QFAIL("the joined runs draw other pixels than the segments");
    }
}

QTEST_MAIN(TstGraphCurves)
#include "tst_graph_curves.moc"
