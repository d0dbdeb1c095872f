// The graph's picture: label texts, the choice of the drawn points and the
// scroll range, positions of values (clamped), pictures of a known history
// in each scale mode (rows and colours of the traces, labels, time text),
// the cursor read-out, the same pictures wherever the history's ring
// starts, and the graph view's frozen history with its scroll bar, wheel,
// cursor and clear. Pictures are written to pictures/*.png.
#include "recording/graph_renderer.h"
#include "recording/graph_view.h"

#include "recording_support.h"

#include <QDir>
#include <QMutex>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

constexpr int W = 426;
constexpr int H = 368;
const TDateTime Base = MakeDateTime(2024, 3, 5, 14, 7, 9, 500);

// count points, newest first, 10 ms apart; values from f(index), zero
// behind them. They are pushed as the session pushes them, oldest first,
// after as many zero points as put index wrapAt at the start of the ring's
// storage: the points from wrapAt - 1 to wrapAt lie across the ring's end.
// By default that is the middle of the newest W points, inside the picture
// of a history drawn from index 0 or 1.
void Fill(GraphHistoryRing &h, int count, const std::function<GraphPoint(int)> &f, int wrapAt = -1)
{
    const int n = std::min(count, GraphHistorySize);
    if (wrapAt < 0)
        wrapAt = std::max(1, std::min(n, W) / 2);
    h.clear();
    // From a cleared ring, p pushes put index p mod size at the start.
    int pushes = wrapAt;
    while (pushes < n)
        pushes += GraphHistorySize;
    for (int i = pushes - 1; i >= 0; --i) {   // i: the index the point ends at
        GraphPoint p;
        if (i < n) {
            p = f(i);
            p.Time = Base - i * 0.01 / 86400.0;
        }
        h.push(p);
    }
}

// The index at the start of the ring's storage.
int WrapIndex(const GraphHistoryRing &h)
{
    return h.head() == 0 ? 0 : GraphHistorySize - h.head();
}

// Whether the drawn window runs across the ring's end.
bool WrapsInside(const GraphHistoryRing &h, const GraphWindow &w)
{
    const int at = WrapIndex(h);
    return at > w.start && at <= w.start + w.last;
}

GraphPoint Flat(int)
{
    return GraphPoint{0, 12.0, 1.5, 18.0, 8.0};
}

// Every field differs from point to point (and from the other fields): a
// point read from a wrong index shows wrong values. All within 0.1 .. 1999,
// so each reads as a plain number with two decimals.
GraphPoint Ramp(int i)
{
    return GraphPoint{0, 1 + 0.1 * i, 2 + 0.01 * i, 3 + 0.2 * i, 4 + 0.05 * i};
}

QFont LabelFont()
{
    return QFont(QStringLiteral("DejaVu Sans Mono"), 9);
}

GraphOptions Options(GraphScaleMode mode)
{
    GraphOptions o;
    o.scaleMode = mode;
    o.font = LabelFont();
    o.labelOffset = GraphLabelOffset(o.font);
    o.maxVolt = 30;
    o.maxAmp = 5;
    o.maxPow = 150;
    o.statVMax = 12.4;
    o.statVMin = 11.6;
    o.statAMax = 1.6;
    o.statAMin = 1.4;
    o.statWMax = 18.5;
    o.statWMin = 17.5;
    return o;
}

// The row of a value as the picture's rule has it.
int Row(double v, double mn, double mx)
{
    return static_cast<int>(std::nearbyint(H - (v - mn) * (H - 3) / (mx - mn + 0.001))) - 2;
}

int CountColour(const QImage &img, const QRect &r, const QColor &c)
{
    int n = 0;
    const QRect box = r.intersected(img.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (img.pixelColor(x, y) == c)
                ++n;
    return n;
}

// Pixels near the colour (text is drawn smoothly: its edges are blends).
int CountNear(const QImage &img, const QRect &r, const QColor &c)
{
    int n = 0;
    const QRect box = r.intersected(img.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) < 90)
                ++n;
        }
    return n;
}

// Columns of the row that show the colour.
int RowRun(const QImage &img, int y, int x0, int x1, const QColor &c)
{
    return CountColour(img, QRect(x0, y, x1 - x0 + 1, 1), c);
}

void SavePicture(const QImage &img, const QString &name)
{
    QDir().mkpath(QStringLiteral("pictures"));
    img.save(QStringLiteral("pictures/") + name + QStringLiteral(".png"));
}

}   // namespace

class TstGraphRenderer : public QObject
{
    Q_OBJECT
private slots:
    void init() { ResetSharedState(); }
    void axisValue_data();
    void axisValue();
    void cursorText();
    void window_data();
    void window();
    void scrollMinimum_data();
    void scrollMinimum();
    void position_data();
    void position();
    void pictureInEachMode_data();
    void pictureInEachMode();
    void hiddenTraces();
    void emptyHistory();
    void shortHistoryGrowsFromTheLeft();
    void neverFilledRecordIsNotDrawn();
    void cursor();
    void cursorReadOutOfLongHistory_data();
    void cursorReadOutOfLongHistory();
    void timeSpanOfLongHistory_data();
    void timeSpanOfLongHistory();
    void adaptiveScaleWithNegativeStatistics_data();
    void adaptiveScaleWithNegativeStatistics();
    void sentinelValuesStayOutside();
    void tooWideIsNotDrawn();
    void keptLabelsDrawTheSamePixels();
    void changingLabelsFromGlyphs_data();
    void changingLabelsFromGlyphs();
    void glyphFaultIsFound_data();
    void glyphFaultIsFound();
    void pictureDoesNotDependOnTheRingsHead_data();
    void pictureDoesNotDependOnTheRingsHead();
    void viewFrozenScrolling();
    void viewCursorAndLeave();
    void viewCursorScrolledBack();
    void viewTimeSpanAsTheHistoryGrows();
    void viewHiddenAndBusy();
    void viewSharedOptions();
    void controls();
};

void TstGraphRenderer::axisValue_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("text");
    QTest::newRow("12.5") << 12.5 << "12.50";
    QTest::newRow("0.05") << 0.05 << "50.00m";
    QTest::newRow("0.0005") << 0.0005 << QString::fromUtf8("500.00μ");
    QTest::newRow("2500") << 2500.0 << "2.50k";
    QTest::newRow("0") << 0.0 << QString::fromUtf8("0.00μ");
    QTest::newRow("0.1") << 0.1 << "0.10";
    QTest::newRow("0.0999") << 0.0999 << "99.90m";
    QTest::newRow("0.001") << 0.001 << "1.00m";
    QTest::newRow("0.00099") << 0.00099 << QString::fromUtf8("990.00μ");
    QTest::newRow("1999") << 1999.0 << "1999.00";
    QTest::newRow("-12") << -12.0 << "-12.00";
    QTest::newRow("2 M") << 2.5e6 << "2.50M";
    QTest::newRow("empty automatic top") << -1e24 << "-1000000000000000.00G";
    QTest::newRow("empty automatic bottom") << 1e24 << "1000000000000000.00G";
}

void TstGraphRenderer::axisValue()
{
    QFETCH(double, x);
    QFETCH(QString, text);
    QCOMPARE(FormatAxisValue(x), text);
}

void TstGraphRenderer::cursorText()
{
    const GraphPoint p{MakeDateTime(2024, 3, 5, 14, 7, 9, 42), 12.0, 1.5, 18.0, 8.0};
    QCOMPARE(GraphCursorText(p), QString::fromUtf8("12.00V  1.50A  18.00W  8.00Ω  14:07:09.042"));
}

