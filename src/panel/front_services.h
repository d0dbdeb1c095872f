// What the areas of the main window ask of the window itself: the status
// bar's line, the connection state, the task bar's values and the parent of
// the boxes they show. The window (TPsuFrontpF) provides it; an area that
// needs nothing more of the window holds only this.
#pragma once

class QString;
class QWidget;

class FrontServices
{
public:
    // The status bar frontstb: one plain text line.
    virtual void SetStatusText(const QString &text) = 0;
    // Connection state: the Tag of connectmi (2 not connected, 1 connected).
    virtual int ConnectTag() const = 0;
    bool IsConnected() const { return ConnectTag() == 1; }
    // The task bar's values (the window's title while they are shown).
    virtual void ShowTaskbarValues(const QString &text) = 0;
    // The window, as the parent of message boxes and dialogs.
    virtual QWidget *DialogParent() = 0;

protected:
    ~FrontServices() = default;
};
