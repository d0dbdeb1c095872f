// Manual control: the set-point edits and bars, the slow change of the
// set-points, the output toggle and the keyboard actions.
#pragma once

#include "core/shared_state.h"
#include "panel/panel_logic.h"

#include <QObject>

class QLineEdit;
class QScrollBar;
class TPsuFrontpF;

class FrontManual : public QObject
{
    Q_OBJECT
public:
    // Binds the bars, the output toggle and the keys, wheel and focus of the
    // five set-point edits.
    explicit FrontManual(TPsuFrontpF *window);

    // Sends the set-points now, or (slow) as the next step of a slow change.
    void SendSetpoints(bool slow);
    void FormShowManual();                // first part of FormShow: edits, bars, output frame hint
    void SetOutputPanelColour(Colour c);  // outpan colour (output check notices)
    void OutputToggleOff();               // uncheck the output toggle (output limit)
    void OutputToggled();                 // the output toggle changed
    void OutputMNClick();
    void animateMNClick();
    void singlemeasuremnClick();
    // Enter in one of the set-point edits (0 volt, 1 current, 2 power).
    void SetpointEnter(int which, bool shift);
    // Enter in a sink edit (0 current, 1 power).
    void SinkEnter(int which);
    void Wheel(int which, int delta);
    void BarChange(int which);            // 0 volt, 1 amp, 2 pow, 3 neg amp, 4 neg pow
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

    TPsuFrontpF *w;
    QLineEdit *m_edits[5] = {};
    Colour m_editTag[3] = {0, 0, 0};     // editing colour of volted, amped, watted
    QScrollBar *m_userBar = nullptr;     // the bar a user's action is moving
    bool m_outputSyncPending = false;    // take the output state from the next poll
    bool m_negCountdownPending = false;  // send the sink set-points once the output state is known
};
