// The computer-side program: eight timing channels that switch the wanted
// digital outputs 1A .. 1H, and a curve of up to 999 steps whose voltage and
// current are applied in turn. Both run on the session's program clock
// (seconds); the engine runs on the GUI thread at every measurement while
// the program runs, and once at START/STOP, Restart and every load.
//
// The engine is a plain class. What it reads and writes of the shared state,
// what it shows and what it sends go through ProgramHost, which the main
// window implements (and a test records). The grids follow the records
// through ProgramObserver: a tick reports each changed range once.
#pragma once

#include "program/program_records.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class ProgramHost
{
public:
    virtual ~ProgramHost() = default;

    // ---- shared state ----
    virtual std::int64_t runSeconds() const = 0;   // the window's copy of the program clock
    virtual bool programRunning() const = 0;
    virtual void setProgramRunning(bool running) = 0;
    virtual void setProgramDone(bool done) = 0;
    virtual std::int32_t dioOutWanted() const = 0;
    virtual void setDioOutWanted(std::int32_t pattern) = 0;
    virtual void setBlinkMask(std::int32_t mask) = 0;
    virtual void setOutputWanted(bool on) = 0;
    virtual bool outputCheck() const = 0;    // OutputCheck
    virtual bool restartAtEnd() const = 0;   // tick of prgrestartmn (comm)
    virtual void setSetpointVolt(double volt) = 0;
    virtual void setSetpointAmp(double amp) = 0;
    virtual void setSetpointNegAmp(double amp) = 0;

    // ---- what is sent to the unit ----
    virtual void sendSetpoints(bool slow) { (void)slow; }            // TPsuFrontpF.SendSetpoints(slow)
    virtual void sendNegSetpoints() {}                               // CC_SEND_NEG_SETPOINTS (sent)
    virtual void sendOutputCheck() {}                                // CC_OUTPUT_CHECK (sent)
    virtual void resendAfterDelay() {}                               // Delay(200), then post CC_RESEND
    virtual void resetClock() {}                                     // CC_CLOCK_RESET; the window's copy := 0
    virtual void setClock(std::int32_t seconds) { (void)seconds; }   // CC_CLOCK_SET, lParam seconds
    // The output toggle follows the program; its click handler runs when its
    // state changes (TPsuFrontpF.OutputToggled).
    virtual void setOutputToggle(bool on) { (void)on; }
    virtual void startNewLogFile() {}   // LogFileTime := now

    // ---- what is shown ----
    virtual void showCurvePage() {}                                            // page Tabcurve, focus on vacurvesg
    virtual void showDigitalOutputs(std::int32_t pattern) { (void)pattern; }   // items of outsgb, no click handler
    virtual void showActiveLine(int step) { (void)step; }                      // hint of vacurla, caption of curveposmn
    virtual void selectCurveRow(int step) { (void)step; }                      // current row of vacurvesg
    virtual void showStepCaption(const QString &text) { (void)text; }          // caption of vacurla
    virtual void showStepSetpoints() {
    }   // volted, amped := "%.2f"; voltsb, ampssb, wattsb (negampssb, negwattsb on CP models)
    virtual void showNegAmpBar() {}                                   // negampssb := round(10 x SetpointNegAmp)
    virtual void showVoltAmpBars() {}                                 // voltsb, ampssb := round(10 x set-point)
    virtual void showRestTime(const QString &text) { (void)text; }    // caption of restimel
    virtual void showTotalTime(const QString &text) { (void)text; }   // caption of tottimel

    // ---- questions ----
    // "Do you want to set current line as actual position in the program?",
    // title "Warning - Reset position!", Yes/No. True only for Yes.
    virtual bool askSetPosition() { return false; }
};

class ProgramObserver
{
public:
    virtual ~ProgramObserver() = default;
    // Channels and steps are numbered from 1; ranges are inclusive.
    virtual void timingChanged(int firstChannel, int lastChannel)
    {
        (void)firstChannel;
        (void)lastChannel;
    }
    // Only what the engine's tick changes: state, remaining and counted
    // seconds (the Status and Total columns).
    virtual void timingStatusChanged(int firstChannel, int lastChannel)
    {
        (void)firstChannel;
        (void)lastChannel;
    }
    virtual void curveRowsChanged(int firstStep, int lastStep)
    {
        (void)firstStep;
        (void)lastStep;
    }
    virtual void curveAboutToInsert(int step) { (void)step; }
    virtual void curveInserted() {}
    virtual void curveAboutToRemove(int step) { (void)step; }
    virtual void curveRemoved() {}
    virtual void curveAboutToReset() {}
    virtual void curveReset() {}
};

