// Fitting the main window to the connected unit: bar ranges, what the model
// shows, the option groups, the information text and limit marks, the
// default sink set-points, the communication window's items and the title.
#pragma once

#include <QObject>

class FrontDevicePrograms;
class FrontMainTimer;
class FrontManual;
class FrontRecording;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class QTabWidget;
class QWidget;
class TCheckGroup;
class TPanel;
class TPsuFrontpF;

class FrontCapabilities : public QObject
{
    Q_OBJECT
public:
    // The widgets of the form it binds.
    struct Widgets {
        QLabel *aliml = nullptr;
        QScrollBar *ampssb = nullptr;
        QWidget *infisheet = nullptr;
        QCheckBox *interPsCb = nullptr;
        QScrollBar *negampssb = nullptr;
        QGroupBox *NegGB = nullptr;
        QScrollBar *negwattsb = nullptr;
        QCheckBox *outPsCb = nullptr;
        TCheckGroup *outsgb = nullptr;
        TPanel *panelp = nullptr;
        TPanel *panelr = nullptr;
        TPanel *panelv = nullptr;
        TCheckGroup *powersinkgb = nullptr;
        QLabel *psuinfost = nullptr;
        QLabel *psuwebinfl = nullptr;
        TCheckGroup *relaygb = nullptr;
        QCheckBox *rsdPsCb = nullptr;
        QGroupBox *SequencerGB = nullptr;
        QLabel *statp = nullptr;
        QTabWidget *tabInfo = nullptr;
        QLabel *vliml = nullptr;
        QScrollBar *voltsb = nullptr;
        QLineEdit *watted = nullptr;
        QScrollBar *wattsb = nullptr;
        QLabel *wliml = nullptr;
    };

    FrontCapabilities(TPsuFrontpF &window, const Widgets &widgets, FrontManual &manual,
                      FrontDevicePrograms &devicePrograms, FrontRecording &recording, FrontMainTimer &mainTimer);

    // FE_SESSION_READY: the unit's identity and capabilities are known.
    void ApplyDeviceCapabilities();

private:
    TPsuFrontpF &m_window;   // the title and the parent of the slave notice
    const Widgets m_ui;
    FrontManual &m_manual;
    FrontDevicePrograms &m_devicePrograms;
    FrontRecording &m_recording;
    FrontMainTimer &m_mainTimer;
};
