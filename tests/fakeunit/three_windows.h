// The program's three windows as an end-to-end test holds them. A test class
// derives from ThreeWindows beside QObject and uses front, comm and graph as
// its own members:
//
//   class TestSomething : public QObject, public ThreeWindows
//   ...
//   void init() { QVERIFY(openWindows()); }
//   void cleanup() { QVERIFY(closeWindows()); }
#pragma once

class TPsuFrontpF;
class Tpsucomf;
class TNgrafF;

class ThreeWindows
{
protected:
    TPsuFrontpF *front = nullptr;
    Tpsucomf *comm = nullptr;
    TNgrafF *graph = nullptr;

    // From the program's start values (ResetSharedState): the main,
    // communication and graph window created and wired as the start-up does
    // (CreateWindows, which also loads the settings), the main window shown.
    // False when the main window was not exposed.
    bool openWindows();

    // Ends the running session, when there is one (CC_DISCONNECT to the
    // communication window), waits at most ms until no session is left and
    // deletes the windows (DeleteWindows). False when a session was left: the
    // windows it uses are then kept.
    bool closeWindows(int ms = 10000);
};
