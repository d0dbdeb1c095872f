#include "core/colours.h"

#include <QList>

#include <charconv>
#include <string>

namespace {

struct NamedColour {
    const char *name;
    Colour colour;
};

// In the order the names are compared.
constexpr NamedColour ColourNames[] = {
    {"BLACK", 0x000000},  {"MAROON", 0x000080}, {"GREEN", 0x008000},  {"OLIVE", 0x008080},  {"NAVY", 0x800000},
    {"PURPLE", 0x800080}, {"TEAL", 0x808000},   {"GREY", 0x808080},   {"SILVER", 0xC0C0C0}, {"RED", 0x0000FF},
    {"ORANGE", 0x00A5FF}, {"LIME", 0x00FF00},   {"YELLOW", 0x00FFFF}, {"BLUE", 0xFF0000},   {"FUCHSIA", 0xFF00FF},
    {"AQUA", 0xFFFF00},   {"LTGREY", 0xC0C0C0}, {"DKGREY", 0x808080}, {"WHITE", 0xFFFFFF},  {"ULVO", 0x800040},
    {"DUVAV", 0x2175FD},
};

constexpr Colour SerialPalette[17] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080, 0xC0C0C0,
    0x0000FF, 0x00A5FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// Integer text as the run-time converts it: optional sign, decimal digits or
// '$' and hex digits; the whole text must be the number and fit 32 bits.
bool ParseRuntimeInt(const QString &text, std::int32_t &out)
{
    std::string s = text.toStdString();
    if (s.empty())
        return false;
    bool negative = false;
    std::size_t pos = 0;
    if (s[pos] == '+' || s[pos] == '-') {
        negative = s[pos] == '-';
        ++pos;
    }
    int base = 10;
    if (pos < s.size() && s[pos] == '$') {
        base = 16;
        ++pos;
    }
    if (pos >= s.size())
        return false;
    std::uint64_t value = 0;
    auto [ptr, ec] = std::from_chars(s.data() + pos, s.data() + s.size(), value, base);
    if (ec != std::errc() || ptr != s.data() + s.size())
        return false;
    if (base == 16) {
        // Hex text may give the full 32-bit pattern.
        if (value > 0xFFFFFFFFull)
            return false;
        std::uint32_t bits = static_cast<std::uint32_t>(value);
        if (negative)
            bits = 0u - bits;
        out = static_cast<std::int32_t>(bits);
        return true;
    }
    if (negative ? value > 2147483648ull : value > 2147483647ull)
        return false;
    out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value)) : static_cast<std::int32_t>(value);
    return true;
}

}   // namespace

Colour ColorByName(const QString &text)
{
    const QString upper = text.toUpper();
    for (const auto &nc : ColourNames) {
        if (upper == QLatin1String(nc.name))
            return nc.colour;
    }
    std::int32_t v = 0;
    if (ParseRuntimeInt(text, v))
        return v;
    return clDefault;
}

Colour ColorBySerial(std::int32_t n)
{
    const std::int32_t r = n % 17;
    if (r >= 0)
        return SerialPalette[r];
    return n;
}

namespace {

// The user data upper-cased, with the place in the user data of the
// character each upper-cased character came from: upper-casing may make
// one character two or three ("ß" gives "SS"), so places differ after it.
struct UpperText {
    QString text;
    QList<qsizetype> from;   // for each character of text
};

UpperText UpperWithPlaces(const QString &pud)
{
    UpperText u;
    u.text.reserve(pud.size());
    u.from.reserve(pud.size());
    const qsizetype n = pud.size();
    for (qsizetype i = 0; i < n;) {
        // One code point at a time (a surrogate pair is one character).
        const qsizetype units = pud.at(i).isHighSurrogate() && i + 1 < n && pud.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString upper = pud.mid(i, units).toUpper();
        u.text += upper;
        for (qsizetype k = 0; k < upper.size(); ++k)
            u.from.append(i);
        i += units;
    }
    return u;
}

}   // namespace

qsizetype PudMarkerIndex(const QString &pud)
{
    const UpperText u = UpperWithPlaces(pud);
    const qsizetype p = u.text.indexOf(QLatin1String("B:"));
    return p < 0 ? -1 : u.from.at(p);
}

QString PudColourWord(const QString &pud, bool *hasMarker)
{
    const QString up = UpperWithPlaces(pud).text;
    const qsizetype p = up.indexOf(QLatin1String("B:"));
    if (hasMarker)
        *hasMarker = p >= 0;
    if (p < 0)
        return {};
    // The run is taken from the upper-cased text ("B:yellow" gives YELLOW).
    QString word;
    for (qsizetype i = p + 2; i < up.size(); ++i) {
        const QChar c = up.at(i);
        if (c == u'$' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
            word += c;
        else
            break;
    }
    return word;
}
