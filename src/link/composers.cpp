/*
 * Builds the SCPI text lines sent to the unit, checks host text before it becomes the unit's web
 * address, and turns the window's edit texts into values. Every function works only on its
 * arguments; the set-point lines share FormatSetpoint and FormatPower, so numbers look the same in
 * each. Host checking runs in layers: DottedDecimalAddress and isHostName decide validity for
 * IsValidHost, which WebPageUrl calls before building the URL.
 */
#include "link/composers.h"

#include "core/rounding.h"
#include "core/text_formats.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace Composers {

QString FormatSetpoint(double value)
{
    // QString::number ignores the locale, so the point is always "."; -1.5 gives "-1.500".
    return QString::number(value, 'f', 3);
}

QString FormatPower(double value)
{
    // Rounded halves to even; written through an integer so that a small
    // negative value never shows as "-0".
    const double r = RoundHalfEven(value);
    // Above 9e15 a double is near the range where not every integer is exact, and NaN or infinite
    // values cannot go through long long; these are printed by QString::number directly.
    if (!std::isfinite(r) || std::fabs(r) > 9.0e15)
        return QString::number(r, 'f', 0);
    // -0.4 rounds to -0.0, which as long long is 0 and prints "0"; 2.5 gives "2" and 3.5 gives
    // "4".
    return QString::number(static_cast<long long>(r));
}

// cp is tested first, so a unit flagged both cp and p150p300 gets the cp line. Example, neither
// flag, volt 12, amp 1.5, output on: "SYST:COM:WAT SET,5000;sour:volt 12.000;sour:curr
// 1.500;output 1". pow is used only on cp units.
QString SetpointsLine(const UnitModel &model, double volt, double amp, double pow, bool outputWanted)
{
    const QString head = QLatin1String(WatchdogRefresh);
    const QString o = outputWanted ? QStringLiteral("1") : QStringLiteral("0");
    if (model.cp) {
        return head + QStringLiteral(";sour:volt ") + FormatSetpoint(volt) + QStringLiteral(";sour:curr ")
               + FormatSetpoint(amp) + QStringLiteral(";sour:pow ") + FormatPower(pow) + QStringLiteral(";output ") + o;
    }
    if (model.p150p300) {
        // These units have no output command: off means zero set-points.
        if (outputWanted)
            return head + QStringLiteral(";sour:volt ") + FormatSetpoint(volt) + QStringLiteral(";sour:curr ")
                   + FormatSetpoint(amp);
        // When the output is off, volt and amp are ignored.
        return head + QStringLiteral(";sour:volt 0;sour:curr 0");
    }
    return head + QStringLiteral(";sour:volt ") + FormatSetpoint(volt) + QStringLiteral(";sour:curr ")
           + FormatSetpoint(amp) + QStringLiteral(";output ") + o;
}

QString NegativeSetpointsLine(double negAmp, double negPow, bool outputWanted)
{
    // Example: negAmp -2, negPow 100.5, output off gives the watchdog head then ";sour:curr:neg
    // -2.000;sour:pow:neg 100;output 0", the power rounded half to even.
    return QLatin1String(WatchdogRefresh) + QStringLiteral(";sour:curr:neg ") + FormatSetpoint(negAmp)
           + QStringLiteral(";sour:pow:neg ") + FormatPower(negPow) + QStringLiteral(";output ")
           + (outputWanted ? QStringLiteral("1") : QStringLiteral("0"));
}

QString DigitalOutputsLine(bool pscEth, int digioSlot, std::int32_t outputs)
{
    if (pscEth)
        return QStringLiteral("UOUT ") + QString::number(outputs);
    // Example: slot 2, outputs 5 gives "SYST:INT:DIO:OUT 2,5".
    return QStringLiteral("SYST:INT:DIO:OUT ") + QString::number(digioSlot) + QLatin1Char(',')
           + QString::number(outputs);
}

QString IsoRelaysLine(int isoSlot, std::int32_t relays)
{
    const QString s = QString::number(isoSlot);
    QString line;
    // One command per relay from bit relay-1; bits above 3 are ignored. Slot 3 with relays 5 gives
    // REL 3,1,1 then 3,2,0, 3,3,1 and 3,4,0, each command ending in ';'.
    for (int relay = 1; relay <= 4; ++relay) {
        if (relay > 1)
            line += QLatin1Char(';');
        line += QStringLiteral("SYST:INT:ICO:REL ") + s + QLatin1Char(',') + QString::number(relay) + QLatin1Char(',')
                + ((relays & (1 << (relay - 1))) ? QLatin1Char('1') : QLatin1Char('0'));
    }
    return line + QLatin1Char(';');
}

QString PowerSinkLine(bool cp, std::int32_t sinkSettings)
{
    auto bit = [sinkSettings](std::int32_t mask) {
        return (sinkSettings & mask) ? QLatin1Char('1') : QLatin1Char('0');
    };
    QString line;
    // Example: a non-cp unit with settings 6 gives "syst:pow enable,0;syst:pow rsd,1;syst:pow
    // interlock,1;syst:pow output,0;"; a cp unit's line omits the enable part.
    if (!cp)
        line += QStringLiteral("syst:pow enable,") + bit(1) + QLatin1Char(';');
    line += QStringLiteral("syst:pow rsd,") + bit(2) + QLatin1Char(';');
    line += QStringLiteral("syst:pow interlock,") + bit(4) + QLatin1Char(';');
    line += QStringLiteral("syst:pow output,") + bit(8) + QLatin1Char(';');
    return line;
}

