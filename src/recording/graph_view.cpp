/*
 * Shows the graph picture in a widget. GraphUpdate widens the scroll range for each new point and,
 * unless the graph is frozen, calls DrawGraph. DrawGraph copies the history under its lock into
 * the reused snapshot, builds the options and has the renderer paint into m_image. It then asks Qt
 * to repaint only the changed rectangle, which paintEvent copies to the screen. A left click in
 * the picture toggles the frozen state and with it the scroll bar; while frozen, the cursor, the
 * scroll bar and the wheel each draw at once. The local m_drawing flag and the shared drawing flag
 * together keep drawings from nesting.
 */
#include "recording/graph_view.h"

#include "core/toolkit.h"

#include <QFontDatabase>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <ctime>
#include <exception>

namespace {

// CPU time of the calling thread, in ms.
double ThreadCpuMs()
{
    // Zero-initialised, so if clock_gettime fails the result is 0; 2 s and 500000 ns give 2000 +
    // 0.5 = 2000.5 ms.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

}   // namespace

// Called for every drawing unless an options source is set, so flags, maxima and statistics
// changed elsewhere show in the next picture.
GraphOptions GraphOptionsFromShared(const QPalette &palette)
{
    GraphOptions o;
    o.show = {Graph.ShowVolt.load(), Graph.ShowAmp.load(), Graph.ShowPow.load(), Graph.ShowOhm.load()};
    o.showTimeSpan = Graph.ShowTimeSpan;
    o.scaleMode = ScaleModeOf(Graph.FixedScale, Graph.AdaptiveScale);
    o.maxVolt = Unit.MaxVolt;
    o.maxAmp = Unit.MaxAmp;
    o.maxPow = Unit.MaxPow;
    o.negAmpMax = Unit.NegAmpMax;
    o.negPowMax = Unit.NegPowMax;
    o.statVMax = Stats->StatVMax;
    o.statVMin = Stats->StatVMin;
    o.statAMax = Stats->StatAMax;
    o.statAMin = Stats->StatAMin;
    o.statWMax = Stats->StatWMax;
    o.statWMin = Stats->StatWMin;
    o.statRMax = Stats->StatRMax;
    o.statRMin = Stats->StatRMin;
    o.colours = GraphTraceColours(Colours);
    o.timeTextColour = GraphTimeTextColour(Colours);
    o.background = palette.color(QPalette::Window);
    return o;
}

// The snapshot is allocated here, so DrawGraph can dereference it without a check.
GraphView::GraphView(QWidget *parent) : QWidget(parent), m_snapshot(std::make_unique<GraphSnapshot>())
{
    setObjectName(QStringLiteral("GrafIM"));
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    // paintEvent covers the whole image area itself (the image plus a background fill), so Qt need
    // not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_scroll = new QScrollBar(Qt::Horizontal, this);
    m_scroll->setObjectName(QStringLiteral("GrafHistScB"));
    // Value 0 shows the newest points; GraphUpdate may move the minimum as the history count
    // changes.
    m_scroll->setRange(ScrollDesignMinimum, 0);
    m_scroll->setValue(0);
    m_scroll->setSingleStep(1);
    m_scroll->setPageStep(1);
    m_scroll->setCursor(Qt::ArrowCursor);
    // Hidden until the graph is frozen; meanwhile imageArea gives its 13 rows to the picture.
    m_scroll->hide();
    connect(m_scroll, &QScrollBar::valueChanged, this, &GraphView::scrollChanged);

    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(9);
    // Goes through setLabelFont so the label offset is computed from the same font.
    setLabelFont(font);
    layoutChildren();
}

GraphView::~GraphView() = default;

void GraphView::setLabelFont(const QFont &font)
{
    m_font = font;
    m_labelOffset = GraphLabelOffset(font);
}

QRect GraphView::imageArea() const
{
    // isVisibleTo(this) follows the bar's own shown state even while the view itself is not shown.
    // The clamp turns a view lower than the bar into an empty area: height 10 with the bar gives
    // 10 - 13, so 0.
    const int h = height() - (m_scroll->isVisibleTo(this) ? ScrollBarHeight : 0);
    return QRect(0, 0, width(), std::max(0, h));
}

void GraphView::layoutChildren()
{
    // The bar always takes the bottom 13 rows, whether it is shown or not.
    m_scroll->setGeometry(0, height() - ScrollBarHeight, width(), ScrollBarHeight);
}

void GraphView::GraphUpdate()
{
    // A hidden view neither adjusts the scroll range nor draws; the range catches up at the first
    // point after it is shown.
    if (!isVisible())
        return;
    const int w = imageArea().width();
    // Only the count is read under the lock, which keeps the lock short.
    const std::int64_t count = m_source.history->with(
        [](const GraphHistoryRecord &locked) { return locked.GraphCount; });
    const int minimum = GraphScrollMinimum(count, w, m_scroll->minimum());
    if (minimum != m_scroll->minimum())
        m_scroll->setMinimum(minimum);
    // While frozen, the range still follows new points but the picture stays.
    if (!m_paused)
        DrawGraph();
}

void GraphView::DrawGraph()
{
    // m_drawing catches re-entry on this thread, for example from a receiver of a signal emitted
    // below; the shared flag catches a drawing marked by anything else using this source.
    if (m_drawing || m_source.drawing->load())
        return;
    m_drawing = true;
    m_source.drawing->store(true);
    QElapsedTimer timer;
    timer.start();
    // The thread's CPU time is read only for a receiver of pictureDrawn.
    static const QMetaMethod pictureDrawnSignal = QMetaMethod::fromSignal(&GraphView::pictureDrawn);
    const bool cpuWanted = isSignalConnected(pictureDrawnSignal);
    const double cpu0 = cpuWanted ? ThreadCpuMs() : 0.0;
    bool cursorShown = false;
    bool drawn = false;
    try {
        const QRect area = imageArea();
        // A picture as wide as GraphMaxWidth or wider, or an empty area, is skipped; drawn stays
        // false, so neither signal is emitted.
        if (area.width() < GraphMaxWidth && !area.isEmpty()) {
            // Read before the lock is taken, so the lock covers only the copy.
            const int scrollPos = m_scroll->value();
            m_source.history->with([&](const GraphHistoryRecord &locked) {
                m_snapshot->take(locked.GraphHistory, locked.GraphCount, area.width(), scrollPos);
            });
            // The view's font, label offset and cursor override whatever the options source
            // returned.
            GraphOptions o = m_optionsSource ? m_optionsSource() : GraphOptionsFromShared(palette());
            o.font = m_font;
            o.labelOffset = m_labelOffset;
            o.cursorX = m_cursorX;
            if (m_renderer.render(m_image, area.size(), *m_snapshot, o)) {
                ++m_pictures;
                drawn = true;
                cursorShown = m_renderer.cursorShown;
                // Only what the picture changed is shown anew, as one
                // rectangle: an image drawn into a region of several
                // rectangles is blended span by span on Qt's thread pool
                // instead of copied.
                if (!m_renderer.changedArea.isEmpty())
                    update(m_renderer.changedArea);
            }
        }
    } catch (const std::exception &) {
        // One failed picture must not stop the graph: the flags below are
        // cleared whatever happened.
    } catch (...) {
    }
    // Measured whether or not a picture came out, so the average also includes skipped and failed
    // attempts.
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1.0e6;
    m_source.drawTimeAvg->store(m_drawTime.update(ms));
    // Both flags are cleared before the signals, so receivers may call DrawGraph or setCursorX
    // again.
    m_source.drawing->store(false);
    m_drawing = false;
    if (cursorShown)
        emit cursorTextChanged(m_renderer.cursorText);
    if (drawn)
        emit pictureDrawn(ms, cpuWanted ? ThreadCpuMs() - cpu0 : 0.0);
}

void GraphView::historyCleared()
{
    // setValue(0) emits valueChanged, and so redraws when frozen, only when the bar was not
    // already at 0.
    m_renderer.resetTimeSpan();
    m_scroll->setMinimum(ScrollDesignMinimum);
    m_scroll->setValue(0);
}

void GraphView::setPaused(bool paused)
{
    m_paused = paused;
    m_source.paused->store(paused);
    // Showing or hiding the bar changes imageArea's height by ScrollBarHeight.
    m_scroll->setVisible(paused);
    // A partial wheel notch left over from the frozen period is dropped.
    m_wheelRest = 0;
}

void GraphView::setCursorX(int x)
{
    // Ignored during a drawing, so a running picture keeps the cursor it started with; while
    // running, a stored x appears at the next point's drawing.
    if (m_drawing || m_source.drawing->load())
        return;
    m_cursorX = x;
    if (m_paused)
        DrawGraph();
}

void GraphView::scrollChanged(int)
{
    if (m_paused)
        DrawGraph();
}

void GraphView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect area = imageArea();
    // The whole image is drawn; the painter clips it to the region update asked for.
    p.drawImage(0, 0, m_image);
    // Whatever the picture does not cover yet (a grown window before its
    // next drawing) shows the background.
    const QColor bg = palette().color(QPalette::Window);
    if (m_image.width() < area.width())
        p.fillRect(QRect(m_image.width(), 0, area.width() - m_image.width(), area.height()), bg);
    if (m_image.height() < area.height())
        p.fillRect(QRect(0, m_image.height(), area.width(), area.height() - m_image.height()), bg);
}

