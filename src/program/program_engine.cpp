/*
 * Runs a timed program of curve steps and timing channels on behalf of a host. Each tick reads the
 * host's run clock in seconds. It then derives each timing channel's on/off phase and output bit,
 * and walks the steps, summing their durations to find the step that holds the clock. That step's
 * set-points are applied, and the rest and total times are reported. Changed rows are gathered as
 * ranges and passed to observers at once when the engine is idle, or once when the outermost Busy
 * guard ends. Edits are refused while busy or running, and inserting or deleting a step shifts the
 * current and last-applied step numbers so that they keep pointing at the same rows.
 */
#include "program/program_engine.h"

#include "core/text_formats.h"
#include "program/program_text.h"

#include <algorithm>

namespace {

using ProgramText::clamp32;

// A step with either its V or its A cell unfilled sets nothing when it is reached and blocks
// saving.
constexpr std::uint8_t BlankSetpoint = CurveStep::BlankVolt | CurveStep::BlankAmp;

}   // namespace

// An operation of the engine in progress. Ticks asked for by the host while
// one runs (a nested event loop inside a hook) are skipped, the records are
// not edited, and the grids hear of the changes once, at its end.
class ProgramEngine::Busy
{
public:
    // Guards nest: only the last one to end flushes, so an operation that calls another
    // (restartInternal inside a tick) reports its changes once.
    explicit Busy(ProgramEngine &e) : m_e(e) { ++m_e.m_busy; }
    ~Busy()
    {
        if (--m_e.m_busy == 0)
            m_e.flush();
    }
    // A copy would decrement the counter without having incremented it, so copying is not allowed.
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    ProgramEngine &m_e;
};

ProgramEngine::ProgramEngine(ProgramHost &host) : m_host(host)
{
    m_records.CurveSteps.resize(DesignSteps);
}

const TimingChannel &ProgramEngine::channel(int i) const
{
    // An out-of-range channel number gives the first or the last channel, never an invalid index.
    return m_records.TimingChannels[static_cast<size_t>(std::clamp(i, 1, ProgramRecords::ChannelCount) - 1)];
}

const CurveStep &ProgramEngine::step(int k) const
{
    // A step number outside 1..stepCount() gets a shared default step instead of an invalid index.
    static const CurveStep none;
    if (k < 1 || k > stepCount())
        return none;
    return m_records.CurveSteps[static_cast<size_t>(k - 1)];
}

std::int64_t ProgramEngine::totalDuration() const
{
    return ProgramText::durationSum(m_records.CurveSteps, 1, stepCount());
}

