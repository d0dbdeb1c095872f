// The session's reply parsing and arithmetic as plain functions: reply fields
// to numbers, identification to model flags, the State read-back, the poll
// line, energies and the output check. No I/O, no shared state.
#pragma once

#include "core/colours.h"
#include "core/number_text.h"
#include "core/shared_state.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace SessionParse {

// Reply fields to numbers (see core/number_text.h).
using NumberText::ToInt;
using NumberText::ToNumber;

// "%f" (two decimals, ".") and "%.3f".
QString F2(double x);
QString F3(double x);

// reply + ";" split at ";" into exactly n fields (missing ones empty).
QStringList Fields(const QString &reply, int n);

// Raw received bytes to a reply: every LF becomes ";", one trailing ";"
// removed. CR is kept.
QString ReplyText(const QByteArray &bytes);

struct ModelFlags {
    bool isCp = false;
    bool isPscEth = false;
    bool isP150P300 = false;
};
ModelFlags ModelOf(const QString &idn);
bool IsMakerOk(const QString &idn);

// The serial field of an identification (third comma-separated field, see
// the rule for fewer commas), and its number (-1 when not an integer).
QString SerialField(const QString &idn);
std::int32_t SerialNumber(const QString &serialText);

// The user data before its colour mark "B:" (any case; see PudMarkerIndex
// in core/colours.h), all of it when it has none.
QString PudTextOf(const QString &pud);
// The colour word after the first "B:" (see core/colours.h).
using ::PudColourWord;

// Maximum power of a unit without "-CP-".
double MaxPowerRule(bool isPscEth, bool isP150P300, double maxVolt, double maxAmp);

struct Cards {
    int digio = 0, iso = 0, ms = 0;
};
// Slots from the interface list (the reply with ";" appended).
Cards CardsOf(const QString &listWithSemicolon);

struct Limit {
    double value = 0;
    bool on = false;
};
// A limit reply: upper-cased, the value before the first "," (0 when there
// is no "," or it is not a number), on when it holds "ON".
Limit LimitOf(const QString &reply);

// --- Decisions of the session's set-up, from the unit's replies

// A yes-no reply counts as yes only when it is exactly "1".
bool IsYes(const QString &reply);

// Master/slave state of a unit with a master/slave card, from the replies to
// "SYST:INT:MAS:SET STATE?", "...STA UNITS?", "...STA ID?", "...STA ERROR?".
struct MasterSlave {
    bool isMaster = false;
    bool isSlave = false;
    std::int32_t units = -1;   // -1 when not a number
    std::int32_t id = -1;
    std::int32_t error = -1;
    QString logLine;   // state + ";  Units: " + units + "  M/S Error: " + the error reply
};
MasterSlave MasterSlaveOf(const QString &stateReply, const QString &unitsReply, const QString &idReply,
                          const QString &errorReply);

// Sink state bits (1 present, 2 enabled, 4 RSD, 8 interlock, 16 output off)
// from the yes-no replies. A unit without "-CP-" is asked about the rest
// only when the present query says yes; a "-CP-" unit is asked about RSD,
// interlock and output only.
std::int32_t PowerSinkStateOf(const QString &present, const QString &enable, const QString &rsd,
                              const QString &interlock, const QString &output);
std::int32_t NegativeSinkStateOf(const QString &rsd, const QString &interlock, const QString &output);

// The five maxima as the set-up works them out.
struct Maxima {
    double volt = 0, amp = 0, negAmp = 0, pow = 0, negPow = 0;
};
// From the replies to "sour:volt:max?", "sour:curr:max?" and, for "-CP-"
// units, "sour:pow:max?", "sour:pow:neg:max?", "sour:curr:neg:max?" (the
// last three are not asked of other units). Voltage and current default to
// 1.0, the "-CP-" powers and negative current to 0.0; other units get no
// negative maxima and the power of the maximum power rule.
Maxima WorkingMaxima(const ModelFlags &model, const QString &volt, const QString &amp, const QString &pow,
                     const QString &negPow, const QString &negAmp);
