/*
 * Turns the unit's reply text into values and builds command lines as functions of their arguments
 * alone. Most parsers start from Fields, which pads a ";"-joined reply to a fixed count of fields.
 * ToInt and ToNumber read the numbers, and each caller picks its own fallback for a failed read
 * (-1, 0, 1.0 or a sentinel). ModelOf's flags decide how WorkingMaxima fills Maxima, which
 * UnitMaximaOf then passes on. PollLine builds the poll query and ParsePollReply reads the reply
 * fields back in the order the queries were appended. ApplyPollMath then accumulates energies from
 * them. Only ParsePollReply and ApplyPollMath write to a record the caller owns.
 */
#include "link/reply_parsers.h"

#include "core/colours.h"
#include "core/number_text.h"

#include <cmath>

namespace SessionParse {

QString F2(double x)
{
    return QString::number(x, 'f', 2);
}
QString F3(double x)
{
    return QString::number(x, 'f', 3);
}

QStringList Fields(const QString &reply, int n)
{
    // The appended ";" makes a trailing empty field count, so parts.size() - 1 is the number of
    // fields in the reply. For "1;2" the split gives ["1","2",""], and with n = 3 the result is
    // "1","2","". An empty reply gives no fields, so all n come back empty.
    const QStringList parts = (reply + u';').split(u';');
    QStringList out;
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out << (i < parts.size() - 1 ? parts.at(i) : QString());
    return out;
}

QString ReplyText(const QByteArray &bytes)
{
    // For "1\n2\n" the text becomes "1;2;" and then "1;2". Only one trailing ";" goes, so "1\n\n"
    // leaves "1;".
    QString t = QString::fromUtf8(bytes);
    t.replace(u'\n', u';');
    if (t.endsWith(u';'))
        t.chop(1);
    return t;
}

ModelFlags ModelOf(const QString &idn)
{
    ModelFlags f;
    f.isCp = idn.contains(QLatin1String("-CP-"));
    f.isPscEth = idn.contains(QLatin1String("PSC-ETH"));
    // P150/P300 is looked at only when PSC-ETH matched, so a unit without PSC-ETH always has
    // isP150P300 false.
    if (f.isPscEth)
        f.isP150P300 = idn.contains(QLatin1String("P150")) || idn.contains(QLatin1String("P300"));
    return f;
}

bool IsMakerOk(const QString &idn)
{
    return idn.toUpper().contains(QLatin1String("DUVAV"));
}

QString SerialField(const QString &idn)
{
    QString t = idn;
    // Drops everything up to the first comma, twice. "X,Y,1234,Z" becomes "1234,Z" and returns
    // "1234". With a single comma, "A,B" becomes "B" and stays so. With no comma the whole text
    // comes back.
    for (int i = 0; i < 2; ++i) {
        const int c = t.indexOf(u',');
        if (c >= 0)
            t.remove(0, c + 1);
    }
    const int c = t.indexOf(u',');
    return c >= 0 ? t.left(c) : t;
}

std::int32_t SerialNumber(const QString &serialText)
{
    return ToInt(serialText).value_or(-1);
}

QString PudTextOf(const QString &pud)
{
    const qsizetype p = PudMarkerIndex(pud);
    return p >= 0 ? pud.left(p) : pud;
}

double MaxPowerRule(bool isPscEth, bool isP150P300, double maxVolt, double maxAmp)
{
    const double p = maxVolt * maxAmp;
    double r = p;
    if (isPscEth) {
        if (p < 3500)
            r = 1600;
        if (p == 2380)
            r = 840;
        if (p == 1600)
            r = 840;
        if (isP150P300)
            r = p;
    } else if (p < 8000) {
        r = 3300;
    }
    return r;
}

Cards CardsOf(const QString &listWithSemicolon)
{
    Cards c;
    const QStringList f = Fields(listWithSemicolon, 4);
    // Slot numbers are 1-based positions in the list. If a kind appears twice, the later slot
    // wins. Empty or unknown fields set nothing, so their slot stays 0.
    for (int i = 0; i < 4; ++i) {
        const QString u = f.at(i).toUpper();
        if (u == QLatin1String("DIGIO"))
            c.digio = i + 1;
        else if (u == QLatin1String("ISOCONTACTS"))
            c.iso = i + 1;
        else if (u.startsWith(QLatin1String("MS")))
            c.ms = i + 1;
    }
    return c;
}

Limit LimitOf(const QString &reply)
{
    // Upper-casing lets "on" and "ON" both count. For "12.5,ON" the value is 12.5 and on is true.
    // For "12.5" the value is 0, because there is no comma.
    const QString upper = reply.toUpper();
    Limit l;
    const int c = upper.indexOf(u',');
    if (c >= 0)
        l.value = ToNumber(upper.left(c)).value_or(0.0);
    l.on = upper.contains(QLatin1String("ON"));
    return l;
}

bool IsYes(const QString &reply)
{
    return reply == QLatin1String("1");
}

MasterSlave MasterSlaveOf(const QString &stateReply, const QString &unitsReply, const QString &idReply,
                          const QString &errorReply)
{
    MasterSlave m;
    const QString up = stateReply.toUpper();
    m.isSlave = up.contains(QLatin1String("SLAVE"));
    m.isMaster = up.contains(QLatin1String("MASTER"));
    m.units = ToInt(unitsReply).value_or(-1);
    m.id = ToInt(idReply).value_or(-1);
    m.error = ToInt(errorReply).value_or(-1);
    m.logLine = stateReply + QStringLiteral(";  Units: ") + QString::number(m.units) + QStringLiteral("  M/S Error: ")
                + errorReply;
    return m;
}

std::int32_t NegativeSinkStateOf(const QString &rsd, const QString &interlock, const QString &output)
{
    // The bits add up. With RSD and output "1" and interlock "0", the result is 4 + 16 = 20.
    // Anything other than exactly "1", including "1.0" or an empty reply, counts as no.
    return (IsYes(rsd) ? 4 : 0) + (IsYes(interlock) ? 8 : 0) + (IsYes(output) ? 16 : 0);
}

std::int32_t PowerSinkStateOf(const QString &present, const QString &enable, const QString &rsd,
                              const QString &interlock, const QString &output)
{
    // A sink that is not present gives 0 whatever the other replies say. Otherwise bit 1 is set
    // and the negative bits are added in.
    if (!IsYes(present))
        return 0;
    return 1 + (IsYes(enable) ? 2 : 0) + NegativeSinkStateOf(rsd, interlock, output);
}

Maxima WorkingMaxima(const ModelFlags &model, const QString &volt, const QString &amp, const QString &pow,
                     const QString &negPow, const QString &negAmp)
{
    Maxima m;
    m.volt = ToNumber(volt).value_or(1.0);
    m.amp = ToNumber(amp).value_or(1.0);
    // Only "-CP-" units read their power and negative maxima from replies. Other units get the
    // power from MaxPowerRule, using the voltage and current already defaulted to 1.0.
    if (model.isCp) {
        m.pow = ToNumber(pow).value_or(0.0);
        m.negPow = ToNumber(negPow).value_or(0.0);
        m.negAmp = ToNumber(negAmp).value_or(0.0);
    } else {
        m.negAmp = 0;
        m.negPow = 0;
        m.pow = MaxPowerRule(model.isPscEth, model.isP150P300, m.volt, m.amp);
    }
    return m;
}

QString MaximaLogLine(const Maxima &m)
{
    return QStringLiteral("Max volt:") + F2(m.volt) + QStringLiteral(" Max_Amp:") + F2(m.amp)
           + QStringLiteral(" Neg_Amp:") + F2(m.negAmp) + QStringLiteral(" Max_Pow:") + F2(m.pow)
           + QStringLiteral(" Neg_Pow:") + F2(m.negPow);
}

UnitMaxima UnitMaximaOf(const Maxima &m)
{
    // Only an exact 0 is replaced. The negative maxima are passed on unchanged, even when they are
    // 0.
    auto notZero = [](double v) { return v == 0.0 ? 1.0 : v; };
    UnitMaxima u;
    u.maxVolt = notZero(m.volt);
    u.maxAmp = notZero(m.amp);
    u.maxPow = notZero(m.pow);
    u.negAmpMax = m.negAmp;
    u.negPowMax = m.negPow;
    u.setpointPow = notZero(m.pow);
    return u;
}

Limits LimitsOf(const QString &volt, const QString &amp, const QString &negAmp, const QString &pow,
                const QString &negPow, bool withNegatives)
{
    Limits l;
    l.volt = LimitOf(volt);
    l.amp = LimitOf(amp);
    l.pow = LimitOf(pow);
    if (withNegatives) {
        l.negAmp = LimitOf(negAmp);
        l.negPow = LimitOf(negPow);
    }
    return l;
}

IdColour IdentificationColour(const QString &pudReply, std::int32_t serialNo, const IdColourRules &rules)
{
    IdColour c;
    // The command-line colour beats everything. Next comes a user-data colour, which counts only
    // when it names a colour other than clDefault. Last comes the serial colour, used only when no
    // colour is active yet and the serial is above 1. An unknown colour word still sets setColour
    // with clDefault, and the serial colour can then replace it.
    if (rules.colourGiven) {
        c.setColour = true;
        c.colour = rules.colourOption;
        c.active = true;
        return c;
    }
    bool hasMarker = false;
    const QString word = PudColourWord(pudReply, &hasMarker);
    if (rules.allowPudColour && hasMarker) {
        c.setColour = true;
        c.colour = ColorByName(word);
        c.active = c.colour != clDefault;
    }
    if (!rules.disableBySerial && !c.active && serialNo > 1) {
        c.setColour = true;
        c.colour = ColorBySerial(serialNo);
        c.active = true;
    }
    return c;
}

std::int32_t ErrorCodeOf(const QString &reply)
{
    const int c = reply.indexOf(u',');
    // For a reply such as "-113,text" the code is -113. A reply without a comma, or with a
    // non-integer before it, gives 0, the same as no error.
    if (c < 0)
        return 0;
    return ToInt(reply.left(c)).value_or(0);
}

QString CatalogOf(const QString &textWithSemicolon)
{
    // A reply that starts with ";;" counts as an empty catalogue. Two passes collapse runs of ";".
    // For "a;;;;b", the first pass gives "a;;b" and the second gives "a;b", which becomes "a\nb".
    // Results shorter than 3 characters count as empty.
    if (textWithSemicolon.startsWith(QLatin1String(";;")))
        return {};
    QString c = textWithSemicolon;
    c.replace(QLatin1String(";;"), QLatin1String(";"));
    c.replace(QLatin1String(";;"), QLatin1String(";"));
    c.replace(u';', u'\n');
    if (c.size() < 3)
        return {};
    return c;
}

StateReadBack ReadBack(const QString &reply)
{
    StateReadBack r;
    r.reply = reply;
    const int c = reply.indexOf(u',');
    // The step is read from up to 10 characters after the comma. The removal takes the comma and
    // the 9 characters after it. For "RUN,5" the step is 5 and the reply becomes "RUN", so the
    // state is 3. Matching is exact and case-sensitive.
    if (c >= 0) {
        r.hasStep = true;
        r.step = ToInt(reply.mid(c + 1, 10)).value_or(0);
        r.reply.remove(c, 10);
    }
    if (r.reply == QLatin1String("STOP"))
        r.state = 1;
    else if (r.reply == QLatin1String("PAUSE"))
        r.state = 2;
    else if (r.reply == QLatin1String("RUN"))
        r.state = 3;
    return r;
}

QString Binary8(std::int32_t v)
{
    QString s;
    // Only the low 8 bits are shown. 5 gives "00000101", and 261 gives the same.
    for (int bit = 7; bit >= 0; --bit)
        s += (v >> bit) & 1 ? u'1' : u'0';
    return s;
}

QString PollLine(bool pulsating, int phase, int digioSlot, int isoSlot, bool isPscEth, bool isP150P300)
{
    QString line = QStringLiteral("syst:com:wat?;meas:volt?;meas:curr?;stat:reg:a?;stat:reg:b?");
    // The "outp" command that pulsating mode appends adds no field to ParsePollReply's count. The
    // optional queries come in the same order that ParsePollReply reads them.
    if (pulsating)
        line += phase == 1 ? QStringLiteral(";outp 1") : QStringLiteral(";outp 0");
    if (digioSlot > 0)
        line += QStringLiteral(";SYST:INT:DIO:INP ") + QString::number(digioSlot) + u'?';
    if (isoSlot > 0)
        line += QStringLiteral(";SYST:INT:ICO:INT ") + QString::number(isoSlot) + u'?';
    if (isPscEth && !isP150P300)
        line += QStringLiteral(";UINP:COND?");
    return line;
}

void ParsePollReply(const QString &reply, int digioSlot, int isoSlot, bool pscInputs, SessionValuesRec &w)
{
    // n must match the queries PollLine put in the line. pscInputs corresponds to "UINP:COND?",
    // sent when isPscEth && !isP150P300. A missing field is empty and reads as NotANumberInt or
    // ErrSentinel.
    const int n = 5 + (digioSlot > 0) + (isoSlot > 0) + (pscInputs ? 1 : 0);
    const QStringList f = Fields(reply, n);
    w.WatchdogLeft = ToInt(f.at(0)).value_or(NotANumberInt);
    w.MeasVolt = ToNumber(f.at(1)).value_or(double(ErrSentinel));
    w.MeasAmp = ToNumber(f.at(2)).value_or(double(ErrSentinel));
    w.StatRegA = ToInt(f.at(3)).value_or(NotANumberInt);
    w.StatRegB = ToInt(f.at(4)).value_or(NotANumberInt);
    int i = 5;
    if (digioSlot > 0)
        w.DioIn = ToInt(f.at(i++)).value_or(NotANumberInt);
    if (isoSlot > 0)
        w.IcoIn = ToInt(f.at(i++)).value_or(NotANumberInt);
    if (pscInputs)
        w.DioIn = ToInt(f.at(i++)).value_or(NotANumberInt);
}

bool ApplyPollMath(SessionValuesRec &w, std::int64_t dtMs, bool currentFilter, double filterA, double filterB,
                   double previousPeak, PollMath &out)
{
    if (w.MeasVolt == ErrSentinel || w.MeasAmp == ErrSentinel)
        return false;
    constexpr double k = 2.778e-7;   // hours per millisecond, as the unit's software rounds it
    // For dtMs = 1000 at 10 V and 2 A, h = 2.778e-4. WhPos then grows by about 0.005556 and AhPos
    // by about 0.0005556. A current of exactly 0 falls into the negative branch and adds nothing.
    const double h = double(dtMs) * k;
    if (w.MeasAmp > 0) {
        w.WhPos += w.MeasVolt * w.MeasAmp * h;
        w.AhPos += w.MeasAmp * h;
    } else {
        w.WhNeg += w.MeasVolt * w.MeasAmp * h;
        w.AhNeg += w.MeasAmp * h;
    }
    w.AmpFilt = filterA * w.MeasAmp + filterB * w.AmpFilt;
    out.current = currentFilter ? w.AmpFilt : w.MeasAmp;
    out.pow = w.MeasVolt * out.current;
    out.absPow = std::fabs(out.pow);
    // A higher reading is taken at once. A lower one decays toward it: from a previous peak of 100
    // and a reading of 50, the peak becomes 95.
    out.peakPow = out.absPow > previousPeak ? out.absPow : 0.9 * previousPeak + 0.1 * out.absPow;
    out.res = std::fabs(out.pow) > 0 ? w.MeasVolt / out.current : 0.0;
    return true;
}

std::int32_t OutputPattern(std::int64_t now, std::int32_t held, std::int32_t dioOutWanted, std::int32_t blinkMask,
                           bool programRunning)
{
    // The phase flips every 600 ticks: now = 1300 gives 2 % 2 = 0, and now = 700 gives phase 1.
    // Phase 1 shows the wanted outputs. In phase 0, a running program shows them with the blink
    // bits cleared, and otherwise the held pattern is shown.
    const int phase = int((now / 600) % 2);
    if (phase == 1)
        return dioOutWanted & 0xFF;
    if (programRunning)
        return (dioOutWanted & ~blinkMask) & 0xFF;
    return held;
}

CheckResult OutputCheck(const QString &reply, double lastRes, const CheckBounds &b)
{
    CheckResult r;
    const QStringList f = Fields(reply, 2);
    r.v = ToNumber(f.at(0)).value_or(double(ErrSentinel));
    r.a = ToNumber(f.at(1)).value_or(double(ErrSentinel));
    r.p = r.v * r.a;
    // At zero power the resistance of the last poll is kept, so the resistance check tests that
    // value.
    r.r = r.p != 0 ? r.v / r.a : lastRes;
    r.line = QStringLiteral("Output_check>  Volt: ") + F2(r.v) + QStringLiteral("    Curr: ") + F2(r.a)
             + QStringLiteral("    Pow: ") + F2(r.p) + QStringLiteral("    Res: ") + F2(r.r) + QStringLiteral("    ");
    // The bounds are strict, and a NaN or an infinite value always counts as outside.
    auto inside = [](double v, double lo, double hi) { return std::isfinite(v) && lo < v && v < hi; };
    if (b.resOn && !inside(r.r, b.resMin, b.resMax)) {
        ++r.failures;
        r.line += QStringLiteral(" RES-limit! ");
    }
    if (b.powOn && !inside(r.p, b.powMin, b.powMax)) {
        ++r.failures;
        r.line += QStringLiteral(" POW-limit! ");
    }
    if (b.voltOn && !inside(r.v, b.voltMin, b.voltMax)) {
        ++r.failures;
        r.line += QStringLiteral(" Volt-limit! ");
    }
    if (b.ampOn && !inside(r.a, b.ampMin, b.ampMax)) {
        ++r.failures;
        r.line += QStringLiteral(" Amp-limit! ");
    }
    // A check whose measurement failed cannot vouch for the load.
    if (r.v == ErrSentinel || r.a == ErrSentinel) {
        ++r.failures;
        r.line += QStringLiteral(" No valid measurement! ");
    }
    return r;
}

QString ClockCommand(const QDateTime &now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    // The numbers are not padded, so a minute of 5 is written "5", not "05". Date and time come
    // from the same reading, so they match.
    return QStringLiteral("syst:date ") + QString::number(d.year()) + u',' + QString::number(d.month()) + u','
           + QString::number(d.day()) + QStringLiteral(";syst:time ") + QString::number(t.hour()) + u','
           + QString::number(t.minute()) + u',' + QString::number(t.second());
}

}   // namespace SessionParse
