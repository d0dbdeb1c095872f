// Graph controls of the main window.
#include "panel/front_graph_controls.h"

#include "core/router.h"
#include "core/shared_state.h"
#include "core/toolkit.h"
#include "panel/front_window.h"
#include "recording/graph_renderer.h"
#include "recording/graph_view.h"
#include "recording/graph_window.h"

#include "ui_PsuFrontpF.h"

#include <QAction>
#include <QLabel>
#include <QMouseEvent>
#include <QMutexLocker>

FrontGraphControls::FrontGraphControls(TPsuFrontpF *window) : QObject(window), w(window)
{
    using Toolkit::bindClick;
    auto *ui = w->ui;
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
    if (event->type() != QEvent::MouseButtonPress
        || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return false;
    if (watched == m_statv)
        Router::guarded([this] { statvClick(); });
    else if (watched == m_stata)
        Router::guarded([this] { stataClick(); });
    else if (watched == m_statp)
        Router::guarded([this] { statpClick(); });
    else if (watched == m_statr)
        Router::guarded([this] { statrClick(); });
    return false;
}

void FrontGraphControls::ClerGraphMNClick()
{
    {
        QMutexLocker lock(&GraphLock);
        GraphControlRules::ClearHistory(Graph.GraphHistory, Graph.GraphCount);
    }
    // The view goes back to the newest points.
    if (NgrafF)
        NgrafF->view()->historyCleared();
}

void FrontGraphControls::voltcvisMNClick() { Graph.ShowVolt = w->ui->voltcvisMN->isChecked(); }
void FrontGraphControls::currcvisMNClick() { Graph.ShowAmp = w->ui->currcvisMN->isChecked(); }
void FrontGraphControls::powcvisMNClick() { Graph.ShowPow = w->ui->powcvisMN->isChecked(); }
void FrontGraphControls::rescvisMNClick() { Graph.ShowOhm = w->ui->rescvisMN->isChecked(); }
void FrontGraphControls::graphtimevisMNClick() { Graph.ShowTimeSpan = w->ui->graphtimevisMN->isChecked(); }

namespace {

// The scale items as the rules see them, and their states back.
GraphControlRules::ScaleItems ScaleItemsOf(const Ui::TPsuFrontpF *ui)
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

void Apply(Ui::TPsuFrontpF *ui, const GraphControlRules::ScaleItems &items, const GraphControlRules::ScaleFlags &flags)
{
    Graph.FixedScale = flags.fixedScale;
    Graph.AdaptiveScale = flags.adaptiveScale;
    ui->adaptfixmn->setEnabled(items.adaptiveEnabled);
}

} // namespace

void FrontGraphControls::fixedscalemnClick()
{
    GraphControlRules::ScaleItems items = ScaleItemsOf(w->ui);
    GraphControlRules::ScaleFlags flags = ScaleFlagsNow();
    GraphControlRules::FixedScaleClicked(items, flags);
    Apply(w->ui, items, flags);
}

void FrontGraphControls::adaptfixmnClick()
{
    GraphControlRules::ScaleItems items = ScaleItemsOf(w->ui);
    GraphControlRules::ScaleFlags flags = ScaleFlagsNow();
    GraphControlRules::AdaptiveScaleClicked(items, flags);
    Apply(w->ui, items, flags);
}

namespace {
void Toggle(QAction *item) { item->setChecked(!item->isChecked()); }
} // namespace

void FrontGraphControls::statvClick()
{
    Toggle(w->ui->voltcvisMN);
    voltcvisMNClick();
}

void FrontGraphControls::stataClick()
{
    Toggle(w->ui->currcvisMN);
    currcvisMNClick();
}

void FrontGraphControls::statpClick()
{
    Toggle(w->ui->powcvisMN);
    powcvisMNClick();
}

void FrontGraphControls::statrClick()
{
    Toggle(w->ui->rescvisMN);
    rescvisMNClick();
}

void FrontGraphControls::GraphUpdate()
{
    if (NgrafF)
        NgrafF->GraphUpdate();
}

void FrontGraphControls::FormShowGraphControls()
{
    Graph.FixedScale = w->ui->fixedscalemn->isChecked();
    Graph.AdaptiveScale = w->ui->adaptfixmn->isChecked();
}
