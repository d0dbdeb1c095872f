#include "recording/graph_renderer.h"

#include "core/toolkit.h"
#include "recording/log_file.h"

#include <QPainter>
#include <QPen>
#include <QTextLayout>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

const std::array<QString, GraphTraceCount> UnitTexts{QStringLiteral("V"), QStringLiteral("A"), QStringLiteral("W"),
                                                     QString(QChar(0x03A9))};

double FieldOf(const GraphPoint &p, int trace)
{
    switch (trace) {
    case 0:
        return p.Volt;
    case 1:
        return p.Amp;
    case 2:
        return p.Pow;
    default:
        return p.Res;
    }
}

// The fields in trace order.
constexpr double GraphPoint::*TraceFields[GraphTraceCount] = {&GraphPoint::Volt, &GraphPoint::Amp, &GraphPoint::Pow,
                                                              &GraphPoint::Res};

inline int PositionY(double v, double scaleMin, double factor, int height)
{
    double y = height - (v - scaleMin) * factor;
    const double low = -16.0 - height;
    const double high = 2.0 * height + 16.0;
    if (std::isnan(y))
        y = high;
    y = std::clamp(y, low, high);
    return static_cast<int>(std::nearbyint(y)) - 2;
}

// Drops the points inside runs of one height from a polyline whose x steps by
// one pixel: a run is drawn as one line from its first point through its
// last two, the same pixels as segment by segment (a steady trace becomes a
// few lines instead of one per point). The polyline's last segment is drawn
// as it is: its end pixel is not the same for one long and one short line.
// Returns the number of points kept at the front of points.
int JoinLevelRuns(QPoint *points, int n)
{
    int kept = 0;
    int previousY = 0;
    for (int i = 0; i < n; ++i) {
        const int y = points[i].y();
        const bool inner = i > 0 && i + 2 < n && previousY == y && points[i + 1].y() == y && points[i + 2].y() == y;
        previousY = y;
        if (!inner)
            points[kept++] = points[i];
    }
    return kept;
}

QString Padded(double v, int width)
{
    QString s = QString::number(v, 'f', 2);
    if (s.size() < width)
        s.prepend(QString(width - s.size(), QLatin1Char(' ')));
    return s;
}

}   // namespace

QString FormatAxisValue(double x)
{
    const double a = std::fabs(x);
    if (std::isnan(x))
        return QStringLiteral("nan");
    if (a < 0.001)
        return Padded(x * 1000000.0, 3) + QChar(0x03BC);
    if (a < 0.1)
        return Padded(x * 1000.0, 3) + QLatin1Char('m');
    if (a <= 1999.0)
        return Padded(x, 4);
    if (a <= 999999.0)
        return Padded(x * 0.001, 3) + QLatin1Char('k');
    if (a <= 999999999.0)
        return Padded(x * 0.000001, 3) + QLatin1Char('M');
    return Padded(x * 0.000000001, 3) + QLatin1Char('G');
}