class ProgramEngine
{
public:
    // Steps of the grid before any program is loaded (its design rows).
    static constexpr int DesignSteps = 5;

    explicit ProgramEngine(ProgramHost &host);
    ProgramEngine(const ProgramEngine &) = delete;
    ProgramEngine &operator=(const ProgramEngine &) = delete;

    // ---- records ----
    const ProgramRecords &records() const { return m_records; }
    const TimingChannel &channel(int i) const;   // 1 .. 8
    const CurveStep &step(int k) const;          // 1 .. stepCount() (an empty step otherwise)
    int stepCount() const { return static_cast<int>(m_records.CurveSteps.size()); }
    int currentStep() const { return m_currentStep; }
    int lastAppliedStep() const { return m_lastAppliedStep; }
    std::int64_t lastTickSeconds() const { return m_lastTickSeconds; }
    // Sum of all step durations (64 bits).
    std::int64_t totalDuration() const;

    // Takes a loaded program: the channels' times, blink, active and total,
    // and the steps (rows that stay keep their Runtime marks). The clock,
    // the running state and the counted seconds stay; the step that holds
    // the clock is sent at the next tick.
    // No tick (the caller runs one). False while a tick is in progress.
    bool replaceProgram(const ProgramRecords &loaded);

    // ---- the program ----
    void tick();
    void startStop();   // menu item statstopmenu
    void restart();     // menu item restartm
    // Menu item setactualmn with the grid's current row (1-based); asks
    // first. True when the position was set.
    bool setActualPosition(int row);
    // Double-click on the curve grid (step, column of the current cell).
    // Returns the status-bar text, nothing when the status stays.
    std::optional<QString> curveDoubleClick(int step, int column, bool connected, bool shiftHeld);

    // ---- editing (the grids) ----
    // Cells and rows are editable only while the program is stopped and no
    // tick is in progress.
    bool editable() const;
    // A finished edit of a timing cell (columns 2 ON, 3 OFF, 4 Blink,
    // 5 Active, 6 Total) or of a curve cell (2 Duration, 3 V, 4 A).
    bool setTimingCell(int channel, int column, const QString &text);
    bool setCurveCell(int step, int column, const QString &text);
    // An empty row above row `before` (1 .. stepCount() + 1), at the end, or
    // the row removed. The records move with the rows.
    bool insertStep(int before);
    bool appendStep();
    bool deleteStep(int step);
    // Before a save: every V and A cell holds a number. Otherwise false with
    // the invalid-number message.
    bool checkForSave(QString *error = nullptr) const;

    void addObserver(ProgramObserver *observer);
    void removeObserver(ProgramObserver *observer);

private:
    struct Walk {
        bool found = false;
        std::int64_t cum = 0;
        std::int64_t t = 0;
    };
    class Busy;

    void tickInternal();
    void restartInternal();
    void activateStep(int i, Walk &walk);
    void setCurrentStep(int step);
    void setRuntime(int k, RuntimeMark mark);
    void markTiming(int first, int last);
    void markTimingStatus(int first, int last);
    void markCurve(int first, int last);
    void flush();
    TimingChannel &ch(int i) { return m_records.TimingChannels[static_cast<size_t>(i - 1)]; }
    CurveStep &st(int k) { return m_records.CurveSteps[static_cast<size_t>(k - 1)]; }

    ProgramHost &m_host;
    ProgramRecords m_records;
    int m_currentStep = 0;
    int m_lastAppliedStep = 0;
    std::int64_t m_lastTickSeconds = 0;
    int m_busy = 0;   // an operation of the engine is in progress
    bool m_restarting = false;
    // Rows changed since the observers last heard (inclusive; empty when
    // hi < lo).
    struct ChangedRows {
        int lo = 0;
        int hi = -1;
        void add(int first, int last);
        bool empty() const { return hi < lo; }
        // The rows, and the range empty again.
        std::pair<int, int> take();
    };
    ChangedRows m_timing;   // whole rows of the timing grid
    ChangedRows m_status;   // Status and Total columns only
    ChangedRows m_curve;
    std::vector<ProgramObserver *> m_observers;
};
