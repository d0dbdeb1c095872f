// Displays, statistics and status decoding of the main window: the four
// large displays with their load bars, the status label and marks, the
// statistics page, the status line and the output indicator.
#pragma once

#include "core/shared_state.h"
#include "panel/panel_logic.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <optional>

class FrontDevicePrograms;
class FrontManual;
class FrontRecording;
class FrontServices;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;
class TCheckGroup;
class TPanel;

class FrontDisplays : public QObject
{
    Q_OBJECT
public:
    // The widgets of the form it binds.
    struct Widgets {
        QLabel *aliml = nullptr;
        TPanel *ampbarp = nullptr;
        QLineEdit *amped = nullptr;
        QAction *clearstatmn = nullptr;
        QAction *cur_filter_mn = nullptr;
        QAction *disabledoutmn = nullptr;
        QAction *enabledoutmn = nullptr;
        TPanel *outindpan = nullptr;
        TPanel *outpan = nullptr;
        QAction *OutputMN = nullptr;
        TCheckGroup *outsgb = nullptr;
        TPanel *panela = nullptr;
        TPanel *panelv = nullptr;
        QLabel *psuinfost = nullptr;
        QLabel *psustatusl = nullptr;
        QLabel *psuwebinfl = nullptr;
        TPanel *runpan = nullptr;
        QLabel *seqstl = nullptr;
        QAction *ShortDisplayMN = nullptr;
        QLabel *spointsl = nullptr;
        QLabel *sruntime = nullptr;
        QLabel *stata = nullptr;
        QLabel *statp = nullptr;
        QLabel *statr = nullptr;
        QTableWidget *StatSG = nullptr;
        QLabel *statuslabel = nullptr;
        QLabel *statv = nullptr;
        QTabWidget *tabInfo = nullptr;
        QWidget *Tabstatistic = nullptr;
        QPushButton *trigb = nullptr;
        QAction *vatittlemn = nullptr;
        QLabel *vliml = nullptr;
        TPanel *voltbarp = nullptr;
        QLineEdit *volted = nullptr;
        TPanel *wattbarp = nullptr;
        QLineEdit *watted = nullptr;
        QAction *whahmn = nullptr;
        QLabel *wliml = nullptr;
    };

    // Binds the display colours, the statistics table and the labels of the
    // statistics and information pages.
    FrontDisplays(QObject *parent, FrontServices &services, const Widgets &widgets);

    // The areas the displays call, made after them (before the first
    // UpdateDisplays).
    void SetAreas(FrontManual &manual, FrontDevicePrograms &devicePrograms, FrontRecording &recording);

    // Shows the values of the last poll: with texts on FE_MEASUREMENT, the
    // bars, colours and statistics only on FE_POLL_DONE. In this order: the
    // poll taken, the statistics, the display texts, the load bars, the
    // digital inputs, registers A and B, the device error, the status line,
    // the output indicator, the manual area's output state, the recording
    // area's interval and sample (one call), the task bar.
    void UpdateDisplays(bool withTexts, int cycleMs);
    void clearstatmnClick();
    void cur_filter_mnClick();
    void runpanClick();     // graph redraw
    void ShowWebStatus();   // FE_WEB_STATUS: psuwebinfl := Web.WebStatusText
    void spointslClick();   // pause or go on with the statistics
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
    // One poll as the displays show it: the copy of the session's values and
    // what is derived from them (the shown current follows the filter).
    struct Poll {
        SessionValuesRec s;
        double V = 0, A = 0, P = 0, R = 0;
        bool outputOn = false;
        // The resistance display, decided by several steps (statistics,
        // texts, register A's faults, the device error) and set once after
        // the last of them: unset, it keeps what it shows.
        std::optional<Colour> resColour;
        std::optional<QString> resText, resHint;
    };
    // The steps of UpdateDisplays.
    bool takePoll(Poll &p) const;   // false: a value could not be read
    void derive(Poll &p) const;
    void showStatistics(Poll &p, bool withTexts);
    void showTexts(Poll &p);
    void showBars(const Poll &p);
    void showDigitalInputs(const Poll &p);
    void showStatusA(Poll &p);
    void showStatusB(const Poll &p);
    void showDeviceError(Poll &p);
    void showResistance(const Poll &p);
    void showStatusLine(const Poll &p, int cycleMs);
    void updateOutputIndicator(const Poll &p);
    void showTaskbarValues(const Poll &p);

    void bind();
    void setFont(QWidget *widget, Colour c);
    void setEditColour(QLineEdit *edit, Colour c);
    void setBar(QWidget *bar, const Panel::BarGeometry &g);
    // The statistics page; the energy row from the poll being shown.
    void refreshStatisticsTable(const SessionValuesRec &s);
    void showOutputIndicator(bool on);

    FrontServices &m_services;
    const Widgets m_ui;
    FrontManual *m_manual = nullptr;
    FrontDevicePrograms *m_devicePrograms = nullptr;
    FrontRecording *m_recording = nullptr;
    QWidget *m_spointsl = nullptr, *m_sruntime = nullptr, *m_psuwebinfl = nullptr, *m_psustatusl = nullptr,
            *m_psuinfost = nullptr;
    QPointer<QWidget> m_trigb;                    // the trigger button of the device programs, when present
    QHash<const QWidget *, Colour> m_fontShown;   // font colours set by the displays
    QHash<const QWidget *, Colour> m_baseShown;   // background colours of the set-point edits
    std::int64_t m_statsShownTick = 0;            // tick of the last statistics shown

    // Texts and decisions kept with what they were made from: a poll whose
    // inputs are the same takes them again (the widgets are still compared
    // with them before they are set). Doubles are compared bit for bit.
    struct StatusLineInputs {
        std::int32_t regA = 0, regB = 0, watchdog = 0, cycleMs = 0;
        std::uint64_t drawTimeAvg = 0;
        bool operator==(const StatusLineInputs &) const = default;
    };
    std::optional<StatusLineInputs> m_statusLineInputs;
    QString m_statusLineText;
    std::optional<std::pair<std::int32_t, std::int32_t>> m_statusAInputs;   // register A, web indicators
    Panel::StatusA m_statusA;
    std::int32_t m_deviceErrorCode = 0;
    QString m_deviceErrorText;   // DeviceErrorText(m_deviceErrorCode)
};
