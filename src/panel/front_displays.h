// Displays, statistics and status decoding of the main window: the four
// large displays with their load bars, the status label and marks, the
// statistics page, the status line and the output indicator.
#pragma once

#include "core/shared_state.h"
#include "panel/panel_logic.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QLineEdit;
class TPsuFrontpF;

class FrontDisplays : public QObject
{
    Q_OBJECT
public:
    // Binds the display colours, the statistics table and the labels of the
    // statistics and information pages.
    explicit FrontDisplays(TPsuFrontpF *window);

    // Shows the values of the last poll: with texts on FE_MEASUREMENT, the
    // bars, colours and statistics only on FE_POLL_DONE.
    void UpdateDisplays(bool withTexts, int cycleMs);
    void clearstatmnClick();
    void cur_filter_mnClick();
    void runpanClick();                   // graph redraw
    void ShowWebStatus();                 // FE_WEB_STATUS: psuwebinfl := Web.WebStatusText
    void spointslClick();                 // pause or go on with the statistics
    void psuwebinflClick();
    void psuwebinflDblClick();
    void psuinfostDblClick();
    // The session ended: the output indicator goes back to off.
    void ResetOutputIndicator();

    // The cycle time of the last shown poll (FE_POLL_DONE shows it again).
    int LastCycleMs = 0;
    // Register A at the last output-indicator update.
    std::int32_t LastStatRegA = 0;
    // The output indicator shows the on state.
    bool OutputShownOn = false;
    // Register B's program-running bit was seen.
    bool SeqRunSeen = false;
    // The statistics are paused (the Tag of spointsl).
    bool StatPaused = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bind();
    void setFont(QWidget *widget, Colour c);
    void setEditColour(QLineEdit *edit, Colour c);
    void setBar(QWidget *bar, const Panel::BarGeometry &g);
    // The statistics page; the energy row from the poll being shown.
    void refreshStatisticsTable(const SessionValuesRec &s);
    void showOutputIndicator(bool on);

    TPsuFrontpF *w;
    QWidget *m_spointsl = nullptr, *m_sruntime = nullptr, *m_psuwebinfl = nullptr, *m_psustatusl = nullptr,
            *m_psuinfost = nullptr;
    QPointer<QWidget> m_trigb;                   // the trigger button of the device programs, when present
    QHash<const QWidget *, Colour> m_fontShown;  // font colours set by the displays
    QHash<const QWidget *, Colour> m_baseShown;  // background colours of the set-point edits
    std::int64_t m_statsShownTick = 0;           // tick of the last statistics shown
};