QString GraphTimeText(TDateTime t)
{
    const std::int64_t m = MsOfDay(DateTimeMs(t));
    return QStringLiteral("%1:%2:%3.%4")
        .arg(m / 3600000, 2, 10, QLatin1Char('0'))
        .arg(m / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(m / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(m % 1000, 3, 10, QLatin1Char('0'));
}

QString GraphCursorText(const GraphPoint &p)
{
    return FormatAxisValue(p.Volt) + QStringLiteral("V  ") + FormatAxisValue(p.Amp) + QStringLiteral("A  ")
           + FormatAxisValue(p.Pow) + QStringLiteral("W  ") + FormatAxisValue(p.Res) + QChar(0x03A9)
           + QStringLiteral("  ") + GraphTimeText(p.Time);
}

GraphWindow ChooseGraphWindow(std::int64_t count, int width, int scrollPos)
{
    GraphWindow w;
    if (width <= 0 || count <= 0)
        return w;
    const std::int64_t filled = std::min<std::int64_t>(count, GraphHistorySize);
    if (count < width) {
        w.start = 0;
        w.last = static_cast<int>(count) - 1;
        return w;
    }
    if (width > filled) {   // wider than the whole history
        w.start = 0;
        w.last = static_cast<int>(filled) - 1;
        return w;
    }
    w.last = width - 1;
    const std::int64_t wanted = 1 - static_cast<std::int64_t>(scrollPos);
    const std::int64_t maxStart = filled - width;
    w.start = static_cast<int>(std::clamp<std::int64_t>(wanted, 0, maxStart));
    return w;
}

int GraphScrollMinimum(std::int64_t count, int width, int currentMin)
{
    if (width <= 0 || count <= width)
        return currentMin;
    const std::int64_t filled = std::min<std::int64_t>(count, GraphHistorySize);
    const std::int64_t span = filled - width - 1;
    return span > 0 ? -static_cast<int>(span) : 0;
}

void GraphSnapshot::take(const GraphHistoryRing &history, std::int64_t historyCount, int width, int scrollPos)
{
    count = historyCount;
    window = ChooseGraphWindow(historyCount, width, scrollPos);
    if (window.last < 0)
        return;
    const int first = window.start;
    const int end = window.start + window.last + 1;
    history.copyOut(first, end, m_points.data() + first);
    m_points[0] = history[0];
    m_points[static_cast<std::size_t>(window.last)] = history[window.last];
}

GraphScaleMode ScaleModeOf(bool fixedScale, bool adaptiveScale)
{
    if (!fixedScale)
        return GraphScaleMode::Automatic;
    return adaptiveScale ? GraphScaleMode::Adaptive : GraphScaleMode::Fixed;
}

std::array<QColor, GraphTraceCount> GraphTraceColours(const ColoursRecord &c)
{
    return {ToQColor(c.ColourVolt), ToQColor(c.ColourAmp), ToQColor(c.ColourWatt), ToQColor(c.ColourOhm)};
}

QColor GraphTimeTextColour(const ColoursRecord &c)
{
    return ToQColor(c.ColourTimeText);
}

int GraphLabelOffset(const QFont &font)
{
    const QFontMetrics fm(font);
    return static_cast<int>(std::trunc(fm.height() * 1.81));
}

// ---------------------------------------------------------------------------

GraphRenderer::GraphRenderer(bool cacheLabels) : m_cacheLabels(cacheLabels) {}

int GraphRenderer::positionY(double v, double scaleMin, double factor, int height)
{
    return PositionY(v, scaleMin, factor, height);
}

void GraphRenderer::computeScales(const GraphSnapshot &snap, const GraphOptions &o)
{
    const int first = snap.window.start;
    const int end = snap.window.start + snap.window.last + 1;
    auto automatic = [&](int t) {
        double mx = -1e24, mn = 1e24;
        for (int i = first; i < end; ++i) {
            const double v = FieldOf(snap.at(i), t);
            if (v > mx)
                mx = v;
            if (v < mn)
                mn = v;
        }
        scaleMax[static_cast<std::size_t>(t)] = mx;
        scaleMin[static_cast<std::size_t>(t)] = mn;
    };

    switch (o.scaleMode) {
    case GraphScaleMode::Automatic:
        for (int t = 0; t < GraphTraceCount; ++t)
            automatic(t);
        break;
    case GraphScaleMode::Fixed:
        scaleMin[0] = 0.0;
        scaleMax[0] = o.maxVolt;
        scaleMin[1] = o.negAmpMax;
        scaleMax[1] = o.maxAmp;
        scaleMin[2] = o.negPowMax;
        scaleMax[2] = o.maxPow;
        automatic(3);
        scaleMax[3] *= 1.01;
        scaleMin[3] *= scaleMin[3] > 0 ? 0.99 : 1.01;
        break;
    case GraphScaleMode::Adaptive:
        scaleMax[0] = std::trunc(o.statVMax) + 1;
        scaleMin[0] = std::trunc(o.statVMin) - 1;
        scaleMax[1] = std::trunc(o.statAMax) + 1;
        scaleMin[1] = std::trunc(o.statAMin) - 1;
        scaleMax[2] = std::trunc(o.statWMax) + 1;
        scaleMin[2] = std::trunc(o.statWMin) - 1;
        if (o.statRMax < o.statRMin) {
            scaleMax[3] = 1.0;
            scaleMin[3] = 0.0;
        } else {
            scaleMax[3] = o.statRMax + 0.01;
            scaleMin[3] = o.statRMin - 0.01;
        }
        break;
    }
}

// ---------------------------------------------------------------------------
// Label texts from glyphs

namespace {

// Every character that the labels can contain: the values (FormatAxisValue,
// "nan" and "inf" included), the units and the time text.
const QString LabelAlphabet = QStringLiteral("0123456789.- <>s:mkMGVAWnaif") + QChar(0x03BC) + QChar(0x03A9);

QImage BlankLike(const QImage &target, int width, int height)
{
    QImage image(width, height, target.format());
    image.setDotsPerMeterX(target.dotsPerMeterX());
    image.setDotsPerMeterY(target.dotsPerMeterY());
    image.fill(Qt::white);
    return image;
}

void SetHints(QPainter &p, QPainter::RenderHints hints)
{
    p.setRenderHints(p.renderHints(), false);
    p.setRenderHints(hints, true);
}

}   // namespace

const GraphRenderer::LabelGlyphs::Glyph *GraphRenderer::LabelGlyphs::glyphOf(char16_t c) const
{
    if (c < m_ascii.size()) {
        const Glyph &g = m_ascii[c];
        return g.proven ? &g : nullptr;
    }
    for (const auto &other : m_others)
        if (other.first == c)
            return &other.second;
    return nullptr;
}

bool GraphRenderer::LabelGlyphs::layOut(const QString &text)
{
    const auto n = static_cast<std::size_t>(text.size());
    m_indexes.resize(n);
    m_positions.resize(n);
    qint64 x64 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Glyph *g = glyphOf(text.at(static_cast<qsizetype>(i)).unicode());
        if (!g)
            return false;
        m_indexes[i] = g->index;
        m_positions[i] = QPointF(static_cast<double>(x64) / 64.0, 0.0);   // exact: whole 1/64 px
        x64 += g->advance64;
    }
    m_width64 = x64;
    return true;
}

std::optional<int> GraphRenderer::LabelGlyphs::width(const QString &text) const
{
    if (m_state != State::Proven)
        return std::nullopt;
    qint64 x64 = 0;
    for (const QChar c : text) {
        const Glyph *g = glyphOf(c.unicode());
        if (!g)
            return std::nullopt;
        x64 += g->advance64;
    }
    // Rounded as the metrics round the sum of the shaped advances.
    return static_cast<int>((x64 + 32) >> 6);
}

void GraphRenderer::LabelGlyphs::drawRun(QPainter &p, QPoint origin)
{
    m_run.setRawData(m_indexes.data(), m_positions.data(), static_cast<int>(m_indexes.size()));
    p.drawGlyphRun(QPointF(origin.x(), origin.y() + fault.shiftY), m_run);
}

bool GraphRenderer::LabelGlyphs::draw(QPainter &p, QPoint origin, const QString &text)
{
    if (m_state != State::Proven || text.isEmpty() || !layOut(text))
        return false;
    drawRun(p, origin);
    ++drawn;
    return true;
}

bool GraphRenderer::LabelGlyphs::readyFor(QPainter &p, const QFont &font, const QFontMetrics &fm)
{
    QPaintDevice *device = p.device();
    // No character of the labels is written right to left: with the
    // direction taken from the text, it is left to right.
    if (!device || device->devType() != QInternal::Image || p.layoutDirection() == Qt::RightToLeft
        || p.deviceTransform().type() != QTransform::TxNone)
        return false;
    const auto &image = *static_cast<const QImage *>(device);
    const QPainter::RenderHints hints = p.renderHints();
    if (m_state == State::Unprobed || hints != m_hints || p.layoutDirection() != m_direction
        || image.format() != m_format || image.dotsPerMeterX() != m_dotsPerMeterX
        || image.dotsPerMeterY() != m_dotsPerMeterY) {
        m_hints = hints;
        m_direction = p.layoutDirection();
        m_format = image.format();
        m_dotsPerMeterX = image.dotsPerMeterX();
        m_dotsPerMeterY = image.dotsPerMeterY();
        m_state = probe(image, hints, font, fm) ? State::Proven : State::Refused;
        if (m_state == State::Refused) {
            m_ascii.fill(Glyph{});
            m_others.clear();
        }
    }
    return m_state == State::Proven;
}

// Whether shaping the text gives exactly the glyphs and positions of its
// layout from the kept glyphs, all from the kept font.
bool GraphRenderer::LabelGlyphs::shapedAlike(const QString &text, const QFont &font, const QImage &device) const
{
    QTextLayout layout(text, font, &device);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid() || line.x() != 0)
        return false;
    std::vector<std::pair<QPointF, quint32>> shaped;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        if (run.rawFont() != m_raw)
            return false;
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        if (indexes.size() != positions.size())
            return false;
        for (qsizetype i = 0; i < indexes.size(); ++i)
            shaped.emplace_back(positions[i], indexes[i]);
    }
    if (shaped.size() != m_indexes.size())
        return false;
    std::stable_sort(shaped.begin(), shaped.end(),
                     [](const auto &a, const auto &b) { return a.first.x() < b.first.x(); });
    for (std::size_t i = 0; i < shaped.size(); ++i) {
        if (shaped[i].second != m_indexes[i] || shaped[i].first.x() != m_positions[i].x()
            || shaped[i].first.y() != shaped[0].first.y())
            return false;
    }
    return true;
}

