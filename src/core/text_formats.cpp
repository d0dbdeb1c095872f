/*
 * Text helpers for numeric entry and display. Per-character key filters pass only number
 * characters, fixed-width formatters handle hex and decimal, scrubbers remove control and
 * invisible characters, and there are duration formatters and a parser for weeks, days, hours,
 * minutes and seconds, plus an engineering-notation formatter. NumericKeyFilter is a Qt event
 * filter built on the key filters: it passes, rewrites or swallows key presses before the watched
 * object handles them. The three duration formatters share splitDuration, and ParseDuration reads
 * back the unit letters they write. DecimalSepChar is shared state that the float filter maps both
 * comma and dot to.
 */
#include "core/text_formats.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

// This is the decimal separator that typed ',' and '.' become in float input; changing it affects
// every later FloatKeyFilter call.
char DecimalSepChar = '.';

// 8 is backspace, passed through. A returned 0 means the key is rejected.
char FloatKeyFilter(char key)
{
    if (key == 8 || key == '-' || (key >= '0' && key <= '9') || key == 'E' || key == 'e')
        return key;
    if (key == ',' || key == '.')
        return DecimalSepChar;
    return 0;
}

char IntKeyFilter(char key)
{
    if (key == 8 || key == '-' || (key >= '0' && key <= '9'))
        return key;
    return 0;
}

QString ByteToHex(std::uint8_t value)
{
    return QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

QString ThreeDigits(std::uint16_t value)
{
    // Values above 999 are clamped, so 1234 gives "999" and 7 gives "007".
    if (value > 999)
        value = 999;
    return QString::number(value).rightJustified(3, QLatin1Char('0'));
}

QString StripControlChars(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Every UTF-16 unit from 0 to 30 is dropped; 31 and above, including the space, are kept.
        if (c.unicode() > 30)
            out += c;
    }
    return out;
}

bool IsHiddenOrBrokenCharacter(char32_t code)
{
    switch (QChar::category(code)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        // Other characters are hidden only when Unicode marks them as noncharacters, for example
        // U+FFFE.
        return QChar::isNonCharacter(code);
    }
}

QString PlainOutsideText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        char32_t code = c.unicode();
        qsizetype units = 1;
        // A valid surrogate pair is joined into one code point, so its category is that of the
        // whole character. A lone surrogate stays a single unit, is classed as Other_Surrogate and
        // is dropped.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            units = 2;
        }
        if (!IsHiddenOrBrokenCharacter(code))
            out += text.mid(i, units);
        // This skips the low surrogate already handled as part of the pair.
        i += units - 1;
    }
    return out;
}

QString IntToStrA(std::int32_t value)
{
    return QString::number(value);
}

namespace {

struct DurationParts {
    std::int32_t w, d, h, m, s;
};

DurationParts splitDuration(std::int32_t n)
{
    // Assumes n > 0; every caller returns "0s" first. Example: 90061 gives 0w 1d 1h 1m 1s.
    return {n / 604800, (n % 604800) / 86400, (n % 86400) / 3600, (n % 3600) / 60, n % 60};
}

QString unit(std::int32_t value, const char *suffix)
{
    return IntToStrA(value) + QLatin1String(suffix);
}

}   // namespace

// Shows only the two or three largest units, starting at the first non-zero one, so 90061 gives
// "1d 1h" and 700000 gives "1w 1d 2h".
QString FormatDurationShort(std::int32_t seconds)
{
    if (seconds <= 0)
        return QStringLiteral("0s");
    const DurationParts p = splitDuration(seconds);
    if (p.w > 0)
        return unit(p.w, "w ") + unit(p.d, "d ") + unit(p.h, "h");
    if (p.d > 0)
        return unit(p.d, "d ") + unit(p.h, "h");
    if (p.h > 0)
        return unit(p.h, "h ") + unit(p.m, "m");
    return unit(p.m, "m ") + unit(p.s, "s");
}

