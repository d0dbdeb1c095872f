// Front-panel rules that need no widget: status decoding, display texts,
// load bars, statistics, the information text, set-point limits and the
// slow change of the set-points. The main window applies their results.
#pragma once

#include "core/rounding.h"
#include "core/shared_state.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace Panel {

// ---------------------------------------------------------------------------
// Status registers
// ---------------------------------------------------------------------------
constexpr Colour DisplayColour = 0xFF0080;   // normal font of the displays, bars
constexpr Colour Yellow = 0x00FFFF;
constexpr Colour Red = 0x0000FF;
constexpr Colour Green = 0x008000;
constexpr Colour Grey = 0x808080;
constexpr Colour OutputOnColour = 0x00FF00;

constexpr std::int32_t RegAOutputOn = 0x2000;
constexpr std::int32_t RegBProgramRunning = 0x08;
constexpr std::int32_t RegBWaitTrigger = 0x10;

struct StatusA {
    bool voltReg = false, ampReg = false, powReg = false;   // CV, CC, CP: bar and edit yellow
    bool voltRed = false, ampRed = false, powRed = false;   // display fonts red
    QString statusText;                                     // text of the status label
    QString faultText;                                      // empty when no fault bit is set
    bool outputOn = false;
};

// Decodes status register A; webIndicators (the web status page's flags)
// adds "IntERR! " when its SYSERR bit (1) is set. While they are unknown
// (-1: the page had no indicators block) nothing is added.
StatusA DecodeStatusA(std::int32_t regA, std::int32_t webIndicators);

struct StatusB {
    bool triggerShown = false;
    QString mark;   // "»", "►" or "■"
    Colour markColour = Grey;
};
StatusB DecodeStatusB(std::int32_t regB);

// Text of the resistance display for a device error code (0 = none: empty).
QString DeviceErrorText(std::int32_t code);

// The diagnostic status line.
QString StatusLineText(std::int32_t regA, std::int32_t regB, std::int32_t watchdog, std::int32_t cycleMs,
                       double drawTimeAvg);

// ---------------------------------------------------------------------------
// Values and display texts
// ---------------------------------------------------------------------------
// Resistance of one sample (Ohm), 0 when there is none; outputOn per register A.
double ResistanceOf(double volt, double amp, double pow, double maxPow, bool outputOn);

struct DisplayTexts {
    QString volt, amp, pow, res;
};
DisplayTexts FormatDisplays(double volt, double amp, double pow, double resLast, bool lessDigits, double maxVolt,
                            double maxAmp);

QString ResistanceHint(double resLast, double res);

// Application title while the values are shown in the task bar.
QString TaskbarTitle(double pow, double volt, double amp);

// ---------------------------------------------------------------------------
// Load bars (width and left edge in pixels; keep = leave the bar as it is)
//
// Widths, ranges and positions come from the unit's values, which may be
// anything a reply holds (1e9 V, a negative or infinite maximum). They are
// limited in floating point before they become ints, so that no conversion
// and no sum after it leaves int's range.
// ---------------------------------------------------------------------------
constexpr int BarPixelLimit = 100000;         // wider than any screen
constexpr int BarPositionLimit = 100000000;   // 1e7 V or A, 1e8 W on a set-point bar

// A scroll-bar position or range end: rounded (halves to even) within
// +-BarPositionLimit; not a number gives 0.
int BarPosition(double x);
// The maximum of a bar that starts at 0: as BarPosition, never below 0.
int BarMaximum(double x);

struct BarGeometry {
    bool keep = false;
    bool moveLeft = false;   // left edge given
    int left = 0;
    int width = 0;
};
BarGeometry VoltBar(double volt, double maxVolt);
// A bar either side of zero: a positive value grows from the left edge (6),
// a negative one back from the right edge (215); zero keeps the bar. clamped
// keeps width and left edge within 1..208.
BarGeometry EitherSideOfZeroBar(double value, double maximum, bool clamped);
BarGeometry AmpBar(double amp, double maxAmp);   // not clamped
BarGeometry PowBar(double pow, double maxPow);   // clamped

// ---------------------------------------------------------------------------
// Statistics (the shared Stat* values; the log file's interval is LogInterval)
// ---------------------------------------------------------------------------
void StatisticsClearValues(std::int64_t tick);   // sums, extremes, count, start tick
// One sample: count, extremes and sums. Returns whether the resistance was valid.
bool StatisticsAdd(double volt, double amp, double pow, double res);

