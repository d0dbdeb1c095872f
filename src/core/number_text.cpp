#include "core/number_text.h"

#include <QByteArray>

#include <charconv>
#include <cmath>
#include <limits>

namespace NumberText {

namespace {

// Trimmed Latin-1 bytes of text with one leading '+' dropped (not when a
// second sign follows it); characters outside Latin-1 become '?', which no
// number accepts.
QByteArray numberBytes(const QString &text)
{
    QByteArray b = text.trimmed().toLatin1();
    if (b.startsWith('+') && b.size() > 1 && b.at(1) != '-' && b.at(1) != '+')
        b.remove(0, 1);
    return b;
}

}   // namespace

std::optional<double> ToNumber(const QString &text)
{
    const QByteArray b = numberBytes(text);
    if (b.isEmpty())
        return std::nullopt;
    // Only digits, sign, point and exponent: no "inf", "nan" or hex forms.
    for (char c : b)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    double v = 0;
    const char *first = b.constData();
    const char *last = first + b.size();
    const auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<std::int32_t> ToInt(const QString &text)
{
    const QByteArray b = numberBytes(text);
    if (b.isEmpty())
        return std::nullopt;
    long long v = 0;
    const char *first = b.constData();
    const char *last = first + b.size();
    const auto r = std::from_chars(first, last, v, 10);
    if (r.ec != std::errc() || r.ptr != last)
        return std::nullopt;
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

}   // namespace NumberText
