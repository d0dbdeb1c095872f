// The wiring of the windows: what one window needs of another reaches it
// through hooks installed here, so that the lower layers (link, recording,
// discovery) never include the main window.
#pragma once

class TPsuFrontpF;
class Tpsucomf;

// Installs the communication window's hooks on the main window:
//   SaveSettings  "Save Program Configuration" writes the main window's settings
//   SetMainTitle  connect and disconnect put the title into the main caption
// Either window may go first; a hook whose main window has gone does nothing.
void WireWindows(TPsuFrontpF *front, Tpsucomf *comm);