void TstGraphRenderer::window_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("last");
    QTest::newRow("empty") << qint64(0) << W << 0 << 0 << -1;
    QTest::newRow("shorter") << qint64(100) << W << 0 << 0 << 99;
    QTest::newRow("as long: index W is never filled") << qint64(W) << W << 0 << 0 << W - 1;
    QTest::newRow("one longer") << qint64(W + 1) << W << 0 << 1 << W - 1;
    QTest::newRow("longer, at 0") << qint64(1000) << W << 0 << 1 << W - 1;
    QTest::newRow("longer, back to the oldest") << qint64(1000) << W << -573 << 574 << W - 1;
    QTest::newRow("longer, past the oldest") << qint64(1000) << W << -600 << 574 << W - 1;
    QTest::newRow("full, at the minimum") << qint64(20000) << W << -7766 << 8193 - W << W - 1;
    QTest::newRow("full, grown while frozen") << qint64(20000) << 3000 << -7766 << 8193 - 3000 << 2999;
    QTest::newRow("positive position") << qint64(1000) << W << 5 << 0 << W - 1;
}

void TstGraphRenderer::window()
{
    QFETCH(qint64, count);
    QFETCH(int, width);
    QFETCH(int, pos);
    QFETCH(int, start);
    QFETCH(int, last);
    const GraphWindow w = ChooseGraphWindow(count, width, pos);
    QCOMPARE(w.start, start);
    QCOMPARE(w.last, last);
    QVERIFY(w.start + w.last <= std::min<qint64>(count, GraphHistorySize) - 1 || w.last < 0);
}

void TstGraphRenderer::scrollMinimum_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("minimum");
    QTest::newRow("shorter keeps") << qint64(100) << -100 << -100;
    QTest::newRow("as long keeps") << qint64(W) << -100 << -100;
    QTest::newRow("one longer") << qint64(W + 1) << -100 << 0;
    QTest::newRow("longer") << qint64(1000) << -100 << -573;
    QTest::newRow("full") << qint64(20000) << -100 << -(8192 - W);
}

void TstGraphRenderer::scrollMinimum()
{
    QFETCH(qint64, count);
    QFETCH(int, current);
    QFETCH(int, minimum);
    QCOMPARE(GraphScrollMinimum(count, W, current), minimum);
    if (count > W) {
        // At the minimum the oldest drawn point is the oldest filled one.
        const GraphWindow w = ChooseGraphWindow(count, W, minimum);
        QCOMPARE(qint64(w.start + w.last), std::min<qint64>(count, GraphHistorySize) - 1);
    }
}

void TstGraphRenderer::position_data()
{
    QTest::addColumn<double>("v");
    QTest::newRow("sentinel") << double(ErrSentinel);
    QTest::newRow("huge") << 1e300;
    QTest::newRow("minus huge") << -1e300;
    QTest::newRow("inf") << std::numeric_limits<double>::infinity();
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
}

void TstGraphRenderer::position()
{
    QFETCH(double, v);
    // Scale 0..30: the ends at rows 1 and H - 2, far values just outside.
    const double f = (H - 3) / (30.0 + 0.001);
    QCOMPARE(GraphRenderer::positionY(30.0, 0.0, f, H), 1);
    QCOMPARE(GraphRenderer::positionY(0.0, 0.0, f, H), H - 2);
    const int y = GraphRenderer::positionY(v, 0.0, f, H);
    QVERIFY(y < 0 || y >= H);
    QVERIFY(y >= -H - 18 && y <= 2 * H + 14);
}

// A flat history of 300 points (shorter than the picture) in each mode: each
// trace lies on the row its scale gives, in its colour, from x = 0 to 299;
// each trace has its labels; the time text covers 299 x 10 ms.
void TstGraphRenderer::pictureInEachMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<double>>("mins");
    QTest::addColumn<QList<double>>("maxs");
    QTest::newRow("automatic") << int(GraphScaleMode::Automatic) << QList<double>{12, 1.5, 18, 8}
                               << QList<double>{12, 1.5, 18, 8};
    QTest::newRow("fixed") << int(GraphScaleMode::Fixed) << QList<double>{0, 0, 0, 8 * 0.99}
                           << QList<double>{30, 5, 150, 8 * 1.01};
    QTest::newRow("adaptive") << int(GraphScaleMode::Adaptive) << QList<double>{10, 0, 16, 0}
                              << QList<double>{13, 2, 19, 1};
}

void TstGraphRenderer::pictureInEachMode()
{
    QFETCH(int, mode);
    QFETCH(QList<double>, mins);
    QFETCH(QList<double>, maxs);
    GraphHistoryRing h;
    Fill(h, 300, Flat);
    GraphSnapshot snap;
    snap.take(h, 300, W, 0);
    QVERIFY(WrapsInside(h, snap.window));
    const GraphOptions o = Options(GraphScaleMode(mode));
    GraphRenderer r;
    QImage img;
    QVERIFY(r.render(img, QSize(W, H), snap, o));
    SavePicture(img, QStringLiteral("graph_") + QString::fromLatin1(QTest::currentDataTag()));
    QCOMPARE(img.size(), QSize(W, H));

    const double values[4] = {12, 1.5, 18, 8};
    int rows[4];
    for (int t = 0; t < 4; ++t) {
        QCOMPARE(r.scaleMin[t], mins[t]);
        QCOMPARE(r.scaleMax[t], maxs[t]);
        rows[t] = Row(values[t], mins[t], maxs[t]);
    }
    for (int t = 0; t < 4; ++t) {
        const QColor c = o.colours[t];
        // A later (lower-numbered) trace on the same row covers it.
        bool covered = false;
        for (int u = 0; u < t; ++u)
            covered = covered || rows[u] == rows[t];
        if (rows[t] < 0 || rows[t] >= H) {
            QVERIFY(CountNear(img, QRect(0, 0, W, H), c) > 0);   // its labels only
            QCOMPARE(RowRun(img, 0, 0, W - 1, c), 0);
            continue;
        }
        if (!covered) {
            // Across the drawn columns (the labels may hide a few), not beyond.
            QVERIFY2(RowRun(img, rows[t], 0, 299, c) > 200,
                     qPrintable(QStringLiteral("trace %1 row %2").arg(t).arg(rows[t])));
            QCOMPARE(RowRun(img, rows[t], 301, W - 1, c), 0);
        }
        // Top and bottom labels in the trace's colour.
        const int fh = QFontMetrics(o.font).height();
        QVERIFY(CountNear(img, QRect(10 + 70 * t, 10, 66, fh), c) > 10);
        QVERIFY(CountNear(img, QRect(10 + 70 * t, H - o.labelOffset, 66, fh), c) > 10);
    }
    QCOMPARE(r.timeSpanText, QStringLiteral("<2.99s>"));
    QVERIFY(CountNear(img, QRect(360, H - o.labelOffset, W - 360, QFontMetrics(o.font).height()), o.timeTextColour)
            > 10);
    QVERIFY(!r.cursorShown);
}

void TstGraphRenderer::hiddenTraces()
{
    GraphHistoryRing h;
    Fill(h, 300, Flat);
    GraphSnapshot snap;
    snap.take(h, 300, W, 0);
    GraphOptions o = Options(GraphScaleMode::Automatic);
    o.show = {false, true, false, true};
    o.showTimeSpan = false;
    GraphRenderer r;
    QImage img;
    QVERIFY(r.render(img, QSize(W, H), snap, o));
    SavePicture(img, QStringLiteral("graph_hidden"));
    // All flat at H - 2: the current (drawn last of the shown ones) is on top.
    QVERIFY(RowRun(img, H - 2, 0, 299, o.colours[1]) > 200);
    QCOMPARE(CountNear(img, img.rect(), o.colours[0]), 0);
    QCOMPARE(CountNear(img, img.rect(), o.colours[2]), 0);
    QCOMPARE(CountNear(img, img.rect(), o.timeTextColour), 0);
    QVERIFY(CountNear(img, QRect(220, 10, 66, 20), o.colours[3]) > 10);
}