// Starts at the first non-zero unit and always ends with minutes and seconds, so 90061 gives "1d
// 1h 1m 1s".
QString FormatDurationFull(std::int32_t seconds)
{
    if (seconds <= 0)
        return QStringLiteral("0s");
    const DurationParts p = splitDuration(seconds);
    const QString tail = unit(p.m, "m ") + unit(p.s, "s");
    if (p.w > 0)
        return unit(p.w, "w ") + unit(p.d, "d ") + unit(p.h, "h ") + tail;
    if (p.d > 0)
        return unit(p.d, "d ") + unit(p.h, "h ") + tail;
    if (p.h > 0)
        return unit(p.h, "h ") + tail;
    return tail;
}

// Always shows all five units, each right-aligned to two characters, so 90061 gives " 0w 1d 1h 1m
// 1s"; three-digit weeks widen the text.
QString FormatDurationFixed(std::int32_t seconds)
{
    if (seconds <= 0)
        return QStringLiteral("0s");
    const DurationParts p = splitDuration(seconds);
    auto field = [](std::int32_t v, char suffix) {
        return IntToStrA(v).rightJustified(2, QLatin1Char(' ')) + QLatin1Char(suffix);
    };
    return field(p.w, 'w') + field(p.d, 'd') + field(p.h, 'h') + field(p.m, 'm') + field(p.s, 's');
}

// Each unit letter becomes the marker "!X*", which ParseDuration looks for. Digits are kept, and
// every other character is dropped.
QString DurationCharToken(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return QString(c);
    // Only the ASCII letters: no other character may turn into a unit.
    switch (u) {
    case 'W':
    case 'w':
        return QStringLiteral("!W*");
    case 'D':
    case 'd':
        return QStringLiteral("!D*");
    case 'H':
    case 'h':
        return QStringLiteral("!H*");
    case 'M':
    case 'm':
        return QStringLiteral("!M*");
    case 'S':
    case 's':
        return QStringLiteral("!S*");
    default:
        return QString();
    }
}

namespace {

// Whole-text conversion of a run of digits to a 32-bit number; false when it
// is empty, has anything but digits or does not fit.
bool digitsToInt(const QString &text, std::int32_t &out)
{
    if (text.isEmpty())
        return false;
    const std::string s = text.toStdString();
    std::int32_t v = 0;
    // std::from_chars reports out-of-range values and stops at the first non-digit. Checking ptr
    // against the end rejects any trailing text.
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    if (ec != std::errc() || ptr != s.data() + s.size() || v < 0)
        return false;
    out = v;
    return true;
}

}   // namespace

std::int32_t ParseDuration(const QString &text)
{
    QString joined;
    for (QChar c : text)
        joined += DurationCharToken(c);
    joined.remove(QLatin1Char(' '));

    std::int32_t plain = 0;
    // A text of digits only, with the unit letters and other characters already dropped, is read
    // as plain seconds.
    if (digitsToInt(joined, plain))
        return plain;

    // Sums in 64 bits: a text whose value does not fit the 32-bit result is
    // not a duration.
    constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    std::int64_t sum = 0;
    for (;;) {
        // Each step takes the digits before the first marker as that unit's count. Example: "1h
        // 30m" becomes "1!H*30!M*", which gives 3600 + 1800 = 5400.
        const qsizetype star = joined.indexOf(QLatin1Char('*'));
        if (star < 0)
            return DurationInvalid;
        const qsizetype bang = joined.lastIndexOf(QLatin1Char('!'), star);
        if (bang < 0 || bang + 2 != star)
            return DurationInvalid;
        std::int32_t number = 0;
        // The text left of the marker must be digits only, so a unit with no number, such as "h5",
        // or two units in a row is invalid.
        if (!digitsToInt(joined.left(bang), number))
            return DurationInvalid;
        std::int64_t factor = 1;
        switch (joined.at(bang + 1).unicode()) {
        case 'W':
            factor = 604800;
            break;
        case 'D':
            factor = 86400;
            break;
        case 'H':
            factor = 3600;
            break;
        case 'M':
            factor = 60;
            break;
        // 'S' takes this branch, so seconds count once.
        default:
            factor = 1;
            break;
        }
        sum += std::int64_t(number) * factor;
        if (sum > limit)
            return DurationInvalid;
        joined.remove(0, star + 1);
        // Leftover text of three or more characters must hold another marker; otherwise the next
        // step finds no '*' and the text is invalid.
        if (joined.size() >= 3)
            continue;
        std::int32_t rest = 0;
        // One or two trailing digits with no unit count as seconds, so "1m20" gives 80. Empty
        // leftover text adds nothing.
        if (digitsToInt(joined, rest)) {
            sum += rest;
            if (sum > limit)
                return DurationInvalid;
        }
        return static_cast<std::int32_t>(sum);
    }
}

