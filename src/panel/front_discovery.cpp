// The main window's side of the search for units on the network.
#include "panel/front_discovery.h"

#include "core/router.h"
#include "core/shared_state.h"
#include "discovery/discovery_window.h"
#include "panel/front_services.h"

FrontDiscovery::FrontDiscovery(QObject *parent, FrontServices &services) : QObject(parent), m_services(services) {}

void FrontDiscovery::OpenDiscoveryWindow()
{
    // The window registers as hDiscovery and sets DiscoveryF when it is
    // created, and clears both when it is freed: they exist together.
    if (!DiscoveryF)
        new TDiscoveryF;
    DiscoveryF->show();
    DiscoveryF->raise();
    DiscoveryF->activateWindow();
}

void FrontDiscovery::HideDiscoveryWindow()
{
    if (DiscoveryF)
        DiscoveryF->hide();
}

void FrontDiscovery::DiscoverySearch()
{
    if (DiscoveryF)
        DiscoveryF->SearchBClick();
}

void FrontDiscovery::PostConnectState()
{
    const Handle h = hDiscovery.load();
    if (h != 0)
        Router::postMessage(h, WM_DISCOVERY, DN_CONNECT_STATE, m_services.ConnectTag());
}
