// The graph's picture: the recent history of voltage, current, power and
// resistance as four curves, each with its own vertical scale and a top and
// bottom label in its colour, the newest point at the right, an optional
// cursor with marks, and the time that the drawn points cover.
//
// GraphRenderer draws into a QImage from a copy of the history
// (GraphSnapshot, taken briefly under GraphLock by the caller) and a set of
// options; it touches no shared state and no widget.
#pragma once

#include "core/shared_state.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRawFont>
#include <QRect>
#include <QRegion>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The widest picture that is drawn: one point per pixel column, 3601 places.
inline constexpr int GraphMaxWidth = 3600;
inline constexpr int GraphTraceCount = 4;

// Label text of a value: two decimals with a prefix letter chosen by the
// magnitude (μ, m, none, k, M, G): 12.5 -> "12.50", 0.05 -> "50.00m",
// 2500 -> "2.50k", 0 -> "0.00μ".
QString FormatAxisValue(double x);

// "hh:nn:ss.zzz" of a date-time.
QString GraphTimeText(TDateTime t);

// The read-out of one point: value and unit with two blanks each, then the time.
QString GraphCursorText(const GraphPoint &p);

// The drawn part of the history: indices start .. start + last (last is the
// number of drawn points minus one, -1 when none).
struct GraphWindow {
    int start = 0;
    int last = -1;
};

// Which points a picture of the given width shows. With fewer points than
// pixels they all are (from index 0); otherwise width points from index
// 1 - scrollPos, but never past the oldest point that was ever filled
// (index count - 1, at most 8192).
GraphWindow ChooseGraphWindow(std::int64_t count, int width, int scrollPos);

// The scroll bar's minimum for a history of count points and the picture's
// width: the position at which the oldest filled point is the oldest drawn
// one. currentMin is kept while the history is not longer than the picture.
int GraphScrollMinimum(std::int64_t count, int width, int currentMin);

// The points one picture needs, at their history indices: the drawn window,
// index 0 and index last (for the time span). The storage is reused.
class GraphSnapshot
{
public:
    // Copies from the history (the drawn window in at most two block
    // copies); the caller holds GraphLock.
    void take(const GraphHistoryRing &history, std::int64_t count, int width, int scrollPos);

    std::int64_t count = 0;
    GraphWindow window;
    const GraphPoint &at(int index) const { return m_points[static_cast<std::size_t>(index)]; }

private:
    GraphHistoryArray m_points{};
};

enum class GraphScaleMode { Automatic, Fixed, Adaptive };

// Fixed without adaptive gives Fixed; adaptive alone has no effect.
GraphScaleMode ScaleModeOf(bool fixedScale, bool adaptiveScale);

// The trace colours (volt, amp, pow, res) and the time text's colour of a
// colour record.
std::array<QColor, GraphTraceCount> GraphTraceColours(const ColoursRecord &c);
QColor GraphTimeTextColour(const ColoursRecord &c);

struct GraphOptions {
    std::array<bool, GraphTraceCount> show{true, true, true, true};   // volt, amp, pow, res
    bool showTimeSpan = true;
    GraphScaleMode scaleMode = GraphScaleMode::Automatic;

    // Fixed scales: the unit's maxima.
    double maxVolt = 0, maxAmp = 0, maxPow = 0, negAmpMax = 0, negPowMax = 0;
    // Adaptive scales: the statistics' extremes.
    double statVMax = -1e14, statVMin = 1e14, statAMax = -1e14, statAMin = 1e14;
    double statWMax = -1e14, statWMin = 1e14, statRMax = -1e14, statRMin = 1e14;

    // By default the shared colours' defaults.
    std::array<QColor, GraphTraceCount> colours = GraphTraceColours(ColoursRecord{});
    QColor timeTextColour = GraphTimeTextColour(ColoursRecord{});
    QColor background = QColor(0xEF, 0xEF, 0xEF);
    QColor cursorColour = QColor(0xC0, 0xC0, 0xC0);

    QFont font;
    int labelOffset = 20;   // distance of the bottom labels from the bottom edge
    int cursorX = -1;       // -1 = no cursor
};

// The label offset of a font: the pixel height of "Q" x 1.81, truncated.
int GraphLabelOffset(const QFont &font);

class GraphRenderer
{
public:
    // With cacheLabels, each label is drawn from a kept picture of its box
    // once it has been drawn (the same pixels as drawing its text again),
    // a label text is drawn from the font's glyphs without shaping where a
    // probe of the font has shown the same pixels, and a curve's level runs
    // are drawn as one line each (the same pixels as point by point);
    // without, every label's text and every segment is drawn each time (the
    // reference the tests compare with).
    explicit GraphRenderer(bool cacheLabels = true);

    // Draws one picture of size into image (reallocated when its size
    // differs). Pictures 3600 or more pixels wide are not drawn: the image
    // keeps the previous picture and false is returned.
    bool render(QImage &image, QSize size, const GraphSnapshot &snapshot, const GraphOptions &options);

