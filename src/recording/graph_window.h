// The graph window: the recent history of voltage, current, power and
// resistance (GraphView "GrafIM", with its scroll bar "GrafHistScB" while
// frozen). It has no border; the main window docks, shows and hides it.
//
//  * FE_GRAPH_SAMPLE reaches GraphUpdate (through the main window's graph
//    controls): a new picture unless the graph is frozen or hidden.
//  * WM_GRAPH: GR_REDRAW and GR_RESIZE draw a picture (the picture takes the
//    image's size at every drawing).
//  * A click freezes the graph or lets it run: FE_GRAPH_PAUSED or
//    FE_FREEZE_LABEL_OFF goes to the main window; every drawing that shows
//    the cursor puts its read-out into Graph.CursorText and posts
//    FE_CURSOR_TEXT.
#pragma once

#include "core/router.h"

#include <QWidget>

namespace Ui {
class TNgrafF;
}
class GraphView;
class TNgrafF;

// The program's graph window (nullptr while there is none).
extern TNgrafF *NgrafF;

class TNgrafF : public QWidget, public MessageReceiver
{
    Q_OBJECT
public:
    explicit TNgrafF(QWidget *parent = nullptr);
    ~TNgrafF() override;

    Ui::TNgrafF *ui;

    void handleMessage(int msg, qintptr wParam, qintptr lParam) override;
    void WMGraph(int code, qintptr lParam);

    // A new point (FE_GRAPH_SAMPLE, after the main window's low-power rule).
    void GraphUpdate();
    // One picture now.
    void DrawGraph();
    GraphView *view() const;

    // The smallest size of the window on its own; docked, it takes the place
    // the main window gives it.
    static constexpr int MinimumSide = 50;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FormCreate();
    void FormShow();

    ReceiverRegistration m_registration;
};