// ---------------------------------------------------------------------------

NumericKeyFilter::NumericKeyFilter(Kind kind, QObject *parent) : QObject(parent), m_kind(kind) {}

QString NumericKeyFilter::filterText(Kind kind, const QString &typed)
{
    QString out;
    for (QChar c : typed) {
        // Characters beyond Latin-1 are dropped before the narrowing cast, so they can never alias
        // an ASCII key.
        if (c.unicode() > 255)
            continue;
        const char key = static_cast<char>(c.unicode());
        const char r = kind == Float ? FloatKeyFilter(key) : IntKeyFilter(key);
        if (r != 0)
            out += QChar::fromLatin1(r);
    }
    return out;
}

bool NumericKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    // m_resending lets the replacement key event below pass unfiltered instead of being filtered
    // again.
    if (event->type() != QEvent::KeyPress || m_resending)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const QString typed = key->text();
    // Presses with no text, and shortcuts using Ctrl, Alt or Meta, are left to the watched object.
    if (typed.isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    // Enter, Tab, Escape, Delete and backspace carry control characters and
    // are not filtered here (backspace would pass anyway).
    bool printable = false;
    for (QChar c : typed) {
        if (c.unicode() >= 32 && c.unicode() != 127)
            printable = true;
    }
    if (!printable)
        return false;
    const QString result = filterText(m_kind, typed);
    // Accepted text goes through untouched. Otherwise the original press is swallowed, and a
    // replacement is sent only when something survived, so ',' in float mode is retyped as
    // DecimalSepChar.
    if (result == typed)
        return false;
    if (!result.isEmpty()) {
        // Insert the replacement as if it had been typed.
        QKeyEvent replaced(QEvent::KeyPress, result.at(0).toUpper().unicode(), key->modifiers(), result,
                           key->isAutoRepeat(), static_cast<ushort>(result.size()));
        m_resending = true;
        QCoreApplication::sendEvent(watched, &replaced);
        m_resending = false;
    }
    return true;
}

QString FormatEng(double x)
{
    const double a = std::fabs(x);
    int precision = 4;
    double v = x;
    const char *suffix = "";
    int width = 6;
    struct Step {
        double threshold;
        int precision;
        double scale;
        const char *suffix;
        int width;
    };
    static constexpr Step steps[] = {
        {10, 3, 1, "", 6},
        {100, 2, 1, "", 6},
        {1000, 1, 1, "", 6},
        {9999, 2, 1e-3, "k", 0},
        {99999, 1, 1e-3, "k", 0},
        {999999, 3, 1e-6, "M", 0},
        {9999999, 2, 1e-6, "M", 0},
        {99999999, 1, 1e-6, "M", 0},
        {999999999, 3, 1e-9, "G", 0},
        {9999999999.0, 2, 1e-9, "G", 0},
        {99999999999.0, 1, 1e-9, "G", 0},
        {999999999999.0, 3, 1e-12, "T", 0},
        {9999999999999.0, 2, 1e-12, "T", 0},
        {99999999999999.0, 1, 1e-12, "T", 0},
    };
    // Thresholds rise, so the last one that |x| exceeds decides the format. Example: 250000 is
    // past 99999, so it gives one decimal and "k", which is "250.0k"; 50 gives "50.000".
    for (const Step &s : steps) {
        // Comparing with the absolute value lets negatives use the same steps; NaN passes no
        // threshold and keeps the 4-decimal default.
        if (a > s.threshold) {
            precision = s.precision;
            v = x * s.scale;
            suffix = s.suffix;
            width = s.width;
        }
    }
    QString text = QString::number(v, 'f', precision);
    // Only the unscaled steps pad, to six characters, so 2.5 gives "2.5000"; suffixed results have
    // width 0 and are never padded.
    if (text.size() < width)
        text = QString(width - text.size(), QLatin1Char(' ')) + text;
    return text + QLatin1String(suffix);
}