void TstGraphRenderer::emptyHistory()
{
    GraphHistoryRing h;
    Fill(h, 0, Flat);
    GraphSnapshot snap;
    snap.take(h, 0, W, 0);
    const GraphOptions o = Options(GraphScaleMode::Automatic);
    GraphRenderer r;
    QImage img;
    QVERIFY(r.render(img, QSize(W, H), snap, o));
    SavePicture(img, QStringLiteral("graph_empty"));
    QCOMPARE(r.timeSpanText, QStringLiteral("<0.00s>"));
    QCOMPARE(r.scaleMax[0], -1e24);
    QCOMPARE(r.scaleMin[0], 1e24);
    for (int t = 0; t < 4; ++t)
        QCOMPARE(RowRun(img, H - 2, 0, W - 1, o.colours[t]), 0);
}

// A rising ramp shorter than the picture: the newest (highest) point at
// x = count - 1 on row 1, the oldest at x = 0 on row H - 2.
void TstGraphRenderer::shortHistoryGrowsFromTheLeft()
{
    GraphHistoryRing h;
    const int n = 200;
    Fill(h, n, [](int i) { return GraphPoint{0, 100.0 - i, 1, 1, 1}; });
    GraphSnapshot snap;
    snap.take(h, n, W, 0);
    GraphOptions o = Options(GraphScaleMode::Automatic);
    o.show = {true, false, false, false};
    GraphRenderer r;
    QImage img;
    QVERIFY(r.render(img, QSize(W, H), snap, o));
    SavePicture(img, QStringLiteral("graph_ramp"));
    QCOMPARE(img.pixelColor(n - 1, 1), o.colours[0]);
    QCOMPARE(img.pixelColor(0, H - 2), o.colours[0]);
    QCOMPARE(CountColour(img, QRect(n + 1, 0, W - n - 1, H - 40), o.colours[0]), 0);
}

// As many points as pixels: the zero record behind them must not pull the
// automatic scale to 0 (nor a line to the bottom).
void TstGraphRenderer::neverFilledRecordIsNotDrawn()
{
    GraphHistoryRing h;
    for (const qint64 count : {qint64(W), qint64(1000)}) {
        Fill(h, int(count), Flat);
        GraphSnapshot snap;
        const int minimum = GraphScrollMinimum(count, W, -100);
        snap.take(h, count, W, count > W ? minimum : 0);
        GraphRenderer r;
        QImage img;
        QVERIFY(r.render(img, QSize(W, H), snap, Options(GraphScaleMode::Automatic)));
        QCOMPARE(r.scaleMin[0], 12.0);
        QCOMPARE(r.scaleMin[3], 8.0);
    }
}

void TstGraphRenderer::cursor()
{
    GraphHistoryRing h;
    Fill(h, 300, Flat);
    GraphSnapshot snap;
    snap.take(h, 300, W, 0);
    GraphOptions o = Options(GraphScaleMode::Fixed);
    o.cursorX = 100;
    GraphRenderer r;
    QImage img;
    QVERIFY(r.render(img, QSize(W, H), snap, o));
    SavePicture(img, QStringLiteral("graph_cursor"));
    QVERIFY(r.cursorShown);
    // The point under x = 100 is index 299 - 100 = 199, 1.99 s before the newest.
    QCOMPARE(r.cursorText, QString::fromUtf8("12.00V  1.50A  18.00W  8.00Ω  14:07:07.510"));
    QCOMPARE(img.pixelColor(100, 60), o.cursorColour);
    // The voltage mark: a 5 x 5 outline around the trace's row.
    const int y = Row(12, 0, 30);
    QCOMPARE(img.pixelColor(98, y - 2), o.colours[0]);
    QCOMPARE(img.pixelColor(102, y + 2), o.colours[0]);

    o.cursorX = 300;   // right of the last drawn point
    QVERIFY(r.render(img, QSize(W, H), snap, o));
    QVERIFY(!r.cursorShown);
    QCOMPARE(CountColour(img, img.rect(), o.cursorColour), 0);
}

// The read-out names the point under the cursor: x counts from the oldest
// drawn point, whichever part of the history is drawn.
void TstGraphRenderer::cursorReadOutOfLongHistory_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("x");
    QTest::addColumn<QString>("text");
    // Shorter than the picture: x = 100 is index 299 - 100 = 199.
    QTest::newRow("shorter") << qint64(300) << 0 << 100
                             << QString::fromUtf8("20.90V  3.99A  42.80W  13.95Ω  14:07:07.510");
    // Longer, at 0: indices 1 (x = 425) to 426 (x = 0).
    QTest::newRow("longer, newest") << qint64(1000) << 0 << W - 1
                                    << QString::fromUtf8("1.10V  2.01A  3.20W  4.05Ω  14:07:09.490");
    QTest::newRow("longer, middle") << qint64(1000) << 0 << 200
                                    << QString::fromUtf8("23.60V  4.26A  48.20W  15.30Ω  14:07:07.240");
    QTest::newRow("longer, oldest") << qint64(1000) << 0 << 0
                                    << QString::fromUtf8("43.60V  6.26A  88.20W  25.30Ω  14:07:05.240");
    // Scrolled back by 100: indices 101 to 526.
    QTest::newRow("back 100, newest") << qint64(1000) << -100 << W - 1
                                      << QString::fromUtf8("11.10V  3.01A  23.20W  9.05Ω  14:07:08.490");
    QTest::newRow("back 100, oldest") << qint64(1000) << -100 << 0
                                      << QString::fromUtf8("53.60V  7.26A  108.20W  30.30Ω  14:07:04.240");
    // Full history at the scroll bar's minimum: indices 7767 to 8192.
    QTest::newRow("full, oldest") << qint64(20000) << -(8192 - W) << 0
                                  << QString::fromUtf8("820.20V  83.92A  1641.40W  413.60Ω  14:05:47.580");
    QTest::newRow("full, newest") << qint64(20000) << -(8192 - W) << W - 1
                                  << QString::fromUtf8("777.70V  79.67A  1556.40W  392.35Ω  14:05:51.830");
}

void TstGraphRenderer::cursorReadOutOfLongHistory()
{
    QFETCH(qint64, count);
    QFETCH(int, pos);
    QFETCH(int, x);
    QFETCH(QString, text);
    GraphHistoryRing h;
    const GraphWindow w = ChooseGraphWindow(count, W, pos);
    Fill(h, int(std::min<qint64>(count, GraphHistorySize)), Ramp, w.start + w.last / 2 + 1);
    GraphSnapshot snap;
    snap.take(h, count, W, pos);
    QVERIFY(WrapsInside(h, snap.window));
    GraphOptions o = Options(GraphScaleMode::Automatic);
    o.cursorX = x;
    GraphRenderer r;
    QImage img;
    QVERIFY(r.render(img, QSize(W, H), snap, o));
    QVERIFY(r.cursorShown);
    QCOMPARE(r.cursorText, text);
    // The cursor's line (the curves cross it here and there).
    QVERIFY(CountColour(img, QRect(x, 0, 1, H), o.cursorColour) > H / 2);
}