bool GraphRenderer::LabelGlyphs::probe(const QImage &target, QPainter::RenderHints hints, const QFont &font,
                                       const QFontMetrics &fm)
{
    m_ascii.fill(Glyph{});
    m_others.clear();

    // The font as a painter on such an image has it, and its glyphs.
    QImage scratch = BlankLike(target, 1, 1);
    QFont deviceFont;
    {
        QPainter p(&scratch);
        p.setFont(font);
        deviceFont = p.font();
    }
    m_raw = QRawFont::fromFont(deviceFont);
    if (!m_raw.isValid())
        return false;
    m_run = QGlyphRun();
    m_run.setRawFont(m_raw);
    const QList<quint32> indexes = m_raw.glyphIndexesForString(LabelAlphabet);
    if (indexes.size() != LabelAlphabet.size())
        return false;
    const QList<QPointF> advances = m_raw.advancesForGlyphIndexes(indexes);
    if (advances.size() != indexes.size())
        return false;

    // The characters the font has, each shaped alone into its own glyph
    // from this font; all as wide (a fixed-pitch font).
    QString proven;
    int pitch64 = -1;
    for (qsizetype i = 0; i < LabelAlphabet.size(); ++i) {
        const QChar c = LabelAlphabet.at(i);
        if (indexes[i] == 0 || !m_raw.supportsCharacter(c))
            continue;   // drawn from another font: shaped every time
        const double a64 = advances[i].x() * 64.0;
        if (advances[i].y() != 0 || a64 <= 0 || a64 != std::nearbyint(a64) || a64 > 64.0 * 4096)
            return false;
        const int advance64 = static_cast<int>(a64);
        if (pitch64 < 0)
            pitch64 = advance64;
        if (advance64 != pitch64)
            return false;
        const Glyph g{indexes[i], advance64 + (c.unicode() == fault.character ? fault.advance64 : 0), true};
        if (c.unicode() < m_ascii.size())
            m_ascii[c.unicode()] = g;
        else
            m_others.emplace_back(c.unicode(), g);
        if (!layOut(QString(c)) || !shapedAlike(QString(c), deviceFont, scratch)) {
            if (c.unicode() < m_ascii.size())
                m_ascii[c.unicode()] = Glyph{};
            else
                m_others.pop_back();
            continue;
        }
        proven += c;
    }
    if (proven.isEmpty())
        return false;

    // Every pair of them, both ways round: line k holds proven[k] between
    // each of them. Its shaped glyphs and positions, its width and its
    // pixels drawn either way must be the same.
    const qsizetype n = proven.size();
    const QFontMetrics deviceMetrics(deviceFont, &scratch);
    const int h = std::max(deviceMetrics.height(), 1);
    const int margin = 2 * h + 8;
    const int step = 2 * h;
    const int lineWidth = static_cast<int>((static_cast<qint64>(2 * n + 1) * (pitch64 + std::abs(fault.advance64)))
                                           >> 6);
    QImage byText = BlankLike(target, lineWidth + 2 * margin, static_cast<int>(n) * step + 2 * margin);
    QImage byGlyphs = BlankLike(target, byText.width(), byText.height());
    QPainter pt(&byText);
    QPainter pg(&byGlyphs);
    for (QPainter *p : {&pt, &pg}) {
        SetHints(*p, hints);
        p->setLayoutDirection(m_direction);
        p->setFont(font);
        p->setPen(QColor(0x20, 0x40, 0x90));
    }
    for (qsizetype k = 0; k < n; ++k) {
        QString line(proven.at(k));
        for (const QChar c : proven) {
            line += c;
            line += proven.at(k);
        }
        if (!layOut(line) || fm.horizontalAdvance(line) != static_cast<int>((m_width64 + 32) >> 6)
            || !shapedAlike(line, deviceFont, scratch))
            return false;
        const QPoint origin(margin, margin + static_cast<int>(k) * step + deviceMetrics.ascent());
        pt.drawText(origin, line);
        drawRun(pg, origin);
    }
    pt.end();
    pg.end();
    return byText == byGlyphs;
}

