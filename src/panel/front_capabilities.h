// Fitting the main window to the connected unit: bar ranges, what the model
// shows, the option groups, the information text and limit marks, the
// default sink set-points, the communication window's items and the title.
#pragma once

#include <QObject>

class TPsuFrontpF;

class FrontCapabilities : public QObject
{
    Q_OBJECT
public:
    explicit FrontCapabilities(TPsuFrontpF *window);

    // FE_SESSION_READY: the unit's identity and capabilities are known.
    void ApplyDeviceCapabilities();

private:
    TPsuFrontpF *w;
};