// Once the history is as long as the picture, the time text is smoothed:
// each picture takes 95 % of the previous value and 5 % of the span from
// index 0 to index W - 1, whatever part of the history is drawn.
void TstGraphRenderer::timeSpanOfLongHistory_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QStringList>("texts");   // three pictures in a row
    // W - 1 points: not smoothed, 424 x 10 ms.
    QTest::newRow("one shorter") << qint64(W - 1) << 0 << QStringList{"<4.24s>", "<4.24s>", "<4.24s>"};
    // 4250 ms: 0.2125 s, then 0.41438 s, then 0.60616 s.
    QTest::newRow("as long") << qint64(W) << 0 << QStringList{"<0.21s>", "<0.41s>", "<0.61s>"};
    QTest::newRow("longer") << qint64(1000) << 0 << QStringList{"<0.21s>", "<0.41s>", "<0.61s>"};
    QTest::newRow("scrolled back") << qint64(1000) << -400 << QStringList{"<0.21s>", "<0.41s>", "<0.61s>"};
    QTest::newRow("full, oldest") << qint64(20000) << -(8192 - W) << QStringList{"<0.21s>", "<0.41s>", "<0.61s>"};
}

void TstGraphRenderer::timeSpanOfLongHistory()
{
    QFETCH(qint64, count);
    QFETCH(int, pos);
    QFETCH(QStringList, texts);
    GraphHistoryRing h;
    const GraphWindow w = ChooseGraphWindow(count, W, pos);
    Fill(h, int(std::min<qint64>(count, GraphHistorySize)), Ramp, w.start + w.last / 2 + 1);
    GraphSnapshot snap;
    snap.take(h, count, W, pos);
    QVERIFY(WrapsInside(h, snap.window));
    const GraphOptions o = Options(GraphScaleMode::Automatic);
    GraphRenderer r;
    QImage img;
    for (const QString &text : texts) {
        QVERIFY(r.render(img, QSize(W, H), snap, o));
        QCOMPARE(r.timeSpanText, text);
    }
}

// The adaptive scales come from the statistics cut toward zero: -0.4 gives
// 0 + 1 at the top, -1.6 gives -1 - 1 at the bottom.
void TstGraphRenderer::adaptiveScaleWithNegativeStatistics_data()
{
    QTest::addColumn<QList<double>>("stats");   // VMax VMin AMax AMin WMax WMin RMax RMin
    QTest::addColumn<QList<double>>("maxs");
    QTest::addColumn<QList<double>>("mins");
    QTest::newRow("negative fractions") << QList<double>{-0.4, -1.6, -2.5, -7.9, 3.7, -12.2, 5.5, 0.25}
                                        << QList<double>{1, -1, 4, 5.51} << QList<double>{-2, -8, -13, 0.24};
    QTest::newRow("negative whole") << QList<double>{-3, -5, -1, -20, 0, -150, -0.5, -2}
                                    << QList<double>{-2, 0, 1, -0.49} << QList<double>{-6, -21, -151, -2.01};
    QTest::newRow("just below zero") << QList<double>{-0.001, -0.999, 0.999, -0.001, -99.99, -100.5, 1, 1}
                                     << QList<double>{1, 1, -98, 1.01} << QList<double>{-1, -1, -101, 0.99};
    QTest::newRow("no resistance yet") << QList<double>{14.2, 11.8, 1.6, -1.6, 22.9, -22.9, -1e14, 1e14}
                                       << QList<double>{15, 2, 23, 1} << QList<double>{10, -2, -23, 0};
}

void TstGraphRenderer::adaptiveScaleWithNegativeStatistics()
{
    QFETCH(QList<double>, stats);
    QFETCH(QList<double>, maxs);
    QFETCH(QList<double>, mins);
    GraphOptions o = Options(GraphScaleMode::Adaptive);
    o.statVMax = stats[0];
    o.statVMin = stats[1];
    o.statAMax = stats[2];
    o.statAMin = stats[3];
    o.statWMax = stats[4];
    o.statWMin = stats[5];
    o.statRMax = stats[6];
    o.statRMin = stats[7];
    o.show = {true, false, false, false};
    // A voltage ramp longer than the picture, drawn within the scale.
    GraphHistoryRing h;
    const double vLow = mins[0], vHigh = maxs[0];
    Fill(h, 1000, [&](int i) { return GraphPoint{0, vLow + (vHigh - vLow) * (i % 100) / 100.0, 0, 0, 0}; });
    GraphSnapshot snap;
    snap.take(h, 1000, W, 0);
    GraphRenderer r;
    QImage img;
    QVERIFY(r.render(img, QSize(W, H), snap, o));
    for (int t = 0; t < 4; ++t) {
        QCOMPARE(r.scaleMax[t], maxs[t]);
        QCOMPARE(r.scaleMin[t], mins[t]);
        QCOMPARE(r.scaleFactor[t], (H - 3) / (maxs[t] - mins[t] + 0.001));
    }
    // The newest drawn point (index 1, at x = W - 1) on its row.
    const double v = vLow + (vHigh - vLow) * 1 / 100.0;
    QCOMPARE(img.pixelColor(W - 1, Row(v, mins[0], maxs[0])), o.colours[0]);
}

void TstGraphRenderer::sentinelValuesStayOutside()
{
    GraphHistoryRing h;
    Fill(h, 300, [](int i) {
        GraphPoint p = Flat(i);
        if (i == 50)
            p.Volt = ErrSentinel;
        if (i == 60)
            p.Res = std::numeric_limits<double>::infinity();
        if (i == 70)
            p.Pow = std::numeric_limits<double>::quiet_NaN();
        return p;
    });
    GraphSnapshot snap;
    snap.take(h, 300, W, 0);
    for (const GraphScaleMode mode : {GraphScaleMode::Automatic, GraphScaleMode::Fixed, GraphScaleMode::Adaptive}) {
        GraphRenderer r;
        QImage img;
        GraphOptions o = Options(mode);
        o.cursorX = 299 - 60;
        QVERIFY(r.render(img, QSize(W, H), snap, o));
        if (mode == GraphScaleMode::Fixed)
            SavePicture(img, QStringLiteral("graph_sentinels_fixed"));
        QVERIFY(r.cursorText.contains(QStringLiteral("inf")));
    }
}

void TstGraphRenderer::tooWideIsNotDrawn()
{
    GraphHistoryRing h;
    Fill(h, 5000, Flat);
    GraphSnapshot snap;
    snap.take(h, 5000, 3600, 0);
    GraphRenderer r;
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    QVERIFY(!r.render(img, QSize(3600, H), snap, Options(GraphScaleMode::Automatic)));
    QCOMPARE(img.size(), QSize(10, 10));
    snap.take(h, 5000, 3599, 0);
    QVERIFY(r.render(img, QSize(3599, H), snap, Options(GraphScaleMode::Automatic)));
}