// ---------------------------------------------------------------------------

void GraphRenderer::drawLabelText(QPainter &p, int x, int y, int width, const QString &text, const QColor &colour,
                                  const QColor &bg)
{
    const QFontMetrics &fm = *m_metrics;
    p.fillRect(QRect(x, y, width, fm.height()), bg);
    p.setPen(colour);
    const QPoint origin(x, y + fm.ascent());
    // Texts that change at almost every picture (the time text, automatic
    // scales) skip shaping where the font allows.
    if (!m_cacheLabels || !m_glyphs.readyFor(p, m_font, fm) || !m_glyphs.draw(p, origin, text))
        p.drawText(origin, text);
}

bool GraphRenderer::staysInBox(const QString &text, int width, QPainter::RenderHints hints)
{
    auto it = m_textInBox.constFind(text);
    if (it != m_textInBox.constEnd())
        return it.value();
    // The text drawn white on black with a margin around its box: a margin
    // pixel that any of its glyphs touches is no longer black.
    const QFontMetrics &fm = *m_metrics;
    const int h = fm.height();
    const int margin = h;
    QImage probe(width + 2 * margin, h + 2 * margin, QImage::Format_RGB32);
    probe.fill(Qt::black);
    {
        QPainter p(&probe);
        p.setRenderHints(hints);
        p.setFont(m_font);
        p.setPen(Qt::white);
        p.drawText(QPoint(margin, margin + fm.ascent()), text);
    }
    const QRect inner(margin, margin, width, h);
    const QRgb black = probe.pixel(0, 0);
    bool inBox = true;
    for (int y = 0; y < probe.height() && inBox; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(probe.constScanLine(y));
        for (int x = 0; x < probe.width(); ++x) {
            if (line[x] != black && !inner.contains(x, y)) {
                inBox = false;
                break;
            }
        }
    }
    if (m_textInBox.size() >= LabelPictureLimit)
        m_textInBox.clear();
    m_textInBox.insert(text, inBox);
    return inBox;
}

