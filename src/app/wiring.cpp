/*
 * Lets the main, communication and discovery windows reach each other through callbacks instead of
 * direct includes. Each callback captures a guarded pointer rather than a raw window. WireWindows
 * runs WireDiscovery before its null check, so the discovery hooks are installed even without a
 * communication window.
 */
#include "app/wiring.h"

#include "core/shared_state.h"
#include "discovery/discovery_hooks.h"
#include "link/comm_window.h"
#include "panel/front_settings.h"
#include "panel/front_window.h"

#include <QPointer>

void WireWindows(TPsuFrontpF *front, Tpsucomf *comm)
{
    WireDiscovery(front, comm);
    if (!comm)
        return;
    // The lambdas outlive this call. The QPointer becomes null once the main window is destroyed,
    // so a late hook skips the call instead of touching a deleted object.
    const QPointer<TPsuFrontpF> main(front);
    comm->hooks.SaveSettings = [main] {
        if (main)
            main->Configuration->SaveSettings();
    };
    comm->hooks.SetMainTitle = [main](const QString &title) {
        if (main)
            main->setWindowTitle(title);
    };
}

void WireDiscovery(TPsuFrontpF *front, Tpsucomf *comm)
{
    const QPointer<TPsuFrontpF> main(front);
    const QPointer<Tpsucomf> communication(comm);
    DiscoveryHooks hooks;
    hooks.setUnitAddress = [communication](const QString &host, const QString &port) {
        if (!communication)
            return;
        communication->SetHostText(host);
        communication->SetPortText(port);
    };
    hooks.connectionState = [main] { return main ? main->ConnectTag() : 2; };
    hooks.configAccessCode = [] { return Settings.ConfigAccessCode; };
    // AllowPudColour, SearchOnShow and ShiftHeld: the hooks' defaults read
    // them from the shared state.
    InstallDiscoveryHooks(hooks);
}