    // Vertical position of v on a scale, clamped before it becomes an int
    // (a sentinel, an infinite or a NaN value stays just outside the picture).
    static int positionY(double v, double scaleMin, double factor, int height);

    // What the last picture computed.
    std::array<double, GraphTraceCount> scaleMax{}, scaleMin{}, scaleFactor{};
    // The part of the image the last render() changed: the whole picture,
    // the columns of a point added at the right end of curves that grow
    // (with the time text's band), only the time text's band (nothing else
    // in the picture differs from the one before), or nothing (the same
    // picture as before). changedArea is its bounding rectangle.
    QRegion changedRegion;
    QRect changedArea;
    // How many pictures were drawn whole, and how many by drawing only the
    // columns of a point added (tests and benchmarks).
    std::int64_t wholePictures = 0;
    std::int64_t appendedPictures = 0;
    double timeSpanSec = 0;
    QString timeSpanText;
    bool cursorShown = false;
    QString cursorText;

    // Forget the smoothed time span (history cleared).
    void resetTimeSpan() { timeSpanSec = 0; }

    // How many labels are kept as pictures (tests and benchmarks).
    int labelPictureCount() const;
    static constexpr int LabelPictureLimit = 64;
    // How many label texts were drawn from their glyphs (tests and benchmarks).
    int glyphLabelCount() const { return m_glyphs.drawn; }

    // Tests: a fault in drawing label texts from their glyphs, which the
    // probe of the font must find: the character's advance longer by
    // advance64 / 64 px, the glyphs drawn shiftY px lower.
    struct GlyphFault {
        char16_t character = 0;
        int advance64 = 0;
        int shiftY = 0;
    };
    void setGlyphFaultForTests(const GlyphFault &fault)
    {
        m_glyphs.fault = fault;
        m_glyphs.reset();
    }

private:
    // Everything a picture shows but its time text: when it equals the
    // last picture's and the image is the one drawn then, untouched since,
    // only the time text is drawn again (the picture is otherwise the same
    // pixels). Values are compared bit for bit.
    struct Scene {
        QSize size;
        quint64 background = 0, cursorColour = 0;
        std::array<quint64, GraphTraceCount> colours{};
        std::array<bool, GraphTraceCount> show{};
        bool showTimeSpan = false;
        int labelOffset = 0;
        int last = -1;
        bool cursorShown = false;
        int cursorX = -1;
        std::array<int, GraphTraceCount> marks{};
        std::array<std::uint64_t, GraphTraceCount> scaleMax{}, scaleMin{};
        bool operator==(const Scene &other) const = default;
    };
    // The rows of each shown trace's points, index j at column last - j.
    using TraceRows = std::array<std::vector<int>, GraphTraceCount>;
    bool sameAsDrawn(const QImage &image, const Scene &scene) const;
    // The last picture with one point more at the right end of its curves:
    // everything else the same, each shown trace's rows those drawn then,
    // one column further left.
    bool appendedToDrawn(const QImage &image, const Scene &scene) const;
    // Draws such a picture: the columns that the new point's segment can
    // change, drawn whole in a strip of the picture, and the time text.
    void drawAppended(QImage &image, const GraphOptions &o, int bottomY);
    void drawCurves(QPainter &p, const GraphOptions &o, int last, int firstColumn);
    void drawScaleLabels(QPainter &p, const GraphOptions &o, int bottomY, int shiftX, int toColumn);
    void drawTimeText(QPainter &p, int bottomY, const GraphOptions &o);

    Scene m_scene, m_drawnScene;
    TraceRows m_rows, m_drawnRows;
    bool m_drawnValid = false;
    qint64 m_drawnImageKey = 0;
    QString m_drawnTimeText;
    quint64 m_drawnTimeColour = 0;
    // The picture under the time text's band, kept before the text was
    // drawn on it.
    QRect m_timeBand;
    QImage m_underTimeBand;
    // The strip of columns an added point is drawn in.
    QImage m_strip;

    // A label's text in its colours; the font is the renderer's.
    struct LabelKey {
        QString text;
        quint64 colour = 0;   // QRgba64 of each
        quint64 background = 0;
        bool operator==(const LabelKey &other) const
        {
            return colour == other.colour && background == other.background && text == other.text;
        }
    };
    friend size_t qHash(const LabelKey &key, size_t seed)
    {
        return qHashMulti(seed, key.text, key.colour, key.background);
    }
    // Its box (the text's advance by the font's height) as drawn on its
    // background once prepared; a null image when the text is drawn.
    struct LabelPicture {
        QImage image;
        int width = 0;
        bool prepared = false;
    };

