/*
 * Wraps a GraphView in a frameless window that is registered as a message receiver and published
 * through the global NgrafF. FormCreate turns on every trace and forwards the view's pause and
 * cursor signals to the front end through Router. Messages and the GraphUpdate and DrawGraph calls
 * go straight to the view. FormShow sets the labels' monospace font each time the window is shown
 * by the program.
 */
#include "recording/graph_window.h"

#include "core/shared_state.h"
#include "recording/graph_view.h"

#include "ui_NgrafF.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QShowEvent>

TNgrafF *NgrafF = nullptr;

TNgrafF::TNgrafF(QWidget *parent) : QWidget(parent), ui(new Ui::TNgrafF)
{
    ui->setupUi(this);
    setWindowFlag(Qt::FramelessWindowHint);
    setMinimumSize(MinimumSide, MinimumSide);
    NgrafF = this;
    FormCreate();
}

TNgrafF::~TNgrafF()
{
    m_registration.release();
    NgrafF = nullptr;
    delete ui;
}

GraphView *TNgrafF::view() const
{
    return ui->GrafIM;
}

void TNgrafF::FormCreate()
{
    m_registration.registerReceiver(this, hGraph);
    Graph.ShowVolt = true;
    Graph.ShowAmp = true;
    Graph.ShowPow = true;
    Graph.ShowOhm = true;
    Graph.ShowTimeSpan = true;

    connect(ui->GrafIM, &GraphView::pausedChanged, this,
            [](bool paused) { Router::postFront(paused ? FE_GRAPH_PAUSED : FE_FREEZE_LABEL_OFF); });
    connect(ui->GrafIM, &GraphView::cursorTextChanged, this, [](const QString &text) {
        // The text is stored in the shared Graph.CursorText before the post, so the receiver of
        // FE_CURSOR_TEXT finds it there.
        Graph.CursorText = text;
        Router::postFront(FE_CURSOR_TEXT);
    });
}

void TNgrafF::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shows that come from the window system do not run FormShow again.
    if (!event->spontaneous())
        Router::guarded([this] { FormShow(); });
}

void TNgrafF::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange) {
        // Docked inside another widget, the minimum drops to 0 so the host's layout decides the
        // size.
        const int side = isWindow() ? MinimumSide : 0;
        setMinimumSize(side, side);
    }
}

void TNgrafF::FormShow()
{
    // The scroll bar shows only while the graph is frozen.
    ui->GrafIM->scrollBar()->setVisible(ui->GrafIM->paused());
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // An empty setting keeps the family of the system's fixed font.
    if (!Settings.MonospaceFont.isEmpty())
        font.setFamily(Settings.MonospaceFont);
    font.setPointSize(9);
    setFont(font);
    ui->GrafIM->setLabelFont(font);
}

void TNgrafF::handleMessage(int msg, qintptr wParam, qintptr lParam)
{
    // Any other message is ignored.
    if (msg == WM_GRAPH)
        WMGraph(static_cast<int>(wParam), lParam);
}

void TNgrafF::WMGraph(int code, qintptr)
{
    // The picture takes the image's size at every drawing: a resize needs no
    // flag of its own.
    if (code == GR_REDRAW || code == GR_RESIZE)
        DrawGraph();
}

void TNgrafF::GraphUpdate()
{
    ui->GrafIM->GraphUpdate();
}

void TNgrafF::DrawGraph()
{
    ui->GrafIM->DrawGraph();
}
