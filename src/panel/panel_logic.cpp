/*
 * Turns the power supply's raw readings into panel content. Status registers become flags and
 * texts; volt, amp and power become display strings, bar positions and bar geometry; limits become
 * info texts and limit marks. Typed setpoints are parsed and bounded, and SlowChange spreads a
 * setpoint change over equal steps. The statistics functions share the global Stats record:
 * StatisticsClearValues must run before the first StatisticsAdd so that the min and max sentinels
 * are in place, and StatisticsRow reads what the adds built up.
 */
#include "panel/panel_logic.h"

#include "core/rounding.h"
#include "core/text_formats.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace Panel {

namespace {

// Formats x with a fixed number of decimals and pads it on the left with spaces up to width. A
// longer text is never cut, so Fixed(1234.5, 2, 5) gives "1234.50".
QString Fixed(double x, int decimals, int width = 0)
{
    QString t = QString::number(x, 'f', decimals);
    if (t.size() < width)
        t.prepend(QString(width - t.size(), QLatin1Char(' ')));
    return t;
}

}   // namespace

// ---------------------------------------------------------------------------
StatusA DecodeStatusA(std::int32_t regA, std::int32_t webIndicators)
{
    StatusA s;
    // The register is read as unsigned so that a negative value still tests each bit. Bits 0x01 to
    // 0x20 map one to one onto the regulation and red flags.
    const std::uint32_t a = static_cast<std::uint32_t>(regA);
    s.voltReg = a & 0x01;
    s.ampReg = a & 0x02;
    s.powReg = a & 0x04;
    s.voltRed = a & 0x08;
    s.ampRed = a & 0x10;
    s.powRed = a & 0x20;
    // Each flag bit appends its own word with a leading space, so 0x4040 gives " DCF Lock".
    if (a & 0x40)
        s.statusText += QLatin1String(" DCF");
    if (a & 0x80)
        s.statusText += QLatin1String(" 1");
    if (a & 0x200)
        s.statusText += QLatin1String(" 5");
    if (a & 0x4000)
        s.statusText += QLatin1String(" Lock");
    if (a & 0x8000)
        s.statusText += QLatin1String(" 32");
    // The highest set fault bit wins.
    static const struct {
        std::uint32_t bit;
        const char *text;
    } faults[] = {
        {0x100, "OverTemp"}, {0x200, "PS Over"}, {0x400, "AC Fail"}, {0x800, "Int.Lock"}, {0x1000, " RSD"},
    };
    // The table runs in rising bit order and each match overwrites faultText, so with 0x100 and
    // 0x800 both set the text is "Int.Lock".
    for (const auto &f : faults)
        if (a & f.bit)
            s.faultText = QString::fromLatin1(f.text);
    // Below 0 the indicators are unknown (a page without the indicators
    // block): that is no interlock error.
    if (webIndicators >= 0 && (webIndicators & 1))
        s.statusText.prepend(QLatin1String("IntERR! "));
    s.outputOn = a & RegAOutputOn;
    return s;
}

StatusB DecodeStatusB(std::int32_t regB)
{
    StatusB s;
    // The wait-trigger bit is tested first, so it hides the running mark when both bits are set;
    // with neither bit set the grey stop mark is shown.
    if (regB & RegBWaitTrigger) {
        s.triggerShown = true;
        s.mark = QStringLiteral("»");
        s.markColour = Red;
    } else if (regB & RegBProgramRunning) {
        s.mark = QStringLiteral("►");
        s.markColour = Green;
    } else {
        s.mark = QStringLiteral("■");
        s.markColour = Grey;
    }
    return s;
}

QString DeviceErrorText(std::int32_t code)
{
    if (code == 0)
        return {};
    // -222 has its own text; any other nonzero code becomes "ERR" followed by the number with its
    // sign, so -100 gives "ERR-100".
    if (code == -222)
        return QStringLiteral("Limit! ");
    return QLatin1String("ERR") + QString::number(code);
}