    // Label texts drawn as runs of the font's glyphs at the positions that
    // shaping gives, where that is proven for the font: a fixed-pitch font
    // whose characters of the labels each have their own glyph and advance,
    // whose shaped text of every pair of them has exactly those glyphs and
    // positions and the same widths, and whose probe text drawn both ways
    // gives the same pixels (no kerning, no ligature, no fallback font).
    // Texts with any other character are shaped and drawn as before.
    class LabelGlyphs
    {
    public:
        void reset() { m_state = State::Unprobed; }
        // Whether texts can be drawn from glyphs with the painter (probing
        // the font once for the painter's image format, resolution, hints
        // and layout direction).
        bool readyFor(QPainter &p, const QFont &font, const QFontMetrics &fm);
        // The text's width as fm gives it, when it can be drawn from glyphs.
        std::optional<int> width(const QString &text) const;
        // Draws the text with its baseline starting at origin; false (and
        // nothing drawn) when a character is not proven.
        bool draw(QPainter &p, QPoint origin, const QString &text);

        GlyphFault fault;
        int drawn = 0;

    private:
        struct Glyph {
            quint32 index = 0;
            int advance64 = 0;   // in 1/64 px
            bool proven = false;
        };
        const Glyph *glyphOf(char16_t c) const;
        bool layOut(const QString &text);
        void drawRun(QPainter &p, QPoint origin);
        bool probe(const QImage &target, QPainter::RenderHints hints, const QFont &font, const QFontMetrics &fm);
        bool shapedAlike(const QString &text, const QFont &font, const QImage &device) const;

        enum class State { Unprobed, Proven, Refused };
        State m_state = State::Unprobed;
        // What the probe was made for.
        QPainter::RenderHints m_hints;
        Qt::LayoutDirection m_direction = Qt::LeftToRight;
        QImage::Format m_format = QImage::Format_Invalid;
        int m_dotsPerMeterX = 0;
        int m_dotsPerMeterY = 0;
        QRawFont m_raw;
        std::array<Glyph, 128> m_ascii{};
        std::vector<std::pair<char16_t, Glyph>> m_others;
        // The laid-out text.
        std::vector<quint32> m_indexes;
        std::vector<QPointF> m_positions;
        qint64 m_width64 = 0;
        QGlyphRun m_run;
    };

    void computeScales(const GraphSnapshot &snap, const GraphOptions &o);
    void drawLabel(QPainter &p, int x, int y, const QString &text, const QColor &colour, const QColor &bg);
    QImage prepareLabel(const QString &text, int width, const QColor &colour, const QColor &bg,
                        QPainter::RenderHints hints);
    int labelWidth(const QString &text);
    // Whether every pixel of the text drawn in the font lies in its box.
    bool staysInBox(const QString &text, int width, QPainter::RenderHints hints);
    void drawLabelText(QPainter &p, int x, int y, int width, const QString &text, const QColor &colour,
                       const QColor &bg);

    std::array<QPoint, GraphMaxWidth + 1> m_points;
    QFont m_font;
    std::optional<QFontMetrics> m_metrics;
    bool m_cacheLabels = true;
    QHash<QString, int> m_labelWidths;               // label text -> width in the font
    QHash<LabelKey, LabelPicture> m_labelPictures;   // at most LabelPictureLimit
    QHash<QString, bool> m_textInBox;                // at most LabelPictureLimit
    LabelGlyphs m_glyphs;
};

// Running average of the drawing time: the first drawing sets it, then each
// one adds 5 %.
class DrawTimeAverage
{
public:
    double update(double dtMs)
    {
        m_avg = m_avg < 0 ? dtMs : 0.95 * m_avg + 0.05 * dtMs;
        return m_avg;
    }
    double value() const { return m_avg < 0 ? 0.0 : m_avg; }

private:
    double m_avg = -1;
};

// ---------------------------------------------------------------------------
// The rules of the graph controls in the main window's "View" menu
// ---------------------------------------------------------------------------
namespace GraphControlRules {

// The check states of the two scale items and whether the adaptive one is
// enabled, and the flags they set.
struct ScaleItems {
    bool fixedChecked = false;
    bool adaptiveChecked = true;
    bool adaptiveEnabled = true;
};
struct ScaleFlags {
    bool fixedScale = false;
    bool adaptiveScale = false;
};

// "Fixed Scale on Graph" clicked (its check state already toggled).
void FixedScaleClicked(ScaleItems &items, ScaleFlags &flags);
// "Adaptive Fixed Scale" clicked (its check state already toggled): when it
// is now unchecked, the fixed item's handler runs first.
void AdaptiveScaleClicked(ScaleItems &items, ScaleFlags &flags);

// Clears the history: records 0 .. 8191 to zero and the count to 0; the
// caller holds GraphLock. The menu's clear leaves the last record as it is,
// unlike GraphHistoryClear(), which clears every record.
void ClearHistory(GraphHistoryRing &history, std::int64_t &count);

}   // namespace GraphControlRules