struct StatRow {
    QString min, mean, max, pkpk;
    bool hasMean = false;
};
// Rows 1..4 of the table: voltage, current, resistance, power.
StatRow StatisticsRow(int row);
// Font colour of the cells of a row (1 voltage .. 5 energy) as the settings
// and the theme have them now; clDefault for the headings.
Colour StatisticsRowColour(int row);
struct EnergyRow {
    QString heading, neg, net, pos;
};
EnergyRow EnergyRowTexts(bool ampHours, double whPos, double whNeg, double ahPos, double ahNeg);

// ---------------------------------------------------------------------------
// Capabilities and information
// ---------------------------------------------------------------------------
// The unit's sink maxima as the negative numbers the rules work with.
double SinkMax(double reported);

// General number text: up to 15 significant digits, no trailing zeros, '.'.
QString GeneralNumber(double x);

struct BarRanges {
    int voltMax = 0, ampMax = 0;
    int powMax = 0;                     // -CP- only
    int negAmpMin = 0, negPowMin = 0;   // -CP- only
};
BarRanges ComputeBarRanges(bool cpModel, double maxVolt, double maxAmp, double maxPow, double negAmpMax,
                           double negPowMax);

struct InfoInputs {
    bool cpModel = false, master = false, slave = false;
    int msUnits = 0, msId = 0;
    QString idn, pud, interfaces, host;
    double maxVolt = 0, maxAmp = 0, maxPow = 0, negAmpMax = 0, negPowMax = 0;
    double limVolt = 0, limAmp = 0, limNegAmp = 0, limPow = 0, limNegPow = 0;
    bool limVoltOn = false, limAmpOn = false, limNegAmpOn = false, limPowOn = false, limNegPowOn = false;
};
QString InfoText(const InfoInputs &in);

struct LimitMarks {
    bool voltVisible = false, ampVisible = false, powVisible = false;
    QString ampCaption, powCaption;
    QString voltHint, ampHint, powHint;   // powHint empty: leave as it is
};
LimitMarks ComputeLimitMarks(const InfoInputs &in);

struct SinkDefaults {
    double pow = 0, negAmp = 0, negPow = 0;
};
SinkDefaults DefaultSinkSetpoints(double defaultWatt, double defNegAmp, double defNegWatt, double maxPow,
                                  double negPowMax);

// ---------------------------------------------------------------------------
// Set-point entry
// ---------------------------------------------------------------------------
// A finite number in C notation ("," is taken as "."), or nothing.
std::optional<double> ParseNumber(const QString &text);
// The message for a text that is not a number.
QString InvalidFloatMessage(const QString &text);
// A value above 1.1 x maximum becomes the maximum.
double LimitToMax(double value, double maximum);
// A sink value: positive entries become negative; below 1.1 x the (negative)
// sink maximum it becomes that maximum.
double LimitSink(double value, double sinkMaxReported);

// ---------------------------------------------------------------------------
// Slow change of the set-points: 50 steps of 2 %
// ---------------------------------------------------------------------------
struct Triple {
    double volt = 0, amp = 0, pow = 0;
};

class SlowChange
{
public:
    static constexpr int Steps = 50;
    // Whether the start values are known (a send happened).
    bool hasStart() const { return m_hasStart; }
    bool active() const { return m_active; }
    int step() const { return m_step; }
    const Triple &start() const { return m_start; }
    const Triple &increment() const { return m_inc; }
    // A direct send: the set-points become the new start, no increments.
    void directSend(const Triple &sent);
    // Starts a change to target when idle and a value differs by more than
    // 0.0001 from the start; returns whether a change runs afterwards.
    bool begin(const Triple &target);
    // The next step's set-points; ends the change at step 50.
    Triple next();
    // The change was given up by the user: jump to step 49 so that next() ends it.
    void jumpToEnd() { m_step = Steps - 1; }
    // The end of a step (after the bars quantised the values): at step 50
    // the values reached become the start.
    void finishStep(const Triple &reached);

private:
    bool m_hasStart = false;
    bool m_active = false;
    int m_step = 0;
    Triple m_start, m_inc;
};

}   // namespace Panel