// One renderer draws a series of pictures whose labels change, come back,
// and come back in other colours, on another background, in another font;
// each picture must equal pixel for pixel the one that a fresh renderer
// drawing every label's text makes. The curves run under the labels.
void TstGraphRenderer::keptLabelsDrawTheSamePixels()
{
    struct Step {
        double scale;   // of the ramp: other scales, other labels
        int colours;    // 0 default, 1 volt and amp swapped, 2 all new
        QColor background;
        QFont font;
        int cursorX;
    };
    const QColor grey(0xEF, 0xEF, 0xEF);
    QFont oblique = LabelFont();
    oblique.setItalic(true);   // its glyphs lean out of their boxes
    QFont bold = LabelFont();
    bold.setBold(true);
    std::vector<Step> steps;
    auto add = [&](double scale, int colours, QColor bg, QFont font, int repeat, int cursorX = -1) {
        for (int i = 0; i < repeat; ++i)
            steps.push_back(Step{scale, colours, bg, font, cursorX});
    };
    add(1, 0, grey, LabelFont(), 3);
    add(2, 0, grey, LabelFont(), 2);
    add(1, 0, grey, LabelFont(), 2, 150);
    add(1, 1, grey, LabelFont(), 2);   // the same texts in other colours
    add(1, 2, grey, LabelFont(), 2);
    add(1, 0, QColor(0x20, 0x30, 0x40), LabelFont(), 2);   // on another background
    add(1, 0, Qt::white, LabelFont(), 2);
    add(1, 0, grey, bold, 2);   // in another font
    add(1, 0, grey, oblique, 3);
    add(1, 0, grey, LabelFont(), 2);
    for (int k = 0; k < 3 * GraphRenderer::LabelPictureLimit; ++k)   // more labels than are kept
        add(1.0 + 0.013 * k, k % 3, k % 2 ? grey : Qt::white, LabelFont(), 1 + k % 2);
    add(1, 0, grey, LabelFont(), 2);
    add(2, 1, grey, LabelFont(), 2);

    GraphRenderer kept;
    QImage img;
    GraphHistoryRing h;
    GraphSnapshot snap;
    int fromPictures = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step &st = steps[i];
        Fill(h, 300, [&](int k) {
            const GraphPoint p = Ramp(k);
            return GraphPoint{0, p.Volt * st.scale, p.Amp * st.scale, p.Pow * st.scale, p.Res * st.scale};
        });
        snap.take(h, 300, W, 0);
        GraphOptions o = Options(GraphScaleMode::Automatic);
        o.font = st.font;
        o.labelOffset = GraphLabelOffset(st.font);
        o.background = st.background;
        o.cursorX = st.cursorX;
        if (st.colours == 1)
            std::swap(o.colours[0], o.colours[1]);
        if (st.colours == 2) {
            o.colours = {QColor(0x00, 0xC0, 0x00), QColor(0xC0, 0x00, 0x00), QColor(0x00, 0x00, 0xC0),
                         QColor(0xC0, 0xC0, 0x00)};
            o.timeTextColour = QColor(0xC0, 0x00, 0xC0);
        }
        QVERIFY(kept.render(img, QSize(W, H), snap, o));
        fromPictures += kept.labelPictureCount() > 0 ? 1 : 0;
        GraphRenderer fresh(false);
        QImage want;
        QVERIFY(fresh.render(want, QSize(W, H), snap, o));
        QCOMPARE(fresh.labelPictureCount(), 0);
        if (img != want) {
            SavePicture(img, QStringLiteral("kept_labels_wrong"));
            SavePicture(want, QStringLiteral("kept_labels_expected"));
            QFAIL(qPrintable(QStringLiteral("picture %1 differs").arg(i)));
        }
    }
    QVERIFY(fromPictures > int(steps.size()) / 2);
    QVERIFY(kept.labelPictureCount() <= GraphRenderer::LabelPictureLimit);
}

namespace {

bool FontInstalled(const QFont &font)
{
    return QFontInfo(font).family() == font.family();
}

// Picture after picture with labels that change at almost every one, drawn
// by a renderer that keeps labels and by the reference renderer, which
// shapes and draws every label's text; the first picture that differs is
// saved and reported. The history is longer than the picture (the time
// text is smoothed and changes), its values are new at every picture and
// run through every prefix (u, m, none, k, M, G), negative ones, "nan" and
// "inf" included; in Fixed and Adaptive mode the maxima and statistics
// change instead.
QString DrawChangingLabels(GraphRenderer &kept, const QFont &font, GraphScaleMode mode, int pictures)
{
    GraphRenderer reference(false);
    GraphHistoryRing h;
    GraphSnapshot snap;
    QImage img, want;
    for (int i = 0; i < pictures; ++i) {
        const double scale = std::pow(10.0, i % 17 - 8) * (1.0 + 0.00137 * i);
        const double sign = i % 5 == 3 ? -1.0 : 1.0;
        Fill(h, W + 40 + 7 * i, [&](int k) {
            const GraphPoint p = Ramp((k * 7 + i) % 97);
            GraphPoint q{0, sign * p.Volt * scale, p.Amp * scale, sign * p.Pow * scale * 3.1, p.Res * scale * 0.7};
            if (i % 61 == 7 && k == 3)
                q.Amp = std::numeric_limits<double>::infinity();
            if (i % 61 == 11 && k == 5)
                q.Res = std::numeric_limits<double>::quiet_NaN();
            return q;
        });
        snap.take(h, W + 40 + 7 * i, W, 0);
        GraphOptions o = Options(mode);
        o.font = font;
        o.labelOffset = GraphLabelOffset(font);
        o.maxVolt = 30 + 0.01 * i;
        o.maxAmp = 5 + 0.001 * i;
        o.negAmpMax = -0.002 * i;
        o.maxPow = 150 + 0.37 * i;
        o.negPowMax = -1000 * i;
        o.statVMax = 12.4 + 1.3 * i;
        o.statAMin = 1.4 - 2.1 * i;
        o.statWMax = 18.5 + 1.7 * i;
        o.statRMax = 9.0 + 0.013 * i;
        o.statRMin = 8.0 - 0.011 * i;
        o.cursorX = i % 3 == 0 ? -1 : 20 + i % 300;
        if (i % 2)
            o.timeTextColour = QColor(0x10 + i % 200, 0x80, 0x20);
        if (!kept.render(img, QSize(W, H), snap, o) || !reference.render(want, QSize(W, H), snap, o))
            return QStringLiteral("picture %1 not drawn").arg(i);
        if (kept.timeSpanText != reference.timeSpanText)
            return QStringLiteral("picture %1: time text %2, wanted %3")
                .arg(i)
                .arg(kept.timeSpanText, reference.timeSpanText);
        if (img != want) {
            SavePicture(img, QStringLiteral("glyph_labels_wrong"));
            SavePicture(want, QStringLiteral("glyph_labels_expected"));
            return QStringLiteral("picture %1 differs (time text %2)").arg(i).arg(kept.timeSpanText);
        }
    }
    return QString();
}

}   // namespace

// Label texts drawn from the font's glyphs without shaping give the same
// pixels as their shaped text, in the graph's font and its variants; a
// proportional font (kerning, fitted advances) is never drawn so.
void TstGraphRenderer::changingLabelsFromGlyphs_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<GraphScaleMode>("mode");
    QTest::addColumn<int>("fromGlyphs");   // 1: most labels, 0: none
    const QFont mono = LabelFont();
    QFont bold = mono;
    bold.setBold(true);
    QFont oblique = mono;
    oblique.setItalic(true);
    QTest::newRow("mono 9 automatic") << mono << GraphScaleMode::Automatic << 1;
    QTest::newRow("mono 9 fixed") << mono << GraphScaleMode::Fixed << 1;
    QTest::newRow("mono 9 adaptive") << mono << GraphScaleMode::Adaptive << 1;
    QTest::newRow("mono 7") << QFont(QStringLiteral("DejaVu Sans Mono"), 7) << GraphScaleMode::Automatic << 1;
    QTest::newRow("mono 15") << QFont(QStringLiteral("DejaVu Sans Mono"), 15) << GraphScaleMode::Automatic << 1;
    QTest::newRow("mono bold") << bold << GraphScaleMode::Automatic << 1;
    QTest::newRow("mono oblique") << oblique << GraphScaleMode::Automatic << 1;
    QTest::newRow("noto mono 9") << QFont(QStringLiteral("Noto Sans Mono"), 9) << GraphScaleMode::Automatic << 1;
    QTest::newRow("proportional 9") << QFont(QStringLiteral("DejaVu Sans"), 9) << GraphScaleMode::Automatic << 0;
    QTest::newRow("proportional 11") << QFont(QStringLiteral("DejaVu Sans"), 11) << GraphScaleMode::Fixed << 0;
}

