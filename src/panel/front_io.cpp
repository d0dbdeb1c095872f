// Digital outputs, isolated relays and the power-sink options.
#include "panel/frontlive.h"

#include "core/router.h"
#include "panel/front_window.h"
#include "core/toolkit.h"
#include "ui_PsuFrontpF.h"

#include <QCheckBox>

void FrontLive::outsgbItemClick(int i)
{
    if (i < 0 || i > 7)
        return;   // items 8..15 only show the inputs
    DioOutWanted = DioOutWanted ^ (1 << i);
    Router::sendComm(CC_SEND_DIGITAL_OUTPUTS);
}

void FrontLive::relaygbItemClick(int i)
{
    if (i < 0 || i > 3)
        return;
    IsoRelays = IsoRelays ^ (1 << i);
    Router::sendComm(CC_SEND_RELAYS);
}

void FrontLive::powersinkgbItemClick(int)
{
    auto *g = w->ui->powersinkgb;
    std::int32_t s = 0;
    for (int k = 0; k < 4 && k < g->count(); ++k)
        if (g->checked(k))
            s += 1 << k;
    SinkSettings = s;
    Router::sendComm(CC_SEND_SINK);
}

void FrontLive::rsdPsCbChange()
{
    if (SinkBoxesUpdating)
        return;
    auto *ui = w->ui;
    SinkSettings = (ui->rsdPsCb->isChecked() ? 2 : 0) + (ui->interPsCb->isChecked() ? 4 : 0)
                 + (ui->outPsCb->isChecked() ? 8 : 0);
    Router::sendComm(CC_SEND_SINK);
}