void GraphView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void GraphView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Over the scroll bar the cursor keeps its last position.
    if (imageArea().contains(pos))
        setCursorX(pos.x());
    QWidget::mouseMoveEvent(event);
}

void GraphView::mousePressEvent(QMouseEvent *event)
{
    // The release counts as a click only if this press was a left press inside the picture.
    m_pressed = event->button() == Qt::LeftButton && imageArea().contains(event->position().toPoint());
    event->accept();
}

void GraphView::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton
                       && imageArea().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (!click)
        return;
    setPaused(!m_paused);
    // Draws at once in either state, so freezing shows the current cursor and scroll position
    // straight away.
    DrawGraph();
    emit pausedChanged(m_paused);
}

void GraphView::leaveEvent(QEvent *event)
{
    // No redraw here; the next drawing shows no cursor.
    m_cursorX = -1;
    QWidget::leaveEvent(event);
}

void GraphView::wheelEvent(QWheelEvent *event)
{
    event->accept();
    // The wheel is accepted even while running, so it never reaches the parent.
    if (!m_scroll->isVisibleTo(this))
        return;
    // One step per notch; fine-grained wheels add up to a notch first.
    m_wheelRest += event->angleDelta().y();
    // Example: three events of +50 add up to 150, giving one step up and leaving 30.
    while (m_wheelRest >= 120) {
        m_wheelRest -= 120;
        m_scroll->setValue(m_scroll->value() + 1);
    }
    while (m_wheelRest <= -120) {
        m_wheelRest += 120;
        m_scroll->setValue(m_scroll->value() - 1);
    }
}