QImage GraphRenderer::prepareLabel(const QString &text, int width, const QColor &colour, const QColor &bg,
                                   QPainter::RenderHints hints)
{
    const int h = m_metrics->height();
    // A translucent background blends with what lies below the box, and so
    // does any pixel of the text outside the box: such a label is drawn
    // every time.
    if (width <= 0 || h <= 0 || !bg.rgba64().isOpaque() || !staysInBox(text, width, hints))
        return QImage();
    QImage image(width, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHints(hints);
    p.setFont(m_font);
    drawLabelText(p, 0, 0, width, text, colour, bg);
    return image;
}

int GraphRenderer::labelPictureCount() const
{
    return static_cast<int>(std::count_if(m_labelPictures.cbegin(), m_labelPictures.cend(),
                                          [](const LabelPicture &label) { return !label.image.isNull(); }));
}

int GraphRenderer::labelWidth(const QString &text)
{
    if (m_cacheLabels) {
        if (const std::optional<int> width = m_glyphs.width(text))
            return *width;
    }
    auto it = m_labelWidths.constFind(text);
    if (it == m_labelWidths.constEnd()) {
        if (m_labelWidths.size() >= 256)
            m_labelWidths.clear();
        it = m_labelWidths.insert(text, m_metrics->horizontalAdvance(text));
    }
    return it.value();
}

void GraphRenderer::drawLabel(QPainter &p, int x, int y, const QString &text, const QColor &colour, const QColor &bg)
{
    // The labels change only with the scales and the time text: from its
    // second drawing on, the picture of a label's box is kept and copied
    // into the picture (a label that changes at every picture is drawn as
    // text and costs no more).
    if (!m_cacheLabels) {
        drawLabelText(p, x, y, labelWidth(text), text, colour, bg);
        return;
    }
    const LabelKey key{text, colour.rgba64(), bg.rgba64()};
    auto it = m_labelPictures.find(key);
    if (it == m_labelPictures.end()) {
        if (m_labelPictures.size() >= LabelPictureLimit) {
            m_labelPictures.removeIf([](const auto &entry) { return !entry.value().prepared; });
            if (m_labelPictures.size() >= LabelPictureLimit)
                m_labelPictures.clear();
        }
        const int width = labelWidth(text);
        m_labelPictures.insert(key, LabelPicture{QImage(), width, false});
        drawLabelText(p, x, y, width, text, colour, bg);
        return;
    }
    if (!it->prepared) {
        it->image = prepareLabel(text, it->width, colour, bg, p.renderHints());
        it->prepared = true;
    }
    if (it->image.isNull())
        drawLabelText(p, x, y, it->width, text, colour, bg);
    else
        p.drawImage(x, y, it->image);
}

namespace {

std::uint64_t Bits(double v)
{
    return std::bit_cast<std::uint64_t>(v);
}

QPen CurvePen(const QColor &c)
{
    QPen pen(c);
    pen.setWidth(1);
    pen.setCosmetic(true);
    return pen;
}

// How far left of a point added at the right end of the curves the picture
// can change: its segment spans its column and the one before (x steps by
// one pixel), and the segment before that was the polyline's first one,
// whose start is drawn otherwise than a joint. Two columns would do; the
// rest is margin.
constexpr int AppendReach = 4;
// The strip reaches this many columns further left than what is copied from
// it, so that the end of its polylines (drawn otherwise than the joints of
// the whole picture's) stays outside the copy.
constexpr int AppendMargin = 8;

}   // namespace

bool GraphRenderer::sameAsDrawn(const QImage &image, const Scene &scene) const
{
    if (!m_cacheLabels || !m_drawnValid || image.cacheKey() != m_drawnImageKey || !(scene == m_drawnScene))
        return false;
    for (std::size_t t = 0; t < GraphTraceCount; ++t)
        if (scene.show[t] && m_rows[t] != m_drawnRows[t])
            return false;
    return true;
}

bool GraphRenderer::appendedToDrawn(const QImage &image, const Scene &scene) const
{
    if (!m_cacheLabels || !m_drawnValid || image.cacheKey() != m_drawnImageKey || scene.cursorShown
        || m_drawnScene.cursorShown || scene.last != m_drawnScene.last + 1 || scene.last < 0)
        return false;
    Scene before = scene;
    before.last = m_drawnScene.last;
    if (!(before == m_drawnScene))
        return false;
    // Column c shows index last - c of the rows: the columns drawn before
    // show the same rows when the new rows, one index further on, are the
    // old ones.
    for (std::size_t t = 0; t < GraphTraceCount; ++t) {
        if (!scene.show[t])
            continue;
        const std::vector<int> &rows = m_rows[t];
        const std::vector<int> &drawn = m_drawnRows[t];
        if (rows.size() != drawn.size() + 1 || !std::equal(drawn.begin(), drawn.end(), rows.begin() + 1))
            return false;
    }
    return true;
}

void GraphRenderer::drawCurves(QPainter &p, const GraphOptions &o, int last, int firstColumn)
{
    // Resistance first, so that the voltage lies on top. Columns from
    // firstColumn on are drawn, firstColumn at x = 0.
    if (last < firstColumn)
        return;
    const int n = last - firstColumn + 1;
    for (int t = GraphTraceCount - 1; t >= 0; --t) {
        const auto ti = static_cast<std::size_t>(t);
        if (!o.show[ti])
            continue;
        const std::vector<int> &rows = m_rows[ti];
        for (int j = 0; j < n; ++j)
            m_points[static_cast<std::size_t>(j)] = QPoint(last - j - firstColumn, rows[static_cast<std::size_t>(j)]);
        const int count = m_cacheLabels ? JoinLevelRuns(m_points.data(), n) : n;
        p.setPen(CurvePen(o.colours[ti]));
        p.drawPolyline(m_points.data(), count);
    }
}

void GraphRenderer::drawScaleLabels(QPainter &p, const GraphOptions &o, int bottomY, int shiftX, int toColumn)
{
    // On the background colour, over the curves. Drawing columns shiftX ..
    // toColumn only (a strip), a label whose box, with a margin of two line
    // heights for glyphs that reach out of it, lies elsewhere is left out.
    const int margin = 2 * m_metrics->height();
    auto draw = [&](int x, int y, const QString &text, const QColor &colour) {
        if (toColumn != std::numeric_limits<int>::max()
            && (x - margin > toColumn || x + labelWidth(text) + margin < shiftX))
            return;
        drawLabel(p, x - shiftX, y, text, colour, o.background);
    };
    for (int t = GraphTraceCount - 1; t >= 0; --t) {
        const auto ti = static_cast<std::size_t>(t);
        if (!o.show[ti])
            continue;
        const int x = 10 + 70 * t;
        draw(x, 10, FormatAxisValue(scaleMax[ti]) + UnitTexts[ti], o.colours[ti]);
        draw(x, bottomY, FormatAxisValue(scaleMin[ti]) + UnitTexts[ti], o.colours[ti]);
    }
}

void GraphRenderer::drawAppended(QImage &image, const GraphOptions &o, int bottomY)
{
    const int H = image.height();
    const int last = m_scene.last;
    // Columns first .. last change; the strip holds columns from stripFirst
    // on and is drawn as the whole picture draws them: background, curves
    // (their points from the strip's first column on), labels.
    const int first = std::max(0, last - AppendReach);
    const int stripFirst = std::max(0, first - AppendMargin);
    const QSize stripSize(last - stripFirst + 1, H);
    if (m_strip.size() != stripSize)
        m_strip = QImage(stripSize, QImage::Format_RGB32);
    {
        QPainter s(&m_strip);
        s.setRenderHint(QPainter::Antialiasing, false);
        s.setFont(m_font);
        s.fillRect(QRect(QPoint(0, 0), stripSize), o.background);
        s.setBrush(Qt::NoBrush);
        drawCurves(s, o, last, stripFirst);
        drawScaleLabels(s, o, bottomY, stripFirst, last);
    }

    // The picture before its time text, the new columns copied in, the band
    // under the time text kept again, the new time text.
    const QRect columns(first, 0, last - first + 1, H);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(m_font);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (o.showTimeSpan)
        p.drawImage(m_timeBand.topLeft(), m_underTimeBand);
    p.drawImage(columns.topLeft(), m_strip, QRect(first - stripFirst, 0, columns.width(), H));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    changedRegion = QRegion(columns);
    if (o.showTimeSpan) {
        m_underTimeBand = image.copy(m_timeBand);
        drawTimeText(p, bottomY, o);
        changedRegion += m_timeBand;
    }
    p.end();
    changedArea = changedRegion.boundingRect();
    ++appendedPictures;
}

void GraphRenderer::drawTimeText(QPainter &p, int bottomY, const GraphOptions &o)
{
    drawLabel(p, 360, bottomY, timeSpanText, o.timeTextColour, o.background);
    m_drawnTimeText = timeSpanText;
    m_drawnTimeColour = o.timeTextColour.rgba64();
}

bool GraphRenderer::render(QImage &image, QSize size, const GraphSnapshot &snap, const GraphOptions &o)
{
    const int W = size.width();
    const int H = size.height();
    if (W >= GraphMaxWidth || W <= 0 || H <= 0)
        return false;
    if (image.size() != size || image.format() != QImage::Format_RGB32) {
        image = QImage(size, QImage::Format_RGB32);
        m_drawnValid = false;
    }
    if (!m_metrics || !(m_font == o.font)) {
        m_font = o.font;
        m_metrics.emplace(m_font);
        m_labelWidths.clear();
        m_labelPictures.clear();
        m_textInBox.clear();
        m_glyphs.reset();
        m_drawnValid = false;
    }

    computeScales(snap, o);
    for (std::size_t t = 0; t < GraphTraceCount; ++t)
        scaleFactor[t] = (H - 3) / (scaleMax[t] - scaleMin[t] + 0.001);

    const int start = snap.window.start;
    const int last = snap.window.last;

    // What the picture shows: the cursor with its marks and read-out, the
    // rows of the curves, the scales, the colours.
    Scene &scene = m_scene;
    scene.size = size;
    scene.background = o.background.rgba64();
    scene.cursorColour = o.cursorColour.rgba64();
    for (std::size_t t = 0; t < GraphTraceCount; ++t) {
        scene.colours[t] = o.colours[t].rgba64();
        scene.scaleMax[t] = Bits(scaleMax[t]);
        scene.scaleMin[t] = Bits(scaleMin[t]);
    }
    scene.show = o.show;
    scene.showTimeSpan = o.showTimeSpan;
    scene.labelOffset = o.labelOffset;
    scene.last = last;
    cursorShown = o.cursorX >= 0 && o.cursorX <= last;
    scene.cursorShown = cursorShown;
    scene.cursorX = cursorShown ? o.cursorX : -1;
    scene.marks = {};
    if (cursorShown) {
        const GraphPoint &pt = snap.at(start + last - o.cursorX);
        for (int t = 0; t < GraphTraceCount; ++t) {
            const auto ti = static_cast<std::size_t>(t);
            scene.marks[ti] = positionY(FieldOf(pt, t), scaleMin[ti], scaleFactor[ti], H);
        }
        cursorText = GraphCursorText(pt);
    }
    for (std::size_t t = 0; t < GraphTraceCount; ++t) {
        std::vector<int> &rows = m_rows[t];
        rows.clear();
        if (!o.show[t] || last < 0)
            continue;
        const double mn = scaleMin[t];
        const double f = scaleFactor[t];
        const double GraphPoint::*field = TraceFields[t];
        rows.resize(static_cast<std::size_t>(last) + 1);
        for (int j = 0; j <= last; ++j)
            rows[static_cast<std::size_t>(j)] = PositionY(snap.at(start + j).*field, mn, f, H);
    }

    // Time covered by the drawn points (newest and oldest by count, not by
    // scroll position).
    if (o.showTimeSpan) {
        double ms = 0;
        if (last >= 0) {
            // The times are stamped in whole milliseconds: each end is taken
            // as its whole millisecond (as the cursor's read-out shows it)
            // before the difference, which a product of the day difference
            // could put just below the whole number.
            const TDateTime newest = snap.at(0).Time;
            const TDateTime oldest = snap.at(last).Time;
            if (std::isfinite(newest) && std::isfinite(oldest))
                ms = std::fabs(DateTimeMs(newest) - DateTimeMs(oldest));
        }
        if (snap.count < W)
            timeSpanSec = ms * 0.001;
        else
            timeSpanSec = 0.95 * timeSpanSec + 0.00005 * ms;
        timeSpanText = QLatin1Char('<') + QString::number(timeSpanSec, 'f', 2) + QStringLiteral("s>");
    }
    const int bottomY = H - o.labelOffset;

    if (sameAsDrawn(image, scene)) {
        // The same picture but perhaps its time text: the band under the
        // text is put back as it was before the text was drawn, and the
        // new text drawn on it.
        changedArea = QRect();
        if (o.showTimeSpan && (timeSpanText != m_drawnTimeText || o.timeTextColour.rgba64() != m_drawnTimeColour)) {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setFont(m_font);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(m_timeBand.topLeft(), m_underTimeBand);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            drawTimeText(p, bottomY, o);
            changedArea = m_timeBand;
        }
        changedRegion = QRegion(changedArea);
        m_drawnImageKey = image.cacheKey();
        return true;
    }
    if (appendedToDrawn(image, scene)) {
        // Curves that grow to the right by a point: only its columns.
        drawAppended(image, o, bottomY);
        m_drawnScene = scene;
        std::swap(m_drawnRows, m_rows);
        m_drawnImageKey = image.cacheKey();
        return true;
    }

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(m_font);
    p.fillRect(QRect(0, 0, W, H), o.background);
    p.setBrush(Qt::NoBrush);

    // Cursor: a line and a mark on every trace.
    if (cursorShown) {
        const int x = o.cursorX;
        p.setPen(CurvePen(o.cursorColour));
        p.drawLine(x, 1, x, H - 1);
        for (int t = GraphTraceCount - 1; t >= 0; --t) {
            const auto ti = static_cast<std::size_t>(t);
            const int y = scene.marks[ti];
            p.setPen(CurvePen(o.colours[ti]));
            p.drawRect(QRect(x - 2, y - 2, 4, 4));
        }
    }

    drawCurves(p, o, last, 0);
    drawScaleLabels(p, o, bottomY, 0, std::numeric_limits<int>::max());

    // The time text last, over everything: what lies under its band (with
    // a margin for glyphs that reach out of the text's box) is kept, so that
    // the next picture, when nothing else changes, only draws a new text.
    if (o.showTimeSpan) {
        const int h = m_metrics->height();
        m_timeBand = QRect(360 - 2 * h, bottomY - 2 * h, W, 5 * h).intersected(QRect(0, 0, W, H));
        if (m_cacheLabels && !m_timeBand.isEmpty())
            m_underTimeBand = image.copy(m_timeBand);
        drawTimeText(p, bottomY, o);
    }
    p.end();

    ++wholePictures;
    changedArea = QRect(0, 0, W, H);
    changedRegion = QRegion(changedArea);
    m_drawnValid = m_cacheLabels && (!o.showTimeSpan || !m_timeBand.isEmpty());
    m_drawnScene = scene;
    std::swap(m_drawnRows, m_rows);
    m_drawnImageKey = image.cacheKey();
    return true;
}

// ---------------------------------------------------------------------------

namespace GraphControlRules {

void FixedScaleClicked(ScaleItems &items, ScaleFlags &flags)
{
    flags.fixedScale = items.fixedChecked;
    items.adaptiveEnabled = items.fixedChecked;
}

void AdaptiveScaleClicked(ScaleItems &items, ScaleFlags &flags)
{
    if (!items.adaptiveChecked)
        FixedScaleClicked(items, flags);
    flags.adaptiveScale = items.adaptiveChecked;
}

void ClearHistory(GraphHistoryRing &history, std::int64_t &count)
{
    history.fill(0, GraphHistorySize - 1, GraphPoint{});
    count = 0;
}

}   // namespace GraphControlRules