QString StatusLineText(std::int32_t regA, std::int32_t regB, std::int32_t watchdog, std::int32_t cycleMs,
                       double drawTimeAvg)
{
    // Built in one buffer (the main window asks for it on every poll that
    // changed one of its inputs); the draw time keeps QString::number's
    // rounding.
    char buf[64];
    // The longest content is 8 + 1 + 8 hex digits, the 7-character " HEX;  " and two 11-character
    // integers with their spaces, 48 characters in all, so the writes below stay inside the
    // 64-byte buffer.
    char *p = buf;
    char *const end = buf + sizeof buf;
    // Writes v in lower-case hex with to_chars and then upper-cases the letters in place, so 0x1a2
    // gives "1A2"; a negative register cast to unsigned gives eight digits.
    auto hex = [&p, end](std::uint32_t v) {
        char *const first = p;
        p = std::to_chars(p, end, v, 16).ptr;
        for (char *c = first; c != p; ++c)
            if (*c >= 'a' && *c <= 'f')
                *c = static_cast<char>(*c - 'a' + 'A');
    };
    // Right-aligns v in width characters; a longer number is written whole, so the columns shift
    // rather than lose digits.
    auto padded = [&p](std::int32_t v, int width) {
        char digits[16];
        const char *const last = std::to_chars(digits, digits + sizeof digits, v).ptr;
        for (int n = static_cast<int>(last - digits); n < width; ++n)
            *p++ = ' ';
        p = std::copy(static_cast<const char *>(digits), last, p);
    };
    auto text = [&p](const char *t) {
        while (*t)
            *p++ = *t++;
    };
    // Example: regA 0x41, regB 0, watchdog 12, cycle 100 and draw time 3.456 give "41 0 HEX;    12
    // 100  3.46 ms ".
    hex(static_cast<std::uint32_t>(regA));
    *p++ = ' ';
    hex(static_cast<std::uint32_t>(regB));
    text(" HEX;  ");
    padded(watchdog, 4);
    *p++ = ' ';
    padded(cycleMs, 4);
    *p++ = ' ';
    const QString draw = Fixed(drawTimeAvg, 2, 5);
    QString out;
    out.reserve(static_cast<qsizetype>(p - buf) + draw.size() + 4);
    out.append(QLatin1String(buf, static_cast<qsizetype>(p - buf)));
    out.append(draw);
    out.append(QLatin1String(" ms "));
    return out;
}

// ---------------------------------------------------------------------------
double ResistanceOf(double volt, double amp, double pow, double maxPow, bool outputOn)
{
    // Units above 3500 W need more than 20 W, smaller ones more than 2 W, and the current must
    // exceed 0.1 A in size; otherwise R stays 0. Example: maxPow 5000 with 48 V, 2 A and 96 W
    // gives 24.
    const double powThreshold = maxPow > 3500.0 ? 20.0 : 2.0;
    double r = 0.0;
    if (std::fabs(amp) > 0.1 && std::fabs(pow) > powThreshold)
        r = std::fabs(volt / amp);
    // With the output off, R is forced to 0 unless the current is -0.5 A or lower, so a reading at
    // that current keeps its resistance.
    if (!outputOn && !(amp <= -0.5))
        r = 0.0;
    return r;
}

DisplayTexts FormatDisplays(double volt, double amp, double pow, double resLast, bool lessDigits, double maxVolt,
                            double maxAmp)
{
    DisplayTexts t;
    // Short mode picks the decimals from the unit's range: above 100 V the volt text gets one
    // decimal, above 45 A the amp text gets one, and otherwise each gets two.
    if (lessDigits) {
        t.volt = Fixed(volt, maxVolt > 100 ? 1 : 2) + QLatin1Char('V');
        t.amp = Fixed(amp, maxAmp > 45 ? 1 : 2) + QLatin1Char('A');
        t.res = Fixed(resLast, 2) + QStringLiteral("Ω");
    } else {
        t.volt = FormatEng(volt) + QLatin1Char('V');
        t.amp = FormatEng(amp) + QLatin1Char('A');
        t.res = FormatEng(resLast) + QStringLiteral("Ω");
    }
    // Above 3999 W in size, power is shown in kW in both modes: 4500 gives "  4.50kW", padded to
    // six characters.
    if (std::fabs(pow) > 3999.0)
        t.pow = Fixed(pow * 0.001, 2, 6) + QLatin1String("kW");
    else if (lessDigits)
        t.pow = Fixed(pow, 2, 6) + QLatin1Char('W');
    else
        t.pow = FormatEng(pow) + QLatin1Char('W');
    return t;
}

QString ResistanceHint(double resLast, double res)
{
    return QStringLiteral("Old R and R ... ") + Fixed(resLast, 6) + QStringLiteral(" Ω   R ") + Fixed(res, 6)
           + QStringLiteral(" Ω");
}