// "Max volt:%f Max_Amp:%f Neg_Amp:%f Max_Pow:%f Neg_Pow:%f".
QString MaximaLogLine(const Maxima &m);
// What the windows get: the working maxima, the power set-point at the power
// maximum, and a voltage, current, power maximum or power set-point of
// exactly 0 made 1.0.
struct UnitMaxima {
    double maxVolt = 0, maxAmp = 0, maxPow = 0, negAmpMax = 0, negPowMax = 0, setpointPow = 0;
};
UnitMaxima UnitMaximaOf(const Maxima &m);

// The five limits. The negative ones are asked only of "-CP-" units
// (withNegatives); otherwise they stay 0 and off.
struct Limits {
    Limit volt, amp, negAmp, pow, negPow;
};
Limits LimitsOf(const QString &volt, const QString &amp, const QString &negAmp, const QString &pow,
                const QString &negPow, bool withNegatives);

// The identification colour.
struct IdColourRules {
    bool allowPudColour = true;        // the colour may come from the user data ("B:name")
    bool disableBySerial = false;      // no colour from the serial number
    bool colourGiven = false;          // a colour was given on the command line ...
    Colour colourOption = clDefault;   // ... this one, which wins
};
struct IdColour {
    bool setColour = false;   // false: the colour stays what it was
    Colour colour = clDefault;
    bool active = false;   // the identification bars show the colour
};
// From the user data reply (its "B:" colour word), the serial number (a
// serial colour only above 1, when the user data gave none) and the rules.
IdColour IdentificationColour(const QString &pudReply, std::int32_t serialNo, const IdColourRules &rules);

// Error code of a "syst:err?" reply: integer before the first ",", else 0.
std::int32_t ErrorCodeOf(const QString &reply);

// The program catalogue from "prog:cat?" reply + ";".
QString CatalogOf(const QString &textWithSemicolon);

// State read-back of a "prog:sel:sta?" reply.
struct StateReadBack {
    QString reply;   // the reply with the step part removed
    bool hasStep = false;
    std::int32_t step = 0;    // valid when hasStep
    std::int32_t state = 0;   // 1 STOP, 2 PAUSE, 3 RUN, 0 = no match
};
StateReadBack ReadBack(const QString &reply);

// Eight binary digits, most significant first.
QString Binary8(std::int32_t v);

// The poll line.
QString PollLine(bool pulsating, int phase, int digioSlot, int isoSlot, bool isPscEth, bool isP150P300);

// Fields of a poll reply into a working copy (which keeps the fields that
// the reply does not carry). Returns the number of optional fields parsed.
void ParsePollReply(const QString &reply, int digioSlot, int isoSlot, bool pscInputs, SessionValuesRec &w);

// One poll's arithmetic on the working copy. dtMs is the time since the
// previous poll. Returns false (and changes nothing) when the voltage or the
// current is not a valid reading.
struct PollMath {
    double pow = 0;   // MeasPow
    double res = 0;   // MeasRes
    double absPow = 0;
    double peakPow = 0;
    double current = 0;   // the current used for power, resistance and graph
};
bool ApplyPollMath(SessionValuesRec &w, std::int64_t dtMs, bool currentFilter, double filterA, double filterB,
                   double previousPeak, PollMath &out);

// The displayed output pattern for a poll at tick now.
std::int32_t OutputPattern(std::int64_t now, std::int32_t held, std::int32_t dioOutWanted, std::int32_t blinkMask,
                           bool programRunning);

// Output check.
struct CheckBounds {
    bool resOn = false, powOn = false, voltOn = false, ampOn = false;
    double resMin = 0, resMax = 0, powMin = 0, powMax = 0, voltMin = 0, voltMax = 0, ampMin = 0, ampMax = 0;
};
struct CheckResult {
    double v = 0, a = 0, p = 0, r = 0;
    int failures = 0;
    QString line;
};
// reply: the reply of "meas:volt?;meas:curr?;output 0"; lastRes: resistance
// of the last poll.
CheckResult OutputCheck(const QString &reply, double lastRes, const CheckBounds &b);

// "syst:date yyyy,m,d;syst:time h,n,s" from one reading of the clock.
QString ClockCommand(const QDateTime &now);

}   // namespace SessionParse
