/*
 * Keeps one process-wide set of hooks in a function-local static. InstallDiscoveryHooks replaces
 * the whole set, and CurrentDiscoveryHooks returns a copy in which each empty hook is filled with
 * a default.
 */
#include "discovery/discovery_hooks.h"

#include "core/shared_state.h"
#include "discovery/udp_protocol.h"

namespace {

DiscoveryHooks &Installed()
{
    static DiscoveryHooks hooks;
    return hooks;
}

}   // namespace

void InstallDiscoveryHooks(const DiscoveryHooks &hooks)
{
    Installed() = hooks;
}

DiscoveryHooks CurrentDiscoveryHooks()
{
    return WithDefaults(Installed());
}

DiscoveryHooks WithDefaults(DiscoveryHooks h)
{
    // Each default reads the shared state when it is called, not when it is filled in.
    if (!h.allowPudColour)
        h.allowPudColour = [] { return Settings.AllowPudColour.load(); };
    if (!h.searchOnShow)
        h.searchOnShow = [] { return Settings.SearchOnShow.load(); };
    if (!h.shiftHeld)
        h.shiftHeld = [] { return Session.ShiftHeld.load(); };
    if (!h.configAccessCode)
        h.configAccessCode = [] { return DefaultConfigAccessCode; };
    return h;
}