QString TaskbarTitle(double pow, double volt, double amp)
{
    const QString va = QLatin1Char(' ') + Fixed(volt, 1) + QLatin1String("V ") + Fixed(amp, 1) + QLatin1Char('A');
    // The kW switch here is at more than 1000 W, not 3999 as in the display. 1500 W, 48 V and 31 A
    // give "1.5kW 48.0V 31.0A", while exactly 1000 W stays in W.
    if (std::fabs(pow) > 1000.0)
        return Fixed(pow * 0.001, 1) + QLatin1String("kW") + va;
    return Fixed(pow, 1) + QLatin1Char('W') + va;
}

// ---------------------------------------------------------------------------
int BarPosition(double x)
{
    // NaN is caught first because clamp would pass it on unchanged to RoundEven; other values are
    // limited to plus or minus BarPositionLimit before rounding.
    if (std::isnan(x))
        return 0;
    return RoundEven(std::clamp(x, -double(BarPositionLimit), double(BarPositionLimit)));
}

int BarMaximum(double x)
{
    // A negative position becomes 0, so a maximum never falls below the bar's start.
    return std::max(0, BarPosition(x));
}

namespace {
// The value as pixels of the 207 px scale of a bar, within +-BarPixelLimit. A
// maximum counts by its size (a unit reporting -5 V means 5 V); a maximum of 0
// gives the limit, one that is not a number gives NaN.
double ScalePixels(double value, double maximum)
{
    // Example: 12 V on a 48 V unit gives 12 / 48 * 207 = 51.75 px.
    const double px = value / std::fabs(maximum) * 207.0;
    if (std::isnan(px))
        return px;
    return std::clamp(px, -double(BarPixelLimit), double(BarPixelLimit));
}
}   // namespace

BarGeometry VoltBar(double volt, double maxVolt)
{
    BarGeometry g;
    // A zero voltage returns before any scaling, so 0 / 0 with a zero maximum never reaches the
    // width.
    if (volt == 0.0)
        return g;   // empty
    const double px = ScalePixels(volt, maxVolt);
    // A negative voltage gives a width of zero or less: drawn empty.
    g.width = std::isnan(px) ? 0 : std::max(0, RoundEven(px) + 1);
    return g;
}

BarGeometry EitherSideOfZeroBar(double value, double maximum, bool clamped)
{
    BarGeometry g;
    // Written as two comparisons so that NaN, which fails both, is treated like zero.
    if (!(value > 0) && !(value < 0)) {
        g.keep = true;   // zero (or not a number): the bar stays as it is
        return g;
    }
    const double px = ScalePixels(std::fabs(value), maximum);
    if (std::isnan(px)) {
        g.keep = true;   // no usable maximum
        return g;
    }
    // The width grows with the magnitude: from the left edge for a positive
    // value, back from the right edge for a negative one.
    g.moveLeft = true;
    // Example: -12 A on a 48 A scale gives 51.75 px, width 53 and left 215 - 53 = 162, so the bar
    // ends at 215; +12 A gives the same width at left 6.
    g.width = RoundEven(px) + 1;
    // Only the clamped form keeps width and left within 1..208; without it the width is bounded
    // only by BarPixelLimit.
    if (clamped)
        g.width = std::clamp(g.width, 1, 208);
    if (value > 0)
        g.left = 6;
    else
        g.left = clamped ? std::clamp(215 - g.width, 1, 208) : 215 - g.width;
    return g;
}

BarGeometry AmpBar(double amp, double maxAmp)
{
    // Current bars skip the 1..208 clamps, while PowBar below applies them.
    return EitherSideOfZeroBar(amp, maxAmp, false);
}

BarGeometry PowBar(double pow, double maxPow)
{
    return EitherSideOfZeroBar(pow, maxPow, true);
}

// ---------------------------------------------------------------------------
void StatisticsClearValues(std::int64_t tick)
{
    // Max starts at -1e14 and min at 1e14 so that the first sample replaces both; StatStartTick
    // records the tick passed in.
    Stats->StatVSum = Stats->StatASum = Stats->StatWSum = Stats->StatRSum = 0.0;
    Stats->StatVMax = Stats->StatAMax = Stats->StatWMax = Stats->StatRMax = -1.0e14;
    Stats->StatVMin = Stats->StatAMin = Stats->StatWMin = Stats->StatRMin = 1.0e14;
    Stats->StatCount = 0;
    Stats->StatStartTick = tick;
}

