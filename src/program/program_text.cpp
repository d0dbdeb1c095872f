/*
 * Turns the program's records into the texts shown in the grid cells, the labels beside the grids
 * and the status line. Every function is pure: it reads a TimingChannel, a CurveStep or the step
 * list and returns a QString, or nothing when a column has no label. Durations go through
 * FormatDurationShort or FormatDurationFixed. Sums are taken in 64 bits and clamped back to 32
 * bits before they are formatted. Numbers are always written and read with "." as the decimal
 * separator, whatever the system locale is.
 */
#include "program/program_text.h"

#include "core/text_formats.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ProgramText {

std::int32_t clamp32(std::int64_t v)
{
    // For example, 3,000,000,000 becomes 2,147,483,647, and any value that already fits is
    // returned unchanged.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

QString shortDuration(std::int64_t seconds)
{
    return FormatDurationShort(clamp32(seconds));
}

QString stateText(std::int32_t state)
{
    switch (state) {
    case TimingChannel::On:
        // The trailing blank makes this three characters long, the same as "OFF".
        return QStringLiteral("ON ");
    case TimingChannel::Off:
        return QStringLiteral("OFF");
    case TimingChannel::Disabled:
        return QStringLiteral("Disabled");
    case TimingChannel::Done:
        return QStringLiteral("Done...");
    default:
        return QStringLiteral("Unknown");
    }
}

QString statusText(const TimingChannel &ch)
{
    // A state of 0 or above means Off or On. For example, On with Remaining 90 gives "ON " and a
    // blank before the formatted 90 s, so there are two blanks in a row.
    if (ch.State >= 0)
        return stateText(ch.State) + QLatin1Char(' ') + FormatDurationShort(ch.Remaining);
    return stateText(ch.State);
}

QString totalText(const TimingChannel &ch)
{
    // The difference is taken in 64 bits and then clamped. For example, Total 3600 and Counted 600
    // shows 3000 s.
    if (ch.State >= 0)
        return shortDuration(std::int64_t(ch.Total) - ch.Counted);
    return FormatDurationShort(ch.Total);
}

QString blinkText(std::int32_t blink)
{
    // Only exactly 1 gives "Blink"; every other value, 2 included, gives "Light".
    return blink == 1 ? QStringLiteral("Blink") : QStringLiteral("Light");
}

QString activeText(bool active)
{
    return active ? QStringLiteral("ON") : QStringLiteral("off");
}

std::optional<QString> timingCellInfo(const TimingChannel &ch, int column)
{
    switch (column) {
    case 1:
        return FormatDurationFixed(ch.Remaining);
    case 2:
        return FormatDurationFixed(ch.OnTime);
    case 3:
        return FormatDurationFixed(ch.OffTime);
    case 4:
        // Here the label shows the raw Blink number, not the text of blinkText. Column 6 shows the
        // full Total, not what is left of it.
        return QString::number(ch.Blink);
    case 5:
        return activeText(ch.Active);
    case 6:
        return FormatDurationFixed(ch.Total);
    default:
        return std::nullopt;
    }
}

QString runtimeText(const CurveStep &step)
{
    switch (step.Runtime) {
    case RuntimeMark::Done:
        return QStringLiteral("Done");
    case RuntimeMark::Waiting:
        return QStringLiteral("Waiting");
    case RuntimeMark::Remaining:
        return FormatDurationShort(step.Remaining);
    case RuntimeMark::Empty:
        // Empty, and any other value that is not listed, falls through to an empty string.
        break;
    }
    return QString();
}

QString twoDecimals(double value)
{
    // QString::number ignores the locale, so this always writes a ".". For example, 3.14159 gives
    // "3.14".
    return QString::number(value, 'f', 2);
}

QString sixTwo(double value)
{
    // The text is padded on the left to six characters and never cut. For example, 5 gives "
    // 5.00", while 1234.5 keeps all seven characters of "1234.50".
    return twoDecimals(value).rightJustified(6, QLatin1Char(' '));
}

QString stepCaption(double volt, double amp)
{
    return sixTwo(volt) + QStringLiteral("V ") + sixTwo(amp) + QLatin1Char('A');
}

std::optional<QString> curveCellInfo(const CurveStep &step, int column)
{
    switch (column) {
    case 2:
        return FormatDurationShort(step.Duration);
    case 3:
        return sixTwo(step.Volt);
    case 4:
        return sixTwo(step.Amp);
    default:
        return std::nullopt;
    }
}

std::int64_t durationSum(const std::vector<CurveStep> &steps, int first, int last)
{
    std::int64_t sum = 0;
    // Out-of-range bounds are clamped to 1 .. size. With durations 60, 30, 10, first 0 and last 5
    // become 1 and 3, and the sum is 100. An empty list, or first greater than last, gives 0.
    if (first < 1)
        first = 1;
    if (last > static_cast<int>(steps.size()))
        last = static_cast<int>(steps.size());
    for (int k = first; k <= last; ++k)
        sum += steps[static_cast<size_t>(k - 1)].Duration;
    return sum;
}

QString curveEndTime(const std::vector<CurveStep> &steps, int k)
{
    // For k = 2 with the durations above, the end time is 60 + 30 = 90 s.
    return shortDuration(durationSum(steps, 1, k));
}

std::optional<double> readNumber(const QString &text)
{
    QLocale c = QLocale::c();
    // A comma is the C locale's group separator, and it is rejected: "12,5" and "1,000" both fail,
    // while " 12.5 " gives 12.5.
    c.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString activeLineText(int step)
{
    return QStringLiteral("Active line: ") + QString::number(step);
}

QString settingText(const QString &voltCell, const QString &ampCell)
{
    // The cell texts are inserted exactly as they stand, so any padding from sixTwo stays in the
    // message.
    return QStringLiteral(" Setting ") + voltCell + QStringLiteral(" V and ") + ampCell + QStringLiteral(" A ...");
}

}   // namespace ProgramText
