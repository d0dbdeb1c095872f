// The areas of the main window that are not built yet.
//
// Every front event, menu item and start-up step that belongs to such an
// area reaches one of the methods below, and each of them reaches
// NotBuiltYet with the name of its area: nothing happens on screen or on the
// wire. The names are the ones the finished areas will carry.
//
// Building an area: make its class (one file pair, a QObject member of
// TPsuFrontpF created in FormCreate, binding its own widgets and owning its
// state, like FrontDisplays), move its methods there, point their callers
// (WMFrontEvent, bindHandlers, the start-up, the wiring) at the new member
// and delete the methods from here.
#pragma once

#include <QObject>

class TPsuFrontpF;

class UnbuiltAreas : public QObject
{
    Q_OBJECT
public:
    explicit UnbuiltAreas(TPsuFrontpF *window);

    // The one place every call of an unbuilt area ends in. Does nothing but
    // remember the last request (for tests and for a look in the debugger).
    static void NotBuiltYet(const char *area, const char *operation);
    // "area: operation" of the last request, empty before any.
    static QString LastRequest();
    static void ClearLastRequest();

    // ---- Graph controls ----------------------------------------------------
    void ClerGraphMNClick();
    void voltcvisMNClick();
    void currcvisMNClick();
    void powcvisMNClick();
    void rescvisMNClick();
    void graphtimevisMNClick();
    void fixedscalemnClick();
    void adaptfixmnClick();
    void GraphUpdate();                   // FE_GRAPH_SAMPLE

    // ---- Recording -----------------------------------------------------------
    int SaveMeasurements();               // hand the samples to the file writer; rows handed
    void outindpanClick();
    void WaitForMeasurementWriters(int ms);   // at program end, events processed
    void WriteLogLine();                  // the main timer, when the program clock stands on 360 s
};