namespace {
void Take(double v, double &mx, double &mn, double &sum)
{
    if (mx < v)
        mx = v;
    if (mn > v)
        mn = v;
    sum += v;
}
}   // namespace

bool StatisticsAdd(double volt, double amp, double pow, double res)
{
    // The count rises on every call, even when the resistance is rejected, so the means divide by
    // all samples.
    Stats->StatCount += 1;
    bool valid = false;
    if (res > 0.0001) {
        if (Stats->StatRMax < res)
            Stats->StatRMax = res;
        if (Stats->StatRMin > res)
            Stats->StatRMin = res;
        Stats->StatRSum += res;
        Stats->StatRLast = res;
        valid = true;
    } else {
        // A resistance of 0.0001 or less adds the last valid R to the sum only and leaves min and
        // max alone.
        Stats->StatRSum += Stats->StatRLast;
    }
    Take(volt, Stats->StatVMax, Stats->StatVMin, Stats->StatVSum);
    Take(amp, Stats->StatAMax, Stats->StatAMin, Stats->StatASum);
    Take(pow, Stats->StatWMax, Stats->StatWMin, Stats->StatWSum);
    return valid;
}

StatRow StatisticsRow(int row)
{
    double mn = 0, mx = 0, sum = 0;
    // Rows 1, 2 and 3 are volt, amp and resistance; any other row, 4 included, reads power.
    switch (row) {
    case 1:
        mn = Stats->StatVMin;
        mx = Stats->StatVMax;
        sum = Stats->StatVSum;
        break;
    case 2:
        mn = Stats->StatAMin;
        mx = Stats->StatAMax;
        sum = Stats->StatASum;
        break;
    case 3:
        mn = Stats->StatRMin;
        mx = Stats->StatRMax;
        sum = Stats->StatRSum;
        break;
    default:
        mn = Stats->StatWMin;
        mx = Stats->StatWMax;
        sum = Stats->StatWSum;
        break;
    }
    StatRow r;
    // A sum of exactly 0 or a count of 0 leaves the mean out. Min, max and peak-to-peak are always
    // formatted, so before any sample they show the sentinels 1e14, -1e14 and -2e14.
    if (Stats->StatCount > 0 && sum != 0.0) {
        r.hasMean = true;
        r.mean = FormatEng(sum / static_cast<double>(Stats->StatCount)) + QLatin1Char(' ');
    }
    r.min = FormatEng(mn) + QLatin1Char(' ');
    r.max = FormatEng(mx) + QLatin1Char(' ');
    r.pkpk = FormatEng(mx - mn) + QLatin1Char(' ');
    return r;
}

Colour StatisticsRowColour(int row)
{
    // Row 5 is the energy row; rows outside 1..5 get clDefault.
    switch (row) {
    case 1:
        return Colours.ColourVolt;
    case 2:
        return Colours.ColourAmp;
    case 3:
        return Colours.ColourOhm;
    case 4:
        return Colours.ColourWatt;
    case 5:
        return Colours.ColourEnergy;
    default:
        return clDefault;
    }
}

EnergyRow EnergyRowTexts(bool ampHours, double whPos, double whNeg, double ahPos, double ahNeg)
{
    EnergyRow e;
    const double pos = ampHours ? ahPos : whPos;
    const double neg = ampHours ? ahNeg : whNeg;
    e.heading = ampHours ? QStringLiteral("Energy Ah") : QStringLiteral("Energy Wh");
    e.neg = FormatEng(neg) + QLatin1Char(' ');
    e.pos = FormatEng(pos) + QLatin1Char(' ');
    // Net is pos + neg with neg added as passed in, so pos 10 and neg -3 give a net of 7.
    e.net = FormatEng(pos + neg) + QLatin1Char(' ');
    return e;
}

// ---------------------------------------------------------------------------
double SinkMax(double reported)
{
    // The sign of the reported value is dropped: 5 and -5 both give -5.
    return -std::fabs(reported);
}

QString GeneralNumber(double x)
{
    // -0.0 compares equal to 0.0, so both zeros print as "0"; other values use up to 15
    // significant digits, so 12.5 gives "12.5".
    if (x == 0.0)
        return QStringLiteral("0");
    return QString::number(x, 'g', 15);
}