void TstGraphRenderer::changingLabelsFromGlyphs()
{
    QFETCH(QFont, font);
    QFETCH(GraphScaleMode, mode);
    QFETCH(int, fromGlyphs);
    if (!FontInstalled(font))
        QSKIP(qPrintable(font.family() + QStringLiteral(" is not installed")));
    constexpr int Pictures = 240;
    GraphRenderer kept;
    const QString failure = DrawChangingLabels(kept, font, mode, Pictures);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    if (fromGlyphs)   // the time text and most scale labels of each picture
        QVERIFY2(kept.glyphLabelCount() > Pictures * 3, qPrintable(QString::number(kept.glyphLabelCount())));
    else
        QCOMPARE(kept.glyphLabelCount(), 0);
}

// A fault in drawing from glyphs (a wrong advance of one character, by a
// pixel or by 1/64 px, glyphs a pixel too low) is found when the font is
// probed: every label is then shaped and the pictures stay the reference's.
void TstGraphRenderer::glyphFaultIsFound_data()
{
    QTest::addColumn<int>("character");
    QTest::addColumn<int>("advance64");
    QTest::addColumn<int>("shiftY");
    QTest::newRow("digit one pixel wider") << int('7') << 64 << 0;
    QTest::newRow("digit 1/64 px wider") << int('7') << 1 << 0;
    QTest::newRow("blank 1/64 px narrower") << int(' ') << -1 << 0;
    QTest::newRow("micro a pixel wider") << 0x03BC << 64 << 0;
    QTest::newRow("glyphs a pixel low") << 0 << 0 << 1;
}

void TstGraphRenderer::glyphFaultIsFound()
{
    QFETCH(int, character);
    QFETCH(int, advance64);
    QFETCH(int, shiftY);
    GraphRenderer kept;
    kept.setGlyphFaultForTests({static_cast<char16_t>(character), advance64, shiftY});
    const QString failure = DrawChangingLabels(kept, LabelFont(), GraphScaleMode::Automatic, 60);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(kept.glyphLabelCount(), 0);
    // Without the fault the same renderer draws from glyphs after the next probe.
    kept.setGlyphFaultForTests({});
    kept.resetTimeSpan();
    QVERIFY(DrawChangingLabels(kept, LabelFont(), GraphScaleMode::Automatic, 20).isEmpty());
    QVERIFY(kept.glyphLabelCount() > 20);
}

// The same history pushed so that the ring's storage starts at index 0 and
// so that it starts inside the drawn points (or at other places): the
// snapshot holds the same points at the same indices, and the pictures, the
// read-out and the time text are the same pixel for pixel.
void TstGraphRenderer::pictureDoesNotDependOnTheRingsHead_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("wrapAt");   // -1: inside the drawn points
    QTest::newRow("shorter") << qint64(300) << 0 << -1;
    QTest::newRow("longer, newest") << qint64(1000) << 0 << -1;
    QTest::newRow("longer, at the newest drawn point") << qint64(1000) << 0 << 1;
    QTest::newRow("longer, after the newest drawn point") << qint64(1000) << 0 << 2;
    QTest::newRow("longer, at the oldest drawn point") << qint64(1000) << 0 << W;
    QTest::newRow("longer, after the oldest drawn point") << qint64(1000) << 0 << W + 1;
    QTest::newRow("longer, scrolled back") << qint64(1000) << -300 << -1;
    QTest::newRow("full, newest") << qint64(20000) << 0 << -1;
    QTest::newRow("full, oldest") << qint64(20000) << -(8192 - W) << -1;
    QTest::newRow("full, oldest, last index alone") << qint64(20000) << -(8192 - W) << GraphHistorySize - 1;
}

