// The main window's side of the search for units on the network: opening,
// hiding and searching in the discovery window, and the connection state
// the discovery window's Connect button shows.
//
// The discovery window itself (src/discovery) is created here on first use
// and shown; it frees itself when it is closed (DiscoveryF and hDiscovery
// then go back to none) and is created anew when next needed.
#pragma once

#include <QObject>

class FrontServices;

class FrontDiscovery : public QObject
{
    Q_OBJECT
public:
    FrontDiscovery(QObject *parent, FrontServices &services);

    // SearchPSuMN, FE_OPEN_DISCOVERY and the connect item with an empty
    // address: creates the discovery window when none exists, shows it and
    // brings it to the front.
    void OpenDiscoveryWindow();
    // FE_HIDE_DISCOVERY.
    void HideDiscoveryWindow();
    // FE_DISCOVERY_SEARCH: a search as its Find devices button starts one,
    // whether the button is enabled or not.
    void DiscoverySearch();
    // Posts DN_CONNECT_STATE with the connection state (the Tag of connectmi)
    // to the discovery window while one exists. For the main timer's area,
    // which calls it on every tick.
    void PostConnectState();

private:
    FrontServices &m_services;
};