BarRanges ComputeBarRanges(bool cpModel, double maxVolt, double maxAmp, double maxPow, double negAmpMax,
                           double negPowMax)
{
    BarRanges r;
    // Positive bars start at 0 and never get a maximum below it; the sink
    // bars end at 0 and never get a minimum above it.
    if (cpModel) {
        // CP models scale volt and amp by 10.1 and power by 1.019. For example, negAmpMax 40 gives
        // SinkMax -40 and a minimum of BarPosition(-404).
        r.negPowMin = std::min(0, BarPosition(1.019 * SinkMax(negPowMax)));
        r.negAmpMin = std::min(0, BarPosition(10.1 * SinkMax(negAmpMax)));
        r.powMax = BarMaximum(1.019 * maxPow);
        r.voltMax = BarMaximum(10.1 * maxVolt);
        r.ampMax = BarMaximum(10.1 * maxAmp);
    } else {
        // Other models use a factor of 10 with no margin, so 80 V gives 800, and leave the power
        // and sink fields at their defaults.
        r.voltMax = BarMaximum(10.0 * maxVolt);
        r.ampMax = BarMaximum(10.0 * maxAmp);
    }
    return r;
}

namespace {
QString OnOff(bool on)
{
    return on ? QStringLiteral("ON") : QStringLiteral("OFF");
}
}   // namespace

QString InfoText(const InfoInputs &in)
{
    QString t;
    // Slave is tested before master, so a unit flagged as both is reported as a slave.
    if (in.slave)
        t = QLatin1String("Slave PSU of ") + QString::number(in.msUnits) + QLatin1String(" units, ID ")
            + QString::number(in.msId);
    else if (in.master)
        t = QLatin1String("Master PSU of ") + QString::number(in.msUnits) + QLatin1String(" units, ID ")
            + QString::number(in.msId);
    else
        t = QStringLiteral("Single PSU");
    t += QLatin1Char('\n') + in.idn + QLatin1Char('\n') + in.pud + QLatin1String("\n\n");
    t += QLatin1String("Max. Voltage:  ") + Fixed(in.maxVolt, 2, 8) + QLatin1String(" V\nMax. Current:  ")
         + Fixed(in.maxAmp, 2, 8) + QLatin1String(" A");
    t += QLatin1String("\nSink Current:  ") + Fixed(in.negAmpMax, 2, 8) + QLatin1String(" A\nMax. Power:   ")
         + Fixed(in.maxPow, 2, 9) + QLatin1String(" W\nSink Power:   ") + Fixed(in.negPowMax, 2, 9)
         + QLatin1String(" W");
    QString interfaces = in.interfaces;
    interfaces.replace(QLatin1Char(';'), QLatin1Char(' '));
    t += QLatin1String("\n\nInterfaces: ") + interfaces;
    t += QLatin1String("\nLimit: ") + GeneralNumber(in.limVolt) + QLatin1String("V ") + OnOff(in.limVoltOn)
         + QLatin1String(", ") + GeneralNumber(in.limAmp) + QLatin1String("A ") + OnOff(in.limAmpOn);
    // Only CP models list the sink and power limits; for other models the limit line ends after
    // the current.
    if (in.cpModel)
        t += QLatin1Char(' ') + GeneralNumber(in.limNegAmp) + QLatin1Char(' ') + OnOff(in.limNegAmpOn)
             + QLatin1String(", ") + GeneralNumber(in.limPow) + QLatin1String("W ") + OnOff(in.limPowOn)
             + QLatin1Char(' ') + GeneralNumber(in.limNegPow) + QLatin1Char(' ') + OnOff(in.limNegPowOn);
    t += QLatin1String("\nIP Address: ") + in.host;
    return t;
}

