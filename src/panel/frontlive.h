// The live part of the front panel: displays, statistics and status,
// capabilities of the connected unit, manual control and the I/O groups.
//
// FrontLive binds the handlers of these components and holds their state;
// the main window's methods of these areas (UpdateDisplays,
// ApplyDeviceCapabilities, SendSetpoints, ...) run through it.
#pragma once

#include "core/shared_state.h"
#include "panel/panel_logic.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QLineEdit;
class QScrollBar;
class TPsuFrontpF;

// State of the displays (kept over connections).
extern std::int32_t LastStatRegA;     // register A at the last output-indicator update
extern bool OutputShownOn;            // the output indicator shows the on state
extern bool SeqRunSeen;               // register B bit 0x08 was seen
extern bool StatPaused;               // the statistics are paused (Tag of spointsl)

// Slow change of the set-points (the start values, increments and step).
extern Panel::SlowChange SlowChangeState;

class FrontLive : public QObject
{
    Q_OBJECT
public:
    explicit FrontLive(TPsuFrontpF *window);
    ~FrontLive() override;

    // The live part of the main window (nullptr without a main window).
    static FrontLive *instance();

    // ---- displays ----
    void UpdateDisplays(bool withTexts, int cycleMs);
    void clearstatmnClick();
    void spointslClick();
    void cur_filter_mnClick();
    void psuwebinflClick();
    void psuwebinflDblClick();
    void psuinfostDblClick();
    // The session ended: the output indicator goes back to off.
    void ResetOutputIndicator();

    // ---- capabilities ----
    void ApplyDeviceCapabilities();

    // ---- manual control ----
    void SendSetpoints(bool slow);
    void OutputToggled();
    void OutputMNClick();
    void animateMNClick();
    void singlemeasuremnClick();
    void FormShowManual();
    // Enter in one of the set-point edits (0 volt, 1 current, 2 power).
    void SetpointEnter(int which, bool shift);
    // Enter in a sink edit (0 current, 1 power).
    void SinkEnter(int which);
    void Wheel(int which, int delta);
    void BarChange(int which);    // 0 volt, 1 amp, 2 pow, 3 neg amp, 4 neg pow
    void RunAction(char key);     // Alt+V, A, W, M, N, E

    // ---- I/O ----
    void outsgbItemClick(int i);
    void relaygbItemClick(int i);
    void powersinkgbItemClick(int i);
    void rsdPsCbChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bind();
    void setFont(QWidget *widget, Colour c);
    void setEditColour(QLineEdit *edit, Colour c);
    void setBar(QWidget *bar, const Panel::BarGeometry &g);
    void refreshStatisticsTable();
    void showOutputIndicator(bool on);
    void syncOutputFromUnit(std::int32_t regA);
    QScrollBar *bar(int which) const;
    QLineEdit *edit(int which) const;

    TPsuFrontpF *w;
    QLineEdit *m_edits[5] = {};
    QWidget *m_spointsl = nullptr, *m_sruntime = nullptr, *m_psuwebinfl = nullptr, *m_psustatusl = nullptr,
            *m_psuinfost = nullptr;
    QPointer<QWidget> m_trigb;                 // the trigger button of the device programs, when present
    QHash<const QWidget *, Colour> m_fontShown;  // font colours set by the displays
    QHash<const QWidget *, Colour> m_baseShown;  // background colours of the set-point edits
    QString m_gridFont;                        // font family of the statistics cells
    std::int64_t m_statsShownTick = 0;         // tick of the last statistics shown
    Colour m_editTag[3] = {0, 0, 0};     // editing colour of volted, amped, watted
    QScrollBar *m_userBar = nullptr;     // the bar a user's action is moving
    bool m_outputSyncPending = false;    // take the output state from the next poll
    bool m_negCountdownPending = false;  // send the sink set-points once the output state is known
};
