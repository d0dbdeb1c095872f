#include "discovery/discovery_hooks.h"

#include "core/sharedu.h"
#include "discovery/udp_protocol.h"

namespace {

DiscoveryHooks &Installed()
{
    static DiscoveryHooks hooks;
    return hooks;
}

} // namespace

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
    if (!h.allowPudColour)
        h.allowPudColour = [] { return AllowPudColour.load(); };
    if (!h.searchOnShow)
        h.searchOnShow = [] { return SearchOnShow.load(); };
    if (!h.shiftHeld)
        h.shiftHeld = [] { return ShiftHeld.load(); };
    if (!h.configAccessCode)
        h.configAccessCode = [] { return DefaultConfigAccessCode; };
    return h;
}