void ProgramEngine::addObserver(ProgramObserver *observer)
{
    // Null pointers and duplicates are ignored, so each observer is told of a change only once.
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void ProgramEngine::removeObserver(ProgramObserver *observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

// ---------------------------------------------------------------------------
// Change tracking

void ProgramEngine::ChangedRows::add(int first, int last)
{
    // take() leaves lo 0 and hi -1. Later ranges widen the held one: rows 3..3 and then 7..7 are
    // reported as 3..7, including the rows in between.
    if (empty()) {
        lo = first;
        hi = last;
    } else {
        lo = std::min(lo, first);
        hi = std::max(hi, last);
    }
}

std::pair<int, int> ProgramEngine::ChangedRows::take()
{
    const std::pair<int, int> rows{lo, hi};
    lo = 0;
    hi = -1;
    return rows;
}

void ProgramEngine::markTiming(int first, int last)
{
    m_timing.add(first, last);
    if (m_busy == 0)
        flush();
}

void ProgramEngine::markTimingStatus(int first, int last)
{
    m_status.add(first, last);
    if (m_busy == 0)
        flush();
}

void ProgramEngine::markCurve(int first, int last)
{
    // Clipped to the existing steps; a range entirely outside them marks nothing.
    first = std::max(first, 1);
    last = std::min(last, stepCount());
    if (last < first)
        return;
    m_curve.add(first, last);
    if (m_busy == 0)
        flush();
}

// Reports in a fixed order: channel settings, then channel status, then curve rows.
void ProgramEngine::flush()
{
    if (!m_timing.empty()) {
        const auto [lo, hi] = m_timing.take();
        for (ProgramObserver *o : m_observers)
            o->timingChanged(lo, hi);
    }
    if (!m_status.empty()) {
        const auto [lo, hi] = m_status.take();
        for (ProgramObserver *o : m_observers)
            o->timingStatusChanged(lo, hi);
    }
    if (!m_curve.empty()) {
        const auto [lo, last] = m_curve.take();
        // Steps may have been deleted between the mark and the flush, so the range is clipped
        // again.
        const int hi = std::min(last, stepCount());
        if (hi >= lo) {
            for (ProgramObserver *o : m_observers)
                o->curveRowsChanged(lo, hi);
        }
    }
}

void ProgramEngine::setCurrentStep(int step)
{
    if (step == m_currentStep)
        return;
    // Rows before the current step are grey and the current one green: the
    // rows between the old and the new one change colour.
    const int lo = std::min(step, m_currentStep);
    // A move from step 2 to step 5 marks rows 2..5, since every row between changes colour.
    const int hi = std::max(step, m_currentStep);
    m_currentStep = step;
    markCurve(lo, hi);
}

void ProgramEngine::setRuntime(int k, RuntimeMark mark)
{
    CurveStep &s = st(k);
    if (s.Runtime != mark) {
        s.Runtime = mark;
        markCurve(k, k);
    }
}

// ---------------------------------------------------------------------------
// The tick

void ProgramEngine::tick()
{
    // A tick that arrives during another operation is dropped, not deferred.
    if (m_busy > 0)
        return;
    Busy busy(*this);
    tickInternal();
}

void ProgramEngine::tickInternal()
{
    // 1. A new second of the clock.
    const std::int64_t t = m_host.runSeconds();
    // Counted advances once per new clock second, not once per tick.
    const bool newSecond = t != m_lastTickSeconds;
    m_lastTickSeconds = t;

    // 2.-4. Timing channels.
    const bool running = m_host.programRunning();
    // While stopped, the host's wanted outputs are shown as they are; while running, the bits are
    // rebuilt from the channels that are on.
    std::int32_t dio = running ? 0 : m_host.dioOutWanted();
    std::int32_t blink = 0;
    for (int i = 1; i <= ProgramRecords::ChannelCount; ++i) {
        TimingChannel &c = ch(i);
        const TimingChannel before = c;
        const std::int32_t bit = 1 << (i - 1);
        // A channel that has counted its Total seconds is Done.
        if (c.Counted < c.Total) {
            if (c.Active) {
                const std::int64_t period = std::int64_t(c.OnTime) + c.OffTime;
                if (period > 0) {
                    // With OnTime 3 and OffTime 2 the period is 5. At t=12 the phase is 2, so the
                    // channel is on with 1 s left; at t=14 the phase is 4, so it is off with 1 s
                    // left. The check below puts phase == OnTime on the on side.
                    std::int64_t phase = t % period;
                    if (phase < 0)
                        phase += period;
                    if (newSecond)
                        ++c.Counted;
                    if (phase <= c.OnTime) {
                        c.Remaining = clamp32(c.OnTime - phase);
                        c.State = TimingChannel::On;
                        if (running)
                            dio |= bit;
                    } else {
                        c.Remaining = clamp32(period - phase);
                        c.State = TimingChannel::Off;
                    }
                } else if (c.OnTime >= 0) {
                    // No period (ON and OFF times add up to 0 or less): the
                    // channel stays on for its whole run time.
                    if (newSecond)
                        ++c.Counted;
                    c.Remaining = c.OnTime;
                    c.State = TimingChannel::On;
                    if (running)
                        dio |= bit;
                } else {
                    c.State = TimingChannel::Disabled;
                }
            } else {
                c.State = TimingChannel::Disabled;
            }
        } else {
            c.State = TimingChannel::Done;
        }
        if (c.Blink > 0)
            blink |= bit;
        // Only a channel whose state, remaining time or count changed is reported.
        if (c.State != before.State || c.Remaining != before.Remaining || c.Counted != before.Counted)
            markTimingStatus(i, i);
    }
    // The wanted outputs are written only while running; the blink mask and the output display are
    // updated on every tick.
    if (running)
        m_host.setDioOutWanted(dio);
    m_host.setBlinkMask(blink);
    m_host.showDigitalOutputs(dio);

    // 5. The grid shows the steps' records as they are (nothing to rewrite).
    // 6. The walk over the steps.
    Walk walk;
    walk.t = t;
    std::int64_t total = 0;
    std::int64_t rest = 0;
    bool restartWanted = false;
    // The walk finds the current step anew; the rows between the old and the
    // new one change colour once the walk is over.
    const int stepBefore = m_currentStep;
    // Set to 0 so that activateStep() can record the step it finds; the old value is restored
    // after the walk to work out the colour change.
    m_currentStep = 0;
    const int n = stepCount();
    // stepCount() is read again on each pass, because activateStep() calls into the host during
    // the walk.
    for (int i = 1; i <= n && i <= stepCount(); ++i) {
        const std::int32_t d = st(i).Duration;
        // walk.cum is the end time of step i.
        walk.cum += d;
        total += d;
        // Past the current step, the rest time is the current step's remaining time (or its full
        // duration when that is 0) plus each later duration. With durations 10, 20 and 30 and
        // t=15, step 2 has 15 s left and the rest is 15 + 30 = 45.
        if (walk.found) {
            setRuntime(i, RuntimeMark::Waiting);
            if (rest == 0)
                rest += st(i - 1).Duration;
            rest += d;
            continue;
        }
        // A step without time is applied at once, once (until it is marked
        // Done). A step with a negative duration (a row not in use) never is.
        if (st(i).Runtime != RuntimeMark::Done && d == 0)
            activateStep(i, walk);
        if (i > stepCount())
            break;
        // While running, each step the walk passes is marked Done; activateStep() then marks the
        // current one Remaining.
        if (running)
            setRuntime(i, RuntimeMark::Done);
        rest = st(i).Remaining;
        if (t < walk.cum) {
            if (d >= 0)
                activateStep(i, walk);
        } else if (i == n && walk.cum > 0 && !m_restarting && m_host.restartAtEnd()) {
            restartWanted = true;
        }
    }
    // Restored so that setCurrentStep() marks the rows between the old and the new step.
    const int stepFound = m_currentStep;
    m_currentStep = stepBefore;
    setCurrentStep(stepFound);
    if (restartWanted)
        restartInternal();

    // 7. The end of the curve.
    if (m_host.runSeconds() > total) {
        m_host.setProgramDone(true);
        m_host.setProgramRunning(false);
    }

    // 8. The output follows the program.
    m_host.setOutputToggle(m_host.programRunning());
    m_host.setOutputWanted(m_host.programRunning());

    // 9. Times.
    m_host.showRestTime(ProgramText::shortDuration(rest));
    m_host.showTotalTime(ProgramText::shortDuration(total));
}

void ProgramEngine::activateStep(int i, Walk &walk)
{
    m_currentStep = i;
    m_host.showActiveLine(i);
    m_host.selectCurveRow(i);
    if (i > stepCount())
        return;

    CurveStep &s = st(i);
    const std::int32_t d = s.Duration;
    walk.found = true;
    // Turns the end time into the start time, so remaining = start + d - t.
    walk.cum -= d;   // the start time of step i
    const std::int32_t remaining = clamp32(std::int64_t(d) + walk.cum - walk.t);
    if (s.Remaining != remaining || s.Runtime != RuntimeMark::Remaining) {
        s.Remaining = remaining;
        s.Runtime = RuntimeMark::Remaining;
        markCurve(i, i);
    }
    const double volt = s.Volt;
    const double amp = s.Amp;
    const bool blank = (s.Blank & BlankSetpoint) != 0;
    // The caption is shown even for a row whose set-points are blank.
    m_host.showStepCaption(ProgramText::stepCaption(volt, amp));

    // A row whose V or A has not been filled in sets nothing.
    if (blank)
        return;
    // A voltage below 0 (a key missing from the file gives -0.001 V) is never
    // sent: the unit gets 0 V.
    m_host.setSetpointVolt(volt < 0.0 ? 0.0 : volt);
    // A negative current goes to the sink set-point and is sent at once; 0 A or more goes to the
    // ordinary current set-point.
    if (amp < 0.0) {
        m_host.setSetpointNegAmp(amp);
        m_host.sendNegSetpoints();
    } else {
        m_host.setSetpointAmp(amp);
    }
    m_host.showStepSetpoints();
    // The set-points are sent only when the step changes; the flag passed is true for steps of 6 s
    // or more.
    if (i != m_lastAppliedStep) {
        m_host.sendSetpoints(d >= 6);
        m_lastAppliedStep = i;
    }
}

// ---------------------------------------------------------------------------
// START/STOP, Restart, Set actual position

void ProgramEngine::startStop()
{
    if (m_busy > 0)
        return;
    {
        Busy busy(*this);
        m_host.setProgramDone(false);
        m_host.showCurvePage();
        m_host.setProgramRunning(!m_host.programRunning());
        m_host.startNewLogFile();
        // Forgets the step sent last, so the step that holds the clock is sent again by the tick
        // below.
        m_lastAppliedStep = -1;
        tickInternal();
        if (m_host.programRunning() && m_host.outputCheck())
            m_host.sendOutputCheck();
        else
            m_host.sendSetpoints(false);
    }
    // Called after the guard has ended, so observers have already heard of the changes.
    m_host.resendAfterDelay();
}

void ProgramEngine::restart()
{
    if (m_busy > 0)
        return;
    Busy busy(*this);
    restartInternal();
}

void ProgramEngine::restartInternal()
{
    // Stops the nested tick from asking for a restart again at the end of the curve.
    m_restarting = true;
    m_host.showCurvePage();
    m_host.resetClock();
    m_lastAppliedStep = -1;
    // -1 marks every row up to the old current step for recolouring (markCurve() clips the range
    // to step 1 and up).
    setCurrentStep(-1);
    for (int k = 1; k <= stepCount(); ++k)
        setRuntime(k, RuntimeMark::Waiting);
    // The channels count their run time from zero again.
    for (TimingChannel &c : m_records.TimingChannels)
        c.Counted = 0;
    markTimingStatus(1, ProgramRecords::ChannelCount);
    m_host.setProgramRunning(true);
    m_host.startNewLogFile();
    tickInternal();
    if (m_host.outputCheck())
        m_host.sendOutputCheck();
    else
        m_host.sendSetpoints(false);
    m_restarting = false;
}

bool ProgramEngine::setActualPosition(int row)
{
    // m_busy is checked again after askSetPosition(), since another operation may have started
    // during that host call.
    if (m_busy > 0 || !m_host.askSetPosition() || m_busy > 0)
        return false;
    Busy busy(*this);
    row = std::clamp(row, 0, stepCount());
    setCurrentStep(row);
    m_host.showActiveLine(row);
    // The sum of the durations before the chosen row becomes the clock value.
    const std::int64_t sum = ProgramText::durationSum(m_records.CurveSteps, 1, row - 1);
    if (row > 0) {
        // The chosen row and every later row are set back to Waiting.
        for (int k = stepCount(); k >= row; --k)
            setRuntime(k, RuntimeMark::Waiting);
    }
    // The session's clock counts whole seconds from 0 in 32 bits.
    m_host.setClock(std::max(0, clamp32(sum)));
    m_host.showRestTime(ProgramText::shortDuration(sum));
    return true;
}

std::optional<QString> ProgramEngine::curveDoubleClick(int k, int column, bool connected, bool shiftHeld)
{
    // The checks run in order (running, not connected, no Shift) and each returns its message;
    // std::nullopt means nothing happens and nothing is shown.
    if (m_host.programRunning())
        return QString::fromLatin1(ProgramText::DisabledWhileRunning);
    if (!connected)
        return QString::fromLatin1(ProgramText::NotConnected);
    if (!shiftHeld)
        return QString::fromLatin1(ProgramText::WhatAboutShift);
    if (column != 1 || k < 1 || k > stepCount())
        return std::nullopt;
    const CurveStep s = st(k);
    if (s.Blank & BlankSetpoint)
        return std::nullopt;
    m_host.setSetpointVolt(s.Volt < 0.0 ? 0.0 : s.Volt);
    // Unlike activateStep(), here 0 A goes to the sink set-point.
    if (s.Amp > 0.0) {
        m_host.setSetpointAmp(s.Amp);
        m_host.sendSetpoints(true);
    } else {
        m_host.setSetpointNegAmp(s.Amp);
        m_host.showNegAmpBar();
        m_host.sendNegSetpoints();
    }
    m_host.showVoltAmpBars();
    return ProgramText::settingText(ProgramText::twoDecimals(s.Volt), ProgramText::twoDecimals(s.Amp));
}

// ---------------------------------------------------------------------------
// Editing

bool ProgramEngine::editable() const
{
    // Edits are refused both during an engine operation and while the program runs.
    return m_busy == 0 && !m_host.programRunning();
}

bool ProgramEngine::setTimingCell(int i, int column, const QString &text)
{
    if (!editable() || i < 1 || i > ProgramRecords::ChannelCount)
        return false;
    TimingChannel &c = ch(i);
    switch (column) {
    case 2:
        c.OnTime = ParseDuration(text);
        break;
    case 3:
        c.OffTime = ParseDuration(text);
        break;
    case 4:
        // Any text other than "Blink" gives -1; below, any text other than "ON" makes the channel
        // inactive.
        c.Blink = text == QLatin1String("Blink") ? 1 : -1;
        break;
    case 5:
        c.Active = text == QLatin1String("ON");
        break;
    case 6:
        c.Total = ParseDuration(text);
        break;
    default:
        return false;
    }
    markTiming(i, i);
    return true;
}

bool ProgramEngine::setCurveCell(int k, int column, const QString &text)
{
    if (!editable() || k < 1 || k > stepCount())
        return false;
    CurveStep &s = st(k);
    switch (column) {
    case 2:
        s.Duration = ParseDuration(text);
        // Clearing the blank bit marks the cell as filled; below, a text that is not a number
        // reads as 0.
        s.Blank &= static_cast<std::uint8_t>(~CurveStep::BlankDuration);
        break;
    case 3:
        s.Volt = ProgramText::readNumber(text).value_or(0.0);
        s.Blank &= static_cast<std::uint8_t>(~CurveStep::BlankVolt);
        break;
    case 4:
        s.Amp = ProgramText::readNumber(text).value_or(0.0);
        s.Blank &= static_cast<std::uint8_t>(~CurveStep::BlankAmp);
        break;
    default:
        return false;
    }
    markCurve(k, k);
    // The total changes with a duration, so it is shown again after every edit.
    m_host.showTotalTime(ProgramText::shortDuration(totalDuration()));
    return true;
}

namespace {

CurveStep emptyStep()
{
    CurveStep s;
    // All three blank bits are set, so the new row sets nothing and blocks saving until V and A
    // are filled in.
    s.Duration = DurationInvalid;   // what an empty duration cell reads as
    s.Blank = CurveStep::BlankDuration | CurveStep::BlankVolt | CurveStep::BlankAmp;
    return s;
}

}   // namespace

bool ProgramEngine::insertStep(int before)
{
    if (!editable() || stepCount() >= ProgramRecords::MaxSteps)
        return false;
    // stepCount() + 1 appends the new step after the last one.
    before = std::clamp(before, 1, stepCount() + 1);
    // Observers are told before and after the insertion, so they can bracket the change to the
    // rows.
    for (ProgramObserver *o : m_observers)
        o->curveAboutToInsert(before);
    m_records.CurveSteps.insert(m_records.CurveSteps.begin() + (before - 1), emptyStep());
    // The current and last-applied step numbers keep pointing at the same rows after the
    // insertion.
    if (m_currentStep >= before)
        ++m_currentStep;
    if (m_lastAppliedStep >= before)
        ++m_lastAppliedStep;
    for (ProgramObserver *o : m_observers)
        o->curveInserted();
    return true;
}

bool ProgramEngine::appendStep()
{
    return insertStep(stepCount() + 1);
}

bool ProgramEngine::deleteStep(int k)
{
    if (!editable() || k < 1 || k > stepCount())
        return false;
    for (ProgramObserver *o : m_observers)
        o->curveAboutToRemove(k);
    m_records.CurveSteps.erase(m_records.CurveSteps.begin() + (k - 1));
    if (m_currentStep > k)
        --m_currentStep;
    if (m_lastAppliedStep > k)
        --m_lastAppliedStep;
    else if (m_lastAppliedStep == k)
        m_lastAppliedStep = -1;
    for (ProgramObserver *o : m_observers)
        o->curveRemoved();
    m_host.showTotalTime(ProgramText::shortDuration(totalDuration()));
    return true;
}

bool ProgramEngine::checkForSave(QString *error) const
{
    for (int k = 1; k <= stepCount(); ++k) {
        const std::uint8_t blank = step(k).Blank;
        // The first blank step stops the check; the message names V when V is blank and A
        // otherwise.
        if (blank & BlankSetpoint) {
            if (error)
                *error = QStringLiteral("\"\" is not a valid floating point value (step %1, column %2)")
                             .arg(k)
                             .arg((blank & CurveStep::BlankVolt) ? QStringLiteral("V") : QStringLiteral("A"));
            return false;
        }
    }
    return true;
}

bool ProgramEngine::replaceProgram(const ProgramRecords &loaded)
{
    if (m_busy > 0)
        return false;
    for (int i = 1; i <= ProgramRecords::ChannelCount; ++i) {
        const TimingChannel &from = loaded.TimingChannels[static_cast<size_t>(i - 1)];
        TimingChannel &to = ch(i);
        // Only a channel's settings are taken over; its count, state and remaining time stay as
        // they were.
        to.OnTime = from.OnTime;
        to.OffTime = from.OffTime;
        to.Blink = from.Blink;
        to.Active = from.Active;
        to.Total = from.Total;
    }
    for (ProgramObserver *o : m_observers)
        o->curveAboutToReset();
    // A loaded program longer than MaxSteps is cut short.
    const size_t n = std::min<size_t>(loaded.CurveSteps.size(), ProgramRecords::MaxSteps);
    std::vector<CurveStep> steps(n);
    for (size_t k = 0; k < n; ++k) {
        CurveStep s;
        // The row at the same index keeps its runtime mark and remaining time; the loaded row
        // supplies only its duration, V and A.
        if (k < m_records.CurveSteps.size()) {
            s.Runtime = m_records.CurveSteps[k].Runtime;
            s.Remaining = m_records.CurveSteps[k].Remaining;
        }
        s.Duration = loaded.CurveSteps[k].Duration;
        s.Volt = loaded.CurveSteps[k].Volt;
        s.Amp = loaded.CurveSteps[k].Amp;
        steps[k] = s;
    }
    m_records.CurveSteps = std::move(steps);
    // A new program: the step that holds the clock is sent at the next tick
    // even when it has the number of the step sent last.
    m_lastAppliedStep = -1;
    for (ProgramObserver *o : m_observers)
        o->curveReset();
    // Channels are reported through the change ranges, while the curve is reported through
    // curveAboutToReset() and curveReset().
    markTiming(1, ProgramRecords::ChannelCount);
    return true;
}
