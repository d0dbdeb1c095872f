// Manual control: the set-point edits and bars, the slow change of the
// set-points, the output toggle and the keyboard actions.
#pragma once

#include "core/shared_state.h"
#include "panel/panel_logic.h"

#include <QObject>

class FrontDisplays;
class FrontServices;
class QAction;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QWidget;
class TPanel;

class FrontManual : public QObject
{
    Q_OBJECT
public:
    // The widgets of the form it binds.
    struct Widgets {
        QLineEdit *amped = nullptr;
        QScrollBar *ampssb = nullptr;
        QAction *animateMN = nullptr;
        QAction *manualmodea = nullptr;
        QAction *nastavnegi = nullptr;
        QAction *nastavnegw = nullptr;
        QAction *nastprud = nullptr;
        QAction *nastvolt = nullptr;
        QAction *nastwatt = nullptr;
        QLineEdit *negamped = nullptr;
        QScrollBar *negampssb = nullptr;
        QGroupBox *NegGB = nullptr;
        QLineEdit *negwatted = nullptr;
        QScrollBar *negwattsb = nullptr;
        QAction *OnOutpuClearStatMN = nullptr;
        TPanel *outpan = nullptr;
        QPushButton *output = nullptr;
        QAction *OutputMN = nullptr;
        QAction *singlemeasuremn = nullptr;
        QTabWidget *tabInfo = nullptr;
        QWidget *Tabmanual = nullptr;
        QLineEdit *volted = nullptr;
        QScrollBar *voltsb = nullptr;
        QLineEdit *watted = nullptr;
        QScrollBar *wattsb = nullptr;
    };

    // Binds the bars, the output toggle and the keys, wheel and focus of the
    // five set-point edits.
    FrontManual(QObject *parent, FrontServices &services, const Widgets &widgets, FrontDisplays &displays);

    // Sends the set-points now, or (slow) as the next step of a slow change.
    void SendSetpoints(bool slow);
    void FormShowManual();                 // first part of FormShow: edits, bars, output frame hint
    void SetOutputPanelColour(Colour c);   // outpan colour (output check notices)
    void OutputToggleOff();                // uncheck the output toggle (output limit)
    void OutputToggled();                  // the output toggle changed
    void OutputMNClick();
    void animateMNClick();
    void singlemeasuremnClick();
    // Enter in one of the set-point edits (0 volt, 1 current, 2 power).
    void SetpointEnter(int which, bool shift);
    // Enter in a sink edit (0 current, 1 power).
    void SinkEnter(int which);
    void Wheel(int which, int delta);
    void BarChange(int which);   // 0 volt, 1 amp, 2 pow, 3 neg amp, 4 neg pow
    // Keyboard actions (Alt+A, V, W, M, N, E).
    void nastprudExecute();
    void nastvoltExecute();
    void nastwattExecute();
    void manualmodeaExecute();
    void nastavnegiExecute();
    void nastavnegwExecute();

    // A unit was set up: the wanted output state is taken from its next poll
    // (nothing switches the output on before), and on a unit with sink
    // set-points these go out once that state is known.
    void ExpectOutputFromUnit(bool sinkSetpoints);
    // After each shown poll: takes the output state when it is expected and
    // starts the sink set-points' countdown once it is known.
    void AfterPoll(std::int32_t regA);
    // Editing colour of volted, amped, watted (0..2) while they have the focus.
    Colour EditTag(int which) const { return m_editTag[which]; }

    // The slow change's start values, increments and step.
    Panel::SlowChange SlowChangeState;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bind();
    void RunAction(char key);
    QScrollBar *bar(int which) const;
    QLineEdit *edit(int which) const;

    FrontServices &m_services;
    const Widgets m_ui;
    FrontDisplays &m_displays;
    QLineEdit *m_edits[5] = {};
    Colour m_editTag[3] = {0, 0, 0};      // editing colour of volted, amped, watted
    QScrollBar *m_userBar = nullptr;      // the bar a user's action is moving
    bool m_outputSyncPending = false;     // take the output state from the next poll
    bool m_negCountdownPending = false;   // send the sink set-points once the output state is known
};