LimitMarks ComputeLimitMarks(const InfoInputs &in)
{
    LimitMarks m;
    m.voltVisible = in.limVoltOn;
    m.ampVisible = in.limAmpOn;
    m.powVisible = in.limPowOn;
    m.ampCaption = in.limAmpOn ? QStringLiteral("L+") : QStringLiteral("L");
    m.powCaption = in.limPowOn ? QStringLiteral("L+") : QStringLiteral("L");
    m.voltHint = QLatin1String("Limit: ") + GeneralNumber(in.limVolt);
    m.ampHint = QLatin1String("Limit: ") + GeneralNumber(in.limAmp);
    // Non-CP models never set powHint, so it keeps its default, while powVisible still follows
    // limPowOn.
    if (in.cpModel) {
        m.ampHint += QLatin1Char(' ') + GeneralNumber(in.limNegAmp);
        m.powHint = QLatin1String("Limit: ") + GeneralNumber(in.limPow) + QLatin1Char(' ')
                    + GeneralNumber(in.limNegPow);
        // A negative limit alone gives "L-", and "L±" when the positive limit is also on; it also
        // makes the mark visible when the positive limit is off.
        if (in.limNegAmpOn) {
            m.ampVisible = true;
            m.ampCaption = in.limAmpOn ? QStringLiteral("L±") : QStringLiteral("L-");
        }
        if (in.limNegPowOn) {
            m.powVisible = true;
            m.powCaption = in.limPowOn ? QStringLiteral("L±") : QStringLiteral("L-");
        }
    }
    return m;
}

SinkDefaults DefaultSinkSetpoints(double defaultWatt, double defNegAmp, double defNegWatt, double maxPow,
                                  double negPowMax)
{
    SinkDefaults d;
    // pow falls back to maxPow unless it is positive. The sink values must be negative or they
    // fall back too, negAmp to -1.0 and negPow to -|negPowMax|.
    d.pow = defaultWatt > 0 ? defaultWatt : maxPow;
    d.negAmp = defNegAmp < 0 ? defNegAmp : -1.0;
    d.negPow = defNegWatt < 0 ? defNegWatt : SinkMax(negPowMax);
    return d;
}

// ---------------------------------------------------------------------------
std::optional<double> ParseNumber(const QString &text)
{
    QString t = text.trimmed();
    // A comma counts as the decimal point before the C locale parses, so " 12,5 " gives 12.5 and
    // "1,000" gives 1.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // Non-finite results are rejected in the same way as text that does not parse.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString InvalidFloatMessage(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1String("\" is an invalid float");
}

double LimitToMax(double value, double maximum)
{
    // Values up to 10% over the maximum pass, and beyond that the maximum itself is used: with a
    // maximum of 80, 88 stays and 88.1 becomes 80.
    return value > 1.1 * maximum ? maximum : value;
}

double LimitSink(double value, double sinkMaxReported)
{
    const double mx = SinkMax(sinkMaxReported);
    // A positive entry is made negative, and anything more than 10% past the sink maximum is set
    // to it. With 40 reported, -44 stays, while 45 becomes -45 and then -40.
    double v = value > 0 ? -value : value;
    if (v < 1.1 * mx)
        v = mx;
    return v;
}

// ---------------------------------------------------------------------------
void SlowChange::directSend(const Triple &sent)
{
    // Records the value sent directly as the start of the next ramp and clears the increments;
    // m_active is left as it is.
    m_start = sent;
    m_inc = Triple{};
    m_hasStart = true;
}

bool SlowChange::begin(const Triple &target)
{
    // A ramp starts only when none is running and a start is known; a target within 0.0001 of the
    // start on all three values starts nothing. Each increment is 2% of the distance, so volt 10
    // to 20 steps by 0.2.
    if (!m_active && m_hasStart) {
        if (std::fabs(target.volt - m_start.volt) > 0.0001 || std::fabs(target.amp - m_start.amp) > 0.0001
            || std::fabs(target.pow - m_start.pow) > 0.0001) {
            m_active = true;
            m_step = 0;
            m_inc.volt = (target.volt - m_start.volt) * 0.02;
            m_inc.amp = (target.amp - m_start.amp) * 0.02;
            m_inc.pow = (target.pow - m_start.pow) * 0.02;
        }
    }
    return m_active;
}

Triple SlowChange::next()
{
    m_step += 1;
    // Each value is computed from the start rather than summed step by step, so the error does not
    // grow with the step count; step 1 from 10 towards 20 V gives 10.2.
    return Triple{m_start.volt + m_inc.volt * m_step, m_start.amp + m_inc.amp * m_step,
                  m_start.pow + m_inc.pow * m_step};
}

void SlowChange::finishStep(const Triple &reached)
{
    // The caller passes in what was reached after each next(). Once m_step reaches Steps, the ramp
    // ends and that value becomes the start of the next ramp.
    if (m_step >= Steps) {
        m_active = false;
        m_start = reached;
    }
}

}   // namespace Panel
