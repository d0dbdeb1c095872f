// Graph controls of the main window.
#include "panel/front_graph_controls.h"

#include "core/router.h"
#include "core/shared_state.h"
#include "core/toolkit.h"
#include "recording/graph_renderer.h"
#include "recording/graph_view.h"
#include "recording/graph_window.h"

#include <QAction>
#include <QLabel>
#include <QMouseEvent>

FrontGraphControls::FrontGraphControls(QObject *parent, const Widgets &widgets) : QObject(parent), m_ui(widgets)
{
    using Toolkit::bindClick;
    const Widgets *ui = &m_ui;
    bindClick(ui->ClerGraphMN, [this] { ClerGraphMNClick(); });
    bindClick(ui->voltcvisMN, [this] { voltcvisMNClick(); });
    bindClick(ui->currcvisMN, [this] { currcvisMNClick(); });
    bindClick(ui->powcvisMN, [this] { powcvisMNClick(); });
    bindClick(ui->rescvisMN, [this] { rescvisMNClick(); });
    bindClick(ui->graphtimevisMN, [this] { graphtimevisMNClick(); });
    bindClick(ui->fixedscalemn, [this] { fixedscalemnClick(); });
    bindClick(ui->adaptfixmn, [this] { adaptfixmnClick(); });
    // The filter works on these pointers only (it may see events while the
    // window is being destroyed).
    m_statv = ui->statv;
    m_stata = ui->stata;
    m_statp = ui->statp;
    m_statr = ui->statr;
    for (QLabel *l : {m_statv, m_stata, m_statp, m_statr})
        l->installEventFilter(this);
}

bool FrontGraphControls::eventFilter(QObject *watched, QEvent *event)
{
    // A click is a press and a release of the left button on the same
    // display, as a button has it: a press dragged off the display and
    // released elsewhere does nothing. The release reaches the display that
    // took the press wherever the mouse is then.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    QWidget *display = watched == m_statv || watched == m_stata || watched == m_statp || watched == m_statr
                           ? static_cast<QWidget *>(watched)
                           : nullptr;
    if (!display)
        return false;
    if (type != QEvent::MouseButtonRelease) {
        // The second press of a double click counts as a press, too.
        m_pressed = display;
        return false;
    }
    const bool click = m_pressed == display && display->rect().contains(mouse->position().toPoint());
    m_pressed = nullptr;
    if (!click)
        return false;
    if (display == m_statv)
        Router::guarded([this] { statvClick(); });
    else if (display == m_stata)
        Router::guarded([this] { stataClick(); });
    else if (display == m_statp)
        Router::guarded([this] { statpClick(); });
    else
        Router::guarded([this] { statrClick(); });
    return false;
}

void FrontGraphControls::ClerGraphMNClick()
{
    WithGraphLock(
        [&](GraphHistoryRecord &locked) { GraphControlRules::ClearHistory(locked.GraphHistory, locked.GraphCount); });
    // The view goes back to the newest points.
    if (NgrafF)
        NgrafF->view()->historyCleared();
}

void FrontGraphControls::voltcvisMNClick()
{
    Graph.ShowVolt = m_ui.voltcvisMN->isChecked();
}
void FrontGraphControls::currcvisMNClick()
{
    Graph.ShowAmp = m_ui.currcvisMN->isChecked();
}
void FrontGraphControls::powcvisMNClick()
{
    Graph.ShowPow = m_ui.powcvisMN->isChecked();
}
void FrontGraphControls::rescvisMNClick()
{
    Graph.ShowOhm = m_ui.rescvisMN->isChecked();
}
void FrontGraphControls::graphtimevisMNClick()
{
    Graph.ShowTimeSpan = m_ui.graphtimevisMN->isChecked();
}

namespace {

// The scale items as the rules see them, and their states back.
GraphControlRules::ScaleItems ScaleItemsOf(const FrontGraphControls::Widgets *ui)
{
    GraphControlRules::ScaleItems items;
    items.fixedChecked = ui->fixedscalemn->isChecked();
    items.adaptiveChecked = ui->adaptfixmn->isChecked();
    items.adaptiveEnabled = ui->adaptfixmn->isEnabled();
    return items;
}

GraphControlRules::ScaleFlags ScaleFlagsNow()
{
    return {Graph.FixedScale.load(), Graph.AdaptiveScale.load()};
}

void Apply(const FrontGraphControls::Widgets *ui, const GraphControlRules::ScaleItems &items,
           const GraphControlRules::ScaleFlags &flags)
{
    Graph.FixedScale = flags.fixedScale;
    Graph.AdaptiveScale = flags.adaptiveScale;
    ui->adaptfixmn->setEnabled(items.adaptiveEnabled);
}

}   // namespace

void FrontGraphControls::fixedscalemnClick()
{
    GraphControlRules::ScaleItems items = ScaleItemsOf(&m_ui);
    GraphControlRules::ScaleFlags flags = ScaleFlagsNow();
    GraphControlRules::FixedScaleClicked(items, flags);
    Apply(&m_ui, items, flags);
}

void FrontGraphControls::adaptfixmnClick()
{
    GraphControlRules::ScaleItems items = ScaleItemsOf(&m_ui);
    GraphControlRules::ScaleFlags flags = ScaleFlagsNow();
    GraphControlRules::AdaptiveScaleClicked(items, flags);
    Apply(&m_ui, items, flags);
}

namespace {
void Toggle(QAction *item)
{
    item->setChecked(!item->isChecked());
}
}   // namespace

void FrontGraphControls::statvClick()
{
    Toggle(m_ui.voltcvisMN);
    voltcvisMNClick();
}

void FrontGraphControls::stataClick()
{
    Toggle(m_ui.currcvisMN);
    currcvisMNClick();
}

void FrontGraphControls::statpClick()
{
    Toggle(m_ui.powcvisMN);
    powcvisMNClick();
}

void FrontGraphControls::statrClick()
{
    Toggle(m_ui.rescvisMN);
    rescvisMNClick();
}

void FrontGraphControls::GraphUpdate()
{
    if (NgrafF)
        NgrafF->GraphUpdate();
}

void FrontGraphControls::FormShowGraphControls()
{
    Graph.FixedScale = m_ui.fixedscalemn->isChecked();
    Graph.AdaptiveScale = m_ui.adaptfixmn->isChecked();
}
