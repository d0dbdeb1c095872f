// The graph area of the graph window: the picture of the recent history
// (GraphRenderer) with a cursor read-out, a click that freezes the graph,
// and while frozen a scroll bar and the mouse wheel that page back through
// the older points.
//
// The picture is drawn into an image and shown in paintEvent. The points are
// copied under the history's lock, briefly, before each drawing.
#pragma once

#include "core/shared_state.h"
#include "recording/graph_renderer.h"

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

class QScrollBar;

// Where the view finds the history (with its lock) and the flags it shares
// with the session thread; by default the process-wide ones.
struct GraphSource {
    Guarded<GraphHistoryRecord> *history = &GraphLock;
    std::atomic<bool> *paused = &Graph.GraphPaused;     // the session adds no points meanwhile
    std::atomic<bool> *drawing = &Graph.GraphDrawing;   // the session posts no samples meanwhile
    std::atomic<double> *drawTimeAvg = &Graph.DrawTimeAvg;
};

// The options from the shared flags, maxima, statistics and colours, with
// the given palette's window colour as background.
GraphOptions GraphOptionsFromShared(const QPalette &palette);

class GraphView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ScrollBarHeight = 13;
    static constexpr int ScrollDesignMinimum = -100;

    explicit GraphView(QWidget *parent = nullptr);
    ~GraphView() override;

    void setSource(const GraphSource &source) { m_source = source; }
    // Options for each drawing; by default GraphOptionsFromShared. The view
    // sets the font, the label offset and the cursor itself.
    void setOptionsSource(std::function<GraphOptions()> source) { m_optionsSource = std::move(source); }
    // The labels' font; the label offset follows it.
    void setLabelFont(const QFont &font);
    QFont labelFont() const { return m_font; }
    int labelOffset() const { return m_labelOffset; }

    // A new point: adjusts the scroll range and draws unless frozen. Does
    // nothing while the view is hidden.
    void GraphUpdate();
    // One picture. A drawing asked for while one runs is dropped.
    void DrawGraph();

    // The history was cleared: back to the newest points.
    void historyCleared();

    // Freezes or runs the graph (a click toggles it).
    void setPaused(bool paused);
    bool paused() const { return m_paused; }

    // Cursor at x in picture pixels (-1 = none), as the mouse sets it.
    void setCursorX(int x);
    int cursorX() const { return m_cursorX; }

    QScrollBar *scrollBar() const { return m_scroll; }
    const QImage &image() const { return m_image; }
    QRect imageArea() const;
    const GraphRenderer &renderer() const { return m_renderer; }
    double drawTimeAverage() const { return m_drawTime.value(); }
    std::int64_t picturesDrawn() const { return m_pictures; }

signals:
    // After a click: true when the graph is now frozen.
    void pausedChanged(bool paused);
    // After every drawing that shows the cursor.
    void cursorTextChanged(const QString &text);
    // After every picture drawn: what it took (the copy under the lock and
    // the drawing) in ms, on the clock and in the GUI thread's CPU time (the
    // difference is time the thread was not running; 0 while nothing is
    // connected to this signal, which is when it is not measured).
    void pictureDrawn(double ms, double cpuMs);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void layoutChildren();
    void scrollChanged(int value);

    GraphSource m_source;
    std::function<GraphOptions()> m_optionsSource;
    GraphRenderer m_renderer;
    std::unique_ptr<GraphSnapshot> m_snapshot;   // large: kept on the heap, reused
    DrawTimeAverage m_drawTime;
    QImage m_image;
    QScrollBar *m_scroll = nullptr;
    QFont m_font;
    int m_labelOffset = 20;
    int m_cursorX = -1;
    bool m_paused = false;
    bool m_drawing = false;
    bool m_pressed = false;
    int m_wheelRest = 0;
    std::int64_t m_pictures = 0;
};
