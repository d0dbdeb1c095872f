/*
 * Registers this widget with the router for its lifetime, setting WUlvoMsg to itself and
 * hPlacement to its handle; WM_PLACEMENT messages reach WMPlacement, which ignores them.
 */
#include "core/msgwu.h"

TWUlvoMsg::TWUlvoMsg(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("UlvoVexPSU_msgw_tmp"));
    WUlvoMsg = this;
    hPlacement = Router::registerReceiver(this);
}

TWUlvoMsg::~TWUlvoMsg()
{
    // Unregistering first means messages still queued for hPlacement are dropped, because each
    // delivery looks the handle up again.
    Router::unregisterReceiver(hPlacement);
    hPlacement = 0;
    WUlvoMsg = nullptr;
}

void TWUlvoMsg::handleMessage(int msg, qintptr wParam, qintptr lParam)
{
    Q_UNUSED(wParam);
    if (msg == WM_PLACEMENT)
        WMPlacement(lParam);
}

void TWUlvoMsg::WMPlacement(qintptr lParam)
{
    Q_UNUSED(lParam);
}
