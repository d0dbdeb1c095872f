// The graph's curves drawn with their level runs joined are the same
// pixels as drawn point by point: steady traces, steps of every length,
// runs at both ends of the picture, values off the picture, translucent
// trace colours, histories shorter and longer than the picture, every
// scale mode; then pictures drawn in part after the one before (steady
// points, curves growing by a point). Each picture is compared with the
// renderer that draws every segment of every picture whole (the
// reference); a differing picture is written to pictures/.
#include "recording/graph_renderer.h"

#include "recording_support.h"

#include <QDir>
#include <QtTest>

#include <cmath>
#include <cstring>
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

// Options of the curve tests: the scale mode, device maxima and statistics
// that give each trace its own scale, the colours opaque or half
// transparent.
GraphOptions CurveOptions(int mode, bool translucent)
{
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
    return o;
}

}   // namespace

class TstGraphCurves : public QObject
{
    Q_OBJECT
private slots:
    void levelRunsDrawTheSamePixels_data();
    void levelRunsDrawTheSamePixels();
    void picturesRedrawnInPartAreWhole();
    void growingCurvesDrawnInPartAreWhole_data();
    void growingCurvesDrawnInPartAreWhole();
    void growingByAnotherHistoryIsWhole();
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

    const GraphOptions o = CurveOptions(mode, translucent);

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

// A renderer that keeps its picture and draws only what changed, picture
// after picture into the same image, against the reference renderer that
// draws each picture whole: steady points (only the time text changes, or
// nothing), a point that differs, the cursor moving, each colour, a trace
// hidden, the time text hidden, another size, another font, the image
// touched or replaced by the caller. Both renderers see the same sequence,
// so that their smoothed time texts agree.
void TstGraphCurves::picturesRedrawnInPartAreWhole()
{
    auto history = std::make_unique<GraphHistoryRing>();
    std::int64_t count = 0;
    double t = Base;
    double spacingMs = 20;
    auto push = [&](double volt, double amp = 1.5) {
        t += spacingMs / 86400000.0 * (1.0 + 0.05 * (count % 3));   // 20, 21, 22 ms apart
        history->push(GraphPoint{t, volt, amp, volt * 1.5, volt / 1.5});
        ++count;
    };
    for (int i = 0; i < 600; ++i)
        push(12.0);

    GraphOptions base;
    base.font = LabelFont();
    base.labelOffset = GraphLabelOffset(base.font);
    base.scaleMode = GraphScaleMode::Fixed;
    base.maxVolt = 30;
    base.maxAmp = 5;
    base.maxPow = 150;

    GraphRenderer parts;
    GraphRenderer reference(false);
    QImage got, want;
    QImage otherImage;
    auto snap = std::make_unique<GraphSnapshot>();
    int step = 0;
    bool differs = false;   // a picture of the two renderers differed
    // One picture of the step; returns whether it was drawn whole.
    auto picture = [&](const GraphOptions &o, QSize size, QImage &image) -> bool {
        ++step;
        snap->take(*history, count, size.width(), 0);
        const std::int64_t whole = parts.wholePictures;
        if (!parts.render(image, size, *snap, o) || !reference.render(want, size, *snap, o))
            return false;
        if (parts.timeSpanText != reference.timeSpanText) {
            qWarning() << "step" << step << parts.timeSpanText << reference.timeSpanText;
            differs = true;
        }
        if (image != want) {
            QDir().mkpath(QStringLiteral("pictures"));
            image.save(QStringLiteral("pictures/parts_%1_got.png").arg(step));
            want.save(QStringLiteral("pictures/parts_%1_want.png").arg(step));
            qWarning() << "step" << step << "differs";
            differs = true;
            return false;
        }
        return parts.wholePictures > whole;
    };
    const QSize size(W, H);

    // First picture: whole.
    QVERIFY(picture(base, size, got));
    QCOMPARE(parts.changedArea, QRect(0, 0, W, H));
    // Steady points: only the time text's band, or nothing.
    int inPart = 0;
    for (int i = 0; i < 40; ++i) {
        push(12.0);
        const std::int64_t whole = parts.wholePictures;
        QVERIFY2(!picture(base, size, got) && parts.wholePictures == whole, qPrintable(QString::number(step)));
        QVERIFY(parts.changedArea.isEmpty() || QRect(0, 0, W, H).contains(parts.changedArea));
        QVERIFY(parts.changedArea != QRect(0, 0, W, H));
        inPart += parts.changedArea.isEmpty() ? 0 : 1;
    }
    QVERIFY(inPart > 0);
    // The same history again: at most the (smoothed) time text changes.
    QVERIFY(!picture(base, size, got));

    // A point of another value: whole once it is drawn (a history longer
    // than the picture is drawn from its second newest point), and while
    // it moves through the picture.
    push(12.5);
    picture(base, size, got);
    push(12.0);
    QVERIFY(picture(base, size, got));
    push(12.0);
    QVERIFY(picture(base, size, got));
    // Each option that changes the picture draws it whole, the points
    // steady.
    for (int i = 0; i < W + 2; ++i)
        push(12.5);
    QVERIFY(picture(base, size, got));
    push(12.5);
    QVERIFY(!picture(base, size, got));
    auto changed = [&](const std::function<void(GraphOptions &)> &change) {
        push(12.5);
        picture(base, size, got);   // back to the plain options
        push(12.5);
        if (picture(base, size, got))
            return false;
        GraphOptions o = base;
        change(o);
        push(12.5);
        const bool whole = picture(o, size, got);
        push(12.5);
        const bool again = picture(o, size, got);
        return whole && !again;
    };
    QVERIFY(changed([](GraphOptions &o) { o.cursorX = 100; }));
    QVERIFY(changed([](GraphOptions &o) { o.cursorX = 101; }));
    QVERIFY(changed([](GraphOptions &o) {
        o.cursorX = 101;
        o.cursorColour = QColor(0x80, 0x10, 0x10);
    }));
    QVERIFY(changed([](GraphOptions &o) { o.background = QColor(0xF0, 0xEF, 0xEF); }));
    QVERIFY(changed([](GraphOptions &o) { o.colours[3] = QColor(0x12, 0x34, 0x56); }));
    QVERIFY(changed([](GraphOptions &o) { o.show[2] = false; }));
    QVERIFY(changed([](GraphOptions &o) { o.showTimeSpan = false; }));
    QVERIFY(changed([](GraphOptions &o) { o.maxVolt = 31; }));
    QVERIFY(changed([](GraphOptions &o) { o.labelOffset += 3; }));
    QVERIFY(changed([](GraphOptions &o) {
        o.font = QFont(QStringLiteral("DejaVu Sans Mono"), 11);
        o.labelOffset = GraphLabelOffset(o.font);
    }));
    // A hidden trace shows only in the cursor's marks: a value of it that
    // changes under a cursor that stays.
    {
        GraphOptions o = base;
        o.show[1] = false;
        o.cursorX = 200;
        push(12.5, 1.5);
        picture(o, size, got);
        push(12.5, 1.5);
        QVERIFY(!picture(o, size, got));
        push(12.5, 1.5);
        QVERIFY(!picture(o, size, got));
        for (int i = 0; i < W - 200 + 1; ++i)
            push(12.5, i == 0 ? 4.0 : 1.5);
        QVERIFY(picture(o, size, got));
        push(12.5, 1.5);
        QVERIFY(picture(o, size, got));
    }
    // The time text shorter than the one before ("<10.xxs>" to "<9.xxs>"):
    // the band under it is put back.
    spacingMs = 25;
    for (int i = 0; i < W + 2; ++i)
        push(12.5);
    while (parts.timeSpanText.size() < 8) {
        push(12.5);
        picture(base, size, got);
        QVERIFY(!differs && step < 5000);
    }
    spacingMs = 20;
    int shorter = 0;
    for (int i = 0; i < 1000 && shorter == 0; ++i) {
        const qsizetype before = parts.timeSpanText.size();
        push(12.5);
        const bool whole = picture(base, size, got);
        QVERIFY(!differs);
        (void)whole;
        if (parts.timeSpanText.size() < before)
            ++shorter;
    }
    QCOMPARE(shorter, 1);
    // Only the time text's colour: its band alone.
    push(12.5);
    picture(base, size, got);
    {
        // The same points, the time text in turns in two colours: the
        // pictures where the (smoothed) text stayed the same.
        int colourOnly = 0;
        for (int i = 0; i < 300; ++i) {
            GraphOptions o = base;
            if (i % 2)
                o.timeTextColour = QColor(0x20, 0x90, 0x20);
            const QString text = parts.timeSpanText;
            QVERIFY(!picture(o, size, got));
            if (i > 0 && parts.timeSpanText == text) {
                ++colourOnly;
                QVERIFY(!parts.changedArea.isEmpty());
            }
        }
        QVERIFY(colourOnly > 100);
        QVERIFY(!differs);
    }
    // Another size.
    push(12.5);
    QVERIFY(picture(base, QSize(W + 13, H - 7), got));
    push(12.5);
    QVERIFY(picture(base, size, got));
    // The caller draws into the image, or hands in another one: whole.
    push(12.5);
    QVERIFY(!picture(base, size, got));
    got.setPixel(5, 5, qRgb(1, 2, 3));
    push(12.5);
    QVERIFY(picture(base, size, got));
    otherImage = got.copy();
    push(12.5);
    QVERIFY(picture(base, size, otherImage));
    QVERIFY(!differs);
}

void TstGraphCurves::growingCurvesDrawnInPartAreWhole_data()
{
    QTest::addColumn<int>("mode");   // GraphScaleMode
    QTest::addColumn<bool>("translucent");
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("timeText");
    QTest::addColumn<bool>("clockBack");

    // Signals: 0 steady, 1 steps of 1, 2 steps of 3, 3 quantised noise,
    // 4 runs off the picture (sentinels), 5 steep jumps across the whole
    // height, 6 all four traces on one row.
    for (int signal = 0; signal <= 6; ++signal)
        for (int mode = 0; mode <= 2; ++mode) {
            // (Steps of one point across the whole height, translucent,
            // take seconds per whole picture: once is enough.)
            const bool translucent = (signal + mode) % 2 == 1 && !(signal == 1 && mode == 0);
            const bool timeText = (signal + mode) % 3 != 2;
            QTest::addRow("signal %d, mode %d%s%s", signal, mode, translucent ? ", translucent" : "",
                          timeText ? "" : ", no time text")
                << mode << translucent << signal << timeText << false;
        }
    // The clock set back by a second while the curves grow: the time text
    // gets shorter ("<10.20s>" to "<9.25s>").
    QTest::newRow("signal 0, mode 1, clock set back") << 1 << false << 0 << true << true;
}

// Points added one by one from an empty history until it is longer than
// the picture: curves that grow to the right by a point are drawn in the
// columns of that point only where nothing else changed; every picture
// equals the reference renderer's whole picture, and what differs from the
// picture before lies inside the area reported as changed.
void TstGraphCurves::growingCurvesDrawnInPartAreWhole()
{
    QFETCH(int, mode);
    QFETCH(bool, translucent);
    QFETCH(int, signal);
    QFETCH(bool, timeText);
    QFETCH(bool, clockBack);

    const auto value = [signal](int trace, std::int64_t i) -> double {
        const double base = 5.0 + 7.0 * trace;
        switch (signal) {
        case 0:
            return base;
        case 1:
            return Step(int(i), 1, base, base + 1 + trace);
        case 2:
            return Step(int(i), 3 + trace, base - 1, base + 3);
        case 3:
            return base
                   + std::round(3.0 * std::sin(double(i) * (0.05 + 0.02 * trace)) + std::sin(double(i) * 0.31)) * 0.25;
        case 4:
            return (i / (5 + trace)) % 3 == 0 ? double(ErrSentinel) : base;
        case 5:
            return (i % 7 == 3) ? (trace % 2 ? -1e6 : 1e6) : base;
        default:
            return 20.0;
        }
    };

    GraphOptions o = CurveOptions(mode, translucent);
    o.showTimeSpan = timeText;

    auto history = std::make_unique<GraphHistoryRing>();
    auto snap = std::make_unique<GraphSnapshot>();
    std::int64_t count = 0;
    GraphRenderer parts;
    GraphRenderer reference(false);
    QImage got, want, before;
    const QSize size(W, H);
    for (std::int64_t i = 0; i <= W + 3; ++i) {
        if (i > 0) {
            const double seconds = clockBack ? double(i) * 0.025 - (i >= 410 ? 1.0 : 0.0) : double(i) * 0.021;
            history->push(GraphPoint{Base + seconds / 86400.0, value(0, i), value(1, i), value(2, i), value(3, i)});
            ++count;
        }
        snap->take(*history, count, W, 0);
        const std::int64_t appended = parts.appendedPictures;
        QVERIFY(parts.render(got, size, *snap, o));
        if (i > 0 && before.size() == got.size()) {
            for (int y = 0; y < H; ++y) {
                const auto *a = reinterpret_cast<const QRgb *>(before.constScanLine(y));
                const auto *b = reinterpret_cast<const QRgb *>(got.constScanLine(y));
                for (int x = 0; x < W; ++x)
                    if (a[x] != b[x] && !parts.changedRegion.contains(QPoint(x, y)))
                        QFAIL(qPrintable(QStringLiteral("picture %1: (%2, %3) changed outside the changed area")
                                             .arg(i)
                                             .arg(x)
                                             .arg(y)));
            }
        }
        if (parts.appendedPictures > appended) {
            // Only the new point's columns (and the time text's band).
            qint64 area = 0;
            for (const QRect &r : parts.changedRegion)
                area += qint64(r.width()) * r.height();
            QVERIFY2(area < qint64(W) * H / 4, qPrintable(QString::number(area)));
        }
        // Kept without a new image per picture.
        if (before.size() != got.size())
            before = QImage(got.size(), got.format());
        std::memcpy(before.bits(), got.constBits(), static_cast<std::size_t>(got.sizeInBytes()));

        // Translucent whole pictures are slow to draw (Qt blends their
        // spans on its thread pool), the more so with steep lines: every
        // sixth or 24th is compared, which still sees every column as it
        // stays, and those on both sides of the history's growing as long
        // as the picture.
        const int every = signal == 1 || signal == 5 ? 24 : 6;
        if (translucent && i % every != 0 && count < W - 1)
            continue;
        QVERIFY(reference.render(want, size, *snap, o));
        if (got != want) {
            QDir().mkpath(QStringLiteral("pictures"));
            got.save(QStringLiteral("pictures/growing_%1_got.png").arg(i));
            want.save(QStringLiteral("pictures/growing_%1_want.png").arg(i));
            QFAIL(qPrintable(QStringLiteral("picture %1 differs from the reference").arg(i)));
        }
    }
    // Scales that do not move (adaptive: from the statistics; fixed with
    // a steady resistance): every picture of the growing curves but the
    // first drawn in part.
    if (mode == int(GraphScaleMode::Adaptive) || (mode == int(GraphScaleMode::Fixed) && (signal == 0 || signal == 6)))
        QVERIFY2(parts.appendedPictures > W - 10, qPrintable(QString::number(parts.appendedPictures)));
}

// The picture drawn before had one point less, but of another history (its
// columns show other rows): drawn whole, not by its newest columns.
void TstGraphCurves::growingByAnotherHistoryIsWhole()
{
    const GraphOptions o = CurveOptions(int(GraphScaleMode::Fixed), false);
    auto fill = [](GraphHistoryRing &history, int n, double volt) {
        for (int i = n - 1; i >= 0; --i)
            history.push(GraphPoint{Base - i * 0.02 / 86400.0, i == 0 ? 12.0 : volt, 1.5, 18.0, 8.0});
    };
    auto one = std::make_unique<GraphHistoryRing>();
    auto other = std::make_unique<GraphHistoryRing>();
    fill(*one, 100, 12.0);
    fill(*other, 101, 13.0);
    auto snap = std::make_unique<GraphSnapshot>();
    GraphRenderer parts;
    GraphRenderer reference(false);
    QImage got, want;
    snap->take(*one, 100, W, 0);
    QVERIFY(parts.render(got, QSize(W, H), *snap, o));
    snap->take(*other, 101, W, 0);
    QVERIFY(parts.render(got, QSize(W, H), *snap, o));
    QVERIFY(reference.render(want, QSize(W, H), *snap, o));
    QCOMPARE(parts.appendedPictures, 0);
    QVERIFY(got == want);
}

QTEST_MAIN(TstGraphCurves)
#include "tst_graph_curves.moc"
