// What the discovery window needs from the rest of the program, installed by
// the start-up: how to hand a found unit's address to the communication
// window, the connection state, and the settings values it reads. A hook
// that is not installed falls back to the default named at it.
#pragma once

#include <QString>

#include <functional>

struct DiscoveryHooks {
    // Connect: puts the unit's address and port into the communication
    // window's host and port edits. The window then posts
    // FE_TOGGLE_CONNECTION and FE_ACTIVATE to the main window. Default: none.
    std::function<void(const QString &host, const QString &port)> setUnitAddress;

    // The main window's connection state (the Tag of its connect item): 1
    // connected, 2 not connected. Read when the window is shown so that the
    // Connect button's caption is right before the main timer's first
    // DN_CONNECT_STATE. Default: none (the caption stays).
    std::function<int()> connectionState;

    // Settings and shared flags. Defaults: AllowPudColour, SearchOnShow and
    // ShiftHeld of the shared state.
    std::function<bool()> allowPudColour;
    std::function<bool()> searchOnShow;
    std::function<bool()> shiftHeld;

    // The access code of the DHCP switch datagram (setting
    // "ConfigAccessCode"). Default: DefaultConfigAccessCode, a placeholder.
    std::function<QString()> configAccessCode;
};

// Installs the hooks for the discovery windows created from now on.
void InstallDiscoveryHooks(const DiscoveryHooks &hooks);
// The hooks with the defaults filled in where a hook is missing.
DiscoveryHooks WithDefaults(DiscoveryHooks hooks);
// The installed hooks with the defaults filled in.
DiscoveryHooks CurrentDiscoveryHooks();