void TstGraphRenderer::pictureDoesNotDependOnTheRingsHead()
{
    QFETCH(qint64, count);
    QFETCH(int, pos);
    QFETCH(int, wrapAt);
    const GraphWindow w = ChooseGraphWindow(count, W, pos);
    const int n = int(std::min<qint64>(count, GraphHistorySize));
    auto straight = std::make_unique<GraphHistoryRing>();
    auto wrapped = std::make_unique<GraphHistoryRing>();
    Fill(*straight, n, Ramp, 0);
    Fill(*wrapped, n, Ramp, wrapAt >= 0 ? wrapAt : w.start + w.last / 2 + 1);
    QCOMPARE(straight->head(), 0);
    QVERIFY(wrapped->head() != 0);
    if (wrapAt < 0)
        QVERIFY(WrapsInside(*wrapped, w));

    auto a = std::make_unique<GraphSnapshot>();
    auto b = std::make_unique<GraphSnapshot>();
    a->take(*straight, count, W, pos);
    b->take(*wrapped, count, W, pos);
    QCOMPARE(b->window.start, w.start);
    QCOMPARE(b->window.last, w.last);
    auto same = [](const GraphPoint &p, const GraphPoint &q) {
        return p.Time == q.Time && p.Volt == q.Volt && p.Amp == q.Amp && p.Pow == q.Pow && p.Res == q.Res;
    };
    QList<int> indices{0, w.last};
    for (int i = w.start; i <= w.start + w.last; ++i)
        indices << i;
    for (const int i : indices) {
        GraphPoint want = Ramp(i);
        want.Time = Base - i * 0.01 / 86400.0;
        QVERIFY2(same(b->at(i), want), qPrintable(QStringLiteral("index %1").arg(i)));
        QVERIFY2(same(a->at(i), want), qPrintable(QStringLiteral("index %1").arg(i)));
    }

    for (const int x : {0, W / 2, W - 1}) {
        GraphOptions o = Options(GraphScaleMode::Automatic);
        o.cursorX = x;
        GraphRenderer ra, rb;
        QImage ia, ib;
        for (int k = 0; k < 2; ++k) {   // the second time text is smoothed
            QVERIFY(ra.render(ia, QSize(W, H), *a, o));
            QVERIFY(rb.render(ib, QSize(W, H), *b, o));
            QCOMPARE(rb.cursorText, ra.cursorText);
            QCOMPARE(rb.timeSpanText, ra.timeSpanText);
            if (ia != ib) {
                SavePicture(ib, QStringLiteral("ring_wrapped_wrong"));
                SavePicture(ia, QStringLiteral("ring_straight_expected"));
                QFAIL(qPrintable(QStringLiteral("pictures differ at cursor %1").arg(x)));
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The view
// ---------------------------------------------------------------------------
namespace {

struct ViewRig {
    Guarded<GraphHistoryRecord> graph;
    std::atomic<bool> paused{false};
    std::atomic<bool> drawing{false};
    std::atomic<double> drawTime{0};
    GraphView view;

    ViewRig()
    {
        GraphSource s;
        s.history = &graph;
        s.paused = &paused;
        s.drawing = &drawing;
        s.drawTimeAvg = &drawTime;
        view.setSource(s);
        view.setLabelFont(LabelFont());
        view.setOptionsSource([] { return Options(GraphScaleMode::Automatic); });
        view.resize(W, H);
    }

    // The first `points` points from f, and the count of points added.
    void fill(int points, std::int64_t count, const std::function<GraphPoint(int)> &f)
    {
        graph.with([&](GraphHistoryRecord &locked) {
            Fill(locked.GraphHistory, points, f);
            locked.GraphCount = count;
        });
    }
};

void Wheel(QWidget *w, int delta)
{
    QWheelEvent e(QPointF(50, 50), w->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
}

}   // namespace

// Volt = index, so the drawn window shows in the automatic scale: the
// newest drawn point is the scale's minimum, the oldest its maximum.
void TstGraphRenderer::viewFrozenScrolling()
{
    ViewRig rig;
    rig.fill(GraphHistorySize, 20000, [](int i) { return GraphPoint{0, double(i), 1, 1, 1}; });
    rig.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.view));
    rig.view.GraphUpdate();
    QCOMPARE(rig.view.scrollBar()->minimum(), -(8192 - W));
    QCOMPARE(rig.view.renderer().scaleMin[0], 1.0);
    QCOMPARE(rig.view.renderer().scaleMax[0], double(W));
    QVERIFY(rig.drawTime.load() > 0);
    QVERIFY(!rig.drawing.load());

    // Wheel steps while running do nothing.
    Wheel(&rig.view, -120);
    QCOMPARE(rig.view.scrollBar()->value(), 0);

    QSignalSpy paused(&rig.view, &GraphView::pausedChanged);
    QTest::mouseClick(&rig.view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QCOMPARE(paused.count(), 1);
    QCOMPARE(paused.at(0).at(0).toBool(), true);
    QVERIFY(rig.paused.load());
    QVERIFY(rig.view.scrollBar()->isVisible());
    QCOMPARE(rig.view.imageArea().height(), H - GraphView::ScrollBarHeight);
    SavePicture(rig.view.grab().toImage(), QStringLiteral("view_frozen"));

    // One notch back, two forward (clamped at 0), then to the oldest.
    Wheel(&rig.view, -120);
    QCOMPARE(rig.view.scrollBar()->value(), -1);
    QCOMPARE(rig.view.renderer().scaleMin[0], 2.0);
    QCOMPARE(rig.view.renderer().scaleMax[0], double(W + 1));
    Wheel(&rig.view, 60);
    QCOMPARE(rig.view.scrollBar()->value(), -1);   // half a notch
    Wheel(&rig.view, 60);
    QCOMPARE(rig.view.scrollBar()->value(), 0);
    Wheel(&rig.view, 120);
    QCOMPARE(rig.view.scrollBar()->value(), 0);
    rig.view.scrollBar()->setValue(rig.view.scrollBar()->minimum());
    QCOMPARE(rig.view.renderer().scaleMax[0], 8192.0);
    QCOMPARE(rig.view.renderer().scaleMin[0], double(8193 - W));
    SavePicture(rig.view.grab().toImage(), QStringLiteral("view_frozen_oldest"));

    // A new point while frozen does not draw.
    const std::int64_t drawn = rig.view.picturesDrawn();
    rig.view.GraphUpdate();
    QCOMPARE(rig.view.picturesDrawn(), drawn);

    // Running again: the scroll bar hides, its position is kept.
    QTest::mouseClick(&rig.view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QCOMPARE(paused.count(), 2);
    QCOMPARE(paused.at(1).at(0).toBool(), false);
    QVERIFY(!rig.paused.load());
    QVERIFY(!rig.view.scrollBar()->isVisible());
    QCOMPARE(rig.view.scrollBar()->value(), rig.view.scrollBar()->minimum());

    // A clear takes the view back to the newest points.
    rig.graph.with(
        [](GraphHistoryRecord &locked) { GraphControlRules::ClearHistory(locked.GraphHistory, locked.GraphCount); });
    rig.view.historyCleared();
    QCOMPARE(rig.view.scrollBar()->value(), 0);
    QCOMPARE(rig.view.scrollBar()->minimum(), GraphView::ScrollDesignMinimum);
    rig.fill(600, 600, [](int i) { return GraphPoint{0, double(i), 1, 1, 1}; });
    rig.view.GraphUpdate();
    QCOMPARE(rig.view.renderer().scaleMin[0], 1.0);
}

void TstGraphRenderer::viewCursorAndLeave()
{
    ViewRig rig;
    rig.fill(300, 300, Flat);
    rig.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.view));
    QSignalSpy text(&rig.view, &GraphView::cursorTextChanged);

    // Running: the cursor moves, the next point shows it.
    QTest::mouseMove(&rig.view, QPoint(100, 100));
    QCOMPARE(rig.view.cursorX(), 100);
    QCOMPARE(text.count(), 0);
    rig.view.GraphUpdate();
    QCOMPARE(text.count(), 1);
    QCOMPARE(text.at(0).at(0).toString(), QString::fromUtf8("12.00V  1.50A  18.00W  8.00Ω  14:07:07.510"));

    // Frozen: a movement draws at once.
    rig.view.setPaused(true);
    QTest::mouseMove(&rig.view, QPoint(299, 100));
    QCOMPARE(text.count(), 2);
    QVERIFY(text.at(1).at(0).toString().endsWith(QStringLiteral("14:07:09.500")));
    SavePicture(rig.view.grab().toImage(), QStringLiteral("view_cursor"));
    QTest::mouseMove(&rig.view, QPoint(350, 100));   // right of the last point
    QCOMPARE(text.count(), 2);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&rig.view, &leave);
    QCOMPARE(rig.view.cursorX(), -1);
}

// Frozen and paged back with the wheel and the scroll bar, the read-out
// follows the drawn part of a long history.
void TstGraphRenderer::viewCursorScrolledBack()
{
    ViewRig rig;
    rig.fill(1000, 1000, Ramp);
    rig.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.view));
    rig.view.GraphUpdate();
    QTest::mouseClick(&rig.view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QVERIFY(rig.view.paused());
    QSignalSpy text(&rig.view, &GraphView::cursorTextChanged);

    // At 0: x = 425 is index 1.
    QTest::mouseMove(&rig.view, QPoint(W - 1, 100));
    QCOMPARE(text.count(), 1);
    QCOMPARE(text.last().at(0).toString(), QString::fromUtf8("1.10V  2.01A  3.20W  4.05Ω  14:07:09.490"));
    // Three notches back: index 4 under the same x.
    for (int i = 0; i < 3; ++i)
        Wheel(&rig.view, -120);
    QCOMPARE(rig.view.scrollBar()->value(), -3);
    QCOMPARE(text.last().at(0).toString(), QString::fromUtf8("1.40V  2.04A  3.80W  4.20Ω  14:07:09.460"));
    // The oldest drawn point, 425 further back: index 429.
    QTest::mouseMove(&rig.view, QPoint(0, 100));
    QCOMPARE(text.last().at(0).toString(), QString::fromUtf8("43.90V  6.29A  88.80W  25.45Ω  14:07:05.210"));
    // Back 300 with the scroll bar: index 301 + 425 = 726.
    rig.view.scrollBar()->setValue(-300);
    QCOMPARE(text.last().at(0).toString(), QString::fromUtf8("73.60V  9.26A  148.20W  40.30Ω  14:07:02.240"));
    SavePicture(rig.view.grab().toImage(), QStringLiteral("view_cursor_scrolled"));
}

// The history grows by one point per picture, as the session adds them,
// with spacings that differ from point to point: the time text is the span
// itself while the history is shorter than the picture, then smoothed.
void TstGraphRenderer::viewTimeSpanAsTheHistoryGrows()
{
    ViewRig rig;
    rig.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.view));
    const int w = rig.view.imageArea().width();
    QCOMPARE(w, W);
    // Point k is taken at 10 k + k^2 / 64 ms (whole ms).
    auto msOf = [](std::int64_t k) { return 10 * k + k * k / 64; };
    double expected = 0;
    const int total = W + 150;
    for (int k = 0; k < total; ++k) {
        rig.graph.with([&](GraphHistoryRecord &locked) {
            GraphPoint p = Ramp(k);
            p.Time = Base + double(msOf(k)) / 86400000.0;
            locked.GraphHistory.push(p);
            ++locked.GraphCount;
        });
        rig.view.GraphUpdate();
        const std::int64_t count = k + 1;
        const std::int64_t last = count < W ? count - 1 : W - 1;
        const double ms = double(msOf(k) - msOf(k - last));
        expected = count < W ? ms * 0.001 : 0.95 * expected + 0.00005 * ms;
        const QString want = QLatin1Char('<') + QString::number(expected, 'f', 2) + QStringLiteral("s>");
        QVERIFY2(rig.view.renderer().timeSpanText == want,
                 qPrintable(
                     QStringLiteral("point %1: %2, expected %3").arg(k).arg(rig.view.renderer().timeSpanText, want)));
    }
    QCOMPARE(rig.view.picturesDrawn(), qint64(total));
}

