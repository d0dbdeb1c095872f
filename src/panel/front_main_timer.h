// The main window's 100 ms timer and what it keeps current, the start
// picture under the displays with its notice and activity marker, the
// identification colour bars with the icons' band, and the About text.
//
// The timer (HlavnyCasovac) starts with FE_START_TIMER on the first showing.
// Each tick, once the window has been shown, in this order: the program
// clock in the menu bar, the periodic log line, the program state panel
// runpan, the web status polling, the START/STOP caption, the discovery
// window's connect state, the single-measurement item, on the first tick the
// start picture (after which the window's resize may show the graph window),
// and until the graph window is shown the activity marker.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class FrontDiscovery;
class FrontProgram;
class FrontRecording;
class QAction;
class QWidget;
class StartPictureView;
class TPanel;
class TPsuFrontpF;

class FrontMainTimer : public QObject
{
    Q_OBJECT
public:
    // The widgets of the form it binds.
    struct Widgets {
        QWidget *centralwidget = nullptr;
        TPanel *colorpan_bottom = nullptr;
        TPanel *colorpan_top = nullptr;
        TPanel *panelp = nullptr;
        TPanel *panelv = nullptr;
        TPanel *runpan = nullptr;
        QAction *runtimem = nullptr;
        QAction *singlemeasuremn = nullptr;
    };

    // Binds the timer, makes the start picture's view (hidden, beneath every
    // other component of the client area) and puts the notice text in place.
    FrontMainTimer(TPsuFrontpF &window, const Widgets &widgets, FrontRecording &recording, FrontProgram &program,
                   FrontDiscovery &discovery);

    void HlavnyCasovacTimer();
    // FE_WEB_STATUS: the request just finished sets the spacing of the next
    // periodic one (7000 ticks after a failure, 90 after a good page).
    void WebStatusArrived();
    // First tick: docks the graph window, then draws the picture and the
    // notice; runpan shows "NoPic!" when the picture cannot be loaded.
    void DrawStartPicture();
    void DrawActivityMarker();
    // The picture is drawn once and never again: a change of layout or the
    // graph window shown over it takes it away for good (the marker with
    // it). In the wide layout it is never shown, nothing would cover its
    // remains between the components there.
    void EraseStartPicture();
    // FormActivate, the end of a session's set-up, the hidden test button.
    void UpdateColorBar();
    // FE_SHOW_ABOUT: the About text in an information box.
    void ShowAbout();
    QString AboutTextNow() const;

    StartPictureView *Picture() const { return m_picture; }
    // Where DrawStartPicture loads the picture from: the program's resource,
    // unless another file is named here.
    void SetPicturePath(const QString &path) { m_picturePath = path; }

private:
    TPsuFrontpF &m_window;   // the timer, the icon, the client width, FormChangeBounds, the About box
    const Widgets m_ui;
    FrontRecording &m_recording;
    FrontProgram &m_program;
    FrontDiscovery &m_discovery;
    StartPictureView *m_picture = nullptr;
    QString m_picturePath;
    // The program clock's text and the seconds it was made from.
    std::optional<std::int32_t> m_runTimeSeconds;
    QString m_runTimeText;
};