QString SelectProgramLine(const QString &seqName)
{
    // The name is appended as given, without quotes.
    return QStringLiteral("prog:sel:nam ") + seqName;
}

QString OutputStateLine(bool outputWanted)
{
    return outputWanted ? QStringLiteral("output 1") : QStringLiteral("output 0");
}

namespace {

bool allDigits(const QString &s)
{
    // Only ASCII 0..9 count; the empty string is not all digits.
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

// A label that an address parser reads as a number: decimal, octal with a
// leading 0, or hexadecimal with "0x". A bare "0x" counts too: URL parsers
// read it as zero.
bool numericLabel(const QString &label)
{
    if (allDigits(label))
        return true;
    // After "0x" only hex digits may follow: "0x1g" is not numeric.
    if (label.size() >= 2 && label.at(0) == QLatin1Char('0')
        && (label.at(1) == QLatin1Char('x') || label.at(1) == QLatin1Char('X'))) {
        for (QChar c : label.mid(2))
            if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
                return false;
        return true;
    }
    return false;
}

bool isHostName(const QString &text)
{
    // 253 characters overall and 63 per label; the empty-label test rejects "a..b" and a trailing
    // dot.
    if (text.isEmpty() || text.size() > 253)
        return false;
    const QStringList labels = text.split(QLatin1Char('.'));
    for (const QString &label : labels) {
        if (label.isEmpty() || label.size() > 63)
            return false;
        if (label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-')))
            return false;
        for (QChar c : label) {
            const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
            if (!ok)
                return false;
        }
    }
    // A name that ends in a number, or that is made of numbers only (such as
    // "0x7f000001" or "127.1"), would be read as an address by resolvers and
    // URL parsers: an address must be written as four decimal numbers.
    if (allDigits(labels.last()))
        return false;
    // Rejects names whose labels are all numeric even when the last is hex: "0x7f.0x1" fails here,
    // while "unit-7.local" passes.
    return !std::all_of(labels.begin(), labels.end(), numericLabel);
}

}   // namespace

QString DottedDecimalAddress(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    // "1.2.3" and "1.2.3.4.5" give empty.
    if (parts.size() != 4)
        return {};
    QStringList plain;
    for (const QString &p : parts) {
        // Each part must be one to three ASCII digits no larger than 255; "256" or "1a" make the
        // whole result empty.
        if (!allDigits(p) || p.size() > 3 || p.toInt() > 255)
            return {};
        // toInt drops leading zeros: "075" becomes "75".
        plain << QString::number(p.toInt());
    }
    return plain.join(QLatin1Char('.'));
}

bool IsValidHost(const QString &hostText)
{
    const QString host = hostText.trimmed();
    return !DottedDecimalAddress(host).isEmpty() || isHostName(host);
}

QUrl WebPageUrl(const QString &hostText)
{
    if (!IsValidHost(hostText))
        return QUrl();
    // An address goes in its plain decimal form: URL parsers read a leading
    // 0 as octal ("075" would become 61).
    const QString trimmed = hostText.trimmed();
    const QString address = DottedDecimalAddress(trimmed);
    const QString host = address.isEmpty() ? trimmed.toLower() : address;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host, QUrl::StrictMode);
    // Opened is exactly what was checked, or nothing.
    if (!url.isValid() || url.host() != host)
        return QUrl();
    return url;
}

int GraphSpacingFromText(const QString &text)
{
    QString accepted;
    for (QChar c : text) {
        // Characters above 255 count as rejected, as do those for which IntKeyFilter returns 0.
        const char k = c.unicode() < 256 ? IntKeyFilter(static_cast<char>(c.unicode())) : 0;
        if (k == 0)
            break;
        accepted += QLatin1Char(k);
    }
    bool ok = false;
    int n = accepted.toInt(&ok, 10);
    // An empty prefix, or one too large for int, falls back to 8.
    if (!ok)
        n = 8;
    return n < 5 ? 5 : n;
}

double LimitFromText(const QString &text)
{
    bool ok = false;
    // Blanks around the number are ignored; text that does not parse, or parses to an infinite
    // value, gives 0.
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

int PortFromText(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok, 10);
    // Any integer is returned as read, without a range check; "" or "80a" gives 8462.
    return ok ? port : 8462;
}

QString HostFromText(const QString &text)
{
    QString host = text;
    host.replace(QLatin1Char(','), QLatin1Char('.'));
    return host;
}

QString LogTimeStamp(const QDateTime &when)
{
    // The C locale keeps the stamp independent of user settings: two-digit year, month, day,
    // 24-hour time, then a space.
    return QLocale::c().toString(when, QStringLiteral("yyMMdd-HHmmss "));
}

}   // namespace Composers