void TstGraphRenderer::viewHiddenAndBusy()
{
    ViewRig rig;
    rig.fill(300, 300, Flat);
    rig.view.GraphUpdate();   // hidden: nothing
    QCOMPARE(rig.view.picturesDrawn(), 0);
    rig.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.view));
    rig.drawing = true;   // a drawing runs
    rig.view.DrawGraph();
    QCOMPARE(rig.view.picturesDrawn(), 0);
    QTest::mouseMove(&rig.view, QPoint(30, 30));
    QCOMPARE(rig.view.cursorX(), -1);   // a movement during a drawing does not move the cursor
    rig.drawing = false;
    rig.view.DrawGraph();
    QCOMPARE(rig.view.picturesDrawn(), 1);
    rig.view.resize(3700, H);
    rig.view.DrawGraph();
    QCOMPARE(rig.view.picturesDrawn(), 1);
    QVERIFY(!rig.drawing.load());
}

// The default options come from the process-wide flags and colours.
void TstGraphRenderer::viewSharedOptions()
{
    Graph.ShowVolt = true;
    Graph.ShowAmp = false;
    Graph.ShowPow = true;
    Graph.ShowOhm = true;
    Graph.ShowTimeSpan = true;
    Graph.FixedScale = true;
    Graph.AdaptiveScale = false;
    Unit.MaxVolt = 60;
    QPalette pal;
    pal.setColor(QPalette::Window, QColor(1, 2, 3));
    {
        // The defaults, $BBGGRR.
        const GraphOptions o = GraphOptionsFromShared(pal);
        QCOMPARE(o.show, (std::array<bool, 4>{true, false, true, true}));
        QCOMPARE(int(o.scaleMode), int(GraphScaleMode::Fixed));
        QCOMPARE(o.maxVolt, 60.0);
        QCOMPARE(o.colours[0], QColor(0x00, 0x40, 0x80));   // $804000
        QCOMPARE(o.colours[1], QColor(0x40, 0x00, 0x00));   // $000040
        QCOMPARE(o.colours[2], QColor(0x80, 0x00, 0xFF));   // $FF0080
        QCOMPARE(o.colours[3], QColor(0xFF, 0x80, 0x00));   // $0080FF
        QCOMPARE(o.timeTextColour, QColor(0x80, 0x90, 0x00));
        QCOMPARE(o.background, QColor(1, 2, 3));
        const GraphOptions plain;
        QCOMPARE(plain.colours, o.colours);
        QCOMPARE(plain.timeTextColour, o.timeTextColour);
    }
    // Colours that differ from every default (and from each other) arrive
    // in their places.
    Colours.ColourVolt = 0x00C000;
    Colours.ColourAmp = 0x0000C0;
    Colours.ColourWatt = 0xC00000;
    Colours.ColourOhm = 0x00C0C0;
    Colours.ColourTimeText = 0xC000C0;
    const GraphOptions o = GraphOptionsFromShared(pal);
    QCOMPARE(o.colours[0], QColor(0x00, 0xC0, 0x00));
    QCOMPARE(o.colours[1], QColor(0xC0, 0x00, 0x00));
    QCOMPARE(o.colours[2], QColor(0x00, 0x00, 0xC0));
    QCOMPARE(o.colours[3], QColor(0xC0, 0xC0, 0x00));
    QCOMPARE(o.timeTextColour, QColor(0xC0, 0x00, 0xC0));

    // The shared history and flags by default.
    WithGraphLock([&](GraphHistoryRecord &locked) {
        locked.GraphHistory.clear();
        locked.GraphCount = 0;
    });
    for (int i = 0; i < 500; ++i)
        GraphHistoryPush(GraphPoint{Base + i / 86400.0, 10.0 + (i % 50), 1.0, 10.0, 10.0});
    GraphView view;
    view.resize(W, H);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.GraphUpdate();
    QCOMPARE(view.picturesDrawn(), 1);
    QVERIFY(Graph.DrawTimeAvg.load() > 0);
    QCOMPARE(CountColour(view.image(), view.image().rect(), o.colours[1]), 0);
    QVERIFY(CountColour(view.image(), view.image().rect(), o.colours[0]) > 100);
    SavePicture(view.grab().toImage(), QStringLiteral("view_shared"));
}

void TstGraphRenderer::controls()
{
    using namespace GraphControlRules;
    ScaleItems items;   // at start: fixed unchecked, adaptive checked and enabled
    ScaleFlags flags;
    items.fixedChecked = true;
    FixedScaleClicked(items, flags);
    QVERIFY(flags.fixedScale && items.adaptiveEnabled);
    items.adaptiveChecked = false;
    AdaptiveScaleClicked(items, flags);
    QVERIFY(flags.fixedScale && !flags.adaptiveScale && items.adaptiveEnabled);
    QCOMPARE(int(ScaleModeOf(flags.fixedScale, flags.adaptiveScale)), int(GraphScaleMode::Fixed));

    // Unchecking adaptive while fixed is unchecked disables the adaptive item.
    items.fixedChecked = false;
    FixedScaleClicked(items, flags);
    QVERIFY(!items.adaptiveEnabled);
    items.adaptiveEnabled = true;
    items.adaptiveChecked = true;
    AdaptiveScaleClicked(items, flags);
    QVERIFY(flags.adaptiveScale);
    QCOMPARE(int(ScaleModeOf(flags.fixedScale, flags.adaptiveScale)), int(GraphScaleMode::Automatic));
    items.adaptiveChecked = false;
    AdaptiveScaleClicked(items, flags);
    QVERIFY(!items.adaptiveEnabled && !flags.adaptiveScale);

    // The menu's clear on a history pushed past its size (each point
    // differs, the ring's storage starts between indices 0 and 8192): records
    // 0 .. 8191 zero, the last keeps its point, until a push moves it out.
    for (const int pushes : {GraphHistorySize + 1234, 3 * GraphHistorySize + 5000}) {
        auto h = std::make_unique<GraphHistoryRing>();
        for (int k = 0; k < pushes; ++k)
            h->push(GraphPoint{double(k), 1.0 + k, 2.0 + k, 3.0 + k, 4.0 + k});
        QVERIFY(h->head() != 0);
        const double lastVolt = 1.0 + (pushes - GraphHistorySize);
        QCOMPARE((*h)[8192].Volt, lastVolt);
        std::int64_t count = pushes;
        ClearHistory(*h, count);
        QCOMPARE(count, 0);
        for (int i = 0; i < 8192; ++i) {
            const GraphPoint &p = (*h)[i];
            QVERIFY2(p.Time == 0 && p.Volt == 0 && p.Amp == 0 && p.Pow == 0 && p.Res == 0,
                     qPrintable(QStringLiteral("index %1").arg(i)));
        }
        QCOMPARE((*h)[8192].Time, double(pushes - GraphHistorySize));
        QCOMPARE((*h)[8192].Volt, lastVolt);
        QCOMPARE((*h)[8192].Res, 4.0 + (pushes - GraphHistorySize));
        h->push(GraphPoint{1, 2, 3, 4, 5});
        QCOMPARE((*h)[0].Res, 5.0);
        QCOMPARE((*h)[1].Res, 0.0);
        QCOMPARE((*h)[8192].Res, 0.0);
    }
}

QTEST_MAIN(TstGraphRenderer)
#include "tst_graph_renderer.moc"
