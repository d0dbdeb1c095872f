// The wiring of the windows: what one window needs of another reaches it
// through hooks installed here, so that the lower layers (link, recording,
// discovery) never include the main window.
#pragma once

class TPsuFrontpF;
class Tpsucomf;

// Installs the communication window's hooks on the main window:
//   SaveSettings  "Save Program Configuration" writes the main window's settings
//   SetMainTitle  connect and disconnect put the title into the main caption
// and the discovery window's (WireDiscovery).
// Either window may go first; a hook whose main window has gone does nothing.
void WireWindows(TPsuFrontpF *front, Tpsucomf *comm);

// Installs the hooks of the discovery windows created from now on:
//   setUnitAddress    Connect puts the unit's address and port into the
//                     communication window's host and port edits
//   connectionState   the main window's connection state (Tag of connectmi)
//   configAccessCode  the setting ConfigAccessCode
// A hook whose window has gone does nothing (the state reads "not connected").
void WireDiscovery(TPsuFrontpF *front, Tpsucomf *comm);
